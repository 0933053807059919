// A file's text at one commit of its timeline, and writing it back over the file. History is
// never rewound: the caller commits the restored file on top.
#include "crypto/blob.hpp"
#include "error.hpp"
#include "file_io.hpp"
#include "git_service/git_service.hpp"
#include "git_service/history_pack.hpp"
#include "git_service/marker.hpp"
#include "path_util.hpp"
#include "unicode.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

git_oid parse_commit_hash(const std::string& hash) {
  git_oid id;
  if (git_oid_fromstrn(&id, hash.data(), hash.size()) < 0) fail("Invalid commit hash");
  // libgit2 reads a shorter text as an abbreviated id; a timeline only hands out whole ones.
  if (hash.size() < GIT_OID_HEXSZ) throw WrenError::generic("Invalid commit hash: unable to parse OID - too short");
  return id;
}

// Where the first invalid sequence starts, as conversion failures are usually worded.
std::string utf8_error_text(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    size_t at = i;
    char32_t c = unicode::decode(bytes, i);
    if (c == 0xFFFD && bytes.substr(at, 3) != "\xEF\xBF\xBD") {
      return "invalid utf-8 sequence starting at byte " + std::to_string(at);
    }
  }
  return "invalid utf-8";
}

std::string as_text(std::string bytes) {
  if (!path_util::is_valid_utf8(bytes)) {
    throw WrenError::generic("File content is not valid UTF-8: " + utf8_error_text(bytes));
  }
  return bytes;
}

std::string blob_bytes(const git_blob* blob) {
  return std::string(static_cast<const char*>(git_blob_rawcontent(blob)), static_cast<size_t>(git_blob_rawsize(blob)));
}

// The blob at `path` in the commit's tree, or none at the first step that fails.
std::optional<std::string> blob_at(git_repository* repo, const git_oid& id, const fs::path& path) {
  git_commit* raw_commit = nullptr;
  if (git_commit_lookup(&raw_commit, repo, &id) < 0) return std::nullopt;
  Commit commit(raw_commit);
  git_tree* raw_tree = nullptr;
  if (git_commit_tree(&raw_tree, commit.get()) < 0) return std::nullopt;
  Tree tree(raw_tree);
  git_tree_entry* raw_entry = nullptr;
  if (git_tree_entry_bypath(&raw_entry, tree.get(), path.c_str()) < 0) return std::nullopt;
  git_object* raw_object = nullptr;
  int rc = git_tree_entry_to_object(&raw_object, repo, raw_entry);
  git_tree_entry_free(raw_entry);
  if (rc < 0) return std::nullopt;
  Object object(raw_object);
  if (git_object_type(object.get()) != GIT_OBJECT_BLOB) return std::nullopt;
  return blob_bytes(reinterpret_cast<const git_blob*>(object.get()));
}

// Opens sealed content when the marker ruling the commit puts it in the encrypted span.
std::string opened(git_repository* repo, const std::optional<crypto::marker::EncryptionMarker>& marker,
                   const git_oid& id, std::string bytes, const crypto::MasterKey* key) {
  if (!marker || !crypto::marker::commit_is_sealed(repo, *marker, id)) return bytes;
  if (!key) throw WrenError::generic("This content is encrypted and no key was provided");
  crypto::marker::check_key(*marker, *key);
  return crypto::blob::open(bytes, *key);
}

// A commit made on another device, from the workspace's imported history. Not finding it
// there answers none; content that is found but sealed opens as this device's own would,
// with its failures reported (a sealed version never passes for a missing one).
std::optional<std::string> imported_text(const GitService& service, const std::string& file_path,
                                         const git_oid& id, const fs::path& relative,
                                         const crypto::MasterKey* key) {
  auto synced = synced_folder_of_file(file_path);
  if (!synced) return std::nullopt;
  Repository imported;
  std::optional<std::string> bytes;
  try {
    imported = service.open_imported_repo(synced->root);
    bytes = blob_at(imported.get(), id, relative);
  } catch (const WrenError&) {
    return std::nullopt;
  }
  if (!bytes) return std::nullopt;
  auto marker = history_pack::marker_in_force(imported.get(), synced->key, id);
  std::string text = opened(imported.get(), marker, id, std::move(*bytes), key);
  if (!path_util::is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace

std::string GitService::get_file_content_at_commit(const std::string& file_path, const std::string& commit_hash,
                                                   const crypto::MasterKey* key) const {
  git_oid id = parse_commit_hash(commit_hash);
  std::optional<Repository> present = open_if_present(note_folder(file_path));
  if (!present) {
    // Only other devices have versions of this folder so far.
    if (auto text = imported_text(*this, file_path, id, fs::path(file_path).filename(), key)) return *text;
    throw WrenError::generic("Commit not found: this folder has no history yet");
  }
  Repository repo = std::move(*present);
  fs::path relative = relative_path_in_repo(repo.get(), file_path);

  git_commit* raw_commit = nullptr;
  if (git_commit_lookup(&raw_commit, repo.get(), &id) < 0) {
    std::string local_failure = last_git_error();
    if (auto text = imported_text(*this, file_path, id, relative, key)) return *text;
    throw WrenError::generic("Commit not found: " + local_failure);
  }
  Commit commit(raw_commit);
  git_tree* raw_tree = nullptr;
  check(git_commit_tree(&raw_tree, commit.get()), "Failed to get commit tree");
  Tree tree(raw_tree);
  git_tree_entry* raw_entry = nullptr;
  check(git_tree_entry_bypath(&raw_entry, tree.get(), relative.c_str()), "File not found in commit");
  git_object* raw_object = nullptr;
  int rc = git_tree_entry_to_object(&raw_object, repo.get(), raw_entry);
  git_tree_entry_free(raw_entry);
  check(rc, "Failed to get object for entry");
  Object object(raw_object);
  if (git_object_type(object.get()) != GIT_OBJECT_BLOB) throw WrenError::generic("Object is not a blob");
  std::string bytes = blob_bytes(reinterpret_cast<const git_blob*>(object.get()));

  return as_text(opened(repo.get(), crypto::marker::read_marker(repo.get()), id, std::move(bytes), key));
}

void GitService::revert_file_to_commit(const std::string& file_path, const std::string& commit_hash,
                                       const crypto::MasterKey* key) const {
  std::string text = get_file_content_at_commit(file_path, commit_hash, key);
  file_io::write_document(file_path, text);
}

}  // namespace wren::git_service
