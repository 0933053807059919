// The bounded walk that lists a workspace's Markdown files. Folders are listed on a few threads
// ahead of the walk, which then runs over those listings exactly as it would list each folder
// itself in turn: the kernel's directory reads, not the walk's own bookkeeping, are its cost.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "document.hpp"
#include "error.hpp"
#include "parallel_chunks.hpp"
#include "path_util.hpp"
#include "workspace.hpp"

namespace wren::workspace {

std::vector<FolderEntry> list_folder(const std::string& folder) {
  struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) throw WrenError::io_errno(errno);
  std::vector<FolderEntry> entries;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) throw WrenError::io_errno(errno);
      break;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool directory = entry->d_type == DT_DIR;
    bool link = entry->d_type == DT_LNK;
    if (link || entry->d_type == DT_UNKNOWN) {
      const std::string path = join_path(folder, name);
      struct stat info {};
      link = link || (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode));
      directory = path_util::is_folder(path);
    }
    entries.push_back({std::string(name), directory, link});
  }
  return entries;
}

namespace {

using FileTest = std::function<bool(std::string_view)>;

bool is_skipped_walk_folder(std::string_view name) {
  return !path_util::is_valid_utf8(name) || document::is_hidden_name(name) || name == "target" ||
         name == "node_modules";
}

// A folder as the walk reads it: where it resolves to, and its listing with each file's test
// already applied.
struct ReadFolder {
  enum class State : uint8_t { Unresolved, Resolved, Listed, Unlisted };
  State state = State::Unresolved;
  std::string canonical;
  std::vector<FolderEntry> entries;  // listing order
  std::vector<bool> passed;          // per entry: a file that passed the test
  std::vector<uint32_t> by_name;     // the entries' positions in byte order of their names
};

void resolve(const std::string& path, ReadFolder& folder) {
  auto canonical = path_util::canonical_path(path);
  folder.state = canonical ? ReadFolder::State::Resolved : ReadFolder::State::Unresolved;
  if (canonical) folder.canonical = std::move(*canonical);
}

void list(const std::string& path, const FileTest& file_test, const FolderLister& lister, ReadFolder& folder) {
  try {
    folder.entries = lister(path);
  } catch (const WrenError&) {
    folder.state = ReadFolder::State::Unlisted;
    return;
  }
  folder.state = ReadFolder::State::Listed;
  folder.passed.resize(folder.entries.size());
  std::string candidate;
  for (size_t i = 0; i < folder.entries.size(); ++i) {
    const FolderEntry& entry = folder.entries[i];
    if (entry.is_directory) continue;
    join_path_into(candidate, path, entry.name);
    folder.passed[i] = file_test(candidate);
  }
  folder.by_name.resize(folder.entries.size());
  for (uint32_t i = 0; i < folder.by_name.size(); ++i) folder.by_name[i] = i;
  std::sort(folder.by_name.begin(), folder.by_name.end(),
            [&](uint32_t a, uint32_t b) { return folder.entries[a].name < folder.entries[b].name; });
}

// The folders below `root` the walk will ask for, listed on a few threads: each canonical
// folder once (so a link back up ends there), none deeper than the walk goes, and no more once
// the files that passed the test fill the walk's cap.
class FolderPrefetch {
 public:
  FolderPrefetch(const FileTest& file_test, const FolderLister& lister) : file_test_(file_test), lister_(lister) {}

  void run(const std::string& root) {
    pending_.push_back({root, 0});
    // The root's listing shows whether there is more than one folder to share out.
    work_one();
    const size_t threads = std::min(parallel::usable_processors(), parallel::MAX_THREADS);
    if (pending_.empty() || threads < 2) {
      while (!pending_.empty()) work_one();
      return;
    }
    parallel::on_threads(threads, [&](size_t) { work_shared(); });
  }

  // The folder at `path` as read ahead, or nothing when it was not.
  ReadFolder* find(const std::string& path) {
    auto hit = read_.find(path);
    return hit == read_.end() ? nullptr : &hit->second;
  }

 private:
  struct Pending {
    std::string path;
    size_t depth = 0;
  };

  void work_one() {
    Pending next = std::move(pending_.back());
    pending_.pop_back();
    auto [path, folder] = read(next);
    store(next, path, std::move(folder));
  }

  void work_shared() {
    std::unique_lock lock(mutex_);
    while (true) {
      ready_.wait(lock, [&] { return !pending_.empty() || busy_ == 0; });
      if (pending_.empty()) return;
      Pending next = std::move(pending_.back());
      pending_.pop_back();
      ++busy_;
      lock.unlock();
      std::pair<std::string, ReadFolder> done;
      try {
        done = read(next);
      } catch (...) {
        // The others finish what they hold and stop, rather than wait for this one.
        lock.lock();
        --busy_;
        pending_.clear();
        ready_.notify_all();
        throw;
      }
      lock.lock();
      --busy_;
      store(next, done.first, std::move(done.second));
      ready_.notify_all();
    }
  }

