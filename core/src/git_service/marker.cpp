/*
 * Keeps the encryption marker as a blob at the root of a commit's tree: reading parses that blob,
 * and writing builds a new tree and a commit around it. Enabling and disabling take two commits
 * each, because a commit's id exists only after the commit does. The first commit marks the
 * boundary, and the second stores the first one's id in the marker. Those two stored ids delimit
 * the encrypted span, and commit_is_sealed compares any commit with them by ancestry.
 */
#include "git_service/marker.hpp"

#include <fmt/format.h>

#include "error.hpp"
#include "git_service/git_service.hpp"
#include "path_util.hpp"

namespace wren::crypto::marker {
namespace {

using git_service::check;

// MARKER_FILE is a string_view, which promises no terminating NUL, while libgit2 wants a C string.
// This copy is built once and supplies it.
const std::string& marker_name() {
  static const std::string name(MARKER_FILE);
  return name;
}

git_oid parse_span_end(const std::string& text, std::string_view which) {
  git_oid id;
  // The length test comes first because git_oid_fromstrn also accepts a shorter prefix and fills
  // the rest with zeros, so an abbreviated id would parse as a different commit.
  if (text.size() != GIT_OID_HEXSZ || git_oid_fromstrn(&id, text.c_str(), text.size()) < 0) {
    throw WrenError::generic(fmt::format("Malformed encryption marker ({}): {}", which,
                                         text.empty() ? "empty commit id" : "not a commit id: " + text));
  }
  return id;
}

}  // namespace

std::optional<EncryptionMarker> read_marker(git_repository* repo) {
  git_service::Commit head = git_service::head_commit(repo);
  if (!head) return std::nullopt;
  return read_marker_at(repo, head.get());
}

std::optional<EncryptionMarker> read_marker_at(git_repository* repo, const git_commit* commit) {
  git_tree* raw_tree = nullptr;
  check(git_commit_tree(&raw_tree, commit), "marker tree");
  git_service::Tree tree(raw_tree);
  // The entry belongs to the tree: it is not freed here and is valid only while the tree handle
  // lives. Only the top level is searched.
  const git_tree_entry* entry = git_tree_entry_byname(tree.get(), marker_name().c_str());
  if (!entry) return std::nullopt;
  git_object* raw_object = nullptr;
  check(git_tree_entry_to_object(&raw_object, repo, entry), "marker object");
  git_service::Object object(raw_object);
  // A directory could carry the same name, so the type test must precede the cast to git_blob.
  if (git_object_type(object.get()) != GIT_OBJECT_BLOB) {
    throw WrenError::generic("Encryption marker is not a blob");
  }
  auto* blob = reinterpret_cast<git_blob*>(object.get());
  // The view borrows the blob's memory, so parsing has to happen while `object` is still held.
  return marker_from_bytes(std::string_view(static_cast<const char*>(git_blob_rawcontent(blob)),
                                            static_cast<size_t>(git_blob_rawsize(blob))));
}

namespace {

// A copy of `base` (or an empty tree) with the marker's TOML text as ".wren-encryption".
git_service::Tree tree_with_marker(git_repository* repo, const EncryptionMarker& marker, const git_tree* base) {
  std::string text;
  try {
    text = marker_to_toml(marker);
  } catch (const std::exception& e) {
    throw WrenError::generic(std::string("serialize marker: ") + e.what());
  }
  git_oid blob_id;
  check(git_blob_create_from_buffer(&blob_id, repo, text.data(), text.size()), "write marker blob");
  git_treebuilder* raw_builder = nullptr;
  // A null base starts an empty builder. Otherwise the base's entries are copied in, and the
  // insert below replaces an older marker instead of adding a second one.
  check(git_treebuilder_new(&raw_builder, repo, base), "treebuilder");
  git_service::TreeBuilder builder(raw_builder);
  check(git_treebuilder_insert(nullptr, builder.get(), marker_name().c_str(), &blob_id, GIT_FILEMODE_BLOB),
        "insert marker");
  git_oid tree_id;
  check(git_treebuilder_write(&tree_id, builder.get()), "write tree");
  git_tree* raw_tree = nullptr;
  check(git_tree_lookup(&raw_tree, repo, &tree_id), "find tree");
  return git_service::Tree(raw_tree);
}

// The marker committed on `parent` (none: a first commit), moving `update_ref` when given.
git_oid marker_commit(git_repository* repo, const EncryptionMarker& marker, const std::string& message,
                      const git_commit* parent, const char* update_ref) {
  git_service::Tree base;
  if (parent) {
    git_tree* raw_base = nullptr;
    check(git_commit_tree(&raw_base, parent), "marker tree");
    base.reset(raw_base);
  }
  git_service::Tree tree = tree_with_marker(repo, marker, base.get());
  git_service::Signature signature = git_service::default_signature();
  // Without a parent the array holds one null pointer, but the count passed below is 0, so it is
  // not read.
  const git_commit* parents[] = {parent};
  git_oid commit_id;
  // With a reference name, libgit2 moves that reference and refuses if the first parent is not its
  // current tip, so a commit slipped in after HEAD was read gives an error. With null, only the
  // object is written.
  check(git_commit_create(&commit_id, repo, update_ref, signature.get(), signature.get(), nullptr,
                          message.c_str(), tree.get(), parent ? 1 : 0, parents),
        "commit marker");
  return commit_id;
}

// Sets neither end of the span; the callers fill in encrypted_from_commit once the first commit
// has an id.
EncryptionMarker enable_marker(const MasterKey& key, bool history_sealed) {
  EncryptionMarker marker;
  marker.version = MARKER_VERSION;
  marker.algorithm = ALGORITHM;
  marker.key_id = key.key_id();
  marker.paths_encrypted = false;
  marker.history_sealed = history_sealed;
  return marker;
}

const std::string ENABLE_MESSAGE = "Enable workspace encryption";

}  // namespace

std::string commit_marker(git_repository* repo, const EncryptionMarker& marker, const std::string& message) {
  git_service::Commit parent = git_service::head_commit(repo);
  return git_service::oid_hex(marker_commit(repo, marker, message, parent.get(), "HEAD"));
}

git_oid enable_marker_commits(git_repository* repo, const MasterKey& key, const git_oid* parent_id) {
  auto lookup = [&](const git_oid& id) {
    git_commit* raw = nullptr;
    check(git_commit_lookup(&raw, repo, &id), "find marker parent");
    return git_service::Commit(raw);
  };
  // On parent P this yields P, A, B: A's marker has no start yet, B's names A as the start, and B
  // is returned. The caller has to point a reference at B, or nothing will reach either commit.
  git_service::Commit parent = parent_id ? lookup(*parent_id) : nullptr;
  EncryptionMarker marker = enable_marker(key, true);
  git_oid first = marker_commit(repo, marker, ENABLE_MESSAGE, parent.get(), nullptr);
  marker.encrypted_from_commit = git_service::oid_hex(first);
  git_service::Commit first_commit = lookup(first);
  return marker_commit(repo, marker, ENABLE_MESSAGE, first_commit.get(), nullptr);
}

void write_enable_marker(git_repository* repo, const MasterKey& key, bool history_sealed) {
  auto current = read_marker(repo);
  // A marker that was disabled earlier does not block enabling. The new marker is built from
  // scratch, so the old span's ends are not carried over.
  if (current && is_active(*current)) {
    throw WrenError::generic("This workspace already has encryption enabled");
  }
  EncryptionMarker marker = enable_marker(key, history_sealed);
  marker.encrypted_from_commit = commit_marker(repo, marker, ENABLE_MESSAGE);
  commit_marker(repo, marker, ENABLE_MESSAGE);
}

void write_disable_marker(git_repository* repo, const EncryptionMarker& marker) {
  const std::string message = "Disable workspace encryption";
  EncryptionMarker disabled = marker;
  // The first commit repeats the marker unchanged and serves only as the boundary.
  // commit_is_sealed already counts it as plain.
  disabled.decrypted_from_commit = commit_marker(repo, marker, message);
  commit_marker(repo, disabled, message);
}

// The span includes its start and excludes its end. In a line A, B, C, D, E with start B and end
// D, only B and C are sealed. With history_sealed set there is no lower bound, so A counts as
// sealed too. Equality is tested separately because git_graph_descendant_of does not treat a
// commit as its own descendant.
bool commit_is_sealed(git_repository* repo, const EncryptionMarker& marker, const git_oid& commit) {
  if (!marker.history_sealed) {
    git_oid from = parse_span_end(marker.encrypted_from_commit, "encrypted_from_commit");
    if (!git_oid_equal(&from, &commit) && git_graph_descendant_of(repo, &commit, &from) != 1) {
      return false;  // older than the span, or the test failed
    }
  }
  if (!marker.decrypted_from_commit.empty()) {
    git_oid until = parse_span_end(marker.decrypted_from_commit, "decrypted_from_commit");
    if (git_oid_equal(&until, &commit) || git_graph_descendant_of(repo, &commit, &until) == 1) {
      return false;
    }
  }
  return true;
}

void check_key(const EncryptionMarker& marker, const MasterKey& key) {
  // Only the ids are compared; no content is decrypted to test the key.
  if (key.key_id() != marker.key_id) {
    throw WrenError::generic("This is not the encryption key for this workspace");
  }
}

}  // namespace wren::crypto::marker
