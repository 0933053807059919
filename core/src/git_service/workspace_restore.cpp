// Restoring a whole workspace to one commit of its timeline, file by file: what is restored
// becomes new commits on top of each folder's history, and files created since stay untouched.
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <set>

#include <fmt/format.h>

#include "crypto/blob.hpp"
#include "error.hpp"
#include "file_io.hpp"
#include "git_service/device_refs.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"
#include "path_util.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

// Two refusals for two needs: the first is raised when the commit to be read is sealed, the second
// when the folder's marker is active and the commits a restore adds would need the key.
constexpr std::string_view SEALED_NO_KEY = "This content is encrypted and no key was provided";
constexpr std::string_view COMMIT_NO_KEY = "This workspace has encryption enabled but no key was provided";

// A folder and the commit it goes back to; none when it has no commit that old.
struct RestorePoint {
  fs::path folder;
  // With none, nothing counts as stored, so plan_folder marks each document it finds on disk as
  // left alone.
  std::optional<git_oid> commit;
};

using path_util::path_text;

// Throws where the other lookups here skip: it serves the commit the user picked, and without that
// one there is nothing to restore to.
Commit lookup_commit(git_repository* repo, const git_oid& id) {
  git_commit* raw = nullptr;
  if (git_commit_lookup(&raw, repo, &id) < 0) throw WrenError::generic("Commit not found: " + last_git_error());
  return Commit(raw);
}

// The folder's newest commit not later than `time`; the walk has no cap.
std::optional<git_oid> newest_commit_until(git_repository* repo, int64_t time) {
  RevWalk walk = newest_first_walk(repo);
  if (!walk) return std::nullopt;
  git_oid id;
  while (true) {
    int rc = git_revwalk_next(&id, walk.get());
    if (rc == GIT_ITEROVER) return std::nullopt;
    if (rc < 0) continue;
    git_commit* raw = nullptr;
    if (git_commit_lookup(&raw, repo, &id) < 0) continue;
    Commit commit(raw);
    // The walk gives children before their parents, so the first commit that passes is the answer,
    // and a commit at exactly `time` counts. With commits at 300, 200 and 100, a time of 200 picks
    // the second and a time of 50 runs to the end and gives none.
    if (static_cast<int64_t>(git_commit_time(commit.get())) <= time) return id;
  }
}

// A name a restore may write: one plain, visible component that names a tracked document.
// Trees from other devices or damaged histories can hold anything.
bool restorable_name(std::string_view name) {
  // The name is later joined to the folder's path, so a separator inside it could carry the write
  // into another folder.
  return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         !document::is_hidden_name(name) && is_tracked_document_path(name);
}

// The top-level regular-file documents of the commit's tree, as stored.
std::map<std::string, std::string> stored_documents(git_repository* repo, const git_oid& id) {
  // An unreadable commit or tree gives an empty map, and an unreadable blob drops only its own
  // name. The bytes are as git holds them, so those of a sealed commit still have to be opened by
  // the caller.
  std::map<std::string, std::string> documents;
  git_commit* raw_commit = nullptr;
  if (git_commit_lookup(&raw_commit, repo, &id) < 0) return documents;
  Commit commit(raw_commit);
  git_tree* raw_tree = nullptr;
  if (git_commit_tree(&raw_tree, commit.get()) < 0) return documents;
  Tree tree(raw_tree);
  size_t count = git_tree_entrycount(tree.get());
  for (size_t i = 0; i < count; ++i) {
    const git_tree_entry* entry = git_tree_entry_byindex(tree.get(), i);
    git_filemode_t mode = git_tree_entry_filemode(entry);
    // Subfolders, symbolic links and submodules have other modes and are passed over. The
    // executable bit is accepted but not kept in the result.
    if (mode != GIT_FILEMODE_BLOB && mode != GIT_FILEMODE_BLOB_EXECUTABLE) continue;
    std::string name = git_tree_entry_name(entry);
    if (!restorable_name(name)) continue;
    git_blob* raw_blob = nullptr;
    if (git_blob_lookup(&raw_blob, repo, git_tree_entry_id(entry)) < 0) continue;
    Blob blob(raw_blob);
    // Built from pointer and size, so a zero byte inside the content doesn't cut it short.
    documents.emplace(std::move(name), std::string(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                                                   static_cast<size_t>(git_blob_rawsize(blob.get()))));
  }
  return documents;
}

enum class DiskKind { Missing, RegularFile, Other };

