// Folder sync: exporting this device's history, importing other devices' files into the
// workspace's imported-history repository, and tidying the devices absorbed there.
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "error.hpp"
#include "git_service/folder_key.hpp"
#include "git_service/git_service.hpp"
#include "git_service/object_store.hpp"
#include "git_service/seal_imported.hpp"
#include "log.hpp"
#include "path_util.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view CANONICALIZE = "canonicalize";

// Raises libgit2's own message with no step name in front. Only negative codes count as failures.
void check_plain(int rc) {
  if (rc < 0) throw WrenError::generic(last_git_error());
}

// The commit HEAD resolves to directly; none before the first commit.
std::optional<git_oid> head_target(git_repository* repo) {
  git_reference* raw = nullptr;
  // Fails on a branch without commits as well as on an unreadable HEAD; both count as no tip.
  if (git_repository_head(&raw, repo) < 0) return std::nullopt;
  Reference head(raw);
  const git_oid* target = git_reference_target(head.get());
  if (!target) return std::nullopt;
  git_object* object = nullptr;
  // The object is looked up only to prove that the commit is present; the id is what callers need.
  if (git_object_lookup(&object, repo, target, GIT_OBJECT_COMMIT) < 0) return std::nullopt;
  git_object_free(object);
  return *target;
}

// Own refs that do not read count as none.
std::optional<history_pack::RefsSidecar> read_own_refs(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  try {
    return history_pack::RefsSidecar::from_bytes(*bytes);
  } catch (const WrenError&) {
    // With no refs to compare against, export_history keeps the given device id and
    // newest_unexported_commit_at treats every tip as unexported.
    return std::nullopt;
  }
}

std::vector<git_oid> tip_ids(const std::vector<FolderTip>& tips) {
  std::vector<git_oid> ids;
  for (const auto& tip : tips) ids.push_back(tip.commit);
  return ids;
}

// A key another device wrote, as this system writes keys: it must decode to a plain relative
// folder and encode back to itself, so it is one component of a valid ref name.
bool is_usable_folder_key(const std::string& key) {
  auto folder = folder_from_key(key);
  // The round trip refuses a second spelling of the same folder, so one folder cannot end up under
  // two refs.
  if (!folder || folder_key(*folder) != key) return false;
  int valid = 0;
  // Only the key is being tested, so any device id of the right length will do: two hex digits for
  // each byte.
  std::string ref = history_pack::device_ref_name(std::string(history_pack::DEVICE_ID_BYTES * 2, '0'), key);
  return git_reference_name_is_valid(&valid, ref.c_str()) == 0 && valid;
}

std::optional<git_oid> parse_commit_id(const std::string& text) {
  git_oid id;
  // The length is checked first because git_oid_fromstrn also accepts shorter text and pads it
  // with zeros, which would turn a cut id into a different, well-formed one.
  if (text.size() != GIT_OID_HEXSZ || git_oid_fromstrn(&id, text.data(), text.size()) < 0) return std::nullopt;
  return id;
}

bool has_commit(git_repository* repo, const git_oid& id) {
  git_commit* raw = nullptr;
  // Fails for an absent id and also for one that names a tree or a blob. Ancestors are not looked
  // at.
  if (git_commit_lookup(&raw, repo, &id) < 0) return false;
  git_commit_free(raw);
  return true;
}

// Absorbs the pack and checks that it holds every tip. When the objects are to be sealed, a
// refused pack's objects are dropped again: nothing of it stays readable.
void absorb_checked(git_repository* repo, std::string_view pack, const std::vector<DeviceTip>& tips,
                    const std::string& label, bool sealing) {
  // A pack that cannot be absorbed and one that lacks a tip leave through the same handler, so
  // both get the same cleanup.
  try {
    history_pack::absorb_pack(repo, pack);
    for (const auto& tip : tips) {
      if (!has_commit(repo, tip.commit)) {
        throw WrenError::generic("\"" + label +
                                 "\" has history that hasn't finished syncing yet. It will be picked up next time.");
      }
    }
  } catch (const WrenError&) {
    // No ref has been pointed at the new tips yet, so objects that only this pack brought are
    // still unreachable here.
    if (sealing) drop_unreachable_objects(repo);
    throw;
  }
}

// Points each ref at its tip as it is; answers the refs that moved.
std::set<std::string> point_refs_at(git_repository* repo, const std::vector<DeviceTip>& tips) {
  std::set<std::string> moved;
  for (const auto& tip : tips) {
    git_oid current;
    // A ref already at its tip is left out of the answer, which keeps unchanged folders out of the
    // import summary.
    if (git_reference_name_to_id(&current, repo, tip.ref.c_str()) == 0 && git_oid_equal(&current, &tip.commit)) {
      continue;
    }
    git_reference* raw_ref = nullptr;
    // The 1 forces the update: an existing ref is replaced even when the new tip does not descend
    // from the old one.
    check_plain(git_reference_create(&raw_ref, repo, tip.ref.c_str(), &tip.commit, 1, "import history"));
    git_reference_free(raw_ref);
    moved.insert(tip.ref);
  }
  return moved;
}

}  // namespace

