/*
 * Turns raw text from the environment and from web page probes into a SmokeReport, and the report
 * into printed lines. Answers arrive as optional JSON strings, and anything missing, malformed or
 * of the wrong type counts as a failed check or an empty list, so parsing them never throws. The
 * verdict is not stored: ok() derives it from the checks each time, and both the JSON result and
 * the failure line follow from that same map. Except for the configuration cached by
 * smokeConfig(), the functions depend only on their arguments.
 */
#include "shell/smoke_report.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

namespace wren::app {

namespace {

constexpr double kDefaultTimeout = 120;
// A limit beyond this is no longer a wait anyone means, and would overflow the clock's arithmetic.
constexpr double kLongestTimeout = 1e6;

// The last argument to parse turns exceptions off, so bad text comes back as a discarded value
// that has to be tested before use. Valid JSON that is not an object, such as an array, is refused
// too, which lets probeFlag call find by name.
std::optional<nlohmann::json> parsedObject(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return json;
}

}  // namespace

double parseSmokeTimeout(const std::optional<std::string>& text) {
  if (!text || text->empty()) return kDefaultTimeout;
  double value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  // Requiring the parse to stop at the end refuses trailing text: "30" gives 30, while "30s" stops
  // at the "s" and falls back to 120.
  if (error != std::errc{} || stop != end) return kDefaultTimeout;
  // from_chars also accepts spellings of infinity and NaN, hence the finiteness test. The upper
  // limit keeps the later conversion to whole milliseconds in range.
  if (!std::isfinite(value) || !(value > 0) || value > kLongestTimeout) return kDefaultTimeout;
  return value;
}

// An unset variable is an empty optional, which compares unequal to "1", so the test stays off.
SmokeConfig readSmokeConfig(const std::function<std::optional<std::string>(const char*)>& env) {
  return {env("WREN_SMOKE_TEST") == "1", parseSmokeTimeout(env("WREN_SMOKE_TIMEOUT_SECS"))};
}

// A report with no checks at all counts as ok, because all_of is true for an empty range.
bool SmokeReport::ok() const {
  return std::all_of(checks.begin(), checks.end(), [](const auto& check) { return check.second; });
}

bool probeFlag(const std::optional<std::string>& result, const std::string& name) {
  const auto object = parsedObject(result);
  if (!object) return false;
  const auto member = object->find(name);
  // The type test comes before get, which would throw on a member that is not a boolean; a number
  // 1 or the string "true" therefore reads as false.
  return member != object->end() && member->is_boolean() && member->get<bool>();
}

std::map<std::string, bool> makeChecks(SmokeStage stage, const std::optional<std::string>& result) {
  static const std::vector<std::string> editorChecks = {"monaco", "local_only"};
  static const std::vector<std::string> previewChecks = {"katex", "prism", "elixir", "mermaid", "local_only"};
  const auto& names = stage == SmokeStage::editor ? editorChecks : previewChecks;
  std::map<std::string, bool> checks;
  // Each expected name gets an entry even when the probe gave no answer, so a silent page shows up
  // as failed checks instead of an empty, passing map.
  for (const auto& name : names) checks[name] = probeFlag(result, name);
  return checks;
}

bool milestoneReached(SmokeStage stage, const std::map<std::string, bool>& checks) {
  const auto holds = [&](const char* name) {
    const auto it = checks.find(name);
    return it != checks.end() && it->second;
  };
  if (stage == SmokeStage::editor) return holds("monaco");
  // Whatever "local_only" says: the milestone is about rendering.
  return holds("katex") && holds("prism") && holds("elixir") && holds("mermaid");
}

const char* milestoneName(SmokeStage stage) { return stage == SmokeStage::editor ? "editor_ready" : "preview_ready"; }

SmokeReport mergeReports(const SmokeReport& editor, const SmokeReport& preview) {
  SmokeReport merged;
  merged.checks = editor.checks;
  for (const auto& [name, value] : preview.checks) {
    const auto mine = editor.checks.find("local_only");
    // Both stages report "local_only", so the merged value holds only if it held in both: true
    // from the editor and false from the preview gives false. For other names the preview's value
    // is taken.
    merged.checks[name] = name == "local_only" && mine != editor.checks.end() ? value && mine->second : value;
  }
  // Passing through a set drops roots found by both stages and leaves the list sorted.
  std::set<std::string> roots(editor.assetRoots.begin(), editor.assetRoots.end());
  roots.insert(preview.assetRoots.begin(), preview.assetRoots.end());
  merged.assetRoots.assign(roots.begin(), roots.end());
  merged.timingsMs = editor.timingsMs;
  merged.timingsMs.insert(preview.timingsMs.begin(), preview.timingsMs.end());  // the editor's value wins
  for (const auto* note : {&editor.note, &preview.note}) {
    if (note->empty()) continue;
    if (!merged.note.empty()) merged.note += "; ";
    merged.note += *note;
  }
  return merged;
}

std::vector<std::string> parseAssetRoots(const std::optional<std::string>& result) {
  if (!result) return {};
  const auto json = nlohmann::json::parse(*result, nullptr, false);
  if (json.is_discarded() || !json.is_array()) return {};
  std::vector<std::string> roots;
  for (const auto& item : json) {
    // One element of another type voids the whole list, so a partial answer is never reported.
    if (!item.is_string()) return {};
    roots.push_back(item.get<std::string>());
  }
  return roots;
}

std::string smokeResultJson(const SmokeReport& report) {
  try {
    nlohmann::json json = {{"asset_roots", report.assetRoots},
                           {"checks", report.checks},
                           {"ok", report.ok()},
                           {"timings_ms", report.timingsMs}};
    return json.dump();
  } catch (const nlohmann::json::exception&) {
    return "{}";  // text that is not UTF-8 cannot be written as JSON
  }
}

std::string smokeResultLine(const SmokeReport& report) { return "WREN_SMOKE_RESULT " + smokeResultJson(report); }

// Names come out in the map's ascending order, joined by commas: failed "prism" and "katex" read
// "katex,prism". The note is added as the explanation.
std::optional<std::string> smokeFailureLine(const SmokeReport& report) {
  std::string names;
  for (const auto& [name, holds] : report.checks) {
    if (holds) continue;
    if (!names.empty()) names += ",";
    names += name;
  }
  if (names.empty()) return std::nullopt;
  return "[Smoke] FAIL: " + names + " did not hold (" + report.note + ")";
}

std::string smokeStartLine() {
  return "[Smoke] WREN_SMOKE_TEST=1: opening a document and probing the editor and preview";
}

std::string smokeNoWindowLine(double timeoutSeconds) {
  // The cast drops the fraction, so a limit of 2.9 seconds is printed as "2s".
  return "[Smoke] FAIL: no editor window appeared within " + std::to_string(static_cast<int64_t>(timeoutSeconds)) +
         "s (a locked screen or no display session creates none)";
}

const char* const kSmokeAssetRootsScript =
    "JSON.stringify(Array.from(new Set(performance.getEntriesByType('resource').map(function (e) { return "
    "e.name.split('/').slice(0, 3).join('/'); }))).sort())";

const char* const kSmokePageStateScript =
    "JSON.stringify({ state: document.readyState, href: location.href.slice(0, 60), content: "
    "(document.getElementById('wren-content') || { innerHTML: 'none' }).innerHTML.length, resources: "
    "performance.getEntriesByType('resource').length, head: (document.getElementById('wren-content') || { "
    "innerHTML: '' }).innerHTML.slice(0, 160), libs: [typeof katex, typeof Prism, typeof mermaid, typeof "
    "renderMathInElement].join(), scripts: document.scripts.length, firstSrc: (document.scripts[1] || { src: "
    "'none' }).src.slice(0, 60), xhr: (function () { try { var x = new XMLHttpRequest(); x.open('GET', "
    "'wren-bundle:///katex.min.js', false); x.send(); return x.status + ':' + x.responseText.length; } catch (e) "
    "{ return 'threw ' + e.name; } })() })";

const SmokeConfig& smokeConfig() {
  // A function-local static is initialised once, on the first call, so later changes to the
  // environment have no effect.
  static const SmokeConfig config = readSmokeConfig([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  });
  return config;
}

}  // namespace wren::app
