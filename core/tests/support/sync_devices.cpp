/*
 * Builds git sync scenarios: a device writes documents into its workspace and commits them through
 * its own service, while one process-wide HTTPS server holds the remotes. The name of the newest
 * remote lives in one static string, so last_name answers for the latest new_remote call. The raw
 * writers put objects straight into a bare repository, in the order blob, tree, commit, ref,
 * because each step needs the id from the one before.
 */
#include "sync_devices.hpp"

#include <git2.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "git_fixture.hpp"

namespace wren::testing {
namespace fs = std::filesystem;
namespace {

std::string& current_name() {
  static std::string name;
  return name;
}

}  // namespace

SyncDevice::SyncDevice() : service(data.path()) { isolate_git_config(); }

void SyncDevice::save(const std::string& relative, const std::string& content) {
  std::string path = workspace.write(relative, content);
  service.commit_file(path, "Auto-save");
}

std::string SyncDevice::read(const std::string& relative) const { return read_all((workspace.path() / relative).string()); }

bool SyncDevice::has(const std::string& relative) const {
  std::error_code error;
  // The link itself is looked at, so a symlink with a missing target still counts as present.
  return fs::exists(fs::symlink_status(workspace.path() / relative, error));
}

std::string SyncDevice::files() const {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(workspace.path())) {
    if (!entry.is_regular_file()) continue;
    lines.push_back(entry.path().lexically_relative(workspace.path()).string() + "=" + read_all(entry.path().string()));
  }
  // Directory iteration has no set order; sorting lets tests compare the result as one string.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& line : lines) out += line + ";";
  return out;
}

std::string SyncDevice::shadow_git(const std::string& relative_folder, const std::string& args) const {
  fs::path folder = relative_folder.empty() ? workspace.path() : workspace.path() / relative_folder;
  return trimmed(git(service.shadow_dir_for(folder), args).out);
}

GitHttpServer& SyncServer::get() {
  // Stopped by pid when the test program ends.
  static std::unique_ptr<GitHttpServer> server = [] {
    // This block runs once, on first use; if it throws, the next call tries again. The server has
    // to exist before its CA file can be named, and libgit2 must be initialised before its options
    // are set.
    isolate_git_config();
    auto started = std::make_unique<GitHttpServer>();
    git_service::ensure_libgit2();
    if (git_libgit2_opts(GIT_OPT_SET_SSL_CERT_LOCATIONS, started->ca_bundle().c_str(), nullptr) < 0) {
      throw std::runtime_error("cannot trust the test CA");
    }
    return started;
  }();
  return *server;
}

std::string SyncServer::new_remote(bool declining_hook) {
  static int counter = 0;
  current_name() = "remote" + std::to_string(++counter);
  get().create_repo(current_name(), declining_hook);
  return get().https_url(current_name());
}

std::string SyncServer::last_name() { return current_name(); }

namespace {

std::string write_raw(const fs::path& repo, git_object_t type, const std::string& bytes) {
  git_repository* raw_repo = nullptr;
  if (git_repository_open_bare(&raw_repo, repo.c_str()) != 0) throw std::runtime_error("open bare repository");
  git_odb* odb = nullptr;
  git_oid id;
  int rc = git_repository_odb(&odb, raw_repo);
  if (rc == 0) rc = git_odb_write(&id, odb, bytes.data(), bytes.size(), type);
  // Both handles are released before rc is checked, so the throw below leaks neither; git_odb_free
  // accepts null if the odb never opened.
  git_odb_free(odb);
  git_repository_free(raw_repo);
  if (rc != 0) throw std::runtime_error("write raw object");
  return git_service::oid_hex(id);
}

}  // namespace

std::string write_raw_blob(const fs::path& repo, const std::string& bytes) {
  return write_raw(repo, GIT_OBJECT_BLOB, bytes);
}

std::string write_raw_tree(const fs::path& repo, const std::vector<RawEntry>& entries) {
  std::string bytes;
  for (const auto& entry : entries) {
    git_oid id = parse_oid(entry.id);
    // A tree entry is mode, space, name, a zero byte and the raw 20-byte id, not its hex form.
    // Entries keep the caller's order and names go in unchecked; a plain "\0" literal would append
    // nothing.
    bytes += entry.mode + " " + entry.name + std::string(1, '\0');
    bytes.append(reinterpret_cast<const char*>(id.id), GIT_OID_RAWSZ);
  }
  return write_raw(repo, GIT_OBJECT_TREE, bytes);
}

std::string write_raw_commit(const fs::path& repo, const std::string& tree, const std::optional<std::string>& parent,
                             const std::string& message) {
  std::string bytes = "tree " + tree + "\n";
  if (parent) bytes += "parent " + *parent + "\n";
  // The fixed author and time make equal input give an equal commit id.
  bytes += "author Crafty <c@example.invalid> 1700000000 +0000\n";
  bytes += "committer Crafty <c@example.invalid> 1700000000 +0000\n\n" + message + "\n";
  return write_raw(repo, GIT_OBJECT_COMMIT, bytes);
}

void write_packed_ref(const fs::path& repo, const std::string& name, const std::string& id) {
  fs::path packed = repo / "packed-refs";
  bool fresh = !fs::exists(packed);
  std::ofstream out(packed, std::ios::app);
  if (fresh) out << "# pack-refs with: peeled fully-peeled sorted \n";
  out << id << " " << name << "\n";
  if (!out) throw std::runtime_error("write packed-refs");
}

std::string bare_git(const fs::path& repo, const std::string& args) { return trimmed(git(repo, args).out); }

}  // namespace wren::testing
