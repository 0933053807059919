/*
 * Asks the model for a summary and presents the sheet only if the request started. The sheet is
 * built when there is none and otherwise reused; closing it resets the model, which makes late
 * tokens stale.
 */
#include "history/gtk/change_summary_presenter.hpp"

namespace wren::app {

ChangeSummaryPresenter::ChangeSummaryPresenter(Gtk::Window& parent, std::shared_ptr<ChangeSummaryModel> model,
                                               std::function<std::optional<std::string>()> apiKey)
    : parent_(parent), model_(std::move(model)), apiKey_(std::move(apiKey)) {}

void ChangeSummaryPresenter::summarise(const std::string& from, const std::optional<std::string>& to) {
  if (!model_->start(from, to, apiKey_())) return;
  if (!sheet_) sheet_ = std::make_unique<ChangeSummarySheet>(parent_, model_, [this] { closed(); });
  sheet_->present();
}

void ChangeSummaryPresenter::closed() {
  model_->reset();
  // This runs from the callback given to the sheet. Destroying the sheet on this line would free
  // that lambda while it is running, so it is handed to closing_.
  closing_.drop(std::move(sheet_));
}

}  // namespace wren::app
