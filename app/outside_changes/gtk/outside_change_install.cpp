/*
 * Connects a window to its model's outside changes: it supplies the disk watchers, mounts the
 * banner and keeps the merge window in step with the model. On mergeChanged, followMerge compares
 * the merge model wanted with the one on show, closes a window that no longer fits and opens one
 * that is missing.
 */
#include "outside_changes/gtk/outside_change_install.hpp"

#include "merge/gtk/merge_window.hpp"
#include "outside_changes/gtk/disk_watcher.hpp"
#include "shell/viewer_font_size.hpp"

namespace wren::app {

OutsideChangeWindowPart::OutsideChangeWindowPart(WindowContext& window, std::shared_ptr<EditorViewModel> model)
    : window_(window.window),
      defaults_(window.app.userDefaults()),
      model_(std::move(model)),
      banner_(model_->outsideChanges()) {
  OutsideChangeModel& changes = model_->outsideChanges();
  // The model holds the watcher as shared_ptr<void>; the control block still destroys it as a
  // DiskWatcher.
  changes.setWatchFactory([](const std::string& path, std::function<void()> onEvent) -> std::shared_ptr<void> {
    return std::make_shared<DiskWatcher>(path, std::move(onEvent));
  });
  window.content.addBanner("outside-change", banner_);
  connections_.push_back(changes.mergeChanged.connect([this] { followMerge(); }));
}

OutsideChangeWindowPart::~OutsideChangeWindowPart() {
  for (auto& connection : connections_) connection.disconnect();
  // The model may outlive the window for a moment: its watcher goes with the window.
  model_->outsideChanges().setWatchFactory(nullptr);
}

void OutsideChangeWindowPart::followMerge() {
  const auto& wanted = model_->outsideChanges().mergeWindow();
  // A different merge model counts as closed as well, so one call can retire the old window and
  // open the next.
  if (merge_ && (!wanted || &merge_->model() != wanted.get())) {
    merge_->hide();
    // The move leaves merge_ empty, which lets the test below open a new window at once.
    closing_ = std::move(merge_);
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &OutsideChangeWindowPart::dropClosedMergeWindow));
  }
  if (wanted && !merge_) {
    merge_ = std::make_unique<MergeWindow>(window_, wanted, model_->appearance(), viewerFontSize(defaults_),
                                           [this] { model_->outsideChanges().mergeWindowDismissed(); });
    merge_->present();
  }
}

void OutsideChangeWindowPart::dropClosedMergeWindow() { closing_.reset(); }

void installOutsideChanges(WindowContext& window) {
  window.parts.add(std::make_shared<OutsideChangeWindowPart>(window, window.document));
}

}  // namespace wren::app
