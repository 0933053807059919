/*
 * Loads a BibLaTeX library and replaces the citation markers in a text with what the processor
 * prints for them. render_citations first sorts the parsed markers into those to cite and those
 * written back as text, then sends the citable ones to the processor in one call, and last splices
 * the results in. Markers and results are tied only by order, so the first and last steps must
 * skip the same markers. Failures in loading a library throw, while an UnexpectedFailure during
 * rendering is logged and leaves the cited markers as written.
 */
#include "citations/render.hpp"

#include <atomic>

#include "citations/parse.hpp"
#include "citations/processor.hpp"
#include "error.hpp"
#include "file_io.hpp"
#include "log.hpp"
#include "path_util.hpp"

namespace wren::citations {
namespace {

// Indexed by CslStyle::Value, so the order must follow the enum; rendering passes the same number
// to the processor as its style index.
constexpr std::array<std::string_view, 5> style_names{"APA", "Chicago (author-date)", "MLA",
                                                      "IEEE", "Harvard"};

// Starts at 1; atomic, so libraries created on different threads still get distinct ids.
uint64_t next_bibliography_id() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// The marker written back as text, "?" after every key the library lacks.
std::string fallback_text(const CitationRef& ref, const Bibliography& bibliography) {
  // With b missing, [-@a,p. 3;@b] comes back as [-@a, p. 3; @b?]: the spacing is normalised, so
  // the result can differ from the source even apart from the "?".
  std::vector<std::string> items;
  for (const auto& item : ref.items) {
    std::string text = item.suppress_author ? "-@" : "@";
    text += item.key;
    if (!bibliography.contains(item.key)) text += '?';
    if (item.locator) text += ", " + *item.locator;
    items.push_back(std::move(text));
  }
  return "[" + join(items, "; ") + "]";
}

// Brackets in the processor's output (from locators or the style) must not form Markdown link
// syntax when the text is parsed afterwards; the processor itself garbles entities handed in.
std::string escape_brackets(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  for (char c : html) {
    if (c == '[') {
      out += "&#91;";
    } else if (c == ']') {
      out += "&#93;";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<CslStyle> CslStyle::from_name(std::string_view name) {
  for (CslStyle style : all()) {
    if (style.name() == name) return style;
  }
  return std::nullopt;
}

const std::array<CslStyle, 5>& CslStyle::all() {
  static constexpr std::array<CslStyle, 5> styles{Apa, ChicagoAuthorDate, Mla, Ieee, Harvard};
  return styles;
}

std::string_view CslStyle::name() const { return style_names[value_]; }

Bibliography::Bibliography() : id_(next_bibliography_id()) {}

Bibliography Bibliography::from_biblatex_file(const std::string& path) {
  std::string text;
  try {
    text = file_io::read_file(path);
  } catch (const WrenError& e) {
    const std::string cause = e.is<IoError>() ? e.as<IoError>().message : e.display();
    throw WrenError::io("Failed to read bibliography " + path + ": " + cause);
  }
  if (!path_util::is_valid_utf8(text)) {
    throw WrenError::io("Failed to read bibliography " + path +
                        ": stream did not contain valid UTF-8");
  }
  return from_biblatex(text);
}

Bibliography Bibliography::from_biblatex(std::string_view text) {
  BiblatexRead read = processor::read_biblatex(text);
  // One parse error rejects the whole library, even when other entries were read.
  if (!read.errors.empty()) {
    throw WrenError::generic("Failed to parse bibliography: " + join(read.errors, "; "));
  }
  Bibliography bibliography;
  for (auto& [key, json] : read.entries) {
    // A repeated key keeps its last entry.
    bibliography.entries_.insert_or_assign(key, BibEntry{key, std::move(json)});
  }
  return bibliography;
}

bool Bibliography::contains(std::string_view key) const { return entries_.contains(key); }

const BibEntry* Bibliography::get(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

namespace render {
namespace {

// The processor writes its own bracketed notice in place of a citation the style cannot print;
// such a marker is written back as text instead, like one citing a missing key.
bool is_processor_error(std::string_view rendered) {
  return rendered.find("[NO_PRINTED_FORM]") != std::string_view::npos ||
         rendered.find("[CSL STYLE ERROR") != std::string_view::npos;
}

}  // namespace

RenderedCitations render_citations(std::string_view text, const Bibliography& bibliography,
                                   CslStyle style) {
  const auto refs = parse::parse_citations(text);
  if (refs.empty()) return {std::string(text), {}};

  // The plan: a marker is cited when all its keys are known, else written back as text.
  std::vector<std::optional<std::string>> raw(refs.size());
  std::vector<std::vector<ProcessorItem>> requests;
  std::vector<std::pair<std::string, std::string>> entries;
  // Keys already in entries, so one cited twice is sent once. The views point into refs, which
  // outlives the map.
  std::map<std::string_view, bool, std::less<>> sent;
  for (size_t i = 0; i < refs.size(); ++i) {
    const auto& ref = refs[i];
    bool known = true;
    // One unknown key sends the whole marker back as text, and its known keys are then not added
    // to entries on its behalf.
    for (const auto& item : ref.items) known = known && bibliography.contains(item.key);
    if (!known) {
      raw[i] = fallback_text(ref, bibliography);
      continue;
    }
    std::vector<ProcessorItem> request;
    for (const auto& item : ref.items) {
      request.push_back({item.key, item.locator, item.suppress_author});
      if (sent.emplace(item.key, true).second) {
        entries.emplace_back(item.key, bibliography.get(item.key)->csl_json);
      }
    }
    requests.push_back(std::move(request));
  }

  ProcessorOutput output;
  if (!requests.empty()) {
    try {
      output = processor::render(style.value(), bibliography.id(), entries, requests);
    } catch (const UnexpectedFailure& e) {
      // Rendering never fails: cited markers then stay as they were written.
      log::logger("citations")->warn("render citations: {}", e.what());
      // With each open slot filled, the splice below never reads the output, which is then emptied
      // so that no bibliography is added either.
      for (size_t i = 0; i < refs.size(); ++i) {
        if (!raw[i]) raw[i] = std::string(text.substr(refs[i].start, refs[i].end - refs[i].start));
      }
      output = {};
    }
  }

  std::string out(text);
  // On success there is one citation per request, so counting down from requests.size() meets them
  // in reverse. With markers cited, missing, cited, cite drops from 2 to 1 for the last, stays for
  // the middle one and drops to 0 for the first.
  size_t cite = requests.empty() || output.citations.empty() ? 0 : requests.size();
  // Back to front, because a replacement of another length moves what follows it; the offsets of
  // earlier markers stay valid.
  for (size_t i = refs.size(); i-- > 0;) {
    std::string replacement;
    if (raw[i]) {
      replacement = *raw[i];
    } else if (const std::string& rendered = output.citations[--cite]; is_processor_error(rendered)) {
      // The keys are all known here, so no "?" is added.
      replacement = fallback_text(refs[i], bibliography);
    } else {
      replacement = escape_brackets(rendered);
    }
    out.replace(refs[i].start, refs[i].end - refs[i].start, replacement);
  }

  std::string html;
  if (!output.bibliography.empty()) {
    html = "<div class=\"citations-bibliography\">";
    for (const auto& entry : output.bibliography) {
      html += "<div class=\"csl-entry\">" + entry + "</div>";
    }
    html += "</div>";
  }
  return {std::move(out), std::move(html)};
}

}  // namespace render
}  // namespace wren::citations