  // Reads the folder, unless another path already led to its canonical folder; runs unlocked
  // but for that check.
  std::pair<std::string, ReadFolder> read(const Pending& next) {
    ReadFolder folder;
    resolve(next.path, folder);
    if (folder.state == ReadFolder::State::Resolved) {
      bool first;
      {
        std::lock_guard claim(claim_mutex_);
        first = claimed_.insert(folder.canonical).second;
      }
      if (first) list(next.path, file_test_, lister_, folder);
    }
    return {next.path, std::move(folder)};
  }

  // Holds the caller's lock when threads share the work.
  void store(const Pending& next, const std::string& path, ReadFolder folder) {
    if (folder.state == ReadFolder::State::Listed) {
      files_ += static_cast<size_t>(std::count(folder.passed.begin(), folder.passed.end(), true));
      if (files_ <= MAX_WALK_FILES && next.depth < MAX_TREE_DEPTH) {
        for (const FolderEntry& entry : folder.entries) {
          if (entry.is_directory && !is_skipped_walk_folder(entry.name)) {
            pending_.push_back({join_path(path, entry.name), next.depth + 1});
          }
        }
      }
    }
    read_.try_emplace(path, std::move(folder));
  }

  const FileTest& file_test_;
  const FolderLister& lister_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Pending> pending_;
  size_t busy_ = 0;
  size_t files_ = 0;
  std::unordered_map<std::string, ReadFolder> read_;
  std::mutex claim_mutex_;
  std::unordered_set<std::string> claimed_;
};

// A folder the walk listed, with each entry's part in the result: a file it keeps, a folder
// it listed in turn (that folder's place in the walk's list), or nothing.
struct ListedFolder {
  static constexpr size_t kNone = SIZE_MAX;
  static constexpr size_t kFile = SIZE_MAX - 1;
  std::string path;
  ReadFolder* read = nullptr;
  std::vector<size_t> kept;  // per entry
};

// The files under `folder` in component-by-component order of their paths: each folder's
// entries in byte order of their names, a folder's files spelled out where its name falls.
void append_sorted(const std::vector<ListedFolder>& folders, size_t folder, std::vector<std::string>& out) {
  const ListedFolder& listed = folders[folder];
  for (uint32_t entry : listed.read->by_name) {
    const size_t kept = listed.kept[entry];
    if (kept == ListedFolder::kFile) {
      out.push_back(join_path(listed.path, listed.read->entries[entry].name));
    } else if (kept != ListedFolder::kNone) {
      append_sorted(folders, kept, out);
    }
  }
}

}  // namespace

WalkResult collect_markdown_files(const std::string& root, const FileTest& file_test, const FolderLister& lister) {
  FolderPrefetch prefetch(file_test, lister);
  prefetch.run(root);
  // The walk itself, one folder at a time in the order that decides which files the cap
  // keeps and which of two paths to one folder is followed; a folder not read ahead (a
  // second path to one, or one past the cap) is read here.
  struct Pending {
    std::string path;
    size_t depth = 0;
    size_t parent = ListedFolder::kNone;  // none for the root
    size_t entry = 0;                     // its entry in the parent's listing
  };
  WalkResult result;
  std::vector<ListedFolder> folders;
  std::deque<ReadFolder> read_here;
  std::vector<Pending> stack{{root, 0, ListedFolder::kNone, 0}};
  std::set<std::string> visited;
  size_t found = 0;
  while (!stack.empty() && !result.truncated) {
    Pending next = std::move(stack.back());
    stack.pop_back();
    if (next.depth > MAX_TREE_DEPTH) continue;
    ReadFolder* folder = prefetch.find(next.path);
    if (!folder) {
      folder = &read_here.emplace_back();
      resolve(next.path, *folder);
    }
    if (folder->state == ReadFolder::State::Unresolved || !visited.insert(folder->canonical).second) continue;
    if (folder->state == ReadFolder::State::Resolved) list(next.path, file_test, lister, *folder);
    if (folder->state == ReadFolder::State::Unlisted) continue;
    const size_t id = folders.size();
    if (next.parent != ListedFolder::kNone) folders[next.parent].kept[next.entry] = id;
    folders.push_back({std::move(next.path), folder, std::vector<size_t>(folder->entries.size(), ListedFolder::kNone)});
    const std::string& path = folders[id].path;
    for (size_t i = 0; i < folder->entries.size(); ++i) {
      const FolderEntry& entry = folder->entries[i];
      if (entry.is_directory) {
        if (!is_skipped_walk_folder(entry.name)) stack.push_back({join_path(path, entry.name), next.depth + 1, id, i});
      } else if (folder->passed[i]) {
        if (found == MAX_WALK_FILES) {
          result.truncated = true;
          break;
        }
        ++found;
        folders[id].kept[i] = ListedFolder::kFile;
      }
    }
  }
  result.files.reserve(found);
  if (!folders.empty()) append_sorted(folders, 0, result.files);
  return result;
}

WalkResult find_markdown_files(const std::string& root, const FolderLister& lister) {
  return collect_markdown_files(root, document::is_markdown_path, lister);
}

}  // namespace wren::workspace
