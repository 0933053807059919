/*
 * Runs one summary request at a time and keeps its text, error and streaming flag, emitting
 * changed after each update. Each start takes a new generation number and gives it to a handler,
 * which posts the core's callbacks to the main queue under that number. The check for stale
 * requests happens there, so appendToken, finishStream and failStream make none of their own.
 */
#include "history/change_summary_model.hpp"

namespace wren::app {

namespace core = wrenfold_core;

namespace {

// The core's callbacks for one request, each moved onto the main queue and dropped there once
// the request is stale.
class SummaryStreamHandler : public core::AiStreamCallback {
 public:
  SummaryStreamHandler(std::weak_ptr<ChangeSummaryModel> model, MainQueue& main, LatestRequest& requests,
                       uint64_t generation)
      : model_(std::move(model)), main_(main), requests_(requests), generation_(generation) {}

  void onToken(std::string token) override {
    post([token = std::move(token)](ChangeSummaryModel& m) { m.appendToken(token); });
  }
  // A summary never edits the document.
  void onDocumentEdited(std::string) override {}
  void onComplete() override {
    post([](ChangeSummaryModel& m) { m.finishStream(); });
  }
  void onError(core::AiStreamError error) override {
    post([message = std::move(error.message)](ChangeSummaryModel& m) { m.failStream(message); });
  }

 private:
  template <class Apply>
  void post(Apply apply) {
    postIfCurrent(main_, model_, requests_, generation_, std::move(apply));
  }

  // Weak, so a handler the core still holds does not keep the model alive.
  std::weak_ptr<ChangeSummaryModel> model_;
  MainQueue& main_;
  LatestRequest& requests_;  // the model's: read on the main queue only once the model is known to live
  uint64_t generation_;
};

}  // namespace

std::shared_ptr<ChangeSummaryModel> ChangeSummaryModel::create(std::shared_ptr<core::DocumentSession> session,
                                                               MainQueue& main) {
  // The constructor is private, so make_shared cannot be used. A shared_ptr has to own the model
  // before start runs, or weak_from_this would hand the handler an empty pointer.
  return std::shared_ptr<ChangeSummaryModel>(new ChangeSummaryModel(std::move(session), main));
}

bool ChangeSummaryModel::start(const std::string& from, const std::optional<std::string>& to,
                               const std::optional<std::string>& apiKey) {
  const auto root = session_->getWorkspaceRoot();
  // Leaving before requests_.begin() means a refused start does not disturb the earlier request or
  // its text.
  if (!root) return false;
  const uint64_t generation = requests_.begin();
  text_.clear();
  error_.reset();
  streaming_ = true;
  // Listeners hear of the emptied text and the set flag before the core is asked, so summaryShown
  // can already answer typing.
  changed.emit();
  session_->summarizeChanges(*root, from, to, apiKey,
                             std::make_shared<SummaryStreamHandler>(weak_from_this(), main_, requests_, generation));
  return true;
}

void ChangeSummaryModel::cancel() {
  session_->cancelAssistantStream();
  requests_.invalidate();
  // Once the request is invalidated its onComplete is dropped, so the flag must be cleared here.
  // The text received so far stays, unlike in reset.
  streaming_ = false;
  changed.emit();
}

void ChangeSummaryModel::reset() {
  requests_.invalidate();
  text_.clear();
  error_.reset();
  streaming_ = false;
  changed.emit();
}

void ChangeSummaryModel::appendToken(const std::string& token) {
  text_ += token;
  changed.emit();
}

void ChangeSummaryModel::finishStream() {
  streaming_ = false;
  changed.emit();
}

void ChangeSummaryModel::failStream(const std::string& message) {
  streaming_ = false;
  // Text that arrived before the failure is kept, but summaryShown ranks the error above it.
  error_ = message;
  changed.emit();
}

SummaryShown summaryShown(const ChangeSummaryModel& model) {
  if (model.errorMessage()) return SummaryShown::error;
  // Text outranks typing, so typing ends with the first non-empty token even though the stream is
  // still running.
  if (!model.summaryText().empty()) return SummaryShown::text;
  if (model.isStreaming()) return SummaryShown::typing;
  return SummaryShown::empty;
}

}  // namespace wren::app
