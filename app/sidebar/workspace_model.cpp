/*
 * Keeps the workspace tree, links and search in step with the editor window and the disk. Window
 * signals call refresh or refreshLinks; a refresh scans the whole tree on a worker, then replaces
 * tree_ and renews the folder watches. Watch callbacks collect changed folders and entries, and
 * after a delay followDisk lists just those folders and merges them with applyListing. followDisk
 * waits while a scan or another listing runs, and the workers return results instead of touching
 * the model.
 */
#include "sidebar/workspace_model.hpp"

#include <filesystem>

#include "sidebar/tree_following.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;

// refresh() needs shared_from_this, which works only once a shared_ptr owns the object, so
// connecting and the first refresh happen here and not in the constructor.
std::shared_ptr<WorkspaceModel> WorkspaceModel::create(std::shared_ptr<EditorViewModel> window,
                                                       BackgroundServices services) {
  std::shared_ptr<WorkspaceModel> model(new WorkspaceModel(std::move(window), services));
  std::weak_ptr<WorkspaceModel> weak = model;
  const auto on = [&](sigc::signal<void()>& signal, void (WorkspaceModel::*handler)()) {
    // The weak pointer keeps the window's signals from holding the model alive, and a signal that
    // arrives after its end does nothing.
    model->connections_.push_back(signal.connect([weak, handler] {
      if (auto self = weak.lock()) ((*self).*handler)();
    }));
  };
  EditorViewModel& w = *model->window_;
  on(w.contentCommitted, &WorkspaceModel::refreshLinks);
  on(w.documentLoaded, &WorkspaceModel::refreshLinks);
  on(w.saved, &WorkspaceModel::refreshLinks);
  on(w.workspaceOpened, &WorkspaceModel::refresh);
  model->refresh();
  return model;
}

// The parameter is empty after the move, so later initialisers go through window_. Search gets the
// root as a function, which reads the session's current root at each call.
WorkspaceModel::WorkspaceModel(std::shared_ptr<EditorViewModel> window, BackgroundServices services)
    : window_(std::move(window)),
      services_(services),
      search_(WorkspaceSearch::create(services, sessionSearchBackend(window_->session(), window_->core()),
                                      [session = window_->session()] { return session->getWorkspaceRoot(); })),
      links_(BacklinksModel::create(services, sessionLinkIndexBackend(window_->session()))) {}

WorkspaceModel::~WorkspaceModel() {
  for (auto& connection : connections_) connection.disconnect();
}

// An open workspace wins; otherwise "/notes/a.md" gives "/notes". Only the links use this
// fallback: refreshTree asks the session itself, so a lone document gets backlinks but no tree.
std::optional<std::string> WorkspaceModel::effectiveRoot() const {
  if (auto root = window_->session()->getWorkspaceRoot()) return root;
  if (const auto& path = window_->documentPath()) return std::filesystem::path(*path).parent_path().string();
  return std::nullopt;
}

void WorkspaceModel::refresh() {
  refreshLinks();
  refreshTree();
}

void WorkspaceModel::refreshLinks() {
  const auto root = effectiveRoot();
  links_->refreshBacklinks(root, window_->documentPath());
  links_->refreshTagIndex(root);
}

void WorkspaceModel::refreshTree() {
  if (!window_->session()->getWorkspaceRoot()) {
    scans_.invalidate();
    scanning_ = false;
    // Reset before watchFolders(), which drops all watches when there is no tree.
    tree_.reset();
    watchFolders();
    treeChanged.emit();
    return;
  }
  scanning_ = true;
  // Carries the outcome back to the main thread as a value, so an error caught on the worker is
  // logged and shown there.
  struct Scan {
    std::optional<core::WorkspaceNode> tree;
    std::optional<core::WrenError> error;
  };
  runLatestOffMain(
      services_.workers, services_.main, shared_from_this(), scans_,
      [session = window_->session()] {
        try {
          return Scan{session->getWorkspaceTree(), std::nullopt};
        } catch (const core::WrenError& error) {
          return Scan{std::nullopt, error};
        }
      },
      [](WorkspaceModel& self, Scan scan) {
        self.scanning_ = false;
        if (scan.error) {
          Log::editor.error(std::string("Failed to scan workspace: ") + scan.error->what());
          // Read before workspaceUnreadable(), so the message can name the folder whatever that
          // call does to the session.
          const auto root = self.window_->session()->getWorkspaceRoot().value_or("");
          self.window_->workspaceUnreadable();
          self.window_->alert.emit("Could Not Load Workspace",
                                   EditorViewModel::folderOpenErrorMessage(*scan.error, root));
          return;
        }
        self.tree_ = std::move(scan.tree);
        self.watchFolders();
        self.treeChanged.emit();
      });
}

void WorkspaceModel::setFolderWatch(FolderWatch watch) {
  watch_ = std::move(watch);
  // The existing watches came from the previous function, so all are made anew; an empty function
  // ends watching.
  watches_.clear();
  watchFolders();
}

