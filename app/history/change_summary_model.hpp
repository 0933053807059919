// The AI's prose summary of what changed between two workspace versions, as it streams in. The
// core calls back on a thread of its own; every change reaches the fields on the main queue, in
// order. What an older, cancelled or dismissed request still sends is dropped, so one sheet
// never shows two answers mixed.
#pragma once

#include <sigc++/sigc++.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "support/main_queue.hpp"
#include "support/off_main.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class ChangeSummaryModel : public std::enable_shared_from_this<ChangeSummaryModel> {
 public:
  static std::shared_ptr<ChangeSummaryModel> create(std::shared_ptr<wrenfold_core::DocumentSession> session,
                                                    MainQueue& main);

  // Starts a summary of what `to` (or everything after `from`) changed; false without a workspace.
  bool start(const std::string& from, const std::optional<std::string>& to, const std::optional<std::string>& apiKey);
  // Stops the request: the core is told, and the sheet stops waiting at once.
  void cancel();
  // Back to idle, as when the sheet closes.
  void reset();

  const std::string& summaryText() const { return text_; }
  bool isStreaming() const { return streaming_; }
  const std::optional<std::string>& errorMessage() const { return error_; }

  // Called on the main queue for the current request only.
  void appendToken(const std::string& token);
  void finishStream();
  void failStream(const std::string& message);

  sigc::signal<void()> changed;

 private:
  ChangeSummaryModel(std::shared_ptr<wrenfold_core::DocumentSession> session, MainQueue& main)
      : session_(std::move(session)), main_(main) {}

  std::shared_ptr<wrenfold_core::DocumentSession> session_;
  MainQueue& main_;
  LatestRequest requests_;
  std::string text_;
  bool streaming_ = false;
  std::optional<std::string> error_;
};

// What the sheet's scrolling area shows, in this order of precedence.
enum class SummaryShown { error, text, typing, empty };
SummaryShown summaryShown(const ChangeSummaryModel& model);

}  // namespace wren::app
