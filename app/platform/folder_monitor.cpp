/*
 * Reduces Gio's directory events to an entry name, an optional new name and whether the listing
 * changed, and passes each on synchronously. The signal is connected only when the monitor could
 * be created.
 */
#include "platform/folder_monitor.hpp"

namespace wren::app {

FolderMonitor::FolderMonitor(const std::string& folder, std::function<void(const FolderEvent&)> onEvent)
    : onEvent_(std::move(onEvent)) {
  try {
    // Moves are reported as renames within the folder, so a file renamed over another names both.
    monitor_ = Gio::File::create_for_path(folder)->monitor_directory(Gio::FileMonitorFlags::WATCH_MOVES);
  } catch (const Glib::Error&) {
    return;
  }
  connection_ = monitor_->signal_changed().connect(sigc::mem_fun(*this, &FolderMonitor::received));
}

FolderMonitor::~FolderMonitor() {
  // Disconnected first, so that cancelling cannot call back into an object being destroyed.
  connection_.disconnect();
  if (monitor_) monitor_->cancel();
}

void FolderMonitor::received(const Glib::RefPtr<Gio::File>& file, const Glib::RefPtr<Gio::File>& other,
                             Gio::FileMonitor::Event event) {
  using Event = Gio::FileMonitor::Event;
  if (!file) return;
  FolderEvent seen{file->get_basename(), std::nullopt, false};
  switch (event) {
    case Event::CHANGED:
    case Event::CHANGES_DONE_HINT:
    case Event::ATTRIBUTE_CHANGED:
      break;
    case Event::DELETED:
    case Event::CREATED:
    case Event::MOVED_IN:
    case Event::MOVED_OUT:
      seen.listingChanged = true;
      break;
    case Event::RENAMED:
    case Event::MOVED:
      seen.listingChanged = true;
      // For a rename of a.md to b.md, `file` is a.md and `other` is b.md.
      if (other) seen.renamedTo = other->get_basename();
      break;
    // Other events, such as unmounting, are dropped without a callback.
    default:
      return;
  }
  onEvent_(seen);
}

}  // namespace wren::app