Repository GitService::open_or_init_imported_repo(const fs::path& canonical_root) const {
  fs::path dir = imported_dir_for(canonical_root);
  git_repository* raw = nullptr;
  struct stat info {};
  // A HEAD file marks an existing repository. Without one the directory is created if needed and a
  // bare repository is initialized in it.
  if (::stat((dir / "HEAD").c_str(), &info) == 0) {
    check_plain(git_repository_open_bare(&raw, dir.c_str()));
    return Repository(raw);
  }
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) throw WrenError::io(error);
  check_plain(git_repository_init(&raw, dir.c_str(), 1));
  return Repository(raw);
}

std::vector<FolderTip> GitService::local_folder_tips(const fs::path& canonical_root) const {
  std::vector<FolderTip> tips;
  for (const fs::path& folder : tracked_folders(canonical_root)) {
    std::optional<Repository> repo = open_if_present(folder);
    if (!repo) continue;
    auto head = head_target(repo->get());
    // A folder whose repository has no commit yet has nothing to export and is left out.
    if (!head) continue;
    tips.push_back(FolderTip{folder_key(relative_to_root(folder, canonical_root)), folder, *head});
  }
  // Sorting by key makes the order independent of how the folders were discovered; export_history
  // opens the first one as its main handle.
  std::stable_sort(tips.begin(), tips.end(), [](const FolderTip& a, const FolderTip& b) { return a.key < b.key; });
  return tips;
}

std::optional<history_pack::HistoryExport> GitService::export_history(
    const std::string& workspace_root, const history_pack::DeviceIdentity& identity,
    const std::optional<std::string>& own_refs) const {
  fs::path root = canonicalize(workspace_root, CANONICALIZE);
  history_pack::HistoryExport result;
  result.device_id = identity.id;
  auto own = read_own_refs(own_refs);
  // The same device id with a different nonce means another install wrote those refs. Own refs
  // with nonce "a1" and an identity with "b2" get a fresh random id. The sidecar keeps this
  // install's nonce, so once these refs come back as `own_refs` the nonces match and no further id
  // is issued.
  if (own && own->instance_nonce != identity.instance_nonce) {
    result.device_id = history_pack::random_hex(history_pack::DEVICE_ID_BYTES);
    result.reissued_identity = true;
    log::logger("history_pack")
        ->info("history export: device id was already in use by another install; reissued as {}",
               result.device_id);
  }

  std::vector<FolderTip> tips = local_folder_tips(root);
  if (tips.empty()) return std::nullopt;

  // One handle reaches every folder's objects through in-memory alternates, so nothing is
  // copied between repositories to build the pack.
  Repository repo = open_shadow_repo(tips.front().folder);
  git_odb* raw_odb = nullptr;
  check_plain(git_repository_odb(&raw_odb, repo.get()));
  Odb odb(raw_odb);
  // Starts at 1 because the first folder's objects already belong to the opened repository.
  for (size_t i = 1; i < tips.size(); ++i) {
    fs::path objects = shadow_dir_for(tips[i].folder) / ".git" / "objects";
    if (!path_util::is_valid_utf8(objects.native())) throw WrenError::generic("History path is not valid UTF-8");
    check_plain(git_odb_add_disk_alternate(odb.get(), objects.c_str()));
  }

  std::vector<git_oid> ids = tip_ids(tips);
  auto pack = history_pack::build_pack(repo.get(), ids);
  if (!pack) return std::nullopt;

  history_pack::RefsSidecar sidecar;
  sidecar.format = 1;
  sidecar.device_id = result.device_id;
  sidecar.label = identity.label;
  sidecar.instance_nonce = identity.instance_nonce;
  // Derived from the exported tips rather than from the clock.
  sidecar.exported_at = history_pack::newest_commit_time(repo.get(), ids);
  // Each folder key maps to its tip in hex, the form that import_history parses back and
  // newest_unexported_commit_at compares with.
  for (const auto& tip : tips) sidecar.refs[tip.key] = oid_hex(tip.commit);
  try {
    result.refs = sidecar.to_bytes();
  } catch (const std::exception& e) {
    // Serialization errors of other types are rethrown as WrenError, so callers have one error
    // type to handle.
    throw WrenError::generic(std::string("serialize refs: ") + e.what());
  }
  result.pack = std::move(*pack);
  return result;
}

