/*
 * Lays out the workspace sidebar and keeps it in step with the workspace model. The constructor
 * builds the widgets from top to bottom, subscribes to the search, appearance, link, tree and
 * window signals, then fills the lists once by hand. After that the signal handlers refresh only
 * the lists that depend on what changed, and update() picks the page, the visible parts and the
 * button text from the current state. Clicks in the child views go the other way, through
 * callbacks into the model.
 */
#include "sidebar/gtk/sidebar_view.hpp"

#include "platform/gtk_dialogs.hpp"
#include "sidebar/gtk/sidebar_rows.hpp"
#include "sidebar/main_area.hpp"
#include "sidebar/sidebar_names.hpp"
#include "support/hex_color.hpp"

namespace wren::app {

namespace {

// These names must match the ones given to main_.add in the constructor. The return after the
// switch answers for a value outside the enumerators.
const char* pageName(SidebarMainArea area) {
  switch (area) {
    case SidebarMainArea::tagFiles: return "tag";
    case SidebarMainArea::searchResults: return "results";
    case SidebarMainArea::tree: return "tree";
    case SidebarMainArea::empty: return "empty";
  }
  return "empty";
}

Gtk::Box& header(std::function<void()> refresh) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  box->set_margin_start(12);
  box->set_margin_end(12);
  box->set_margin_top(8);
  box->set_margin_bottom(8);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("folder-symbolic");
  icon->add_css_class("dim-label");
  Gtk::Label& title = dimmedLabel("Workspace Explorer", "heading");
  title.set_hexpand(true);
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_icon_name("view-refresh-symbolic");
  button->add_css_class("flat");
  button->set_tooltip_text("Refresh workspace");
  button->set_name(sidebar_names::kRefresh);
  button->signal_clicked().connect(std::move(refresh));
  box->append(*icon);
  box->append(title);
  box->append(*button);
  return *box;
}

// The selected tag's row on a light wash of the accent, so its name and count stay readable; the
// tree's guides, chevrons turning as folders fold, and the file icons' tints.
std::string sidebarCss(const wrenfold_core::ThemeTokens& theme) {
  // The class names are shared with other code: the wren-icon classes are those fileIconTint
  // returns, and the wren-tag classes those LinkSectionsView::update adds. Renaming one here alone
  // would leave its widgets unstyled.
  return ".wren-tag-selected { background-color: " + cssColour(theme.accent, 0.15) +
         "; border-radius: 4px; }\n"
         ".wren-tag-selected .wren-tag-mark { color: " + cssColour(theme.accent) + "; }\n"
         ".wren-tree-guide { background-color: " + cssColour(theme.textSecondary, 0.15) + "; }\n"
         ".wren-tree-chevron { transition: -gtk-icon-transform 150ms ease-in-out; }\n"
         ".wren-tree-chevron.unfolded { -gtk-icon-transform: rotate(90deg); }\n"
         ".wren-icon-readme { color: @blue_3; }\n"
         ".wren-icon-markdown { color: #1ba9c4; }\n";
}

}  // namespace

