/*
 * Turns a workspace tree into list rows on demand. setTree copies the tree into a shared root, the
 * tree model asks childrenOf for a folder's entries when it needs them, and the factory binds each
 * cell to a reusable TreeRowWidget. Clicks and arrow keys change expanded_, the set of unfolded
 * paths, before the rows are made to match it through restoreExpansion or set_expanded(false).
 * Items point into the shared tree instead of copying nodes, so each one also holds the root.
 */
#include "sidebar/gtk/workspace_tree_view.hpp"

#include <optional>

#include "shell/gtk/scaled_system_font.hpp"
#include "sidebar/file_icon.hpp"
#include "sidebar/sidebar_names.hpp"

namespace wren::app {

namespace core = wrenfold_core;

namespace {

constexpr int kIndentPerLevel = 17;

// One node of the tree as a list item; it keeps the whole tree alive while GTK holds it.
class TreeNodeItem : public Glib::Object {
 public:
  static Glib::RefPtr<TreeNodeItem> create(std::shared_ptr<const core::WorkspaceNode> root,
                                           const core::WorkspaceNode* node) {
    // A new object already carries one reference; this call takes that one over instead of adding
    // a second, which would leak the item.
    return Glib::make_refptr_for_instance(new TreeNodeItem(std::move(root), node));
  }
  const core::WorkspaceNode& node() const { return *node_; }

 private:
  TreeNodeItem(std::shared_ptr<const core::WorkspaceNode> root, const core::WorkspaceNode* node)
      : root_(std::move(root)), node_(node) {}
  std::shared_ptr<const core::WorkspaceNode> root_;
  // Points into the tree root_ owns. That tree is const, so its child vectors cannot reallocate
  // and leave this pointer dangling.
  const core::WorkspaceNode* node_;
};

// Wraps the direct children alone; deeper levels get their own store when the tree model asks for
// them. An empty folder gives an empty store rather than null, so it still counts as a row that
// can unfold.
Glib::RefPtr<Gio::ListStore<TreeNodeItem>> childrenOf(const std::shared_ptr<const core::WorkspaceNode>& root,
                                                      const core::WorkspaceNode& folder) {
  auto store = Gio::ListStore<TreeNodeItem>::create();
  std::vector<Glib::RefPtr<TreeNodeItem>> items;
  items.reserve(folder.children.size());
  for (const auto& child : folder.children) items.push_back(TreeNodeItem::create(root, &child));
  // One splice announces all the items in a single change, where appending them one by one would
  // signal for each child.
  store->splice(0, 0, items);
  return store;
}

// Null for a missing row or a foreign item. The local item reference ends on return, so the
// pointer stays good through the model or root_, which still hold the tree.
const core::WorkspaceNode* nodeOf(const Glib::RefPtr<Gtk::TreeListRow>& row) {
  if (!row) return nullptr;
  auto item = std::dynamic_pointer_cast<TreeNodeItem>(row->get_item());
  return item ? &item->node() : nullptr;
}

// Indentation guides (one per level), disclosure chevron (folders) or its width of space
// (files), tinted file icon, name. The chevron points right while the folder is folded and turns
// down, animated by the style, while it is unfolded.
class TreeRowWidget : public Gtk::Box {
 public:
  TreeRowWidget() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0) {
    set_size_request(-1, 22);
    set_name(sidebar_names::kTreeRow);
    chevron_.set_from_icon_name("pan-end-symbolic");
    chevron_.set_pixel_size(8);
    // Width 14 and the end margin of 4 add up to 18, the start margin show() gives a file's icon,
    // because a hidden chevron takes no space.
    chevron_.set_size_request(14, 14);
    chevron_.set_margin_end(4);
    chevron_.add_css_class("wren-tree-chevron");
    chevron_.add_css_class("dim-label");
    icon_.set_pixel_size(13);
    icon_.set_size_request(13, 13);
    icon_.set_margin_end(6);
    name_.set_ellipsize(Pango::EllipsizeMode::END);
    name_.set_xalign(0);
    name_.set_hexpand(true);
    append(guides_);
    append(chevron_);
    append(icon_);
    append(name_);
    set_margin_start(6);
    set_margin_end(6);
    set_margin_top(3);
    set_margin_bottom(3);
  }
  // Widgets are reused for other rows while scrolling, so whatever the previous row left visible
  // has to be overwritten or hidden here.
  void show(const core::WorkspaceNode& node, const Glib::RefPtr<Gtk::TreeListRow>& row) {
    // Comes before row_ changes, so that the previous row's expansion signal can no longer turn
    // this row's chevron.
    release();
    row_ = row;
    showGuides(static_cast<int>(row->get_depth()));
    name_.set_text(node.name);
    // Folder names in the medium weight, file names regular; restyled only when a row changes kind.
    if (styledAsFolder_ != node.isDirectory) {
      applyScaledSystemFont(name_, 13, node.isDirectory ? Pango::Weight::MEDIUM : Pango::Weight::NORMAL);
      styledAsFolder_ = node.isDirectory;
    }
    // The tint of the file shown before may still be set; a folder row gets none back.
    for (FileIcon kind : {FileIcon::readme, FileIcon::markdown, FileIcon::plain}) icon_.remove_css_class(fileIconTint(kind));
    chevron_.set_visible(node.isDirectory);
    icon_.set_visible(!node.isDirectory);
    if (node.isDirectory) {
      name_.set_opacity(0.9);
      // The signal connected below reports later changes only, so the current state is applied by
      // hand first.
      showExpanded(row->get_expanded());
      expansion_ = row->property_expanded().signal_changed().connect([this] {
        if (row_) showExpanded(row_->get_expanded());
      });
    } else {
      const FileIcon kind = fileIconFor(node.name);
      icon_.set_from_icon_name(fileIconName(kind));
      icon_.add_css_class(fileIconTint(kind));
      // A file's icon starts where a sibling folder's name does.
      icon_.set_margin_start(18);
      name_.set_opacity(0.85);
    }
  }
  // Runs at unbind, at the start of show() and on destruction. Repeating it does nothing, as an
  // empty connection and a null row are accepted.
  void release() {
    expansion_.disconnect();
    row_.reset();
  }
  ~TreeRowWidget() override { release(); }
  // The row this widget shows while bound.
  const Glib::RefPtr<Gtk::TreeListRow>& row() const { return row_; }

