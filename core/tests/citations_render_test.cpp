/*
 * Checks how citation markers in plain text become styled citations plus one bibliography block,
 * starting from BibLaTeX source. Most tests pass the same two-entry library, parsed once and
 * shared, through render_citations and compare both the rewritten text and the HTML. A marker has
 * three ways out: it is rendered and its entry listed, it is written back because a key is unknown
 * or the style has nothing to print, or it is left untouched because it is not a marker. The
 * loading tests cover exact keys, comments at the end of the input and the wording of file errors.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "citations/processor.hpp"
#include "citations/render.hpp"
#include "error.hpp"
#include "temp_dir.hpp"

namespace wren::citations {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using render::render_citations;

// The text ends with a line feed, so whatever a test appends starts on a line of its own, outside
// both entries.
constexpr std::string_view library = R"(
@article{smith2020,
  author = {Smith, John},
  title = {Reading Notes},
  journaltitle = {Journal of Notes},
  date = {2020},
  volume = {4},
  pages = {10--20},
}
@book{doe2019,
  author = {Doe, Jane},
  title = {The Long Book},
  publisher = {Wren Press},
  location = {Oxford},
  year = {2019},
}
)";

// Built on first use and shared by the tests. C++ makes the initialization of a local static
// thread-safe, which the threaded test relies on when it calls this from several threads.
const Bibliography& loaded() {
  static const Bibliography bibliography = Bibliography::from_biblatex(library);
  return bibliography;
}

size_t count(std::string_view text, std::string_view needle) {
  size_t n = 0;
  // The search resumes one character after each match, so overlapping matches would count too. For
  // "csl-entry" the result is the number of entries, since the name stands once in each entry's
  // div.
  for (size_t i = text.find(needle); i != std::string_view::npos; i = text.find(needle, i + 1)) ++n;
  return n;
}

// Names must survive the round trip through from_name, which neither trims nor folds case. The
// order matters as well: WorksFromAnyThread picks its styles from all() by index.
TEST(CslStyle, NamesAreExactAndInOrder) {
  std::vector<std::string_view> names;
  for (CslStyle style : CslStyle::all()) {
    names.push_back(style.name());
    EXPECT_EQ(CslStyle::from_name(style.name()), style);
  }
  EXPECT_EQ(names, (std::vector<std::string_view>{"APA", "Chicago (author-date)", "MLA", "IEEE",
                                                  "Harvard"}));
  EXPECT_EQ(CslStyle::from_name("apa"), std::nullopt);
  EXPECT_EQ(CslStyle::from_name("APA "), std::nullopt);
  EXPECT_EQ(CslStyle::from_name(""), std::nullopt);
}

TEST(Bibliography, LoadsEntriesByExactKey) {
  const auto& bib = loaded();
  EXPECT_EQ(bib.size(), 2u);
  EXPECT_TRUE(bib.contains("smith2020"));
  EXPECT_FALSE(bib.contains("Smith2020"));
  ASSERT_NE(bib.get("doe2019"), nullptr);
  EXPECT_THAT(bib.get("doe2019")->csl_json, HasSubstr("Wren Press"));
  EXPECT_EQ(bib.get("nobody"), nullptr);
}

// A comment on a library's last line, with no line feed after it, once made reading spin for ever.
TEST(Bibliography, ACommentThatRunsToTheEndOfTheTextEndsTheRead) {
  const auto read = [](const char* tail) { return processor::read_biblatex(std::string(library) + tail); };
  // These comments stand between entries, so they are skipped without an error and both entries
  // survive.
  for (const char* tail : {"%", "% the end\r"}) {
    EXPECT_TRUE(read(tail).errors.empty()) << tail;
    EXPECT_EQ(read(tail).entries.size(), 2u) << tail;
  }
  // Here an entry has already begun with "@" when the comment swallows the rest of the text, so
  // the read must end and also report an error.
  for (const char* tail : {"@%", "@ % note\r", "@book{late, %", "@comment{%"}) {
    EXPECT_FALSE(read(tail).errors.empty()) << tail << ": an entry cut short is reported";
  }
  EXPECT_EQ(Bibliography::from_biblatex(std::string(library) + "% the end").size(), 2u);
}

TEST(Bibliography, FileErrorsCarryTheirTexts) {
  testing::TempDir dir;
  const std::string missing = dir.file("none.bib");
  try {
    Bibliography::from_biblatex_file(missing);
    FAIL() << "a missing file loaded";
  } catch (const WrenError& e) {
    ASSERT_TRUE(e.is<IoError>());
    EXPECT_EQ(e.as<IoError>().message,  // the cause as the system words it
              "Failed to read bibliography " + missing + ": No such file or directory (os error 2)");
  }

  // Two broken entries: both descriptions, joined by "; ".
  const std::string broken = dir.write("broken.bib",
                                       "@book{a, title = {A}, year = 2001 2}\n"
                                       "@book{b, title = {B}}\n"
                                       "@book{c, title = {C} year = {2002}}\n");
  try {
    Bibliography::from_biblatex_file(broken);
    FAIL() << "a broken file loaded";
  } catch (const WrenError& e) {
    ASSERT_TRUE(e.is<GenericError>());
    const std::string& message = e.as<GenericError>().message;
    EXPECT_EQ(message,
              "Failed to parse bibliography: line 1: token mismatch: expected \"}\" but found "
              "\"2\"; line 3: token mismatch: expected \"}\" but found \"y\"");
  }

  const std::string good = dir.write("good.bib", std::string(library));
  EXPECT_EQ(Bibliography::from_biblatex_file(good).size(), 2u);
}

TEST(RenderCitations, ApaCitesAuthorAndYearAndListsTheEntry) {
  const auto out = render_citations("See [@smith2020].", loaded(), CslStyle::Apa);
  EXPECT_EQ(out.text, "See (Smith, 2020).");
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(out.bibliography_html.rfind("<div class=\"citations-bibliography\"><div class=\"csl-entry\">", 0), 0u);
  EXPECT_EQ(count(out.bibliography_html, "csl-entry"), 1u);
  EXPECT_THAT(out.bibliography_html, HasSubstr("Smith, J. (2020)"));
  EXPECT_THAT(out.bibliography_html, Not(HasSubstr("\n")));
}

TEST(RenderCitations, GroupsLocatorsAndAuthorSuppression) {
  // APA sorts inside a group, so Doe comes before Smith although Smith was written first. The
  // leading "-" drops the author and leaves the year. Smith is cited twice but listed once, hence
  // two entries.
  const auto out = render_citations("[@smith2020; @doe2019, p. 12] and [-@smith2020]", loaded(),
                                    CslStyle::Apa);
  EXPECT_EQ(out.text, "(Doe, 2019, p. 12; Smith, 2020) and (2020)");
  EXPECT_EQ(count(out.bibliography_html, "csl-entry"), 2u);
}

TEST(RenderCitations, EveryStyleRendersItsCitationAndBibliography) {
  struct Case {
    CslStyle style;
    std::string citation;
    std::string entry;
  };
  // The same book shows where the styles part: APA, IEEE and Harvard lower the title to sentence
  // case, while Chicago and MLA keep its capitals. MLA cites by author alone, so its citation has
  // no year.
  const std::vector<Case> cases{
      {CslStyle::Apa, "(Doe, 2019)", "Doe, J. (2019). <i>The long book</i>. Wren Press."},
      {CslStyle::ChicagoAuthorDate, "(Doe 2019)", "Doe, Jane. 2019. <i>The Long Book</i>."},
      {CslStyle::Mla, "(Doe)", "Doe, Jane. <i>The Long Book</i>. Wren Press, 2019."},
      // The number's brackets are escaped so they cannot form link syntax; the margin label
      // stays out of the entry.
      {CslStyle::Ieee, "&#91;1&#93;", "J. Doe, <i>The long book</i>. Oxford: Wren Press, 2019."},
      {CslStyle::Harvard, "(Doe, 2019)", "Doe, J. (2019) <i>The long book</i>. Oxford: Wren Press."},
  };
  for (const auto& c : cases) {
    const auto out = render_citations("[@doe2019]", loaded(), c.style);
    EXPECT_EQ(out.text, c.citation) << c.style.name();
    EXPECT_THAT(out.bibliography_html, HasSubstr(c.entry)) << c.style.name();
    EXPECT_EQ(count(out.bibliography_html, "csl-entry"), 1u) << c.style.name();
  }
  // Separate markers are numbered in the order they are cited, so doe2019 gets 1 and smith2020
  // gets 2.
  const auto ieee = render_citations("[@doe2019] [@smith2020]", loaded(), CslStyle::Ieee);
  EXPECT_EQ(ieee.text, "&#91;1&#93; &#91;2&#93;");
  EXPECT_THAT(ieee.bibliography_html, Not(HasSubstr("[1]")));
}

TEST(RenderCitations, UnknownKeysAreWrittenBackWithQuestionMarks) {
  // A single unknown key stops its whole group from rendering, so the known smith2020 beside it is
  // written back too, without a question mark. Locators and the "-" prefix are kept, and the later
  // marker still renders.
  const auto out = render_citations(
      "[@smith2020, p. (5); -@missing, p. 3] [@a; @b] [@c?] [@doe2019]", loaded(), CslStyle::Apa);
  // "[@c?]" is no marker at all: "?" cannot follow a key.
  EXPECT_EQ(out.text, "[@smith2020, p. (5); -@missing?, p. 3] [@a?; @b?] [@c?] (Doe, 2019)");
  // Only the rendered marker's entry is listed.
  EXPECT_EQ(count(out.bibliography_html, "csl-entry"), 1u);
  EXPECT_THAT(out.bibliography_html, Not(HasSubstr("Smith")));
}

TEST(RenderCitations, OnlyUnknownKeysListNoBibliography) {
  // With no marker rendered the bibliography is an empty string, not an empty div.
  const auto out = render_citations("[@nobody]", loaded(), CslStyle::Apa);
  EXPECT_EQ(out.text, "[@nobody?]");
  EXPECT_EQ(out.bibliography_html, "");
}

TEST(RenderCitations, LocatorBracketsShowButCannotFormLinks) {
  // A marker ends at the first "]", so a locator can hold "[" only; what follows the marker
  // then meets an escaped bracket and can no longer close a link text.
  const auto out = render_citations("[@doe2019, fig. [3]](x)", loaded(), CslStyle::Apa);
  EXPECT_EQ(out.text, "(Doe, 2019, fig. &#91;3)](x)");
  // A bracket followed directly by "(" or "[" is link syntax and not a citation, even though the
  // key is known. It stays as written and lists nothing.
  const auto link = render_citations("[@doe2019](x) [@doe2019][r]", loaded(), CslStyle::Apa);
  EXPECT_EQ(link.text, "[@doe2019](x) [@doe2019][r]");
  EXPECT_EQ(link.bibliography_html, "");
}

TEST(RenderCitations, TextWithoutMarkersComesBackUnchanged) {
  // Brackets without a key and markers inside a code span are both passed over.
  const auto out = render_citations("No [citations] here, `[@doe2019]`.", loaded(), CslStyle::Mla);
  EXPECT_EQ(out.text, "No [citations] here, `[@doe2019]`.");
  EXPECT_EQ(out.bibliography_html, "");
}

TEST(RenderCitations, RepeatedRendersAgreeAndFollowANewLibrary) {
  const std::string text = "[@doe2019] then [@smith2020] and [@doe2019]";
  const auto first = render_citations(text, loaded(), CslStyle::Ieee);
  // Numbering starts again with each call: the second render must give 1 and 2 once more, not
  // carry on with 3. The repeated doe2019 reuses its number 1.
  const auto second = render_citations(text, loaded(), CslStyle::Ieee);
  EXPECT_EQ(first.text, second.text);
  EXPECT_EQ(first.bibliography_html, second.bibliography_html);
  EXPECT_EQ(first.text, "&#91;1&#93; then &#91;2&#93; and &#91;1&#93;");

  // A citation placed before the others renumbers them in first-cited order.
  const auto edited = render_citations("[@smith2020] " + text, loaded(), CslStyle::Ieee);
  EXPECT_EQ(edited.text, "&#91;1&#93; &#91;2&#93; then &#91;1&#93; and &#91;2&#93;");
  EXPECT_LT(edited.bibliography_html.find("J. Smith"), edited.bibliography_html.find("J. Doe"));

  // The same key in a library loaded later renders with the new data.
  const auto renamed = Bibliography::from_biblatex(
      "@book{doe2019, author = {Roe, Richard}, title = {Other}, year = {2019}}");
  const auto out = render_citations("[@doe2019]", renamed, CslStyle::Ieee);
  EXPECT_THAT(out.bibliography_html, HasSubstr("R. Roe"));
  EXPECT_THAT(out.bibliography_html, Not(HasSubstr("Doe")));
}

TEST(RenderCitations, WorksFromAnyThread) {
  std::vector<std::string> texts(4);
  std::vector<std::thread> threads;
  // The vector has its full size before any thread starts and each thread writes only its own
  // element, so no lock is needed. The index is captured by value because the loop goes on
  // changing it. The texts are read only after every join.
  for (size_t i = 0; i < texts.size(); ++i) {
    threads.emplace_back([&texts, i] {
      texts[i] = render_citations("[@smith2020]", loaded(), CslStyle::all()[i]).text;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(texts, (std::vector<std::string>{"(Smith, 2020)", "(Smith 2020)", "(Smith)",
                                             "&#91;1&#93;"}));
}

}  // namespace
}  // namespace wren::citations

namespace wren::citations {
namespace {

// A citation the style cannot print (MLA with the author left out of a work known only by its
// author) is written back as text, never the processor's own error text.
TEST(RenderCitations, CitationsWithNoPrintedFormAreWrittenBackAsText) {
  struct Case {
    std::string text;
    CslStyle style;
    std::string expected;
  };
  // MLA prints just "(Doe)" for this work, so leaving out the author leaves nothing, whereas APA
  // still has the year. The fallback works per marker: in the second case the neighbour renders as
  // usual. No "?" is added, since the key is known. The fourth case loses its inner spaces, so the
  // marker is written back in a normalized form and not copied from the input.
  const std::vector<Case> cases{
      {"See [-@doe2019].", CslStyle::Mla, "See [-@doe2019]."},
      {"[-@doe2019] and [@doe2019]", CslStyle::Mla, "[-@doe2019] and (Doe)"},
      {"[-@doe2019]", CslStyle::Apa, "(2019)"},
      {"See [ -@doe2019 ].", CslStyle::Mla, "See [-@doe2019]."},
      {"[-@doe2019; -@doe2019]", CslStyle::Mla, "[-@doe2019; -@doe2019]"},
  };
  for (const auto& c : cases) {
    const auto out = render_citations(c.text, loaded(), c.style);
    EXPECT_EQ(out.text, c.expected) << c.text << " in " << c.style.name();
  }
}

}  // namespace
}  // namespace wren::citations
