#include "outside_changes/gtk/disk_watcher.hpp"

#include <filesystem>

namespace wren::app {

DiskWatcher::DiskWatcher(const std::string& path, std::function<void()> onEvent)
    : name_(std::filesystem::path(path).filename().string()), onEvent_(std::move(onEvent)) {
  const auto folder = Gio::File::create_for_path(std::filesystem::path(path).parent_path().string());
  try {
    // Moves are reported as renames within the folder, so a rename over the note names it.
    monitor_ = folder->monitor_directory(Gio::FileMonitorFlags::WATCH_MOVES);
  } catch (const Glib::Error&) {
    return;
  }
  connection_ = monitor_->signal_changed().connect(sigc::mem_fun(*this, &DiskWatcher::received));
}

DiskWatcher::~DiskWatcher() {
  connection_.disconnect();
  if (monitor_) monitor_->cancel();
}

bool DiskWatcher::names(const Glib::RefPtr<Gio::File>& file) const { return file && file->get_basename() == name_; }

void DiskWatcher::received(const Glib::RefPtr<Gio::File>& file, const Glib::RefPtr<Gio::File>& other,
                           Gio::FileMonitor::Event event) {
  using Event = Gio::FileMonitor::Event;
  switch (event) {
    case Event::CHANGED:
    case Event::CHANGES_DONE_HINT:
    case Event::DELETED:
    case Event::CREATED:
    case Event::ATTRIBUTE_CHANGED:
    case Event::MOVED_IN:
    case Event::MOVED_OUT:
      if (names(file)) onEvent_();
      return;
    case Event::RENAMED:
    case Event::MOVED:
      // A temporary file renamed over the note, or the note renamed away.
      if (names(file) || names(other)) onEvent_();
      return;
    default:
      return;
  }
}

}  // namespace wren::app
