/*
 * Runs the core's bibliography and citation style calls against .bib files and a preferences file
 * in a temporary directory. After a call the tests compare the library held in memory with the
 * preferences read back from disk: a set that succeeds changes both, one that fails changes
 * neither. A reload takes its path from the preferences, so a set has to come before it.
 */
#include <gtest/gtest.h>

#include "error.hpp"
#include "file_io.hpp"
#include "git_fixture.hpp"
#include "lib.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

using wren::testing::TempDir;

constexpr std::string_view two_entries =
    "@book{a, author = {Ames, Al}, title = {A}, year = {2001}}\n"
    "@book{b, author = {Bell, Bo}, title = {B}, year = {2002}}\n";

struct CitationsCore {
  TempDir dir;
  // Members are built in this order and destroyed in reverse, so the directory exists before the
  // core starts and outlives it.
  WrenCore core = WrenCore::with_services(dir.str(), {});
  std::string prefs_path = dir.str() + "/preferences.json";

  // Reads the file again on each call, so a test sees what was stored and not what the core
  // remembers.
  preferences::UserPreferences prefs() const { return preferences::load_preferences(prefs_path); }
  // False both when no library is loaded and when the loaded one lacks the key.
  bool loaded(std::string_view key) const {
    const auto& bib = *core.app().bibliography.lock();
    return bib && bib->contains(key);
  }
};

using testing::generic_message;

TEST(FacadeBibliography, SetLoadsStoresAndCounts) {
  CitationsCore f;
  const std::string path = f.dir.write("refs.bib", two_entries);
  EXPECT_EQ(f.core.set_bibliography(path), 2u);
  EXPECT_TRUE(f.loaded("a"));
  EXPECT_EQ(f.prefs().bibliography_path, path);
}

TEST(FacadeBibliography, AFailedLoadKeepsTheLibraryAndThePreference) {
  CitationsCore f;
  const std::string good = f.dir.write("refs.bib", two_entries);
  f.core.set_bibliography(good);

  const std::string missing = f.dir.file("gone.bib");
  try {
    f.core.set_bibliography(missing);
    FAIL() << "a missing file loaded";
  } catch (const WrenError& e) {
    ASSERT_TRUE(e.is<IoError>());
    // rfind from position 0 can match only at the start, so this is a prefix test; the reason
    // after the colon is left open.
    EXPECT_EQ(e.as<IoError>().message.rfind("Failed to read bibliography " + missing + ": ", 0), 0u);
  }
  // The comma after the title field is missing, so the file reads but does not parse, which takes
  // the other failure path.
  const std::string broken = f.dir.write("broken.bib", "@book{x, title = {X} year = {1}}\n");
  EXPECT_EQ(generic_message([&] { f.core.set_bibliography(broken); }).rfind(
                "Failed to parse bibliography: ", 0),
            0u);

  EXPECT_TRUE(f.loaded("b"));
  EXPECT_EQ(f.prefs().bibliography_path, good);
}

TEST(FacadeBibliography, ReloadReadsTheStoredPathAgain) {
  CitationsCore f;
  // A library in memory is no configured path.
  *f.core.app().bibliography.lock() = citations::Bibliography::from_biblatex(two_entries);
  EXPECT_EQ(generic_message([&] { f.core.reload_bibliography(); }), "No bibliography configured.");

  const std::string path = f.dir.write("refs.bib", two_entries);
  f.core.set_bibliography(path);
  const std::string stored = file_io::read_file(f.prefs_path);
  // The same path now holds one entry instead of two: the count of 1 and the missing "a" show that
  // a reload replaces the library and does not merge into it.
  f.dir.write("refs.bib", "@book{c, title = {C}, year = {2003}}\n");
  EXPECT_EQ(f.core.reload_bibliography(), 1u);
  EXPECT_TRUE(f.loaded("c"));
  EXPECT_FALSE(f.loaded("a"));
  EXPECT_EQ(file_io::read_file(f.prefs_path), stored);

  // A reload that fails leaves the library as it was.
  f.dir.write("refs.bib", "@book{d, title = {D}");
  EXPECT_NE(generic_message([&] { f.core.reload_bibliography(); }), "no failure");
  EXPECT_TRUE(f.loaded("c"));
}

TEST(FacadeBibliography, ClearDropsLibraryAndPreference) {
  CitationsCore f;
  f.core.set_bibliography(f.dir.write("refs.bib", two_entries));
  f.core.clear_bibliography();
  EXPECT_FALSE(*f.core.app().bibliography.lock());
  EXPECT_EQ(f.prefs().bibliography_path, std::nullopt);
  f.core.clear_bibliography();  // twice is no error
}

TEST(FacadeCitationStyle, OnlyBuiltInNamesAreStored) {
  CitationsCore f;
  EXPECT_EQ(f.core.citation_style(), citations::CslStyle::Apa);
  // Names match exactly: "apa" is refused although "APA" is built in.
  EXPECT_EQ(generic_message([&] { f.core.set_citation_style("apa"); }),
            "Unknown citation style: apa");
  EXPECT_EQ(f.prefs().citation_style, std::nullopt);

  f.core.set_citation_style("Chicago (author-date)");
  EXPECT_EQ(f.prefs().citation_style, "Chicago (author-date)");
  EXPECT_EQ(f.core.citation_style(), citations::CslStyle::ChicagoAuthorDate);
  // A refused name leaves the earlier choice in force and does not fall back to the default.
  EXPECT_EQ(generic_message([&] { f.core.set_citation_style("Nature"); }),
            "Unknown citation style: Nature");
  EXPECT_EQ(f.core.citation_style(), citations::CslStyle::ChicagoAuthorDate);

  EXPECT_EQ(f.core.available_citation_styles(),
            (std::vector<std::string>{"APA", "Chicago (author-date)", "MLA", "IEEE", "Harvard"}));
}

}  // namespace
}  // namespace wren