// Links and anything but a regular file are never written through.
DiskKind disk_kind(const fs::path& path) {
  // lstat looks at the link itself: a link to a regular document is Other, and so is a link whose
  // target is gone, which stat would report as missing and a restore would then write through.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return DiskKind::Missing;
  return S_ISREG(info.st_mode) ? DiskKind::RegularFile : DiskKind::Other;
}

// The folder's own documents on disk, one level, by name.
std::vector<std::string> disk_documents(const fs::path& folder) {
  // A folder that can't be opened gives no names, and an error midway keeps the names gathered so
  // far.
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return names;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    std::error_code status_error;
    // This test follows links, unlike disk_kind, so a link to a document is listed here and later
    // planned as left alone.
    if (!entries->is_regular_file(status_error) || status_error) continue;
    std::string name = entries->path().filename().native();
    if (is_tracked_document_path(name)) names.push_back(std::move(name));
  }
  return names;
}

// `stored` must be the opened text, because it is compared byte for byte with the file on disk;
// sealed bytes would make an identical document look changed.
RestoreAction action_for(const fs::path& disk_path, const std::string& stored) {
  switch (disk_kind(disk_path)) {
    case DiskKind::Missing:
      return RestoreAction::WillRecreate;
    case DiskKind::Other:
      return RestoreAction::WillBeLeftAlone;
    case DiskKind::RegularFile:
      break;
  }
  try {
    if (file_io::read_file(disk_path.string()) == stored) return RestoreAction::Unchanged;
  } catch (const WrenError&) {
  }
  // Reached when the bytes differ and also when the file couldn't be read, since equality was not
  // shown.
  return RestoreAction::WillOverwrite;
}

// Planning and applying share this test, so the folders checked for a key beforehand are the same
// ones that later get commits.
bool writes(RestoreAction action) {
  return action == RestoreAction::WillOverwrite || action == RestoreAction::WillRecreate;
}

// One folder's entries, names in path order.
std::vector<RestoreFileEntry> plan_folder(const GitService& service, const fs::path& root, const RestorePoint& point,
                                          const crypto::MasterKey* key) {
  // Stays empty when the folder's versions can't be read, so such a folder is missing from the
  // plan and doesn't stop the others. A key problem further down is thrown outside that try and
  // ends the whole plan.
  std::vector<RestoreFileEntry> entries;
  std::optional<FolderVersions> versions;
  try {
    versions = folder_versions(service, root, point.folder);
  } catch (const WrenError&) {
    return entries;
  }
  // Without a history of its own a folder only goes back to a version listed from another device.
  if (!versions || (!versions->own && !point.commit)) return entries;
  git_repository* repo = versions->repo.get();
  auto marker = versions->marker_for(point.commit);
  std::map<std::string, std::string> stored;
  if (point.commit) {
    stored = stored_documents(repo, *point.commit);
    // Sealing is asked per commit, so a folder with a marker can still go back to a plain one. The
    // key is checked before any blob is opened, and the text replaces the sealed bytes in the map
    // because the comparison with the disk needs it.
    if (marker && crypto::marker::commit_is_sealed(repo, *marker, *point.commit)) {
      if (!key) throw WrenError::generic(std::string(SEALED_NO_KEY));
      crypto::marker::check_key(*marker, *key);
      for (auto& [name, bytes] : stored) bytes = crypto::blob::open(bytes, *key);
    }
  }

  // The union of both sides. With a and b stored and b and c on disk, a is recreated, b is
  // compared, and c, unknown to the commit, is left alone.
  std::set<std::string, std::less<>> names;
  for (const auto& [name, bytes] : stored) names.insert(name);
  for (auto& name : disk_documents(point.folder)) names.insert(std::move(name));
  std::vector<std::string> ordered(names.begin(), names.end());
  std::sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) { return fs::path(a) < fs::path(b); });

  for (const auto& name : ordered) {
    fs::path disk_path = point.folder / name;
    auto found = stored.find(name);
    RestoreFileEntry entry{point.folder, name, std::nullopt, RestoreAction::WillBeLeftAlone};
    if (found != stored.end()) {
      entry.action = action_for(disk_path, found->second);
      // Every entry that will be written carries its content, which applying relies on when it
      // dereferences it. Moving is fine because each name is visited once and the map isn't read
      // again.
      if (entry.action != RestoreAction::WillBeLeftAlone) entry.content = std::move(found->second);
    }
    entries.push_back(std::move(entry));
  }

  // A folder that will be written gets two commits; refuse now what its history could not take,
  // before any folder is written.
  bool written = std::any_of(entries.begin(), entries.end(), [](const RestoreFileEntry& e) { return writes(e.action); });
  // Needed besides the earlier key check: a plain commit passes that one without a key, yet the
  // new commits go into a history whose encryption is active now.
  if (written && marker && crypto::marker::is_active(*marker)) {
    if (!key) throw WrenError::generic(std::string(COMMIT_NO_KEY));
    crypto::marker::check_key(*marker, *key);
  }
  return entries;
}

