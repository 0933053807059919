// History repair: shadow repositories whose folder is gone or now maps to another one, and
// attaching such a history to the folder the user names.
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "error.hpp"
#include "file_io.hpp"
#include "git_service/git_service.hpp"
#include "path_util.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

using file_io::entry_exists;

// stat follows symbolic links, so a link to a folder counts as one. Any failure, including denied
// access, counts as no folder.
bool is_folder(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether the recorded folder still exists and still finds this history by itself.
bool still_linked(const GitService& service, const fs::path& shadow_dir, const std::string& recorded) {
  const fs::path folder(recorded);
  if (!is_folder(folder)) return false;
  try {
    // If working out the folder's directory throws, the comparison with the older name below still
    // decides.
    if (service.shadow_dir_for(folder) == shadow_dir) return true;
  } catch (const WrenError&) {
  }
  // The earlier naming, by the folder's path text; the next open moves it into place.
  return shadow_dir == service.history_dir() / document::sha256_hex(recorded);
}

// A missing or unreadable origin file counts as not linked, so it does not by itself stop
// relink_shadow_dir from reusing the directory.
bool recorded_folder_still_linked(const GitService& service, const fs::path& shadow_dir) {
  std::optional<std::string> recorded;
  try {
    recorded = file_io::read_file_if_exists((shadow_dir / ORIGIN_FILE).string());
  } catch (const WrenError&) {
    return false;
  }
  return recorded && still_linked(service, shadow_dir, *recorded);
}

// `newest` is in seconds since the epoch. Both fields stay 0 when the repository cannot be opened
// or HEAD has no commit.
struct CommitStats {
  uint32_t count = 0;
  int64_t newest = 0;
};

CommitStats reachable_commits(const fs::path& git_dir) {
  CommitStats stats;
  git_repository* raw_repo = nullptr;
  // Opened as bare because only the git directory matters here; the folder it once tracked may be
  // gone.
  if (git_repository_open_bare(&raw_repo, git_dir.c_str()) < 0) return stats;
  Repository repo(raw_repo);
  git_revwalk* raw_walk = nullptr;
  if (git_revwalk_new(&raw_walk, repo.get()) < 0) return stats;
  RevWalk walk(raw_walk);
  if (git_revwalk_push_head(walk.get()) < 0) return stats;
  git_oid id;
  while (true) {
    int rc = git_revwalk_next(&id, walk.get());
    if (rc == GIT_ITEROVER) break;
    if (rc < 0) continue;
    git_commit* raw_commit = nullptr;
    if (git_commit_lookup(&raw_commit, repo.get(), &id) < 0) continue;
    Commit commit(raw_commit);
    ++stats.count;
    // Takes the maximum because commit times need not follow the order of the walk.
    stats.newest = std::max(stats.newest, static_cast<int64_t>(git_commit_time(commit.get())));
  }
  return stats;
}

// One plain, visible name inside the history folder.
bool valid_shadow_id(const std::string& id) {
  // The id is joined to the history folder, so it must not lead elsewhere: "../x" and "a/b" are
  // refused. The ".." test also refuses a harmless-looking "a..b".
  return !id.empty() && id.find('/') == std::string::npos && id.find('\\') == std::string::npos &&
         id.find("..") == std::string::npos && !document::is_hidden_name(id);
}

}  // namespace

// Does its best and reports no errors: an unreadable history folder gives an empty list, and a
// failure while iterating returns what was found so far.
std::vector<OrphanedShadowDir> GitService::list_orphaned_shadow_dirs() const {
  std::vector<OrphanedShadowDir> orphans;
  std::error_code error;
  fs::directory_iterator entries(history_dir_, error);
  if (error) return orphans;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    const fs::path dir = entries->path();
    if (!entry_exists(dir / ".git")) continue;
    std::optional<std::string> recorded;
    try {
      recorded = file_io::read_file_if_exists((dir / ORIGIN_FILE).string());
    } catch (const WrenError&) {
      continue;
    }
    // Without a recorded path there is nothing to tell the user about where the history came from,
    // so the directory is left out.
    if (!recorded || !path_util::is_valid_utf8(*recorded)) continue;
    if (still_linked(*this, dir, *recorded)) continue;
    // Walking the commits is the costly part, so it is done only for directories already known to
    // be orphaned.
    CommitStats stats = reachable_commits(dir / ".git");
    orphans.push_back({path_util::lossy_utf8(dir.filename().native()), *recorded, stats.count, stats.newest});
  }
  return orphans;
}

void GitService::relink_shadow_dir(const std::string& shadow_id, const std::string& new_folder_path) {
  if (!valid_shadow_id(shadow_id)) throw WrenError::generic("Invalid shadow id");
  const fs::path old_dir = history_dir_ / shadow_id;
  if (!entry_exists(old_dir / ".git")) throw WrenError::generic("No shadow history found for id " + shadow_id);
  const fs::path folder = canonicalize(new_folder_path, "canonicalize destination");
  if (!is_folder(folder)) throw WrenError::generic("Destination is not a folder");
  const fs::path new_dir = shadow_dir_for(folder);

  // The set merges equal paths, so when both directories are the same it is locked once, and it
  // yields them in sorted order.
  std::set<fs::path> locked{old_dir, new_dir};
  with_repo_locks({locked.begin(), locked.end()}, [&] {
    // A new folder can take the deleted one's identity (a reused inode): its history is already
    // in place and only the recorded path moves.
    if (new_dir != old_dir || recorded_folder_still_linked(*this, old_dir)) {
      // Checked under the locks, just before the rename. If both directories are the same and the
      // recorded folder still finds its history, this test is true as well, so a linked history is
      // refused.
      if (entry_exists(new_dir / ".git")) {
        throw WrenError::generic(
            "Destination folder already has its own version history — relink refused to avoid overwriting it");
      }
      // rename replaces an existing destination only if it is an empty directory; otherwise it
      // fails and errno is reported.
      if (new_dir != old_dir && ::rename(old_dir.c_str(), new_dir.c_str()) != 0) throw WrenError::io_errno(errno);
    }
    const std::string& folder_text = folder.native();
    // list_orphaned_shadow_dirs passes over records that are not UTF-8, so such a path is refused
    // and not recorded.
    if (!path_util::is_valid_utf8(folder_text)) {
      throw WrenError::generic("Folder path is not valid UTF-8: " + path_util::lossy_utf8(folder_text));
    }
    open_existing_shadow(new_dir, folder, folder_text);
    // Written last: if opening the shadow throws, the origin file still holds the earlier path.
    file_io::write_atomic((new_dir / ORIGIN_FILE).string(), folder_text);
  });
}

}  // namespace wren::git_service
