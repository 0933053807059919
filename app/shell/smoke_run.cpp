/*
 * Drives the self-test as a chain of timers and callbacks that never blocks. start() polls for a
 * window, then the editor stage and the preview stage each run poll() until their checks hold or
 * their deadline passes, and the merged report is printed before exit. Both stages share the
 * single stage_ member, so they must run one after the other. Callbacks capture this, so the
 * object has to outlive pending timers and evaluations.
 */
#include "shell/smoke_run.hpp"

#include <cmath>

#include "shell/panel_state.hpp"

namespace wren::app {

SmokeRun::SmokeRun(SmokeHost& host, Scheduler& scheduler, double timeoutSeconds, SmokeScripts scripts)
    : host_(host),
      scheduler_(scheduler),
      timeoutSeconds_(timeoutSeconds),
      limit_(static_cast<int64_t>(std::llround(timeoutSeconds * 1000))),
      scripts_(std::move(scripts)) {}

void SmokeRun::start() {
  windowDeadline_ = scheduler_.now() + limit_;
  waitForWindow();
}

void SmokeRun::waitForWindow() {
  if (!host_.findWindow()) {
    // The deadline is looked at only after a failed search, so at least one search is made however
    // short the limit is.
    if (scheduler_.now() >= windowDeadline_) {
      finishWithoutWindow(host_, timeoutSeconds_);
      return;
    }
    timer_ = scheduler_.schedule(kSmokeWindowPoll, [this] { waitForWindow(); });
    return;
  }
  host_.writeLine(false, smokeStartLine());
  host_.prepareDocument(scripts_.document);
  host_.setViewMode(PanelState::split);
  runStage(SmokeStage::editor, [this](SmokeReport editor) {
    editorReport_ = std::move(editor);
    host_.setViewMode(PanelState::previewOnly);
    runStage(SmokeStage::preview, [this](SmokeReport preview) {
      SmokeReport merged = mergeReports(editorReport_, preview);
      // The window's counts are added after merging and only on failure, since the note is printed
      // only in the failure line.
      if (!merged.ok()) merged.note += host_.windowCounts();
      finishSmokeRun(host_, merged);
    });
  });
}

void SmokeRun::runStage(SmokeStage which, std::function<void(SmokeReport)> done) {
  // Each stage gets a fresh report and its own full time limit, counted from here and not from the
  // start of the run.
  stage_ = Stage{which, scheduler_.now(), scheduler_.now() + limit_, {}, std::move(done)};
  poll();
}

void SmokeRun::poll() {
  const bool editor = stage_.which == SmokeStage::editor;
  // Asked of the core at every poll, and only this stage's own probe is evaluated.
  const std::string probe = editor ? scripts_.editorProbe() : scripts_.previewProbe();
  host_.evaluate(stage_.which, probe, [this, editor](std::optional<std::string> result) {
    SmokeReport& report = stage_.report;
    // Checks are rebuilt from the latest answer, so a check that held in an earlier poll can
    // become false again.
    report.checks = makeChecks(stage_.which, result);
    const std::string answer = result.value_or("nil");
    report.note = "editor probe " + (editor ? answer : "nil") + ", preview probe " + (editor ? "nil" : answer);
    const char* milestone = milestoneName(stage_.which);
    // The first poll that reaches the milestone fixes its time. It may come before the stage ends,
    // because "local_only" can still be failing.
    if (milestoneReached(stage_.which, report.checks) && !report.timingsMs.contains(milestone)) {
      report.timingsMs[milestone] = (scheduler_.now() - stage_.started).count();
    }
    if (report.ok() || scheduler_.now() >= stage_.deadline) {
      afterPolling();
      return;
    }
    timer_ = scheduler_.schedule(kSmokeStagePoll, [this] { poll(); });
  });
}

void SmokeRun::endStage() {
  // Taken out first: the next stage replaces this one from inside the call.
  auto done = std::move(stage_.done);
  done(stage_.report);
}

// The editor stage ends at once. The preview first collects its asset roots, and the page snapshot
// as well if a check failed, so endStage() waits for those answers.
void SmokeRun::afterPolling() {
  if (stage_.which == SmokeStage::editor) {
    endStage();
    return;
  }
  host_.evaluate(SmokeStage::preview, kSmokeAssetRootsScript, [this](std::optional<std::string> roots) {
    stage_.report.assetRoots = parseAssetRoots(roots);
    if (stage_.report.ok()) {
      endStage();
      return;
    }
    host_.evaluate(SmokeStage::preview, kSmokePageStateScript, [this](std::optional<std::string> page) {
      if (page) stage_.report.note += ", page " + *page;
      endStage();
    });
  });
}

void finishSmokeRun(SmokeOutput& output, const SmokeReport& report) {
  // The result goes to standard output and the failure text does not, so a reader of that stream
  // gets just the result line. Both are written before exit is requested.
  output.writeLine(true, smokeResultLine(report));
  if (const auto failure = smokeFailureLine(report)) output.writeLine(false, *failure);
  output.exit(report.ok() ? 0 : 1);
}

void finishWithoutWindow(SmokeOutput& output, double timeoutSeconds) {
  output.writeLine(false, smokeNoWindowLine(timeoutSeconds));
  finishSmokeRun(output, {{{"window", false}}, {}, {}, {}});
}

}  // namespace wren::app
