#include "sidebar/workspace_search.hpp"

#include <chrono>
#include <future>

#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;
using namespace std::chrono_literals;

namespace {
constexpr uint32_t kHistoryResultLimit = 200;
}  // namespace

SearchBackend sessionSearchBackend(std::shared_ptr<core::DocumentSession> session, std::shared_ptr<core::WrenCore> core) {
  // The session is held weakly: a search still waiting must not keep a closed window's note claimed.
  return [weak = std::weak_ptr<core::DocumentSession>(session), core = std::move(core)](const SearchRequest& request)
             -> std::optional<WorkspaceSearchResults> {
    auto session = weak.lock();
    if (!session) return std::nullopt;
    WorkspaceSearchResults results;
    try {
      // The name search walks the folder while the content search reads the notes: run side by
      // side, the answer comes in about the time of the longer one instead of both in turn.
      auto names =
          std::async(std::launch::async, [&session, &request] { return session->searchWorkspace(request.query); });
      results.content = session->searchWorkspaceContentRanked(request.query, false);
      results.files = names.get();
    } catch (const core::WrenError& error) {
      Log::editor.error(std::string("Failed to search workspace: ") + error.what());
      return std::nullopt;
    }
    if (request.historyRoot) {
      try {
        results.history = core->searchHistory(*request.historyRoot, request.query, kHistoryResultLimit);
      } catch (const core::WrenError&) {
        // A history that cannot be searched shows no history section; the other two still show.
      }
    }
    return results;
  };
}

std::shared_ptr<WorkspaceSearch> WorkspaceSearch::create(BackgroundServices services, SearchBackend backend,
                                                         std::function<std::optional<std::string>()> workspaceRoot) {
  return std::shared_ptr<WorkspaceSearch>(new WorkspaceSearch(services, std::move(backend), std::move(workspaceRoot)));
}

WorkspaceSearch::WorkspaceSearch(BackgroundServices services, SearchBackend backend,
                                 std::function<std::optional<std::string>()> workspaceRoot)
    : backend_(std::move(backend)), workspaceRoot_(std::move(workspaceRoot)), slot_(services, 300ms) {}

void WorkspaceSearch::search(const std::string& query) {
  query_ = query;
  slot_.cancel();
  if (query.empty()) {
    results_ = {};
    resultsQuery_.clear();
    changed.emit();
    return;
  }
  SearchRequest request{query, searchingHistory_ ? workspaceRoot_() : std::nullopt};
  slot_.request(
      shared_from_this(), [backend = backend_, request = std::move(request)] { return backend(request); },
      [query](WorkspaceSearch& self, std::optional<WorkspaceSearchResults> results) {
        if (!results) return;
        self.results_ = std::move(*results);
        self.resultsQuery_ = query;
        self.changed.emit();
      });
}

void WorkspaceSearch::setSearchingHistory(bool on) {
  if (searchingHistory_ == on) return;
  searchingHistory_ = on;
  changed.emit();
  search(query_);
}

}  // namespace wren::app
