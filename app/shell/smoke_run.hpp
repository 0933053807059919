// The launch self-test's run: wait for an editor window, give it the test document side by side,
// poll the editor's probe, then the preview's alone, merge what they found, print the result and
// end the process with its status. Everything happens on the main thread between turns of its
// loop; the window it drives and the process it ends are behind SmokeHost.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/smoke_report.hpp"
#include "support/scheduler.hpp"

namespace wren::app {

// Where the run's lines go and how it ends the process.
class SmokeOutput {
 public:
  virtual ~SmokeOutput() = default;
  virtual void writeLine(bool toStandardOutput, const std::string& line) = 0;
  virtual void exit(int status) = 0;
};

// The result line, the failure line when a check failed, then the end with the run's status.
void finishSmokeRun(SmokeOutput& output, const SmokeReport& report);
// No editor window, within the limit or at all (there is no display).
void finishWithoutWindow(SmokeOutput& output, double timeoutSeconds);

class SmokeHost : public SmokeOutput {
 public:
  // Whether the active window has a live view model; from then on it is the run's window.
  virtual bool findWindow() = 0;
  // A new document (the window asks first when it holds unsaved edits), then `text` as its text.
  virtual void prepareDocument(const std::string& text) = 0;
  virtual void setViewMode(int mode) = 0;
  // The script's string value in the stage's web view, or nothing (no view, an error, no string).
  virtual void evaluate(SmokeStage stage, const std::string& script,
                        std::function<void(std::optional<std::string>)> done) = 0;
  // ", model text N chars, preview html M chars, viewMode V" of the run's window.
  virtual std::string windowCounts() = 0;
};

struct SmokeScripts {
  std::string document;
  std::function<std::string()> editorProbe;
  std::function<std::string()> previewProbe;
};

inline constexpr Millis kSmokeWindowPoll{100};
inline constexpr Millis kSmokeStagePoll{250};

class SmokeRun {
 public:
  SmokeRun(SmokeHost& host, Scheduler& scheduler, double timeoutSeconds, SmokeScripts scripts);
  void start();

 private:
  struct Stage {
    SmokeStage which;
    Millis started{0};
    Millis deadline{0};
    SmokeReport report;
    std::function<void(SmokeReport)> done;
  };

  void waitForWindow();
  void runStage(SmokeStage which, std::function<void(SmokeReport)> done);
  void poll();
  void afterPolling();
  void endStage();

  SmokeHost& host_;
  Scheduler& scheduler_;
  double timeoutSeconds_;
  Millis limit_;
  SmokeScripts scripts_;
  Millis windowDeadline_{0};
  Stage stage_{};
  SmokeReport editorReport_;
  TimerHandle timer_;
};

}  // namespace wren::app
