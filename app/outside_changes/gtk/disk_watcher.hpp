// Watches one file through its folder, so the watch follows the name rather than the file: a
// program that saves by writing a temporary file and renaming it over the note, or that deletes
// the note and writes it anew, is followed as one that writes in place is. Events arrive on the
// main loop; folding a burst into one check is the caller's.
#pragma once

#include <giomm.h>

#include <functional>
#include <string>

namespace wren::app {

class DiskWatcher {
 public:
  // Without a folder to watch (it does not exist or cannot be opened) nothing is reported.
  DiskWatcher(const std::string& path, std::function<void()> onEvent);
  ~DiskWatcher();
  DiskWatcher(const DiskWatcher&) = delete;
  DiskWatcher& operator=(const DiskWatcher&) = delete;

  bool watching() const { return static_cast<bool>(monitor_); }

 private:
  void received(const Glib::RefPtr<Gio::File>& file, const Glib::RefPtr<Gio::File>& other,
                Gio::FileMonitor::Event event);
  bool names(const Glib::RefPtr<Gio::File>& file) const;

  std::string name_;
  std::function<void()> onEvent_;
  Glib::RefPtr<Gio::FileMonitor> monitor_;
  sigc::connection connection_;
};

}  // namespace wren::app
