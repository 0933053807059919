#include "outside_changes/gtk/disk_watcher.hpp"

#include <filesystem>

namespace wren::app {

DiskWatcher::DiskWatcher(const std::string& path, std::function<void()> onEvent)
    : name_(std::filesystem::path(path).filename().string()),
      onEvent_(std::move(onEvent)),
      // A temporary file renamed over the note, or the note renamed away, names it on either side.
      folder_(std::filesystem::path(path).parent_path().string(), [this](const FolderEvent& event) {
        if (event.name == name_ || event.renamedTo == name_) onEvent_();
      }) {}

}  // namespace wren::app
