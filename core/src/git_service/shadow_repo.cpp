// Where a folder's shadow repository lives, and how it is created, migrated and opened.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <thread>

#include "error.hpp"
#include "file_io.hpp"
#include "git_service/folder_key.hpp"
#include "git_service/git_service.hpp"
#include "path_util.hpp"
#include "workspace.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

// Twenty-one tries with a 50 ms pause between them, so create_shadow gives up after about one
// second.
constexpr int MOVE_ATTEMPTS = 21;

using file_io::entry_exists;

// Appends exactly eight bytes, lowest first, whatever the machine's byte order: 258 becomes 02 01
// and six zero bytes. Shadow directory names are hashed from these bytes, so a change here would
// stop existing histories from being found.
void append_le64(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Used for cleanup on paths that already have an outcome, so a failed removal must not replace it.
void remove_tree_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Leaves the file alone when it already says the same, so an open writes nothing in the usual case.
void write_origin_file(const fs::path& shadow_dir, const std::string& folder_text) {
  fs::path origin = shadow_dir / ORIGIN_FILE;
  try {
    if (file_io::read_file_if_exists(origin.string()) == folder_text) return;
    file_io::write_atomic(origin.string(), folder_text);
  } catch (const WrenError&) {
    // The origin file is a repair hint; it never fails an open.
  }
}

// Tells apart threads of one process in the temporary directory name, where the process id is the
// same.
std::string thread_tag() {
  return std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

uint64_t nanos_since_epoch() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return nanos < 0 ? 0 : static_cast<uint64_t>(nanos);
}

// Builds the repository in a private sibling directory and renames it into place, so a shadow
// directory exists only complete and concurrent creators agree on one.
void create_shadow(const fs::path& shadow_dir, const fs::path& folder, const std::string& folder_text) {
  fs::path parent = shadow_dir.parent_path();
  std::error_code error;
  fs::create_directories(parent, error);
  if (error) throw WrenError::io(error);

  // Process id, time and thread keep concurrent creators out of each other's directory. It sits
  // beside the target so that the final rename stays on one filesystem, where it is a single
  // atomic step.
  fs::path temp = parent / (shadow_dir.filename().string() + ".init-" + std::to_string(::getpid()) +
                            "-" + std::to_string(nanos_since_epoch()) + "-" + thread_tag());
  if (::mkdir(temp.c_str(), 0777) != 0) {
    int saved = errno;
    remove_tree_quietly(temp);
    throw WrenError::io_errno(saved);
  }

  try {
    git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
    git_repository* raw = nullptr;
    check(git_repository_init_ext(&raw, temp.c_str(), &options), "init shadow");
    Repository repo(raw);
    // The zero stops libgit2 from writing a .git link file into the user's folder. It also leaves
    // the setting in memory only, so core.worktree is stored explicitly below for later opens.
    check(git_repository_set_workdir(repo.get(), folder.c_str(), 0), "set workdir");
    git_config* config = nullptr;
    check(git_repository_config(&config, repo.get()), "config");
    Config owned_config(config);
    check(git_config_set_string(config, "core.worktree", folder_text.c_str()), "set core.worktree");
  } catch (...) {
    remove_tree_quietly(temp);
    throw;
  }

  fs::path winner_head = shadow_dir / ".git" / "HEAD";
  // A rename replaces a missing or empty target but fails on a filled one. If the target then has
  // a HEAD, another creator finished first: its repository is kept, this one is deleted, and the
  // call still succeeds. Otherwise an empty leftover is removed and the move is tried again.
  for (int attempt = 1;; ++attempt) {
    if (::rename(temp.c_str(), shadow_dir.c_str()) == 0) return;
    // Saved at once, since the calls that follow can overwrite errno before the message is built.
    int saved = errno;
    if (entry_exists(winner_head)) {
      remove_tree_quietly(temp);
      return;
    }
    if (attempt == MOVE_ATTEMPTS) {
      remove_tree_quietly(temp);
      throw WrenError::generic("move shadow into place: " + os_error_text(saved));
    }
    ::rmdir(shadow_dir.c_str());  // only succeeds for an empty leftover
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

// Resolves symbolic links and dot segments, which needs the whole path to exist. The step text
// becomes the start of the error message.
fs::path canonicalize(const fs::path& path, std::string_view step) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) {
    throw WrenError::generic(std::string(step) + ": " + os_error_text(errno));
  }
  return fs::path(resolved);
}

// Only records the location. The history directory is made when the first shadow repository is
// created.
GitService::GitService(const fs::path& data_dir) : history_dir_(data_dir / "history") {
  ensure_libgit2();
}

// Names the directory by the folder's device and inode instead of its path, so a folder renamed or
// moved within its volume keeps its history. Device 16 and inode 258 give sixteen bytes, 10 and
// seven zeros, then 02 01 and six zeros, and their SHA-256 in hex is the name. The folder must
// exist, or stat throws.
fs::path GitService::shadow_dir_for(const fs::path& folder) const {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) throw WrenError::generic("stat: " + os_error_text(errno));
  std::string identity;
  append_le64(identity, static_cast<uint64_t>(static_cast<int64_t>(info.st_dev)));
  append_le64(identity, static_cast<uint64_t>(info.st_ino));
  return history_dir_ / document::sha256_hex(identity);
}