// UTC keeps the date in the commit message independent of the machine's time zone. Time 0 gives
// 1970-01-01, as tm_year counts from 1900 and tm_mon from 0.
std::string utc_date(int64_t time) {
  std::time_t seconds = static_cast<std::time_t>(time);
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  return fmt::format("{:04}-{:02}-{:02}", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

// Restored documents are written the way a save writes them, so a crash mid-restore never
// leaves a note cut short.
void write_restored_document(const fs::path& path, const std::string& bytes) {
  file_io::write_document(path.string(), bytes);
}

}  // namespace

CompositeHash parse_composite_hash(const std::string& composite_hash) {
  // Splits at the first mark, which hex digits can't contain, so a folder name may hold one
  // itself: "<40 hex>#notes#2" gives the folder "notes#2". Nothing after the mark means the root.
  size_t mark = composite_hash.find('#');
  if (mark == std::string::npos) throw WrenError::generic("Malformed workspace commit id");
  std::string hex = composite_hash.substr(0, mark);
  CompositeHash parsed;
  if (git_oid_fromstrn(&parsed.commit, hex.data(), hex.size()) < 0) fail("Invalid commit hash");
  // libgit2 reads a shorter text as an abbreviated id; the timeline hands out whole ones.
  if (hex.size() != GIT_OID_HEXSZ) throw WrenError::generic("Invalid commit hash: unable to parse OID - wrong length");
  std::string folder = composite_hash.substr(mark + 1);
  fs::path relative(folder);
  // The leading backslash is tested by hand because a POSIX path doesn't treat it as a root.
  bool escapes = relative.is_absolute() || (!folder.empty() && (folder.front() == '/' || folder.front() == '\\'));
  // Compared by component, so "a..b" passes, while "a/../b" is refused even though it would end up
  // inside the workspace.
  for (const auto& component : relative) escapes = escapes || component == "..";
  if (escapes) throw WrenError::generic("Workspace commit id escapes the workspace: " + folder);
  parsed.folder = relative;
  return parsed;
}

fs::path composite_folder(const fs::path& root, const CompositeHash& parsed) {
  fs::path joined = (root / parsed.folder).lexically_normal();
  // Joining an empty folder turns "/ws" into "/ws/", which would not equal "/ws" in the folder
  // comparisons, so the trailing slash is dropped. A root of "/" has no relative part and stays as
  // it is.
  if (!joined.has_filename() && joined.has_relative_path()) joined = joined.parent_path();
  return joined;
}

std::vector<RestoreFileEntry> GitService::plan_workspace_restore(const fs::path& canonical_root,
                                                                 const std::string& composite_hash,
                                                                 const crypto::MasterKey* key) const {
  CompositeHash parsed = parse_composite_hash(composite_hash);
  const fs::path target = composite_folder(canonical_root, parsed);
  // The chosen commit's time is the cutoff for all other folders, which each go back to their own
  // newest commit up to that moment.
  int64_t restore_time = 0;
  {
    FolderVersions versions = present_folder_versions(*this, canonical_root, target);
    Commit commit = lookup_commit(versions.repo.get(), parsed.commit);
    restore_time = static_cast<int64_t>(git_commit_time(commit.get()));
  }

  std::vector<fs::path> folders = tracked_folders(canonical_root);
  // Added when the list lacks it, or the very commit that was asked for would not be restored.
  if (std::find(folders.begin(), folders.end(), target) == folders.end()) folders.push_back(target);

  std::vector<RestoreFileEntry> plan;
  for (const auto& folder : folders) {
    RestorePoint point{folder, std::nullopt};
    if (folder == target) {
      // Taken by id, not by time: if two commits share a second, a search by time could settle on
      // the later one.
      point.commit = parsed.commit;
    } else {
      try {
        if (std::optional<Repository> repo = open_if_present(folder)) {
          point.commit = newest_commit_until(repo->get(), restore_time);
        }
      } catch (const WrenError&) {
      }
    }
    for (auto& entry : plan_folder(*this, canonical_root, point, key)) plan.push_back(std::move(entry));
  }
  return plan;
}

RestorePreview GitService::preview_workspace_restore(const std::string& workspace_root,
                                                     const std::string& composite_hash,
                                                     const crypto::MasterKey* key) const {
  const fs::path root = canonicalize(workspace_root, "canonicalize");
  RestorePreview preview;
  // Plans without taking locks and writes nothing; the restore makes its own plan again. Unchanged
  // entries are listed but not counted, so five entries with one unchanged have counts that add up
  // to four.
  for (const auto& entry : plan_workspace_restore(root, composite_hash, key)) {
    preview.entries.push_back({path_text(entry.folder / entry.name), entry.action});
    if (entry.action == RestoreAction::WillOverwrite) ++preview.overwrite_count;
    if (entry.action == RestoreAction::WillRecreate) ++preview.recreate_count;
    if (entry.action == RestoreAction::WillBeLeftAlone) ++preview.left_alone_count;
  }
  return preview;
}

RestoreSummary GitService::restore_workspace_to_commit(const std::string& workspace_root,
                                                       const std::string& composite_hash,
                                                       const crypto::MasterKey* key) {
  const fs::path root = canonicalize(workspace_root, "canonicalize");
  CompositeHash parsed = parse_composite_hash(composite_hash);
  std::vector<fs::path> folders = tracked_folders(root);
  folders.push_back(composite_folder(root, parsed));
  // A set, because the target is usually among the tracked folders already and its lock must be
  // asked for just once.
  std::set<fs::path> shadow_dirs;
  for (const auto& folder : folders) {
    try {
      shadow_dirs.insert(shadow_dir_for(folder));
    } catch (const WrenError&) {
    }
  }
  // All locks are held before the plan is made, so planning, both commits and the writes happen
  // under the same hold.
  return with_repo_locks({shadow_dirs.begin(), shadow_dirs.end()},
                         [&] { return apply_workspace_restore(root, composite_hash, key); });
}

RestoreSummary GitService::apply_workspace_restore(const fs::path& canonical_root, const std::string& composite_hash,
                                                   const crypto::MasterKey* key) const {
  CompositeHash parsed = parse_composite_hash(composite_hash);
  std::string short_id;
  std::string date;
  {
    FolderVersions versions = present_folder_versions(*this, canonical_root, composite_folder(canonical_root, parsed));
    Commit commit = lookup_commit(versions.repo.get(), parsed.commit);
    short_id = oid_hex(parsed.commit).substr(0, 7);
    date = utc_date(static_cast<int64_t>(git_commit_time(commit.get())));
  }
  // The whole plan is made before the first write, so a missing key in the last folder stops the
  // restore while every folder is still untouched.
  std::vector<RestoreFileEntry> plan = plan_workspace_restore(canonical_root, composite_hash, key);

  // Folders in plan order, each with its entries in plan order.
  std::vector<std::pair<fs::path, std::vector<const RestoreFileEntry*>>> groups;
  // The plan was built folder by folder, so comparing with the last group is enough. The groups
  // point into `plan`, which must not change while they are in use.
  for (const auto& entry : plan) {
    if (groups.empty() || groups.back().first != entry.folder) groups.push_back({entry.folder, {}});
    groups.back().second.push_back(&entry);
  }

  RestoreSummary summary;
  for (const auto& [folder, entries] : groups) {
    bool written = std::any_of(entries.begin(), entries.end(), [](const RestoreFileEntry* e) { return writes(e->action); });
    // Nothing to write means no commits for this folder; only its left-alone paths are reported.
    if (!written) {
      for (const auto* entry : entries) {
        if (entry->action == RestoreAction::WillBeLeftAlone) summary.left_alone_paths.push_back(path_text(folder / entry->name));
      }
      continue;
    }
    Repository repo = open_shadow_repo(folder);
    // Must come before the writes: it puts unsaved edits into the history, so what gets
    // overwritten can still be brought back. The flag is set if this made a commit in at least one
    // folder.
    if (commit_all(repo.get(), "Auto-save before restore to " + short_id, key, canonical_root)) summary.auto_committed_dirty_files = true;
    for (const auto* entry : entries) {
      std::string path = path_text(folder / entry->name);
      switch (entry->action) {
        case RestoreAction::WillOverwrite:
          write_restored_document(folder / entry->name, *entry->content);
          summary.overwritten_paths.push_back(path);
          break;
        case RestoreAction::WillRecreate:
          write_restored_document(folder / entry->name, *entry->content);
          summary.recreated_paths.push_back(path);
          break;
        case RestoreAction::WillBeLeftAlone:
          summary.left_alone_paths.push_back(path);
          break;
        case RestoreAction::Unchanged:
          break;
      }
    }
    // Records the restored state on top. Every folder's message names the commit the user chose,
    // even where the folder itself went back to a different one.
    commit_all(repo.get(), fmt::format("Restore workspace to {} ({})", short_id, date), key, canonical_root);
  }
  return summary;
}

}  // namespace wren::git_service
