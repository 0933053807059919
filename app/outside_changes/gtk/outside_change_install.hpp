// Outside changes in one window: the file watcher behind the model, the banner at the top of the
// content and the merge window while the model holds a merge. (The check on activation runs
// after that activation's history exchange, in the folder sync part.)
#pragma once

#include <memory>

#include "document/gtk/window_context.hpp"
#include "outside_changes/gtk/outside_change_banner.hpp"

namespace wren::app {

class MergeWindow;
class UserDefaults;

class OutsideChangeWindowPart : public sigc::trackable {
 public:
  OutsideChangeWindowPart(WindowContext& window, std::shared_ptr<EditorViewModel> model);
  ~OutsideChangeWindowPart();

  OutsideChangeBanner& banner() { return banner_; }
  MergeWindow* mergeWindow() { return merge_.get(); }

 private:
  void followMerge();
  void dropClosedMergeWindow();

  Gtk::Window& window_;
  const UserDefaults& defaults_;
  std::shared_ptr<EditorViewModel> model_;
  OutsideChangeBanner banner_;
  std::unique_ptr<MergeWindow> merge_;
  // A merge window that closed from inside its own page's message: destroyed on the next turn.
  std::unique_ptr<MergeWindow> closing_;
  std::vector<sigc::connection> connections_;
};

// The part is the window's.
void installOutsideChanges(WindowContext& window);

}  // namespace wren::app
