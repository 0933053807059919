// The three result lists of one workspace search, and which sections and notices the sidebar
// shows for them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct WorkspaceSearchResults {
  std::vector<wrenfold_core::WorkspaceNode> files;
  wrenfold_core::ContentSearchResults content{{}, false, 0};
  // None unless a history search ran and succeeded.
  std::optional<wrenfold_core::HistorySearchResults> history;

  bool operator==(const WorkspaceSearchResults&) const = default;
};

struct ResultsSection {
  enum class Kind { files, documents, history };
  Kind kind;
  std::string header;
  std::vector<std::string> notices;

  bool operator==(const ResultsSection&) const = default;
};

inline constexpr const char* kDocumentsTruncated = "Showing partial results \u2014 narrow your search to see everything.";
inline constexpr const char* kHistoryTruncated =
    "Showing partial history results \u2014 narrow your search to see everything.";
inline constexpr const char* kNoHistoryMatches = "No matches in this workspace's history";

// No sections at all means the "No results" state. The history section shows only while the
// history switch is on.
std::vector<ResultsSection> resultsSections(const WorkspaceSearchResults& results, bool searchingHistory);

}  // namespace wren::app
