// The launch self-test without a window: its configuration, the probe flags, the merged report and
// its printed lines, and whole runs against a scripted window on a manual clock.
#include <gtest/gtest.h>

#include <map>

#include "shell/smoke_run.hpp"
#include "support/manual_scheduler.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;

// The switch is an exact match on "1", so a value such as "true", "01" or " 1" leaves the
// self-test off. A limit must be a positive number that fills the whole text: "30 " with its
// trailing space falls back to 120 seconds, while "1e1" is read as 10. "1e300" is a finite number
// and falls back too, so there is also an upper bound.
TEST(SmokeConfig, OnlyOneTurnsItOnAndABadLimitIsTwoMinutes) {
  const std::optional<std::string> unset;
  const struct {
    std::optional<std::string> test;
    bool enabled;
  } switches[] = {{"1", true},   {"true", false}, {"yes", false},  {" 1", false},
                  {"01", false}, {"", false},     {unset, false}};
  for (const auto& s : switches) {
    // The fake environment answers one name and reports all others as unset, so the flag can come
    // from nowhere else.
    const auto config = readSmokeConfig([&](const char* name) {
      return std::string(name) == "WREN_SMOKE_TEST" ? s.test : std::nullopt;
    });
    EXPECT_EQ(config.enabled, s.enabled) << s.test.value_or("(unset)");
  }
  const struct {
    std::optional<std::string> text;
    double seconds;
  } limits[] = {{"0", 120},   {"-5", 120},  {"abc", 120}, {" 30", 120}, {"30 ", 120}, {"", 120},  {"nan", 120},
                {"inf", 120}, {"1e300", 120}, {unset, 120}, {"2.5", 2.5}, {"30", 30},   {"1e1", 10}};
  // Comparing doubles with EXPECT_EQ works here because 120, 2.5, 30 and 10 are all exactly
  // representable.
  for (const auto& l : limits) EXPECT_EQ(parseSmokeTimeout(l.text), l.seconds) << l.text.value_or("(unset)");
}

// A flag fails closed. No answer, text that is not JSON, JSON that is not an object, a missing key
// and values that merely look true (1 or "true") all count as false, so a broken probe can't pass
// a check.
TEST(SmokeReport, AFlagHoldsOnlyForTheJsonLiteralTrue) {
  const struct {
    std::optional<std::string> result;
    bool holds;
  } cases[] = {{std::nullopt, false},          {"not json", false},          {"[true]", false},
               {"true", false},                {"{}", false},                {R"({"monaco":1})", false},
               {R"({"monaco":"true"})", false}, {R"({"monaco":null})", false}, {R"({"monaco":false})", false},
               {R"({"monaco":true})", true},   {R"({"other":true,"monaco":true})", true}};
  for (const auto& c : cases) EXPECT_EQ(probeFlag(c.result, "monaco"), c.holds) << c.result.value_or("(none)");
}