void WorkspaceModel::watchFolders() {
  if (!watch_ || !tree_) {
    watches_.clear();
    return;
  }
  const std::set<std::string> folders = folderPaths(*tree_);
  // Only the difference is touched. If the tree goes from /n and /n/a to /n and /n/b, the watch on
  // /n/a ends, /n keeps its own and /n/b gets a new one.
  std::erase_if(watches_, [&](const auto& watch) { return !folders.count(watch.first); });
  std::weak_ptr<WorkspaceModel> weak = weak_from_this();
  for (const auto& folder : folders) {
    if (watches_.count(folder)) continue;
    watches_.emplace(folder, watch_(folder, [weak, folder](const std::string& name, bool listingChanged) {
                       if (auto self = weak.lock()) self->folderChanged(folder, name, listingChanged);
                     }));
  }
}

void WorkspaceModel::folderChanged(const std::string& folder, const std::string& name, bool listingChanged) {
  // A change that leaves the listing alone records nothing but still schedules a follow, which
  // brings links and search up to date. The sets merge repeats, so ten new files in one folder
  // cost one listing.
  if (listingChanged) {
    changedFolders_.insert(folder);
    changedEntries_.insert((std::filesystem::path(folder) / name).string());
  }
  // Timed from the first change, so a steady stream of writes is still followed.
  if (!follow_.pending()) scheduleFollow();
}

void WorkspaceModel::scheduleFollow() {
  std::weak_ptr<WorkspaceModel> weak = weak_from_this();
  follow_ = services_.scheduler.schedule(kFollowDelay, [weak] {
    if (auto self = weak.lock()) self->followDisk();
  });
}

void WorkspaceModel::followDisk() {
  // With no tree to merge into, the recorded changes are discarded.
  if (!tree_) {
    changedFolders_.clear();
    changedEntries_.clear();
    return;
  }
  // One listing at a time, and none under a scan of the whole tree: it comes back afterwards.
  if (scanning_ || following_) {
    // The recorded changes stay in their sets for the next attempt.
    scheduleFollow();
    return;
  }
  refreshLinks();
  if (!search_->query().empty()) search_->search(search_->query());
  // Each folder is listed on its own: a listing keeps what the folders in it held.
  const std::vector<std::string> folders(changedFolders_.begin(), changedFolders_.end());
  std::set<std::string> named = std::move(changedEntries_);
  changedFolders_.clear();
  // A moved-from set has no specified content, so it is emptied explicitly.
  changedEntries_.clear();
  if (folders.empty()) return;
  following_ = true;
  // The known folders are computed here, before the worker starts, so it does not read tree_ while
  // the main thread may change it.
  runEveryOffMain(
      services_.workers, services_.main, shared_from_this(),
      [session = window_->session(), folders, known = folderPaths(*tree_), named = std::move(named)] {
        std::vector<FolderListing> listings;
        for (const auto& folder : folders) {
          FolderListing listed{folder, {}, {}};
          try {
            listed.listing = session->getWorkspaceFolder(folder, false);
          } catch (const core::WrenError&) {
            continue;  // gone: the folder holding it says so
          }
          // Only folders new here (or named by a change, as one deleted and made again) are read whole.
          for (auto& child : listed.listing.children) {
            // With /n and /n/a known, a listing of /n that finds /n/a and /n/b reads only /n/b
            // whole. /n/a stays empty for applyListing to fill, unless a change named it.
            if (!child.isDirectory || (known.count(child.absolutePath) && !named.count(child.absolutePath))) continue;
            try {
              child = session->getWorkspaceFolder(child.absolutePath, true);
              // Marked only after the read succeeds; a folder that failed keeps its old children,
              // if it had any.
              listed.readWhole.insert(child.absolutePath);
            } catch (const core::WrenError&) {
            }
          }
          listings.push_back(std::move(listed));
        }
        return listings;
      },
      [](WorkspaceModel& self, std::vector<FolderListing> listings) {
        self.following_ = false;
        // The workspace may have been closed while the worker was listing.
        if (!self.tree_) return;
        bool changed = false;
        // applyListing stands left of the ||, so an earlier success does not short-circuit the
        // remaining listings.
        for (auto& listing : listings) changed = applyListing(*self.tree_, std::move(listing)) || changed;
        if (!changed) return;
        self.watchFolders();
        self.treeChanged.emit();
      });
}

void WorkspaceModel::openFile(const std::string& path) { window_->navigate(path); }

namespace {

// Resolves links and dot segments before comparing, so two spellings of one file match; an unset
// path matches nothing.
bool samePath(const std::optional<std::string>& a, const std::string& b) {
  std::error_code error;
  return a && std::filesystem::weakly_canonical(*a, error) == std::filesystem::weakly_canonical(b, error);
}

}  // namespace

// The revert acts on the session's current file, so the note has to be opened first and the rest
// waits in the callback.
void WorkspaceModel::restoreVersion(const std::string& path, const std::string& commitHash) {
  std::weak_ptr<WorkspaceModel> weak = weak_from_this();
  window_->navigate(path, false, [weak, path, commitHash](bool opened) {
    auto self = weak.lock();
    // Another document may be current by now, and the revert would then change the wrong file.
    if (!self || !opened || !samePath(self->window_->documentPath(), path)) return;
    EditorViewModel& window = *self->window_;
    try {
      window.session()->revertCurrentFileToCommit(commitHash);
    } catch (const core::WrenError& error) {
      Log::editor.error(std::string("Failed to revert to version: ") + error.what());
      return;
    }
    // As the timeline's restore: the session holds the restored note, saved, and the window takes
    // it as a new document (as an edit it would count as unsaved and be saved again).
    window.takeRevertedDocument(window.session()->getDocumentState());
  });
}

}  // namespace wren::app
