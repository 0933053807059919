/*
 * Reads the histories other devices left in the imported-history repository and decides which
 * repository a folder's versions come from. folder_versions tries the folder's own repository
 * first and, on success, widens its object lookup with the imported objects; otherwise it falls
 * back to the imported repository itself. The `own` flag records that choice, and marker_for
 * relies on it to pick the place the encryption marker is read from. present_folder_versions is
 * the same path with an absent history turned into an error.
 */
#include "git_service/device_refs.hpp"

#include <algorithm>
#include <string_view>

#include "error.hpp"
#include "git_service/git_service.hpp"
#include "git_service/folder_key.hpp"
#include "git_service/history_pack.hpp"
#include "git_service/marker.hpp"
#include "path_util.hpp"

namespace wren::git_service {

std::vector<DeviceRef> listed_device_refs(git_repository* imported) {
  std::vector<DeviceRef> refs;
  git_reference_iterator* raw_iterator = nullptr;
  check(git_reference_iterator_new(&raw_iterator, imported), "read device refs");
  ReferenceIterator iterator(raw_iterator);
  int rc;
  git_reference* raw_ref = nullptr;
  while ((rc = git_reference_next(&raw_ref, iterator.get())) == 0) {
    Reference ref(raw_ref);
    std::string_view name = git_reference_name(ref.get());
    // The name is a view into the reference, which is freed at the end of each pass, so whatever
    // is kept from it is copied into the DeviceRef.
    if (!path_util::is_valid_utf8(name) || !name.starts_with(history_pack::DEVICE_REF_PREFIX)) continue;
    std::string_view rest = name.substr(history_pack::DEVICE_REF_PREFIX.size());
    // The first slash ends the device id: "ab12/notes" after the prefix gives the label of "ab12"
    // and the folder key "notes".
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos || git_reference_type(ref.get()) != GIT_REFERENCE_DIRECT) continue;
    refs.push_back({std::string(rest.substr(slash + 1)), history_pack::device_label(imported, rest.substr(0, slash)),
                    *git_reference_target(ref.get())});
  }
  // The loop stops on any nonzero code; only the end of the iteration is success, so a partial
  // list is never returned.
  if (rc != GIT_ITEROVER) fail("read device refs");
  std::stable_sort(refs.begin(), refs.end(), [](const DeviceRef& a, const DeviceRef& b) { return a.label < b.label; });
  return refs;
}

void reach_other_devices_versions(const GitService& service, const std::filesystem::path& canonical_root,
                                  git_repository* repo) {
  std::filesystem::path objects;
  try {
    objects = service.imported_dir_for(canonical_root) / "objects";
  } catch (const WrenError&) {
    // With no imported directory to name, the folder's own history is still readable by itself, so
    // this is not an error.
    return;
  }
  std::error_code missing;
  if (!std::filesystem::is_directory(objects, missing)) return;  // nothing brought in
  git_odb* raw = nullptr;
  check(git_repository_odb(&raw, repo), "odb");
  Odb odb(raw);
  // The object database is shared with `repo`, so the alternate stays in effect there after this
  // local handle is released.
  check(git_odb_add_disk_alternate(odb.get(), objects.c_str()), "read other devices' versions");
}

std::optional<crypto::marker::EncryptionMarker> FolderVersions::marker_for(const std::optional<git_oid>& commit) const {
  if (own) return crypto::marker::read_marker(repo.get());
  if (!commit) return std::nullopt;
  return history_pack::marker_in_force(repo.get(), folder_key, *commit);
}

std::optional<FolderVersions> folder_versions(const GitService& service, const std::filesystem::path& canonical_root,
                                              const std::filesystem::path& folder) {
  std::string key = folder_key(relative_to_root(folder, canonical_root));
  if (std::optional<Repository> own = service.open_if_present(folder)) {
    // Done while the handle is still held here, before it is moved into the result.
    reach_other_devices_versions(service, canonical_root, own->get());
    return FolderVersions{std::move(*own), true, std::move(key)};
  }
  try {
    return FolderVersions{service.open_imported_repo(canonical_root), false, std::move(key)};
  } catch (const WrenError&) {
    return std::nullopt;  // nothing brought in either
  }
}

FolderVersions present_folder_versions(const GitService& service, const std::filesystem::path& canonical_root,
                                       const std::filesystem::path& folder) {
  std::optional<FolderVersions> versions = folder_versions(service, canonical_root, folder);
  if (!versions) throw WrenError::generic("This folder has no history yet");
  return std::move(*versions);
}

}  // namespace wren::git_service