TEST(SmokeReport, MergingAndsTheLocalChecksAndKeepsTheEditorsMilestones) {
  const SmokeReport editor{{{"monaco", true}, {"local_only", true}}, {"b://"}, {{"editor_ready", 40}}, "editor note"};
  const SmokeReport preview{{{"katex", true}, {"local_only", false}, {"mermaid", false}},
                            {"wren-bundle://", "b://", "a://"},
                            {{"preview_ready", 90}, {"editor_ready", 1}},
                            "preview note"};
  const SmokeReport merged = mergeReports(editor, preview);
  // local_only is true in the editor report and false in the preview report, and true AND false
  // gives false. A check present in one report only keeps its own value.
  EXPECT_EQ(merged.checks, (std::map<std::string, bool>{
                               {"katex", true}, {"local_only", false}, {"mermaid", false}, {"monaco", true}}));
  EXPECT_EQ(merged.assetRoots, (std::vector<std::string>{"a://", "b://", "wren-bundle://"}));
  // On a shared milestone the first argument wins, so editor_ready stays 40 and the preview's 1 is
  // ignored. The order of the arguments to mergeReports therefore matters.
  EXPECT_EQ(merged.timingsMs, (std::map<std::string, int64_t>{{"editor_ready", 40}, {"preview_ready", 90}}));
  EXPECT_EQ(merged.note, "editor note; preview note");
  // An empty note adds no "; " separator.
  EXPECT_EQ(mergeReports({{}, {}, {}, ""}, preview).note, "preview note");

  // One failed check is enough to make ok false. The keys are in alphabetical order, which keeps
  // the line stable for an exact comparison, and the note is not part of the JSON.
  EXPECT_EQ(smokeResultLine(merged),
            "WREN_SMOKE_RESULT {\"asset_roots\":[\"a://\",\"b://\",\"wren-bundle://\"],\"checks\":{\"katex\":true,"
            "\"local_only\":false,\"mermaid\":false,\"monaco\":true},\"ok\":false,\"timings_ms\":{\"editor_ready\":40,"
            "\"preview_ready\":90}}");
  // Failed checks are joined by commas in the map's key order, followed by the note in
  // parentheses. When every check holds there is no failure line at all, which the next
  // expectation pins.
  EXPECT_EQ(smokeFailureLine(merged), "[Smoke] FAIL: local_only,mermaid did not hold (editor note; preview note)");
  EXPECT_EQ(smokeFailureLine({{{"monaco", true}}, {}, {}, ""}), std::nullopt);
  // The byte 0xff can never occur in valid UTF-8. Because the note stays out of the JSON, such a
  // byte can't disturb the result.
  EXPECT_EQ(smokeResultJson({{{"window", false}}, {}, {}, "\xff not UTF-8 is only in the note"}),
            "{\"asset_roots\":[],\"checks\":{\"window\":false},\"ok\":false,\"timings_ms\":{}}");
  // One element that is not a string empties the whole list; "a" is not kept on its own.
  EXPECT_EQ(parseAssetRoots(R"(["a", 1])"), std::vector<std::string>{});
  EXPECT_EQ(parseAssetRoots(R"({"a":"b"})"), std::vector<std::string>{});
}

// A window that answers each script as the test says, at once.
class ScriptedWindow : public SmokeHost {
 public:
  std::function<bool()> windowAppears = [] { return true; };
  // There is no default, and calling an empty std::function throws. A test whose window appears
  // must set this before start(); the test without a window leaves it unset because no script is
  // evaluated there.
  std::function<std::optional<std::string>(SmokeStage, const std::string&)> answer;
  std::vector<std::string> stderrLines, stdoutLines;
  std::vector<int> viewModes;
  std::vector<std::string> documents;
  // Counts probe scripts per stage. The index operator starts a missing stage at 0, so reading an
  // unprobed stage gives 0.
  std::map<SmokeStage, int> probes;
  // Stays empty until the run calls exit, which is also how finish() knows when to stop.
  std::optional<int> status;

  bool findWindow() override { return windowAppears(); }
  void prepareDocument(const std::string& text) override { documents.push_back(text); }
  void setViewMode(int mode) override { viewModes.push_back(mode); }
  void evaluate(SmokeStage stage, const std::string& script,
                std::function<void(std::optional<std::string>)> done) override {
    // Both probe scripts of the fixture begin with "probe", while the asset root and page state
    // scripts are not counted. The poll counts in the tests rest on this prefix.
    if (script.starts_with("probe")) ++probes[stage];
    // The callback runs before evaluate returns, so the run is re-entered from inside its own call
    // and answers take no time on the manual clock.
    done(answer(stage, script));
  }
  // The text starts with ", " because it lands directly behind the rest of the failure note.
  std::string windowCounts() override { return ", model text 157 chars, preview html 900 chars, viewMode 1"; }
  void writeLine(bool toStandardOutput, const std::string& line) override {
    (toStandardOutput ? stdoutLines : stderrLines).push_back(line);
  }
  // Only records the code. Unlike a real exit it returns, so the caller's code carries on after
  // it.
  void exit(int code) override { status = code; }
};

