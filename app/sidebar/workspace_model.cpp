#include "sidebar/workspace_model.hpp"

#include <filesystem>

#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;

std::shared_ptr<WorkspaceModel> WorkspaceModel::create(std::shared_ptr<EditorViewModel> window,
                                                       BackgroundServices services) {
  std::shared_ptr<WorkspaceModel> model(new WorkspaceModel(std::move(window), services));
  std::weak_ptr<WorkspaceModel> weak = model;
  const auto on = [&](sigc::signal<void()>& signal, void (WorkspaceModel::*handler)()) {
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

WorkspaceModel::WorkspaceModel(std::shared_ptr<EditorViewModel> window, BackgroundServices services)
    : window_(std::move(window)),
      services_(services),
      search_(WorkspaceSearch::create(services, sessionSearchBackend(window_->session(), window_->core()),
                                      [session = window_->session()] { return session->getWorkspaceRoot(); })),
      links_(BacklinksModel::create(services, sessionLinkIndexBackend(window_->session()))) {}

WorkspaceModel::~WorkspaceModel() {
  for (auto& connection : connections_) connection.disconnect();
}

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
    tree_.reset();
    treeChanged.emit();
    return;
  }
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
        if (scan.error) {
          Log::editor.error(std::string("Failed to scan workspace: ") + scan.error->what());
          const auto root = self.window_->session()->getWorkspaceRoot().value_or("");
          self.window_->workspaceUnreadable();
          self.window_->alert.emit("Could Not Load Workspace",
                                   EditorViewModel::folderOpenErrorMessage(*scan.error, root));
          return;
        }
        self.tree_ = std::move(scan.tree);
        self.treeChanged.emit();
      });
}

void WorkspaceModel::openFile(const std::string& path) { window_->navigate(path); }

namespace {

bool samePath(const std::optional<std::string>& a, const std::string& b) {
  std::error_code error;
  return a && std::filesystem::weakly_canonical(*a, error) == std::filesystem::weakly_canonical(b, error);
}

}  // namespace

void WorkspaceModel::restoreVersion(const std::string& path, const std::string& commitHash) {
  std::weak_ptr<WorkspaceModel> weak = weak_from_this();
  window_->navigate(path, false, [weak, path, commitHash](bool opened) {
    auto self = weak.lock();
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
