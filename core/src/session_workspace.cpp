// The session's workspace: its root, the tree and searches over it, daily notes, and the
// backlinks, tags and graph that read the open document's unsaved text.
#include <filesystem>
#include <system_error>

#include "lib.hpp"
#include "preferences/store.hpp"
#include "session.hpp"

namespace wren::session {

namespace {
// Supplies the folder-based features of one window. The tree and the searches need the session's
// root and refuse with a message when none is set, while daily notes and the graph pass on a root
// that may be empty. Backlinks, tags and the graph first copy the open document's path and text,
// then scan without holding the document lock.
constexpr const char* no_root_message = "No workspace path set.";
constexpr const char* no_root_for_tree_message = "No workspace path set. Use set_workspace_root first.";

bool is_existing_folder(const std::string& path) {
  std::error_code ec;
  // With the error code, a path that is missing or cannot be examined yields false instead of an
  // exception.
  return std::filesystem::is_directory(path, ec);
}
}  // namespace

std::optional<std::string> DocumentSession::get_workspace_root() { return *workspace_root.lock(); }

std::string DocumentSession::require_workspace_root(const char* missing_message) {
  auto root = get_workspace_root();
  if (!root) throw WrenError::generic(missing_message);
  return *root;
}

DocumentSession::LiveCopy DocumentSession::copy_live_document() {
  // Path and text are copied under one lock, so they belong to the same document even if another
  // file is opened right after.
  return with_document([](DocumentState& doc) { return LiveCopy{doc.file_path, doc.content}; });
}

// The session's own root changes last: a path that is not a folder, or an exception while the
// preferences or the recent list are updated, leaves this window on its old root.
void DocumentSession::set_workspace_root(const std::string& path) {
  if (!is_existing_folder(path)) throw WrenError::generic("Workspace path is not a directory: " + path);
  preferences::update_preferences(app_->preferences,
                                  [&](preferences::UserPreferences& prefs) { prefs.workspace_path = path; });
  recent_workspaces::add_recent_workspace(app_->recent_workspaces, path);
  *workspace_root.lock() = path;
}

workspace::WorkspaceNode DocumentSession::get_workspace_tree() {
  return workspace::WorkspaceManager::build_tree(require_workspace_root(no_root_for_tree_message));
}

workspace::WorkspaceNode DocumentSession::get_workspace_folder(const std::string& folder_path, bool with_subfolders) {
  return workspace::WorkspaceManager::build_subtree(require_workspace_root(no_root_for_tree_message), folder_path,
                                                    with_subfolders);
}

std::vector<workspace::WorkspaceNode> DocumentSession::search_workspace(const std::string& query) {
  // Builds the tree anew for each query, so a missing root is refused with the tree's message.
  return workspace::WorkspaceManager::search(get_workspace_tree(), query);
}

std::vector<workspace::ContentSearchResult> DocumentSession::search_workspace_content(
    const std::string& query) {
  return workspace::WorkspaceManager::search_content(require_workspace_root(no_root_message), query,
                                                     workspace::PLAIN_SEARCH_CAP);
}

workspace::ContentSearchResults DocumentSession::search_workspace_content_ranked(const std::string& query,
                                                                                 bool whole_word) {
  return workspace::WorkspaceManager::search_content_ranked(require_workspace_root(no_root_message), query,
                                                            whole_word, workspace::RANKED_SEARCH_CAP);
}

daily_notes::DailyNoteResult DocumentSession::open_or_create_daily_note(const std::string& date_iso,
                                                                        const std::string& date_long,
                                                                        const std::string& time) {
  // A missing root is not refused here; the optional goes on to the daily notes code as it is.
  auto root = get_workspace_root();
  auto settings = preferences::load_preferences(app_->preferences.path).daily_notes;
  return daily_notes::open_or_create_daily_note(root, settings.folder, settings.template_path, date_iso,
                                                date_long, time);
}

// Scans the root the caller passes, which need not be this session's own; the tag index does the
// same.
std::vector<graph::Backlink> DocumentSession::get_backlinks(const std::string& root,
                                                            const std::string& target_path) {
  auto live = copy_live_document();
  return graph::find_backlinks(root, target_path, graph::LiveDocument{live.path, live.text});
}

std::vector<tags::TagEntry> DocumentSession::get_tag_index(const std::string& root) {
  auto live = copy_live_document();
  return tags::build_tag_index(root, graph::LiveDocument{live.path, live.text});
}

graph::GraphData DocumentSession::build_graph_data(graph::GraphScope scope) {
  auto live = copy_live_document();
  // The root is read after the document lock is released, so the two locks are not held together.
  return graph::build_document_graph(scope, live.path, live.text, get_workspace_root());
}

}  // namespace wren::session