history_pack::ImportSummary GitService::import_history(const std::string& workspace_root,
                                                       std::string_view pack,
                                                       std::string_view sidecar_bytes,
                                                       const crypto::MasterKey* key) {
  fs::path root = canonicalize(workspace_root, CANONICALIZE);
  history_pack::RefsSidecar sidecar = history_pack::RefsSidecar::from_bytes(sidecar_bytes);
  // The id becomes part of ref names and of a config key below, so it is checked before either is
  // built.
  if (!history_pack::is_device_id(sidecar.device_id)) {
    throw WrenError::generic("This history file names an unusable device id");
  }
  // Everything the sidecar names is checked before the repository is touched, so a crafted
  // file writes nothing at all.
  std::vector<DeviceTip> tips;
  for (const auto& [folder, value] : sidecar.refs) {
    if (!is_usable_folder_key(folder)) {
      throw WrenError::generic("This history file names an unusable folder: " + folder);
    }
    auto id = parse_commit_id(value);
    if (!id) throw WrenError::generic("This history file names an invalid version for " + folder);
    tips.push_back(DeviceTip{history_pack::device_ref_name(sidecar.device_id, folder), *id});
  }
  if (pack.empty()) throw WrenError::generic("History file is empty");

  // Under the lock that enabling encryption holds, so no file lands plain while it seals.
  return with_repo_locks({imported_dir_for(root)}, [&] {
    // Asked for inside the lock, so the choice between plain and sealed holds for the whole
    // import. Null means the refs will point at the commits as they came.
    const crypto::MasterKey* seal_key = import_seal_key(root, key);
    Repository repo = open_or_init_imported_repo(root);
    // Has to come before absorb_checked, which is the step that brings the plain objects in.
    if (seal_key) write_objects_to_memory(repo.get());
    absorb_checked(repo.get(), pack, tips, sidecar.label, seal_key != nullptr);

    git_config* raw_config = nullptr;
    // The label is only for display, so failing to open the config does not stop the import.
    if (git_repository_config(&raw_config, repo.get()) == 0) {
      Config config(raw_config);
      git_config_set_string(config.get(), history_pack::device_label_key(sidecar.device_id).c_str(),
                            sidecar.label.c_str());
    }

    // Refs move only after the pack proved to hold every tip, so none is left pointing at a commit
    // that never arrived. Either branch answers the names of the refs that changed.
    std::set<std::string> moved =
        seal_key ? seal_device_refs(repo.get(), *seal_key, tips) : point_refs_at(repo.get(), tips);
    history_pack::ImportSummary summary{sidecar.device_id, sidecar.label, {}};
    for (const auto& [folder, value] : sidecar.refs) {
      // Built by the same call as the tips' refs, so the names match exactly. With "a" and "b" in
      // the sidecar and only b's ref moved, the summary lists just "b".
      std::string ref = history_pack::device_ref_name(sidecar.device_id, folder);
      if (moved.count(ref)) summary.folders_updated.push_back(folder);
    }
    return summary;
  });
}

// Removes the device's refs and its stored label, and returns how many refs went. The objects
// those refs reached are not deleted here.
uint32_t GitService::forget_device(const std::string& workspace_root, const std::string& device_id) const {
  fs::path root = canonicalize(workspace_root, CANONICALIZE);
  Repository repo = open_or_init_imported_repo(root);
  // An empty folder key leaves just the part that all of this device's refs share.
  std::string prefix = history_pack::device_ref_name(device_id, "");

  git_strarray names{};
  check_plain(git_reference_list(&names, repo.get()));
  // Names are copied out first because the list is freed before the deletions start.
  std::vector<std::string> doomed;
  for (size_t i = 0; i < names.count; ++i) {
    std::string_view name = names.strings[i] ? names.strings[i] : "";
    if (path_util::is_valid_utf8(name) && name.substr(0, prefix.size()) == prefix) doomed.emplace_back(name);
  }
  git_strarray_dispose(&names);

  uint32_t deleted = 0;
  for (const auto& name : doomed) {
    git_reference* raw = nullptr;
    // A ref that can no longer be found is skipped and not counted.
    if (git_reference_lookup(&raw, repo.get(), name.c_str()) < 0) continue;
    Reference ref(raw);
    check_plain(git_reference_delete(ref.get()));
    ++deleted;
  }

  git_config* raw_config = nullptr;
  if (git_repository_config(&raw_config, repo.get()) == 0) {
    Config config(raw_config);
    git_config_delete_entry(config.get(), history_pack::device_label_key(device_id).c_str());
  }
  return deleted;
}

std::optional<int64_t> GitService::newest_unexported_commit_at(const std::string& workspace_root,
                                                               const std::optional<std::string>& own_refs) const {
  fs::path root = canonicalize(workspace_root, CANONICALIZE);
  auto own = read_own_refs(own_refs);
  std::optional<int64_t> newest;
  for (const FolderTip& tip : local_folder_tips(root)) {
    // Without own refs nothing counts as published, so every folder's tip is considered.
    if (own) {
      auto published = own->refs.find(tip.key);
      // The tip is compared as hex, so any move of it makes the folder unexported, including a
      // move back to an older commit.
      if (published != own->refs.end() && published->second == oid_hex(tip.commit)) continue;
    }
    Repository repo = open_shadow_repo(tip.folder);
    git_commit* raw = nullptr;
    if (git_commit_lookup(&raw, repo.get(), &tip.commit) < 0) continue;
    Commit commit(raw);
    int64_t time = git_commit_time(commit.get());
    // Keeps the latest time: unexported tips at 250 and 180 give 250. When every tip is already
    // published the answer stays empty.
    if (!newest || time > *newest) newest = time;
  }
  return newest;
}

}  // namespace wren::git_service