 private:
  void showExpanded(bool expanded) {
    if (expanded) {
      chevron_.add_css_class("unfolded");
    } else {
      chevron_.remove_css_class("unfolded");
    }
  }
  // Adjusts the number of guides instead of rebuilding them: a widget with 3 guides reused at
  // depth 1 counts 3, adds none and removes 2.
  void showGuides(int depth) {
    int shown = 0;
    for (Gtk::Widget* guide = guides_.get_first_child(); guide; guide = guide->get_next_sibling()) ++shown;
    for (; shown < depth; ++shown) {
      auto* guide = Gtk::make_managed<Gtk::Box>();
      guide->set_size_request(1, -1);
      guide->set_margin_start(8);
      guide->set_margin_end(8);
      guide->add_css_class("wren-tree-guide");
      guides_.append(*guide);
    }
    for (; shown > depth; --shown) guides_.remove(*guides_.get_last_child());
  }

  Gtk::Box guides_{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::Image chevron_;
  Gtk::Image icon_;
  Gtk::Label name_;
  // Empty until the first show(), and an empty optional equals neither true nor false, so the
  // first bind sets the font in either case.
  std::optional<bool> styledAsFolder_;
  // Held while bound: each wrapping of the row is a pointer of its own, so a weak one to the
  // pointer bind was given lapses at once.
  Glib::RefPtr<Gtk::TreeListRow> row_;
  // Its handler captures a plain `this`, so it has to be cut before the widget goes; the
  // destructor does so through release().
  sigc::connection expansion_;
};

// Climbs from the given widget towards the window. Focus may sit inside a row widget or on the
// list's cell around it, so each step tries both; null in gives null out.
TreeRowWidget* rowWidgetAround(Gtk::Widget* widget) {
  for (; widget; widget = widget->get_parent()) {
    if (auto* row = dynamic_cast<TreeRowWidget*>(widget)) return row;
    // The list's own row holds ours as its child.
    if (auto* inner = dynamic_cast<TreeRowWidget*>(widget->get_first_child())) return inner;
  }
  return nullptr;
}

}  // namespace

WorkspaceTreeView::WorkspaceTreeView(ExpandedFolders& expanded, std::function<void(const std::string&)> openFile)
    : expanded_(expanded), openFile_(std::move(openFile)) {
  auto factory = Gtk::SignalListItemFactory::create();
  // Makes one widget per list cell; bind and unbind then reuse it for different rows.
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    item->set_child(*Gtk::make_managed<TreeRowWidget>());
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    // The list's items are the tree model's rows, not TreeNodeItems, since the model is created
    // without passthrough; nodeOf takes the further step to the node.
    auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(item->get_item());
    const core::WorkspaceNode* node = nodeOf(row);
    auto* widget = dynamic_cast<TreeRowWidget*>(item->get_child());
    if (node && widget) widget->show(*node, row);
  });
  // A cell waiting for reuse would otherwise keep its old row, and through it a replaced tree,
  // alive.
  factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    if (auto* widget = dynamic_cast<TreeRowWidget*>(item->get_child())) widget->release();
  });
  list_.set_factory(factory);
  list_.set_single_click_activate(true);
  list_.signal_activate().connect([this](guint position) { activate(position); });
  list_.set_name(sidebar_names::kTree);
  // Right unfolds the focused folder and Left folds it, ahead of the list's own keys.
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType modifiers) {
        // Leaves shortcuts such as Alt+Left, which goes back, to the window. Caps Lock and Num
        // Lock are not in the mask, so they do not disable folding.
        if ((modifiers & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SHIFT_MASK)) !=
            Gdk::ModifierType{})
          return false;
        if (key == GDK_KEY_Right || key == GDK_KEY_KP_Right) return foldFocused(false);
        if (key == GDK_KEY_Left || key == GDK_KEY_KP_Left) return foldFocused(true);
        return false;
      },
      false);
  list_.add_controller(keys);
  list_.add_css_class("navigation-sidebar");
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  set_vexpand(true);
  set_child(list_);
}

