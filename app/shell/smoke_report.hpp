// The launch self-test's pieces that hold no state: its configuration from the environment, the
// checks read from a probe's JSON answer, the merging of the editor's and the preview's reports,
// and the lines it prints.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wren::app {

struct SmokeConfig {
  bool enabled = false;
  double timeoutSeconds = 120;  // for each of the three waits
};

// `env` reads one variable (nothing when unset). Only "1" turns the test on; a time limit that is
// not wholly a finite number above 0 (and at most a million seconds) is 120.
SmokeConfig readSmokeConfig(const std::function<std::optional<std::string>(const char*)>& env);
// The self-test's configuration, read once from the process environment.
const SmokeConfig& smokeConfig();
double parseSmokeTimeout(const std::optional<std::string>& text);

enum class SmokeStage { editor, preview };

struct SmokeReport {
  std::map<std::string, bool> checks;
  std::vector<std::string> assetRoots;
  std::map<std::string, int64_t> timingsMs;
  std::string note;
  bool ok() const;
};

// True only when `result` is a JSON object whose member `name` is the literal true.
bool probeFlag(const std::optional<std::string>& result, const std::string& name);
// The stage's checks from its probe's answer.
std::map<std::string, bool> makeChecks(SmokeStage stage, const std::optional<std::string>& result);
// Whether the stage's milestone holds in `checks` ("editor_ready", "preview_ready").
bool milestoneReached(SmokeStage stage, const std::map<std::string, bool>& checks);
const char* milestoneName(SmokeStage stage);
SmokeReport mergeReports(const SmokeReport& editor, const SmokeReport& preview);
// A JSON array of strings, or nothing for anything else.
std::vector<std::string> parseAssetRoots(const std::optional<std::string>& result);

// Compact, keys in ascending order.
std::string smokeResultJson(const SmokeReport& report);
std::string smokeResultLine(const SmokeReport& report);
// Nothing when every check holds.
std::optional<std::string> smokeFailureLine(const SmokeReport& report);
std::string smokeStartLine();
std::string smokeNoWindowLine(double timeoutSeconds);

// The scripts the self-test carries itself, evaluated in the preview.
extern const char* const kSmokeAssetRootsScript;
extern const char* const kSmokePageStateScript;

}  // namespace wren::app