// Opens a shadow that must already be there. The stored work tree is corrected before the
// repository is opened, because libgit2 reads core.worktree while opening. If that correction
// fails, the work tree check after the open still points this handle at the right folder.
Repository open_existing_shadow(const fs::path& shadow_dir, const fs::path& folder,
                                const std::string& folder_text) {
  ensure_libgit2();
  {
    // Follow a folder that moved on its volume; a failure here never stops the open.
    git_config* config = nullptr;
    fs::path config_path = shadow_dir / ".git" / "config";
    if (git_config_open_ondisk(&config, config_path.c_str()) == 0) {
      Config owned(config);
      git_buf current = GIT_BUF_INIT;
      bool same = git_config_get_string_buf(&current, config, "core.worktree") == 0 &&
                  folder_text == current.ptr;
      git_buf_dispose(&current);
      if (!same) git_config_set_string(config, "core.worktree", folder_text.c_str());
    }
  }
  git_repository* raw = nullptr;
  check(git_repository_open(&raw, shadow_dir.c_str()), "open shadow");
  Repository repo(raw);
  // The configured work tree is usually the folder already; setting it again to the same path
  // would make libgit2 leak its copy of the path.
  std::string wanted = folder.string();
  // libgit2 reports the work tree with a trailing slash, so /notes has to be compared as /notes/
  // or the two would never match.
  if (wanted.empty() || wanted.back() != '/') wanted += '/';
  const char* current_workdir = git_repository_workdir(repo.get());
  if (!current_workdir || wanted != current_workdir) {
    check(git_repository_set_workdir(repo.get(), folder.c_str(), 0), "set workdir");
  }
  return repo;
}

// Finds the folder's shadow repository, moving an older one into place or creating a new one if
// needed, then opens it and refreshes the origin file. Pass a resolved path: the legacy name is a
// hash of the exact text, so another spelling of the same folder would miss it.
Repository GitService::open_shadow_repo(const fs::path& folder) const {
  fs::path shadow_dir = shadow_dir_for(folder);
  const std::string& raw_text = folder.native();
  if (!path_util::is_valid_utf8(raw_text)) {
    throw WrenError::generic("Folder path is not valid UTF-8: " + path_util::lossy_utf8(raw_text));
  }
  const std::string& folder_text = raw_text;

  // Tests for .git inside, not for the directory, so an empty leftover directory still counts as
  // having no repository.
  if (!entry_exists(shadow_dir / ".git")) {
    fs::path legacy = legacy_shadow_dir(folder_text);
    // A history stored under the path-based name is renamed to the identity-based one, which keeps
    // its commits. Later opens find it there and skip this branch.
    if (legacy.lexically_normal() != shadow_dir.lexically_normal() && entry_exists(legacy / ".git")) {
      if (::rename(legacy.c_str(), shadow_dir.c_str()) != 0) throw WrenError::io_errno(errno);
    } else {
      create_shadow(shadow_dir, folder, folder_text);
    }
  }
  Repository repo = open_existing_shadow(shadow_dir, folder, folder_text);
  write_origin_file(shadow_dir, folder_text);
  return repo;
}

// The older naming scheme, a hash of the path text. It is needed only to find histories that have
// not yet been renamed by open_shadow_repo.
fs::path GitService::legacy_shadow_dir(const std::string& folder_text) const {
  return history_dir_ / document::sha256_hex(folder_text);
}

// Never creates a history for a folder without one, unlike open_shadow_repo. Both names are
// checked because the open below can still migrate a legacy directory.
std::optional<Repository> GitService::open_if_present(const fs::path& folder) const {
  if (!entry_exists(shadow_dir_for(folder) / ".git") && !entry_exists(legacy_shadow_dir(folder.native()) / ".git")) {
    return std::nullopt;
  }
  return open_shadow_repo(folder);
}