// Members are initialised in the order the header declares them: workspace_ comes before the style
// and the child views that read it, and expanded_ before tree_, which receives it. The parameter
// is moved from, so the body must use workspace_.
SidebarView::SidebarView(std::shared_ptr<WorkspaceModel> workspace, Gtk::Window& parent)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      workspace_(std::move(workspace)),
      parent_(parent),
      style_(*this, workspace_->window().appearance(), sidebarCss),
      sections_(workspace_->links(), [this](const std::string& path) { open(path); }),
      tagFiles_(workspace_->links(), [this](const std::string& path) { open(path); }),
      results_({[this](const std::string& path) { open(path); },
                [this](const std::string& path, const std::string& hash) { workspace_->restoreVersion(path, hash); }}),
      tree_(expanded_, [this](const std::string& path) { open(path); }) {
  set_name(sidebar_names::kSidebar);
  set_size_request(200, -1);
  set_hexpand(true);
  append(header([this] { workspace_->refresh(); }));

  search_.set_placeholder_text("Search");
  search_.set_name(sidebar_names::kSearch);
  // The C call takes pairs of property and value, and the -1 ends that list.
  gtk_accessible_update_property(GTK_ACCESSIBLE(search_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Search files", -1);
  search_.set_margin_start(12);
  search_.set_margin_end(12);
  // A query left from an earlier showing would show its results in place of the tree.
  workspace_->search().search("");
  // Calls update() directly so that the history row and the page follow the typed text at once,
  // without waiting for the search's changed signal.
  search_.signal_changed().connect([this] {
    workspace_->search().search(search_.get_text());
    update();
  });
  append(search_);

  auto* historyLabel = Gtk::make_managed<Gtk::Label>("Search history");
  historyLabel->add_css_class("caption");
  historyLabel->set_hexpand(true);
  historyLabel->set_xalign(0);
  history_.set_name(sidebar_names::kHistorySwitch);
  // Set before the handler below is connected, so showing the stored choice does not send it back
  // to the model as a change.
  history_.set_active(workspace_->search().searchingHistory());
  history_.property_active().signal_changed().connect(
      [this] { workspace_->search().setSearchingHistory(history_.get_active()); });
  historyRow_.append(*historyLabel);
  historyRow_.append(history_);
  historyRow_.set_margin_start(12);
  historyRow_.set_margin_end(12);
  historyRow_.set_margin_top(4);
  append(historyRow_);
  auto* gap = Gtk::make_managed<Gtk::Box>();
  gap->set_size_request(-1, 8);
  append(*gap);
  append(sections_);
  append(*Gtk::make_managed<Gtk::Separator>());

  fillEmptyState(empty_, "folder-new-symbolic", "No folder opened");
  empty_.set_name(sidebar_names::kEmpty);
  main_.add(tagFiles_, "tag");
  main_.add(results_, "results");
  main_.add(tree_, "tree");
  main_.add(empty_, "empty");
  main_.set_vexpand(true);
  append(main_);
  append(*Gtk::make_managed<Gtk::Separator>());

  openFolder_.set_name(sidebar_names::kOpenFolder);
  auto* openFolderContent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* openFolderIcon = Gtk::make_managed<Gtk::Image>();
  openFolderIcon->set_from_icon_name("folder-open-symbolic");
  openFolderContent->set_halign(Gtk::Align::CENTER);
  openFolderContent->append(*openFolderIcon);
  openFolderContent->append(openFolderLabel_);
  openFolder_.set_child(*openFolderContent);
  openFolder_.set_margin_start(8);
  openFolder_.set_margin_end(8);
  openFolder_.set_margin_top(8);
  openFolder_.set_margin_bottom(8);
  openFolder_.signal_clicked().connect([this] {
    // The callback captures a weak pointer and not the view, so an open dialog does not keep the
    // model alive and an answer that arrives after the model is gone is dropped. An answer without
    // a folder opens nothing.
    std::weak_ptr<WorkspaceModel> weak = workspace_;
    chooseFolder(parent_, "Select a folder to open in workspace", "Open Folder", [weak](std::optional<std::string> folder) {
      if (auto workspace = weak.lock(); workspace && folder) workspace->window().openWorkspace(*folder);
    });
  });
  append(openFolder_);

  // Each list is rebuilt only when its own data changes: a row rebuilt under the pointer would
  // lose the click in progress.
  connections_.push_back(workspace_->search().changed.connect([this] {
    // The rows are filled before update() can bring their page to the front.
    showResults();
    update();
  }));
  // The match highlights carry the accent colour in their markup, so a theme change has to reach
  // the result rows too.
  connections_.push_back(workspace_->window().appearance().changed.connect([this] { showResults(); }));
  connections_.push_back(workspace_->links().changed.connect([this] {
    sections_.update();
    tagFiles_.update();
    update();
  }));
  connections_.push_back(workspace_->treeChanged.connect([this] {
    tree_.setTree(workspace_->tree());
    update();
  }));
  connections_.push_back(workspace_->window().changed.connect([this] { update(); }));
  // The signals report later changes only, so the present state is pulled in once here. sections_
  // is left out because its own constructor already calls its update().
  tree_.setTree(workspace_->tree());
  showResults();
  tagFiles_.update();
  update();
}

// The handlers capture this, and the shared model can outlive the view; a connection left in place
// would call into a destroyed object.
SidebarView::~SidebarView() {
  for (auto& connection : connections_) connection.disconnect();
}

// Works from current state alone and rebuilds no rows, so any handler may call it. With text in
// the search field the history switch shows and the link sections hide; with an empty field it is
// the other way round.
void SidebarView::update() {
  const std::string text = search_.get_text();
  BacklinksModel& links = workspace_->links();
  historyRow_.set_visible(!text.empty());
  sections_.set_visible(text.empty());
  // A selected tag counts even when its set of paths is empty; TagFilesView then shows its
  // placeholder.
  const SidebarMainArea area = chooseMainArea(links.selectedTagPaths().has_value(), text, workspace_->tree().has_value());
  main_.set_visible_child(pageName(area));
  openFolderLabel_.set_text(workspace_->window().hasWorkspace() ? "Change Folder" : "Open Folder");
}

// Reads the results, the history flag and the accent anew on each call; if none of them has
// changed, the existing rows stay.
void SidebarView::showResults() {
  results_.show(workspace_->search().results(), workspace_->search().searchingHistory(),
                workspace_->window().appearance().resolvedTheme().accent);
}

void SidebarView::open(const std::string& path) { workspace_->openFile(path); }

}  // namespace wren::app
