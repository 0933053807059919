// Which provider syncs a workspace folder, from its path and the markers providers leave.
#include <gtest/gtest.h>

#include <set>

#include "sync/sync_location.hpp"

namespace wren::app {
namespace {

// "existing" and "mountType" stand in for the disk, and a provider of nullopt means the folder
// counts as not synced.
struct LocationCase {
  const char* path;
  std::set<std::string> existing;  // marker paths present on the "disk"
  std::string mountType;
  std::optional<std::string> provider;
};

TEST(SyncLocation, NamesTheProviderFromPathMarkerOrMount) {
  // Folder names are matched whole and by case: "Dropbox" and "Dropbox (Work)" count, "dropbox"
  // and "DropboxBackup" do not. Under CloudStorage the next folder decides, by the part before its
  // hyphen, so "Box-Box/Dropbox" is Box. A marker counts in the folder itself or in its parent.
  // For a gvfs mount without a known provider the scheme is the name, as with "sftp".
  const std::vector<LocationCase> cases = {
      {"/home/a/Dropbox/Notes", {}, "", "Dropbox"},
      {"/home/a/Dropbox (Work)/Notes", {}, "", "Dropbox"},
      {"/home/a/dropbox/Notes", {}, "", std::nullopt},
      {"/home/a/DropboxBackup", {}, "", std::nullopt},
      {"/home/a/Nextcloud/Notes", {}, "", "Nextcloud"},
      {"/home/a/ownCloud/Notes", {}, "", "ownCloud"},
      {"/home/a/pCloudDrive/Notes", {}, "", "pCloud"},
      {"/home/a/OneDrive/Notes", {}, "", "OneDrive"},
      {"/home/a/OneDrive-Personal/Notes", {}, "", std::nullopt},
      {"/home/a/Google Drive/Notes", {}, "", "Google Drive"},
      {"/home/a/CloudStorage/Box-Box/Dropbox", {}, "", "Box"},
      {"/home/a/CloudStorage/GoogleDrive-me/Notes", {}, "", "Google Drive"},
      {"/home/a/CloudStorage", {}, "", std::nullopt},
      {"/home/a/Sync/Notes", {"/home/a/Sync/.stfolder"}, "", "Syncthing"},
      {"/home/a/Sync/Notes", {"/home/a/Sync/Notes/.stfolder"}, "", "Syncthing"},
      {"/home/a/cloud/Notes", {"/home/a/cloud/.nextcloudsync.log"}, "", "Nextcloud"},
      {"/run/user/1000/gvfs/google-drive:host=gmail.com,user=a/Notes", {}, "", "Google Drive"},
      {"/run/user/1000/gvfs/davs:host=cloud.example,prefix=%2Fremote.php%2Fwebdav/Notes", {}, "", "Nextcloud"},
      {"/run/user/1000/gvfs/sftp:host=box/Notes", {}, "", "sftp"},
      {"/home/a/remote/Notes", {}, "fuse.rclone", "rclone"},
      {"/home/a/Documents/Notes", {}, "ext4", std::nullopt},
  };
  for (const LocationCase& c : cases) {
    SCOPED_TRACE(c.path);
    // Detection asks about files and mounts only through these two functions, so no row depends on
    // the machine running the test. They hold the case by reference and must not outlive this turn
    // of the loop.
    const SyncLocation::Probe probe{[&](const std::string& path) { return c.existing.count(path) > 0; },
                                    [&](const std::string&) { return c.mountType; }};
    const SyncLocation location = SyncLocation::detect(c.path, probe);
    EXPECT_EQ(location.displayName(), c.provider);
    EXPECT_EQ(location.isSynced(), c.provider.has_value());
  }
}

}  // namespace
}  // namespace wren::app