void WorkspaceTreeView::setTree(const std::optional<core::WorkspaceNode>& tree) {
  // A tree that follows the disk is replaced often: the view stays where it was scrolled to.
  const double scrolled = get_vadjustment()->get_value();
  // A second call before the idle handler has run replaces the pending restore.
  keepScroll_.disconnect();
  // set_value clamps to the range the adjustment has at that moment, so the offset is put back
  // after the model swap. Returning false makes it run once; the destructor disconnects it because
  // it captures `this`.
  keepScroll_ = Glib::signal_idle().connect([this, scrolled] {
    get_vadjustment()->set_value(scrolled);
    return false;
  });
  if (!tree) {
    root_.reset();
    rows_.reset();
    list_.set_model(nullptr);
    return;
  }
  // Items point into this private copy, so the caller may change its own tree afterwards.
  auto root = std::make_shared<const core::WorkspaceNode>(*tree);
  // The function's copy of root keeps the tree alive for as long as the model can ask for
  // children. An empty result marks a file as a row that cannot unfold. The two flags keep the
  // TreeListRow wrappers and start each row folded.
  rows_ = Gtk::TreeListModel::create(
      childrenOf(root, *root),
      [root](const Glib::RefPtr<Glib::ObjectBase>& item) -> Glib::RefPtr<Gio::ListModel> {
        auto node = std::dynamic_pointer_cast<TreeNodeItem>(item);
        if (!node || !node->node().isDirectory) return {};
        return childrenOf(root, node->node());
      },
      false, false);
  // The new model is in place before the old tree is let go.
  list_.set_model(Gtk::NoSelection::create(rows_));
  root_ = std::move(root);
  // The count is read again on each pass because unfolding inserts rows. If row 0 unfolds to two
  // files, rows 1 and 2 have depth 1 and are skipped, as restoreExpansion has already walked them.
  for (guint i = 0; i < rows_->get_n_items(); ++i) {
    auto row = rows_->get_row(i);
    if (row && row->get_depth() == 0) restoreExpansion(row);
  }
}