const std::string kEditorOk = R"({"monaco":true,"local_only":true})";
const std::string kPreviewOk = R"({"katex":true,"prism":true,"elixir":true,"mermaid":true,"local_only":true})";
const std::string kPreviewNoMermaid = R"({"katex":true,"prism":true,"elixir":true,"mermaid":false,"local_only":true})";

// The run is built on the clock and the window, so it is declared after them and is destroyed
// before them.
struct SmokeFixtureRun {
  ManualScheduler clock;
  ScriptedWindow window;
  std::unique_ptr<SmokeRun> run;
  void start(double timeout) {
    // First the document text handed to prepareDocument, then the functions that supply the editor
    // probe and the preview probe.
    SmokeScripts scripts{"# smoke", [] { return "probe editor"; }, [] { return "probe preview"; }};
    run = std::make_unique<SmokeRun>(window, clock, timeout, std::move(scripts));
    run->start();
  }
  // Runs the clock until the run ends (or a limit well past every deadline).
  void finish() {
    // 10000 steps of 50 ms are 500 seconds of manual time, more than the longest limit used here
    // (120 s). A run that never exits leaves status empty and fails the test's expectation instead
    // of hanging.
    for (int i = 0; i < 10000 && !window.status; ++i) clock.advance(50ms);
  }
};

TEST(SmokeRun, EverythingRendersLocallyAndTheRunPassesWithBothMilestones) {
  SmokeFixtureRun r;
  int previewPolls = 0;
  r.window.answer = [&](SmokeStage stage, const std::string& script) -> std::optional<std::string> {
    // This script is matched before the stage is looked at, otherwise it would be answered with a
    // probe result.
    if (script == kSmokeAssetRootsScript) return R"(["wren-bundle://"])";
    if (stage == SmokeStage::editor) return kEditorOk;
    // Mermaid is false in the first two polls and true in the third. With polls at 0, 250 and 500
    // ms, this gives the preview_ready of 500 expected below; the editor holds at once, hence its
    // 0.
    return ++previewPolls < 3 ? kPreviewNoMermaid : kPreviewOk;
  };
  r.start(120);
  r.finish();
  EXPECT_EQ(r.window.status, 0);
  EXPECT_EQ(r.window.documents, (std::vector<std::string>{"# smoke"}));
  // The order counts: the run asks for mode 2 first and for mode 1 after it.
  EXPECT_EQ(r.window.viewModes, (std::vector<int>{2, 1}));
  // A passing run writes its start line to standard error and nothing more, since there is no
  // failure line.
  EXPECT_EQ(r.window.stderrLines, (std::vector<std::string>{smokeStartLine()}));
  ASSERT_EQ(r.window.stdoutLines.size(), 1u);
  EXPECT_EQ(r.window.stdoutLines[0],
            "WREN_SMOKE_RESULT {\"asset_roots\":[\"wren-bundle://\"],\"checks\":{\"elixir\":true,\"katex\":true,"
            "\"local_only\":true,\"mermaid\":true,\"monaco\":true,\"prism\":true},\"ok\":true,\"timings_ms\":{"
            "\"editor_ready\":0,\"preview_ready\":500}}");
}

