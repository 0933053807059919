// Starts a window's change summaries and shows the sheet while one is wanted; closing the sheet
// resets the model.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "history/gtk/change_summary_sheet.hpp"
#include "history/gtk/deferred_drop.hpp"

namespace wren::app {

class ChangeSummaryPresenter {
 public:
  // `apiKey` gives the key to send, none when the provider needs none.
  ChangeSummaryPresenter(Gtk::Window& parent, std::shared_ptr<ChangeSummaryModel> model,
                         std::function<std::optional<std::string>()> apiKey);

  void summarise(const std::string& from, const std::optional<std::string>& to);
  ChangeSummarySheet* sheet() { return sheet_.get(); }
  ChangeSummaryModel& model() { return *model_; }

 private:
  void closed();

  Gtk::Window& parent_;
  std::shared_ptr<ChangeSummaryModel> model_;
  std::function<std::optional<std::string>()> apiKey_;
  std::unique_ptr<ChangeSummarySheet> sheet_;
  DeferredDrop<ChangeSummarySheet> closing_;
};

}  // namespace wren::app
