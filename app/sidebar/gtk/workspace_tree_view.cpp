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
    return Glib::make_refptr_for_instance(new TreeNodeItem(std::move(root), node));
  }
  const core::WorkspaceNode& node() const { return *node_; }

 private:
  TreeNodeItem(std::shared_ptr<const core::WorkspaceNode> root, const core::WorkspaceNode* node)
      : root_(std::move(root)), node_(node) {}
  std::shared_ptr<const core::WorkspaceNode> root_;
  const core::WorkspaceNode* node_;
};

Glib::RefPtr<Gio::ListStore<TreeNodeItem>> childrenOf(const std::shared_ptr<const core::WorkspaceNode>& root,
                                                      const core::WorkspaceNode& folder) {
  auto store = Gio::ListStore<TreeNodeItem>::create();
  std::vector<Glib::RefPtr<TreeNodeItem>> items;
  items.reserve(folder.children.size());
  for (const auto& child : folder.children) items.push_back(TreeNodeItem::create(root, &child));
  store->splice(0, 0, items);
  return store;
}

const core::WorkspaceNode* nodeOf(const Glib::RefPtr<Gtk::TreeListRow>& row) {
  if (!row) return nullptr;
  auto item = std::dynamic_pointer_cast<TreeNodeItem>(row->get_item());
  return item ? &item->node() : nullptr;
}

// Indent, disclosure chevron (folders) or its width of space (files), file icon, name.
class TreeRowWidget : public Gtk::Box {
 public:
  TreeRowWidget() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0) {
    set_size_request(-1, 22);
    chevron_.set_pixel_size(8);
    chevron_.set_size_request(18, -1);
    icon_.set_pixel_size(13);
    icon_.set_margin_end(6);
    name_.set_ellipsize(Pango::EllipsizeMode::END);
    name_.set_xalign(0);
    name_.set_hexpand(true);
    append(chevron_);
    append(icon_);
    append(name_);
    set_margin_start(6);
    set_margin_end(6);
  }
  void show(const core::WorkspaceNode& node, const Glib::RefPtr<Gtk::TreeListRow>& row) {
    const bool expanded = row->get_expanded();
    set_margin_start(6 + kIndentPerLevel * static_cast<int>(row->get_depth()));
    name_.set_text(node.name);
    // Folder names in the medium weight, file names regular; restyled only when a row changes kind.
    if (styledAsFolder_ != node.isDirectory) {
      applyScaledSystemFont(name_, 13, node.isDirectory ? Pango::Weight::MEDIUM : Pango::Weight::NORMAL);
      styledAsFolder_ = node.isDirectory;
    }
    if (node.isDirectory) {
      chevron_.set_from_icon_name(expanded ? "pan-down-symbolic" : "pan-end-symbolic");
      icon_.set_visible(false);
      name_.set_opacity(0.9);
      // The chevron turns when the folder folds or unfolds.
      expansion_ = row->property_expanded().signal_changed().connect([this, weak = std::weak_ptr(row)] {
        if (auto r = weak.lock()) chevron_.set_from_icon_name(r->get_expanded() ? "pan-down-symbolic" : "pan-end-symbolic");
      });
    } else {
      chevron_.clear();
      icon_.set_from_icon_name(fileIconName(fileIconFor(node.name)));
      icon_.set_visible(true);
      name_.set_opacity(0.85);
    }
  }
  void release() { expansion_.disconnect(); }
  ~TreeRowWidget() override { release(); }

 private:
  Gtk::Image chevron_;
  Gtk::Image icon_;
  Gtk::Label name_;
  std::optional<bool> styledAsFolder_;
  sigc::connection expansion_;
};

}  // namespace

WorkspaceTreeView::WorkspaceTreeView(ExpandedFolders& expanded, std::function<void(const std::string&)> openFile)
    : expanded_(expanded), openFile_(std::move(openFile)) {
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    item->set_child(*Gtk::make_managed<TreeRowWidget>());
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(item->get_item());
    const core::WorkspaceNode* node = nodeOf(row);
    auto* widget = dynamic_cast<TreeRowWidget*>(item->get_child());
    if (node && widget) widget->show(*node, row);
  });
  factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    if (auto* widget = dynamic_cast<TreeRowWidget*>(item->get_child())) widget->release();
  });
  list_.set_factory(factory);
  list_.set_single_click_activate(true);
  list_.signal_activate().connect([this](guint position) { activate(position); });
  list_.set_name(sidebar_names::kTree);
  list_.add_css_class("navigation-sidebar");
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  set_vexpand(true);
  set_child(list_);
}

void WorkspaceTreeView::setTree(const std::optional<core::WorkspaceNode>& tree) {
  if (!tree) {
    root_.reset();
    rows_.reset();
    list_.set_model(nullptr);
    return;
  }
  auto root = std::make_shared<const core::WorkspaceNode>(*tree);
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
  for (guint i = 0; i < rows_->get_n_items(); ++i) {
    auto row = rows_->get_row(i);
    if (row && row->get_depth() == 0) restoreExpansion(row);
  }
}

void WorkspaceTreeView::restoreExpansion(const Glib::RefPtr<Gtk::TreeListRow>& row) {
  const core::WorkspaceNode* node = nodeOf(row);
  if (!node || !node->isDirectory || !expanded_.contains(node->absolutePath)) return;
  row->set_expanded(true);
  for (guint i = 0; auto child = row->get_child_row(i); ++i) restoreExpansion(child);
}

void WorkspaceTreeView::activate(guint position) {
  if (!rows_) return;
  auto row = rows_->get_row(position);
  const core::WorkspaceNode* node = nodeOf(row);
  if (!node) return;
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

}  // namespace wren::app

namespace wren::app {

std::optional<guint> WorkspaceTreeView::rowOf(const std::string& path) const {
  for (guint i = 0; i < rowCount(); ++i) {
    const core::WorkspaceNode* node = nodeOf(rows_->get_row(i));
    if (node && node->absolutePath == path) return i;
  }
  return std::nullopt;
}

}  // namespace wren::app