// A folder whose history cannot be opened is skipped, so one bad folder does not hide the rest.
// The visitor returns false to stop early. Its repository pointer is valid only during the call,
// as the handle closes before the next folder.
void GitService::for_each_history(const std::vector<fs::path>& folders,
                                  const std::function<bool(const fs::path&, git_repository*)>& visit) const {
  for (const auto& folder : folders) {
    std::optional<Repository> repo;
    try {
      repo = open_if_present(folder);
    } catch (const WrenError&) {
      continue;
    }
    if (repo && !visit(folder, repo->get())) return;
  }
}

// For an existing file, links are followed first, so a linked note belongs to the folder of its
// target. A file that does not exist yet falls back to its parent directory, which must exist. A
// bare name such as a.md that does not exist has no parent part and throws.
fs::path note_folder(const std::string& file_path) {
  char resolved[PATH_MAX];
  if (::realpath(file_path.c_str(), resolved)) return fs::path(resolved).parent_path();
  fs::path parent = fs::path(file_path).parent_path();
  if (parent.empty()) throw WrenError::generic("File has no parent directory");
  return canonicalize(parent, "canonicalize");
}

Repository GitService::open_repo_for_file(const std::string& file_path) const {
  return open_shadow_repo(note_folder(file_path));
}

fs::path relative_path_in_repo(git_repository* repo, const std::string& file_path) {
  fs::path file = canonicalize(file_path, "Failed to canonicalize path");
  const char* workdir = git_repository_workdir(repo);
  if (!workdir) throw WrenError::generic("Repository is bare");
  // Resolving also drops the trailing slash libgit2 adds. It would otherwise count as an extra
  // empty path component, and the comparison below would reject every file.
  fs::path root = canonicalize(workdir, "Failed to canonicalize repository workdir");
  // Compares whole components, not characters, so /a/bc is not taken to be inside /a/b. What is
  // left of the file after the root is the result: /a/b/c/n.md under /a/b gives c/n.md.
  auto [root_end, file_at] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (root_end != root.end()) {
    throw WrenError::generic("File is not within repository workdir: " + path_util::lossy_utf8(file.native()));
  }
  fs::path relative;
  for (; file_at != file.end(); ++file_at) relative /= *file_at;
  return relative;
}

