#include "link_refresh.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <unordered_map>

#include "copy_on_write.hpp"
#include "folder_files.hpp"
#include "parallel_chunks.hpp"
#include "path_util.hpp"
#include "workspace.hpp"

namespace wren::graph {
namespace {

using FileStamp = LinkRefresh::FileStamp;

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

FileStamp stamp_from(const struct stat& info) {
  return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                   static_cast<int64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

std::optional<FileStamp> stamp_of(const std::string& path, file_io::FolderFiles& files) {
  struct stat info {};
  if (!files.stat(path, info)) return std::nullopt;
  return stamp_from(info);
}

std::optional<FileStamp> stamp_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return stamp_from(info);
}

// File times advance in clock ticks of the file system, so a file written shortly before it
// was read may be written again without its stamp moving. Such a note is read again at every
// refresh until its times lie this far behind the refresh's start.
constexpr int64_t kSettledNs = 2'000'000'000;

bool settled(const FileStamp& stamp, int64_t started_ns) {
  return stamp.modified_ns < started_ns - kSettledNs && stamp.changed_ns < started_ns - kSettledNs;
}

enum class Source : uint8_t { Live, Reused, Read, ReadUnsettled };

}  // namespace

int64_t wall_clock_ns() {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

WorkspaceScan LinkRefresh::refresh(const std::string& root, const LiveDocument& live) {
  std::lock_guard lock(mutex_);
  const int64_t started = clock_();
  const uint64_t generation = ++generation_;
  workspace::WalkResult walk = workspace::find_markdown_files(
      root, [&](const std::string& folder) { return list_folder(folder, started); });
  // Folders this walk did not ask for were removed or left behind.
  std::erase_if(listings_, [&](const auto& entry) { return entry.second.used != generation; });
  // The keys and each note's folder follow from the list and the root alone.
  const bool same_walk = last_.index && root == last_root_ && walk.truncated == last_.index->truncated &&
                         walk.files == last_.index->files;
  std::shared_ptr<WorkspaceIndex> fresh;
  if (!same_walk) fresh = std::make_shared<WorkspaceIndex>(index_walk(root, std::move(walk)));
  const std::vector<IndexedFile>& notes = same_walk ? last_.index->notes : fresh->notes;

  // Each note's cached parse, found by its place while the walk's list is unchanged and
  // else by its path; every old entry serves one note at most, which takes it over.
  // (A refresh cut short by an exception may have left the cache out of step with the index.)
  if (!last_.index || cached_.size() != last_.index->notes.size()) cached_.clear();
  std::unordered_map<std::string_view, size_t> old_places;
  if (!same_walk && !cached_.empty()) {
    old_places.reserve(cached_.size());
    for (size_t i = 0; i < cached_.size(); ++i) old_places.emplace(last_.index->notes[i].path, i);
  }
  auto take_cached = [&](size_t i, const std::string& path) -> Cached {
    if (cached_.empty()) return {};
    if (same_walk) return std::move(cached_[i]);
    auto hit = old_places.find(path);
    return hit == old_places.end() ? Cached{} : std::move(cached_[hit->second]);
  };

  std::vector<std::shared_ptr<const NoteFacts>> facts(notes.size());
  std::vector<WorkspaceScan::Tags> tags(notes.size());
  std::vector<Source> sources(notes.size());
  std::vector<Cached> cached(notes.size());
  // Each chunk takes over and fills the entries of its own notes, so they need no lock.
  parallel::in_chunks<int>(notes.size(), [&](size_t begin, size_t end, int&) {
    file_io::FolderFiles files;
    for (size_t i = begin; i < end; ++i) {
      const IndexedFile& note = notes[i];
      Cached previous = take_cached(i, note.path);
      if (live.path && *live.path == note.path) {
        sources[i] = Source::Live;
        // The file's entry, if any, stays for when the document is closed.
        cached[i] = std::move(previous);
        continue;
      }
      auto stamp = stamp_of(note.path, files);
      if (stamp && previous.facts && previous.stamp == *stamp) {
        sources[i] = Source::Reused;
        facts[i] = previous.facts;
        tags[i] = previous.tags;
        cached[i] = std::move(previous);
        continue;
      }
      const std::string text = note_text(note.path, {});
      facts[i] = std::make_shared<const NoteFacts>(note_facts(text, workspace::file_stem(note.path)));
      tags[i] = std::make_shared<const std::vector<std::string>>(tags::note_tags(text));
      // A note read too soon after it was written is read again next time.
      if (stamp && settled(*stamp, started)) {
        sources[i] = Source::Read;
        cached[i] = Cached{*stamp, facts[i], tags[i]};
      } else {
        sources[i] = Source::ReadUnsettled;
      }
    }
  });
  cached_ = std::move(cached);

  size_t notes_read = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    if (sources[i] == Source::Live) tags[i] = parse_live(notes[i], live.text, facts[i]);
    if (sources[i] == Source::Read || sources[i] == Source::ReadUnsettled) ++notes_read;
  }

  WorkspaceScan scan = same_walk ? reuse_walk(std::move(facts), std::move(tags))
                                 : first_of_walk(std::move(fresh), std::move(facts), std::move(tags));
  scan.notes_read = notes_read;
  last_ = scan;
  last_root_ = root;
  return scan;
}

std::vector<workspace::FolderEntry> LinkRefresh::list_folder(const std::string& folder, int64_t started) {
  const auto stamp = stamp_of(folder);
  std::shared_ptr<const std::vector<workspace::FolderEntry>> kept;
  if (stamp) {
    std::lock_guard lock(listings_mutex_);
    auto hit = listings_.find(folder);
    if (hit != listings_.end() && hit->second.stamp == *stamp) {
      hit->second.used = generation_;
      kept = hit->second.entries;
    }
  }
  if (kept) {
    std::vector<workspace::FolderEntry> entries = *kept;
    // A link's target may have changed kind without its folder changing.
    for (auto& entry : entries) {
      if (entry.is_link) entry.is_directory = path_util::is_folder(workspace::join_path(folder, entry.name));
    }
    return entries;
  }
  std::vector<workspace::FolderEntry> entries = workspace::list_folder(folder);
  // As with notes, a folder changed within the file system's clock tick is listed again.
  if (stamp && settled(*stamp, started)) {
    auto shared = std::make_shared<const std::vector<workspace::FolderEntry>>(entries);
    std::lock_guard lock(listings_mutex_);
    listings_.insert_or_assign(folder, Listing{*stamp, std::move(shared), generation_});
  }
  return entries;
}

WorkspaceScan::Tags LinkRefresh::parse_live(const IndexedFile& note, std::string_view text,
                                            std::shared_ptr<const NoteFacts>& facts) {
  NoteFacts parsed = note_facts(text, workspace::file_stem(note.path));
  std::vector<std::string> tags = tags::note_tags(text);
  const bool same_note = live_.path == note.path;
  if (!same_note || !live_.facts || *live_.facts != parsed) {
    live_.facts = std::make_shared<const NoteFacts>(std::move(parsed));
  }
  if (!same_note || !live_.tags || *live_.tags != tags) {
    live_.tags = std::make_shared<const std::vector<std::string>>(std::move(tags));
  }
  live_.path = note.path;
  facts = live_.facts;
  return live_.tags;
}

WorkspaceScan LinkRefresh::first_of_walk(std::shared_ptr<WorkspaceIndex> index,
                                         std::vector<std::shared_ptr<const NoteFacts>> facts,
                                         std::vector<WorkspaceScan::Tags> tags) {
  for (size_t i = 0; i < facts.size(); ++i) index->notes[i].facts = std::move(facts[i]);
  WorkspaceScan scan;
  scan.resolved = std::make_shared<const ResolvedLinks>(resolve_all_links(*index));
  scan.index = std::move(index);
  scan.tags = std::make_shared<const std::vector<WorkspaceScan::Tags>>(std::move(tags));
  graph_.rebuild(*scan.index, *scan.resolved);
  scan.graph = graph_.data();
  scan.tag_index = std::make_shared<const std::vector<tags::TagEntry>>(tag_index_in(scan));
  return scan;
}

WorkspaceScan LinkRefresh::reuse_walk(std::vector<std::shared_ptr<const NoteFacts>> facts,
                                      std::vector<WorkspaceScan::Tags> tags) {
  std::vector<uint32_t> changed;
  for (size_t i = 0; i < facts.size(); ++i) {
    if (facts[i] != last_.index->notes[i].facts) changed.push_back(static_cast<uint32_t>(i));
  }
  // A note's links resolve the same while its own links and the walk's list are unchanged.
  if (!changed.empty()) {
    auto index = editable(last_.index);
    auto resolved = editable(last_.resolved);
    last_.graph.reset();  // so that the graph is changed in place when no scan still holds it
    for (uint32_t i : changed) {
      const std::shared_ptr<const NoteFacts> old_facts = std::move(index->notes[i].facts);
      const std::vector<uint32_t> old_links = std::move((*resolved)[i]);
      index->notes[i].facts = std::move(facts[i]);
      (*resolved)[i] = resolve_links_of(index->notes[i], *index);
      graph_.update_note(*index, i, *old_facts, old_links, (*resolved)[i]);
    }
    last_.index = std::move(index);
    last_.resolved = std::move(resolved);
    last_.graph = graph_.data();
  }
  if (tags != *last_.tags) {
    last_.tags = std::make_shared<const std::vector<WorkspaceScan::Tags>>(std::move(tags));
    last_.tag_index = std::make_shared<const std::vector<tags::TagEntry>>(tag_index_in(last_));
  }
  return last_;
}

WorkspaceScan refresh_shared(const std::string& root, const LiveDocument& live) {
  // A window asks about its workspace or, for a lone note, the note's folder; a handful of
  // folders covers every open window without holding the facts of folders long closed.
  constexpr size_t kFolders = 4;
  static std::mutex mutex;
  static std::vector<std::pair<std::string, std::shared_ptr<LinkRefresh>>> refreshes;  // most recent last
  std::shared_ptr<LinkRefresh> refresh;
  {
    std::lock_guard lock(mutex);
    auto it = std::find_if(refreshes.begin(), refreshes.end(), [&](const auto& entry) { return entry.first == root; });
    if (it != refreshes.end()) {
      refresh = it->second;
      refreshes.erase(it);
    } else {
      refresh = std::make_shared<LinkRefresh>();
      if (refreshes.size() == kFolders) refreshes.erase(refreshes.begin());
    }
    refreshes.emplace_back(root, refresh);
  }
  return refresh->refresh(root, live);
}

std::vector<tags::TagEntry> tag_index_in(const WorkspaceScan& scan) {
  tags::TagIndexBuilder builder;
  const auto& notes = scan.index->notes;
  for (size_t i = 0; i < notes.size(); ++i) builder.add(notes[i].path, *(*scan.tags)[i]);
  return std::move(builder).finish();
}

}  // namespace wren::graph
