// One read of a workspace that backlinks, the tag index and the graph data all answer from,
// keeping what it parsed of each note and each folder's listing between calls. Every refresh
// still walks the folder, stating each folder below it and every note, so an outside edit,
// rename or deletion is seen at the next refresh; only a note or folder whose stamp is
// unchanged is not read again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "graph.hpp"
#include "graph_data.hpp"
#include "tags.hpp"
#include "workspace_graph.hpp"

namespace wren::graph {

// Shared with the refresh, which hands the same parts to the next scan while nothing in them
// has changed.
struct WorkspaceScan {
  using Tags = std::shared_ptr<const std::vector<std::string>>;
  std::shared_ptr<const WorkspaceIndex> index;
  std::shared_ptr<const ResolvedLinks> resolved;
  std::shared_ptr<const std::vector<Tags>> tags;  // of index->notes, in the same order
  // The answers every window asks for, the same objects while the notes they come from are.
  std::shared_ptr<const GraphData> graph;  // the workspace's
  std::shared_ptr<const std::vector<tags::TagEntry>> tag_index;
  size_t notes_read = 0;  // notes read from disk by this refresh; the others were reused
};

// Nanoseconds since the epoch, on the clock file times are set from.
int64_t wall_clock_ns();

class LinkRefresh {
 public:
  explicit LinkRefresh(std::function<int64_t()> clock = wall_clock_ns) : clock_(std::move(clock)) {}

  // The scan of `root`, the live document's text standing in for its file.
  WorkspaceScan refresh(const std::string& root, const LiveDocument& live = {});

  // What tells a file's content unchanged without reading it.
  struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
  };

 private:
  // A note's parse with the stamp of the file it was read from; empty when there is none.
  struct Cached {
    FileStamp stamp;
    std::shared_ptr<const NoteFacts> facts;
    WorkspaceScan::Tags tags;
  };
  // The open document's last parse, kept while its links, title and tags stay as they were,
  // so that typing elsewhere in it leaves the scan unchanged.
  struct LiveParse {
    std::string path;
    std::shared_ptr<const NoteFacts> facts;
    WorkspaceScan::Tags tags;
  };

  // A folder's listing, kept while the folder's stamp stays, so that a refresh whose folders
  // are unchanged reads no directory again.
  struct Listing {
    FileStamp stamp;
    std::shared_ptr<const std::vector<workspace::FolderEntry>> entries;
    uint64_t used = 0;  // the last refresh that asked for it
  };
  // The walk's lister; called from several threads.
  std::vector<workspace::FolderEntry> list_folder(const std::string& folder, int64_t started);

  WorkspaceScan::Tags parse_live(const IndexedFile& note, std::string_view text,
                                 std::shared_ptr<const NoteFacts>& facts);
  // The scan of a walk whose list differs from the last one's.
  WorkspaceScan first_of_walk(std::shared_ptr<WorkspaceIndex> index, std::vector<std::shared_ptr<const NoteFacts>> facts,
                              std::vector<WorkspaceScan::Tags> tags);
  // The last scan, with the parts of the notes whose facts or tags changed made anew.
  WorkspaceScan reuse_walk(std::vector<std::shared_ptr<const NoteFacts>> facts, std::vector<WorkspaceScan::Tags> tags);

  std::function<int64_t()> clock_;
  std::mutex mutex_;
  std::vector<Cached> cached_;  // of last_.index->notes, in the same order
  uint64_t generation_ = 0;
  std::mutex listings_mutex_;
  std::unordered_map<std::string, Listing> listings_;
  LiveParse live_;
  std::string last_root_;
  WorkspaceScan last_;
  WorkspaceGraph graph_;
};

// The tag index of `scan.tags`, which the scan's `tag_index` holds already.
std::vector<tags::TagEntry> tag_index_in(const WorkspaceScan& scan);

// The scan of `root` from the refresh the process keeps for that folder (for the last few
// folders asked about), which find_backlinks, build_tag_index and build_graph answer from.
WorkspaceScan refresh_shared(const std::string& root, const LiveDocument& live = {});

}  // namespace wren::graph