std::vector<fs::path> tracked_folders(const fs::path& workspace_root) {
  auto walk = workspace::collect_markdown_files(workspace_root.string(), is_tracked_document_path);
  std::vector<fs::path> folders;
  for (const auto& file : walk.files) {
    fs::path folder = fs::path(file).parent_path();
    char resolved[PATH_MAX];
    // Resolved so that two routes to one folder count once. If resolving fails, the path is kept
    // as the walk gave it.
    if (::realpath(folder.c_str(), resolved)) folder = resolved;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  return folders;
}

// Climbs from the start folder to the nearest ancestor that holds a .wren/history directory. From
// /w/a/b it tries /w/a/b, /w/a, /w and then /. A plain file of that name does not count.
std::optional<fs::path> find_history_root(const std::optional<fs::path>& start) {
  if (!start) return std::nullopt;
  fs::path folder = *start;
  while (true) {
    struct stat info {};
    fs::path candidate = folder / ".wren" / "history";
    if (::stat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return folder;
    // The filesystem root has no relative part, which ends the climb after the root itself has
    // been tried.
    if (!folder.has_relative_path() || folder.parent_path() == folder) return std::nullopt;
    folder = folder.parent_path();
  }
}

// Works on the path text alone, so both arguments should be resolved the same way. The answer is
// empty both for the root itself and for a folder outside it, and callers cannot tell these apart.
fs::path relative_to_root(const fs::path& folder, const fs::path& root) {
  auto [root_end, folder_at] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
  if (root_end != root.end()) return {};
  fs::path relative;
  for (; folder_at != folder.end(); ++folder_at) relative /= *folder_at;
  return relative;
}

std::optional<SyncedFolder> synced_folder_of_file(const std::string& file_path) {
  fs::path folder;
  try {
    folder = note_folder(file_path);
  } catch (const WrenError&) {
    return std::nullopt;
  }
  auto root = find_history_root(folder);
  if (!root) return std::nullopt;
  // The root was found by climbing from this folder, so an empty relative path here can only mean
  // the root itself. For /w/a/n.md with root /w, the key is made from a.
  return SyncedFolder{*root, folder_key(relative_to_root(folder, *root))};
}

// Reuses the identity-based name, so imported histories also follow a workspace that is renamed on
// its volume. They sit under devices, apart from the folder's own shadow repository.
fs::path GitService::imported_dir_for(const fs::path& canonical_root) const {
  std::string name = shadow_dir_for(canonical_root).filename().string();
  if (name.empty()) throw WrenError::generic("Could not derive a history key for this folder");
  return history_dir_ / "devices" / name;
}

Repository GitService::open_imported_repo(const fs::path& workspace_root) const {
  fs::path dir = imported_dir_for(workspace_root);
  // Tested first so that a workspace without imports gets a plain message instead of libgit2's.
  // The repository is bare, so HEAD lies directly in the directory and not under .git.
  if (::access((dir / "HEAD").c_str(), R_OK) != 0) throw WrenError::generic("No imported history");
  git_repository* raw = nullptr;
  if (git_repository_open_bare(&raw, dir.c_str()) < 0) throw WrenError::generic(last_git_error());
  return Repository(raw);
}

namespace {

// Stamps the current time, so make a new signature for each commit instead of keeping one.
Signature make_signature(const std::string& name, const std::string& email) {
  git_signature* raw = nullptr;
  check(git_signature_now(&raw, name.c_str(), email.c_str()), "signature");
  return Signature(raw);
}

// A missing config, a missing key and an unreadable value all give an empty string, which
// commit_signature treats as not set.
std::string config_value(git_config* config, const char* key) {
  if (!config) return {};
  git_buf value = GIT_BUF_INIT;
  std::string out;
  if (git_config_get_string_buf(&value, config, key) == 0) out = value.ptr;
  git_buf_dispose(&value);
  return out;
}

}  // namespace

// Reads the user's own git configuration, not that of a repository. Name and email fall back
// separately, so a user with only a name set keeps it and gets the default email.
Signature commit_signature() {
  ensure_libgit2();
  git_config* raw = nullptr;
  Config config;
  if (git_config_open_default(&raw) == 0) config.reset(raw);
  std::string name = config_value(config.get(), "user.name");
  std::string email = config_value(config.get(), "user.email");
  if (name.empty()) name = DEFAULT_COMMIT_NAME;
  if (email.empty()) email = DEFAULT_COMMIT_EMAIL;
  return make_signature(name, email);
}

// Ignores the user's git configuration, so the identity is the same on every machine.
Signature default_signature() {
  ensure_libgit2();
  return make_signature(std::string(DEFAULT_COMMIT_NAME), std::string(DEFAULT_COMMIT_EMAIL));
}

namespace {

constexpr std::string_view WRITER_LOCK_FILE = "wren-writer.lock";

// Only called with the process-wide lock held: no writer of ours is at work, so these were
// left by one that died, and every later write would fail on them.
void remove_stale_git_locks(const fs::path& git_dir) {
  for (const char* name : {"index.lock", "HEAD.lock", "packed-refs.lock"}) ::unlink((git_dir / name).c_str());
  // Reference logs too: a history rewrite cut short can leave one locked.
  for (const char* tree : {"refs", "logs"}) {
    std::error_code error;
    // Errors end the loop instead of throwing. A repository without a logs directory therefore
    // just has nothing to clean there.
    for (fs::recursive_directory_iterator it(git_dir / tree, error), end; !error && it != end; it.increment(error)) {
      if (it->path().extension() == ".lock") ::unlink(it->path().c_str());
    }
  }
}

}  // namespace

GitService::ProcessLock::ProcessLock(const fs::path& shadow_dir) {
  fs::path git_dir = shadow_dir / ".git";
  // Close-on-exec matters because a flock belongs to the open file: a started program that
  // inherited the descriptor would keep the lock after this process let go.
  fd_ = ::open((git_dir / WRITER_LOCK_FILE).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;  // no repository yet: nothing to exclude but its creation, which is race-free
  // Waits without a time limit until the other holder is done. A signal can interrupt the wait,
  // which is then simply resumed.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int saved = errno;
    ::close(fd_);
    throw WrenError::io_errno(saved);
  }
  remove_stale_git_locks(git_dir);
}

// The lock file stays on disk. If it were deleted, a process waiting on the old file and a
// newcomer creating a fresh one could both believe they hold the lock.
GitService::ProcessLock::~ProcessLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

// Returns one mutex per shadow directory path, made on first request. The registry mutex guards
// only the map lookup, and the caller locks the returned mutex itself, so work on one repository
// does not block others.
std::shared_ptr<std::mutex> GitService::repo_lock(const fs::path& shadow_dir) {
  std::lock_guard<std::mutex> registry(registry_mutex_);
  auto& entry = repo_locks_[shadow_dir];
  if (!entry) entry = std::make_shared<std::mutex>();
  return entry;
}

}  // namespace wren::git_service
