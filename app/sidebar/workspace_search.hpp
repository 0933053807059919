// The sidebar's search of the window's workspace: file names, ranked content and, while the
// history switch is on and the session has a workspace root, the version history. Each change
// of the query restarts a 0.3 s wait; only the newest query's results reach the sidebar, and an
// emptied field clears them at once and stays empty.
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/refresh_slot.hpp"
#include "sidebar/search_results.hpp"

namespace wren::app {

struct SearchRequest {
  std::string query;
  // Set when the history is to be searched too: the workspace root it is searched under.
  std::optional<std::string> historyRoot;
};

// Runs on a worker. None: the name or the content search failed, and the previous results stay.
using SearchBackend = std::function<std::optional<WorkspaceSearchResults>(const SearchRequest&)>;

// The session's searches; a failed history search leaves no history results, silently.
SearchBackend sessionSearchBackend(std::shared_ptr<wrenfold_core::DocumentSession> session,
                                   std::shared_ptr<wrenfold_core::WrenCore> core);

class WorkspaceSearch : public std::enable_shared_from_this<WorkspaceSearch> {
 public:
  static std::shared_ptr<WorkspaceSearch> create(BackgroundServices services, SearchBackend backend,
                                                 std::function<std::optional<std::string>()> workspaceRoot);

  void search(const std::string& query);
  // Runs the current query again (0.3 s later) with or without the history.
  void setSearchingHistory(bool on);
  bool searchingHistory() const { return searchingHistory_; }
  const std::string& query() const { return query_; }
  const WorkspaceSearchResults& results() const { return results_; }
  // The query the results shown answer (they stay until a newer search succeeds).
  const std::string& resultsQuery() const { return resultsQuery_; }

  sigc::signal<void()> changed;  // results or the history switch

 private:
  WorkspaceSearch(BackgroundServices services, SearchBackend backend,
                  std::function<std::optional<std::string>()> workspaceRoot);

  SearchBackend backend_;
  std::function<std::optional<std::string>()> workspaceRoot_;
  RefreshSlot slot_;
  std::string query_;
  bool searchingHistory_ = false;
  WorkspaceSearchResults results_;
  std::string resultsQuery_;
};

}  // namespace wren::app
