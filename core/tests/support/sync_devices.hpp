// Git-remote sync tests: devices (each a data directory of its own and a workspace folder of its
// own) syncing through one GitHttpServer.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "git_http_server.hpp"
#include "git_service/git_service.hpp"
#include "temp_dir.hpp"

namespace wren::testing {

struct SyncDevice {
  SyncDevice();
  TempDir data;
  TempDir workspace;
  git_service::GitService service;

  std::string root() const { return workspace.str(); }
  // Writes the document and commits it as a save does.
  void save(const std::string& relative, const std::string& content);
  std::string read(const std::string& relative) const;
  bool has(const std::string& relative) const;
  // Every file below the workspace with its bytes, "name=bytes;" in path order.
  std::string files() const;
  // `git -C <folder's shadow repository> <args>`, trimmed.
  std::string shadow_git(const std::string& relative_folder, const std::string& args) const;
};

// The server, its trust set up in libgit2, and a fresh remote repository per test.
class SyncServer {
 public:
  static GitHttpServer& get();
  // A new repository with a name no other test uses; answers its https URL.
  static std::string new_remote(bool declining_hook = false);
  static std::string last_name();
};

// Crafted remote content, written as raw objects so no check of libgit2's or git's stands in
// the way: a tree entry is (mode, name, object id in hex).
struct RawEntry {
  std::string mode;
  std::string name;
  std::string id;
};
std::string write_raw_blob(const std::filesystem::path& repo, const std::string& bytes);
std::string write_raw_tree(const std::filesystem::path& repo, const std::vector<RawEntry>& entries);
// A commit of the tree with an optional parent; answers its hex id.
std::string write_raw_commit(const std::filesystem::path& repo, const std::string& tree,
                             const std::optional<std::string>& parent, const std::string& message);
// Points `name` at the commit by appending to packed-refs, so names git would refuse also land.
void write_packed_ref(const std::filesystem::path& repo, const std::string& name, const std::string& id);

// `git -C <bare repository> <args>`, trimmed.
std::string bare_git(const std::filesystem::path& repo, const std::string& args);

// The sync failure `action` raised; kind Other when it raised something else, or nothing.
inline SyncFailed sync_failure(const std::function<void()>& action) {
  try {
    action();
  } catch (const WrenError& error) {
    if (error.is<SyncFailed>()) return error.as<SyncFailed>();
    return SyncFailed{SyncError::Other, "not a sync failure: " + error.display()};
  }
  return SyncFailed{SyncError::Other, "no failure"};
}

}  // namespace wren::testing