TEST(SmokeRun, NoWindowBeforeTheLimitEndsWithTheWindowCheckAlone) {
  SmokeFixtureRun r;
  r.window.windowAppears = [] { return false; };
  r.start(2.5);
  // 2400 ms is just short of the 2.5 s limit, so the run must not have given up yet. finish() then
  // carries the clock past it.
  r.clock.advance(2400ms);
  EXPECT_FALSE(r.window.status) << "still waiting before the limit";
  r.finish();
  EXPECT_EQ(r.window.status, 1);
  // The limit is printed in whole seconds, so 2.5 shows as 2. The start line is missing because no
  // window was found, and the parentheses are empty because this report has no note.
  EXPECT_EQ(r.window.stderrLines,
            (std::vector<std::string>{
                "[Smoke] FAIL: no editor window appeared within 2s (a locked screen or no display session creates "
                "none)",
                "[Smoke] FAIL: window did not hold ()"}));
  EXPECT_EQ(r.window.stdoutLines, (std::vector<std::string>{
                                      "WREN_SMOKE_RESULT {\"asset_roots\":[],\"checks\":{\"window\":false},"
                                      "\"ok\":false,\"timings_ms\":{}}"}));
  // Without a window the run never gets as far as handing over its document.
  EXPECT_TRUE(r.window.documents.empty());
}

TEST(SmokeRun, AStageThatNeverHoldsPollsToItsDeadlineAndTheNoteSaysWhy) {
  SmokeFixtureRun r;
  r.window.answer = [&](SmokeStage stage, const std::string& script) -> std::optional<std::string> {
    // An answer that can't be parsed as an array ends up as an empty root list in the report.
    if (script == kSmokeAssetRootsScript) return "not an array";
    if (script == kSmokePageStateScript) return R"({"state":"complete"})";
    return stage == SmokeStage::editor ? kEditorOk : kPreviewNoMermaid;
  };
  r.start(10);
  r.finish();
  EXPECT_EQ(r.window.status, 1);
  // One poll at the start, then one every 250 ms until the 10 s deadline.
  EXPECT_EQ(r.window.probes[SmokeStage::editor], 1);
  // 10 s divided by 250 ms is 40, plus the poll at the start. The poll that falls on the deadline
  // itself is therefore still made.
  EXPECT_EQ(r.window.probes[SmokeStage::preview], 41);
  ASSERT_EQ(r.window.stdoutLines.size(), 1u);
  EXPECT_NE(r.window.stdoutLines[0].find("\"asset_roots\":[]"), std::string::npos);
  // A milestone is recorded only when its stage holds, so the preview leaves no entry here, not
  // even a zero.
  EXPECT_NE(r.window.stdoutLines[0].find("\"timings_ms\":{\"editor_ready\":0}"), std::string::npos)
      << r.window.stdoutLines[0];
  ASSERT_EQ(r.window.stderrLines.size(), 2u);
  // The note joins the two stage notes with "; ". Each stage shows its own last answer and "nil"
  // for the other one. The page state and the window counts follow only in the part of the stage
  // that failed.
  EXPECT_EQ(r.window.stderrLines[1], "[Smoke] FAIL: mermaid did not hold (editor probe " + kEditorOk +
                                         ", preview probe nil; editor probe nil, preview probe " + kPreviewNoMermaid +
                                         ", page {\"state\":\"complete\"}, model text 157 chars, preview html 900 "
                                         "chars, viewMode 1)");
}

// The preview stage is still tried after the editor stage has failed, so the checks of both are
// listed, sorted together by name. With no answer to the page state script, the note goes straight
// from the probes to the model text.
TEST(SmokeRun, MissingViewsFailBothStagesWithTheNamesInOrder) {
  SmokeFixtureRun r;
  r.window.answer = [](SmokeStage, const std::string&) -> std::optional<std::string> { return std::nullopt; };
  r.start(1);
  r.finish();
  EXPECT_EQ(r.window.status, 1);
  ASSERT_EQ(r.window.stderrLines.size(), 2u);
  EXPECT_TRUE(r.window.stderrLines[1].starts_with(
      "[Smoke] FAIL: elixir,katex,local_only,mermaid,monaco,prism did not hold (editor probe nil, preview probe nil; "
      "editor probe nil, preview probe nil, model text"))
      << r.window.stderrLines[1];
}

}  // namespace
}  // namespace wren::app
