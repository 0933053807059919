// Watches one folder's entries through Gio: each event reports the entry's name and, for a
// rename within the folder, the other name too. Events arrive on the main loop; folding a burst
// into one reaction is the caller's.
#pragma once

#include <giomm.h>

#include <functional>
#include <optional>
#include <string>

namespace wren::app {

struct FolderEvent {
  std::string name;
  // The entry's new name after a rename within the folder.
  std::optional<std::string> renamedTo;
  // The folder's listing changed (an entry came, went or was renamed), not only an entry's content.
  bool listingChanged = false;
};

class FolderMonitor {
 public:
  // Without a folder to watch (it does not exist or cannot be opened) nothing is reported.
  FolderMonitor(const std::string& folder, std::function<void(const FolderEvent&)> onEvent);
  ~FolderMonitor();
  FolderMonitor(const FolderMonitor&) = delete;
  FolderMonitor& operator=(const FolderMonitor&) = delete;

  bool watching() const { return static_cast<bool>(monitor_); }

 private:
  void received(const Glib::RefPtr<Gio::File>& file, const Glib::RefPtr<Gio::File>& other,
                Gio::FileMonitor::Event event);

  std::function<void(const FolderEvent&)> onEvent_;
  Glib::RefPtr<Gio::FileMonitor> monitor_;
  sigc::connection connection_;
};

}  // namespace wren::app
