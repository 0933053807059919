#include "link_refresh.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <optional>

#include "copy_on_write.hpp"
#include "folder_files.hpp"
#include "parallel_chunks.hpp"
#include "workspace.hpp"

namespace wren::graph {
namespace {

using FileStamp = LinkRefresh::FileStamp;

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::optional<FileStamp> stamp_of(const std::string& path, file_io::FolderFiles& files) {
  struct stat info {};
  if (!files.stat(path, info)) return std::nullopt;
  return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                   static_cast<int64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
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
  ++generation_;
  workspace::WalkResult walk = workspace::find_markdown_files(root);
  // The keys and each note's folder follow from the list and the root alone.
  const bool same_walk = last_.index && root == last_root_ && walk.truncated == last_.index->truncated &&
                         walk.files == last_.index->files;
  std::shared_ptr<WorkspaceIndex> fresh;
  if (!same_walk) fresh = std::make_shared<WorkspaceIndex>(index_walk(root, std::move(walk)));
  const std::vector<IndexedFile>& notes = same_walk ? last_.index->notes : fresh->notes;

  std::vector<std::shared_ptr<const NoteFacts>> facts(notes.size());
  std::vector<WorkspaceScan::Tags> tags(notes.size());
  std::vector<Source> sources(notes.size());
  std::vector<FileStamp> stamps(notes.size());
  // The chunks only look entries up and mark each one they use, so they share the cache
  // without a lock.
  parallel::in_chunks<int>(notes.size(), [&](size_t begin, size_t end, int&) {
    file_io::FolderFiles files;
    for (size_t i = begin; i < end; ++i) {
      const IndexedFile& note = notes[i];
      if (live.path && *live.path == note.path) {
        sources[i] = Source::Live;
        // The file's entry, if any, stays for when the document is closed.
        if (auto hit = notes_.find(note.path); hit != notes_.end()) hit->second.seen = generation_;
        continue;
      }
      auto stamp = stamp_of(note.path, files);
      auto hit = stamp ? notes_.find(note.path) : notes_.end();
      if (hit != notes_.end() && hit->second.stamp == *stamp) {
        sources[i] = Source::Reused;
        hit->second.seen = generation_;
        facts[i] = hit->second.facts;
        tags[i] = hit->second.tags;
        continue;
      }
      const std::string text = note_text(note.path, {});
      facts[i] = std::make_shared<const NoteFacts>(note_facts(text, workspace::file_stem(note.path)));
      tags[i] = std::make_shared<const std::vector<std::string>>(tags::note_tags(text));
      sources[i] = stamp && settled(*stamp, started) ? Source::Read : Source::ReadUnsettled;
      if (stamp) stamps[i] = *stamp;
    }
  });

  size_t notes_read = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    const IndexedFile& note = notes[i];
    if (sources[i] == Source::Live) {
      tags[i] = parse_live(note, live.text, facts[i]);
    } else if (sources[i] == Source::Read) {
      notes_.insert_or_assign(note.path, Cached{stamps[i], facts[i], tags[i], generation_});
    } else if (sources[i] == Source::ReadUnsettled) {
      notes_.erase(note.path);
    }
    if (sources[i] == Source::Read || sources[i] == Source::ReadUnsettled) ++notes_read;
  }
  // Notes this walk did not see were renamed away or deleted.
  std::erase_if(notes_, [&](const auto& entry) { return entry.second.seen != generation_; });

  WorkspaceScan scan = same_walk ? reuse_walk(std::move(facts), std::move(tags))
                                 : first_of_walk(std::move(fresh), std::move(facts), std::move(tags));
  scan.notes_read = notes_read;
  last_ = scan;
  last_root_ = root;
  return scan;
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
