// Watches one file through its folder, so the watch follows the name rather than the file: a
// program that saves by writing a temporary file and renaming it over the note, or that deletes
// the note and writes it anew, is followed as one that writes in place is. Events arrive on the
// main loop; folding a burst into one check is the caller's.
#pragma once

#include <functional>
#include <string>

#include "platform/folder_monitor.hpp"

namespace wren::app {

class DiskWatcher {
 public:
  // Without a folder to watch (it does not exist or cannot be opened) nothing is reported.
  DiskWatcher(const std::string& path, std::function<void()> onEvent);

  bool watching() const { return folder_.watching(); }

 private:
  std::string name_;
  std::function<void()> onEvent_;
  FolderMonitor folder_;
};

}  // namespace wren::app
