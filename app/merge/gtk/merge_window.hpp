// The merge window: a modal window over the editor window hosting the merge page, with the
// model's heading above it. It follows the app's theme while open; the page's Apply and Cancel end
// it through the owner, and closing it any other way counts as a cancel.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>

#include "merge/merge_window_model.hpp"
#include "pages/gtk/page_host.hpp"
#include "shell/appearance_model.hpp"

namespace wren::app {

class MergeWindow : public Gtk::Window {
 public:
  // `closed`: the user closed the window without the page's Apply or Cancel.
  MergeWindow(Gtk::Window& parent, std::shared_ptr<MergeWindowModel> model, AppearanceModel& appearance,
              double fontSize, std::function<void()> closed);
  ~MergeWindow() override;

  MergeWindowModel& model() { return *model_; }
  PageHost& page() { return page_; }
  bool ready() const { return ready_; }

 private:
  void received(JSCValue* body);
  void followTheme();
  void applyTheme(const wrenfold_core::ThemeTokens& tokens);

  std::shared_ptr<MergeWindowModel> model_;
  AppearanceModel& appearance_;
  std::function<void()> closed_;
  PageHost page_;
  Gtk::Box column_{Gtk::Orientation::VERTICAL};
  Gtk::Label heading_;
  Gtk::Separator divider_;
  std::optional<wrenfold_core::ThemeTokens> shown_;
  std::optional<wrenfold_core::ThemeTokens> pending_;
  bool ready_ = false;
  sigc::connection themeConnection_;
};

}  // namespace wren::app
