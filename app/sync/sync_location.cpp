/*
 * Names the sync provider behind a path, or none. detect goes from cheap to costly and the first
 * match wins: provider mounts and CloudStorage folders in the path, then well-known folder names,
 * then marker files in the folder or above it, and last the file system type. The first two look
 * only at the text of the path. The others reach the disk through the Probe, so a caller can
 * supply its own answers.
 */
#include "sync/sync_location.hpp"

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace wren::app {
namespace {

// Empty parts are dropped, so "/home//a/Dropbox/" gives home, a and Dropbox.
std::vector<std::string> componentsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  for (std::string part; std::getline(in, part, '/');)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Folder names the providers' own clients make (case-sensitive, as they spell them).
struct NamedFolder {
  const char* provider;
  const char* exact;
  // Null means that only the exact name counts; detect tests for it before comparing.
  const char* prefix;  // also counts when the name begins with it (accounts, workspaces)
};
constexpr std::array kNamedFolders = {
    NamedFolder{"Dropbox", "Dropbox", "Dropbox ("},     NamedFolder{"OneDrive", "OneDrive", "OneDrive -"},
    NamedFolder{"Google Drive", "Google Drive", "GoogleDrive"}, NamedFolder{"Nextcloud", "Nextcloud", "Nextcloud-"},
    NamedFolder{"ownCloud", "ownCloud", "ownCloud-"},   NamedFolder{"pCloud", "pCloudDrive", nullptr},
};

// Files or folders a provider keeps at the root of a folder it syncs.
struct Marker {
  const char* provider;
  const char* name;
};
// When one folder carries several markers, the earlier entry here wins.
constexpr std::array kMarkers = {
    Marker{"Syncthing", ".stfolder"},          Marker{"Nextcloud", ".nextcloudsync.log"},
    Marker{"ownCloud", ".owncloudsync.log"},   Marker{"Dropbox", ".dropbox"},
};

// GNOME Online Accounts mounts: /run/user/<uid>/gvfs/<scheme>:host=…
std::optional<std::string> onlineAccountsProvider(const std::string& mount) {
  // The scheme is the text before the first colon, or the whole name if there is none.
  const std::string scheme = mount.substr(0, mount.find(':'));
  if (scheme == "google-drive") return "Google Drive";
  if (scheme == "onedrive") return "OneDrive";
  // A WebDAV mount counts as Nextcloud only if its name contains "remote.php". Other schemes are
  // returned as they are, so "sftp:host=x" gives "sftp".
  if ((scheme == "dav" || scheme == "davs") && mount.find("remote.php") != std::string::npos) return "Nextcloud";
  return scheme.empty() ? std::nullopt : std::optional<std::string>(scheme);
}

}  // namespace

SyncLocation::Probe SyncLocation::diskProbe() {
  return {[](const std::string& path) {
            struct stat info;
            // lstat does not follow links, so a marker that is a broken symbolic link still
            // exists.
            return ::lstat(path.c_str(), &info) == 0;
          },
          [](const std::string& path) {
            // The longest mount point that holds the path decides.
            std::ifstream mounts("/proc/self/mounts");
            std::string device, point, type, rest, found;
            size_t longest = 0;
            while (mounts >> device >> point >> type && std::getline(mounts, rest)) {
              // The added slash keeps "/mnt/a" from claiming "/mnt/ab"; the root already ends in
              // one.
              const bool holds = path == point || startsWith(path, point == "/" ? point : point + "/");
              // With >= the later of two mounts on the same point wins, as it covers the earlier
              // one.
              if (holds && point.size() >= longest) {
                longest = point.size();
                found = type;
              }
            }
            return found;
          }};
}

SyncLocation SyncLocation::detect(const std::string& path, const Probe& probe) {
  const std::vector<std::string> parts = componentsOf(path);
  // A cloud-storage folder of provider folders ("Box-Account"): the provider's folder decides.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == "gvfs") return {onlineAccountsProvider(parts[i + 1])};
    if (parts[i] != "CloudStorage") continue;
    const std::string& folder = parts[i + 1];
    // "Box-Account" gives "Box", and a name without a dash is kept whole. A name that starts with
    // a dash would give nothing, so the full folder name is used instead.
    const std::string name = folder.substr(0, folder.find('-'));
    const std::string provider = name.empty() ? folder : name;
    if (provider == "GoogleDrive") return {"Google Drive"};
    return {provider};
  }
  for (const std::string& part : parts) {
    for (const NamedFolder& named : kNamedFolders) {
      if (part == named.exact || (named.prefix && startsWith(part, named.prefix))) return {named.provider};
    }
  }
  // The folder or one above it carries a provider's marker.
  std::string prefix;
  std::vector<std::string> ancestors{"/"};
  // Extends prefix and stores each step: "/home/a" gives "/", "/home" and "/home/a".
  for (const std::string& part : parts) ancestors.push_back(prefix += "/" + part);
  // Walked from the deepest folder up, so the nearest marker decides.
  for (auto at = ancestors.rbegin(); at != ancestors.rend(); ++at) {
    for (const Marker& marker : kMarkers) {
      // The root becomes an empty string here, to avoid a double slash.
      if (probe.exists((*at == "/" ? "" : *at) + "/" + marker.name)) return {marker.provider};
    }
  }
  // A probe may leave mountType unset, which counts as an unknown type.
  const std::string type = probe.mountType ? probe.mountType(path) : "";
  if (type == "fuse.rclone") return {"rclone"};
  return {};
}

}  // namespace wren::app