// Stops at the first folder missing from the set; remembered folders below it wait until that one
// is unfolded.
void WorkspaceTreeView::restoreExpansion(const Glib::RefPtr<Gtk::TreeListRow>& row) {
  const core::WorkspaceNode* node = nodeOf(row);
  if (!node || !node->isDirectory || !expanded_.contains(node->absolutePath)) return;
  // Has to come before the loop: a folded row has no child rows to hand out. The loop ends at the
  // null returned past the last child.
  row->set_expanded(true);
  for (guint i = 0; auto child = row->get_child_row(i); ++i) restoreExpansion(child);
}

void WorkspaceTreeView::activate(guint position) {
  if (!rows_) return;
  auto row = rows_->get_row(position);
  const core::WorkspaceNode* node = nodeOf(row);
  if (!node) return;
  // A returned path is a file to open. Otherwise expanded_ is read after the call, since the call
  // may have changed it, and the row follows.
  if (auto file = activateTreeRow(*node, expanded_)) {
    openFile_(*file);
    return;
  }
  if (expanded_.contains(node->absolutePath)) {
    restoreExpansion(row);
  } else {
    row->set_expanded(false);
  }
}

guint WorkspaceTreeView::rowCount() const { return rows_ ? rows_->get_n_items() : 0; }

bool WorkspaceTreeView::foldFocused(bool fold) {
  auto* root = get_root();
  TreeRowWidget* focused = root ? rowWidgetAround(root->get_focus()) : nullptr;
  auto row = focused ? focused->row() : nullptr;
  const core::WorkspaceNode* node = nodeOf(row);
  // Focus may be in another list with the same kind of rows, which this view must not fold.
  if (!node || !node->isDirectory || !focused->is_ancestor(list_)) return false;
  // Already as asked, yet still true, so the key is consumed and the list does not act on it.
  // Folding a folder absent from the set compares false with false and ends here.
  if (expanded_.contains(node->absolutePath) == !fold) return true;
  // The set changes first, because restoreExpansion returns at once for a path it does not
  // contain.
  expanded_.set(node->absolutePath, !fold);
  if (fold) {
    row->set_expanded(false);
  } else {
    restoreExpansion(row);
  }
  return true;
}

std::vector<std::string> WorkspaceTreeView::shownRows() const {
  std::vector<std::string> shown;
  for (guint i = 0; i < rowCount(); ++i) {
    auto row = rows_->get_row(i);
    if (const core::WorkspaceNode* node = nodeOf(row)) {
      // A row at depth 2 gets two spaces before its relative path, a top-level row none.
      shown.push_back(std::string(row->get_depth(), ' ') + node->relativePath);
    }
  }
  return shown;
}

}  // namespace wren::app

namespace wren::app {

// Compares paths as exact strings, row by row. Entries inside a folded folder have no row and give
// nullopt; without a model rowCount() is 0, so rows_ is not touched.
std::optional<guint> WorkspaceTreeView::rowOf(const std::string& path) const {
  for (guint i = 0; i < rowCount(); ++i) {
    const core::WorkspaceNode* node = nodeOf(rows_->get_row(i));
    if (node && node->absolutePath == path) return i;
  }
  return std::nullopt;
}

}  // namespace wren::app
