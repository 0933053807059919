#include "history/change_summary_model.hpp"

namespace wren::app {

namespace core = wrenfold_core;

namespace {

// The core's callbacks for one request, each moved onto the main queue with its generation.
class SummaryStreamHandler : public core::AiStreamCallback {
 public:
  SummaryStreamHandler(std::weak_ptr<ChangeSummaryModel> model, MainQueue& main, uint64_t generation)
      : model_(std::move(model)), main_(main), generation_(generation) {}

  void onToken(std::string token) override {
    post([token = std::move(token)](ChangeSummaryModel& m, uint64_t g) { m.appendToken(g, token); });
  }
  // A summary never edits the document.
  void onDocumentEdited(std::string) override {}
  void onComplete() override {
    post([](ChangeSummaryModel& m, uint64_t g) { m.finishStream(g); });
  }
  void onError(core::AiStreamError error) override {
    post([message = std::move(error.message)](ChangeSummaryModel& m, uint64_t g) { m.failStream(g, message); });
  }

 private:
  template <class Apply>
  void post(Apply apply) {
    main_.post([model = model_, generation = generation_, apply = std::move(apply)] {
      if (auto self = model.lock()) apply(*self, generation);
    });
  }

  std::weak_ptr<ChangeSummaryModel> model_;
  MainQueue& main_;
  uint64_t generation_;
};

}  // namespace

std::shared_ptr<ChangeSummaryModel> ChangeSummaryModel::create(std::shared_ptr<core::DocumentSession> session,
                                                               MainQueue& main) {
  return std::shared_ptr<ChangeSummaryModel>(new ChangeSummaryModel(std::move(session), main));
}

bool ChangeSummaryModel::start(const std::string& from, const std::optional<std::string>& to,
                               const std::optional<std::string>& apiKey) {
  const auto root = session_->getWorkspaceRoot();
  if (!root) return false;
  const uint64_t generation = ++generation_;
  text_.clear();
  error_.reset();
  streaming_ = true;
  changed.emit();
  session_->summarizeChanges(*root, from, to, apiKey,
                             std::make_shared<SummaryStreamHandler>(weak_from_this(), main_, generation));
  return true;
}

void ChangeSummaryModel::cancel() {
  session_->cancelAssistantStream();
  ++generation_;
  streaming_ = false;
  changed.emit();
}

void ChangeSummaryModel::reset() {
  ++generation_;
  text_.clear();
  error_.reset();
  streaming_ = false;
  changed.emit();
}

void ChangeSummaryModel::appendToken(uint64_t generation, const std::string& token) {
  if (generation != generation_) return;
  text_ += token;
  changed.emit();
}

void ChangeSummaryModel::finishStream(uint64_t generation) {
  if (generation != generation_) return;
  streaming_ = false;
  changed.emit();
}

void ChangeSummaryModel::failStream(uint64_t generation, const std::string& message) {
  if (generation != generation_) return;
  streaming_ = false;
  error_ = message;
  changed.emit();
}

SummaryShown summaryShown(const ChangeSummaryModel& model) {
  if (model.errorMessage()) return SummaryShown::error;
  if (!model.summaryText().empty()) return SummaryShown::text;
  if (model.isStreaming()) return SummaryShown::typing;
  return SummaryShown::empty;
}

}  // namespace wren::app
