#include "shell/gtk/editor_window.hpp"

#include <adwaita.h>

#include "platform/dialog_window.hpp"
#include "shell/shell_actions.hpp"

namespace wren::app {

EditorWindow::EditorWindow(const Glib::RefPtr<Gtk::Application>& application)
    : content_(panels_), toolbar_(panels_) {
  set_application(application);
  set_default_size(1100, 720);
  set_title("Untitled");

  header_ = adw_header_bar_new();
  gtk_widget_set_name(header_, "rt.window.header");
  title_ = adw_window_title_new("Untitled", nullptr);
  adw_header_bar_set_title_widget(ADW_HEADER_BAR(header_), title_);

  // The switcher's buttons are the view-mode action's targets: the action keeps them in step.
  modeSwitcher_.add_css_class("linked");
  modeSwitcher_.set_tooltip_text("Switch between Editor and Live Preview");
  const std::pair<Gtk::ToggleButton*, const char*> modes[] = {
      {&editorMode_, "editor"}, {&splitMode_, "split"}, {&previewMode_, "preview"}};
  for (auto [button, target] : modes) {
    gtk_actionable_set_detailed_action_name(GTK_ACTIONABLE(button->gobj()),
                                            (std::string("win.view-mode::") + target).c_str());
    modeSwitcher_.append(*button);
  }
  adw_header_bar_pack_start(ADW_HEADER_BAR(header_), GTK_WIDGET(modeSwitcher_.gobj()));
  adw_header_bar_pack_start(ADW_HEADER_BAR(header_), GTK_WIDGET(toolbar_.formatMenu().gobj()));

  menuButton_.set_icon_name("open-menu-symbolic");
  menuButton_.set_tooltip_text("Main Menu");
  menuButton_.set_primary(true);
  // The menu's widgets are built when it first opens (by click, F10 or the show-menu action): most
  // windows never open it, and each menu costs its window most of a megabyte.
  menuButton_.set_create_popup_func([this] {
    if (!menuButton_.get_menu_model()) menuButton_.set_menu_model(buildMenu(shownMenu_));
  });
  adw_header_bar_pack_end(ADW_HEADER_BAR(header_), GTK_WIDGET(menuButton_.gobj()));
  panelButtons_.set_spacing(6);
  for (const auto& button : toolbar_.buttons()) panelButtons_.append(*button);
  // The buttons never hold the window wider than a narrow window: below 700 pixels they make
  // way, and the View menu shows the panels.
  panelButtonsClip_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
  panelButtonsClip_.set_propagate_natural_width(true);
  panelButtonsClip_.set_child(panelButtons_);
  adw_header_bar_pack_end(ADW_HEADER_BAR(header_), GTK_WIDGET(panelButtonsClip_.gobj()));
  property_default_width().signal_changed().connect(
      [this] { panelButtonsClip_.set_visible(property_default_width().get_value() >= kNarrowWindowWidth); });
  gtk_box_append(root_.gobj(), header_);
  // The header bar is the window's title bar: an empty, hidden title bar asks GTK for client-side
  // decorations, so the window manager adds no frame and no second close button. The header
  // stays in the window's column, so it shows in full screen too.
  auto* titlebar = Gtk::make_managed<Gtk::Box>();
  titlebar->set_visible(false);
  set_titlebar(*titlebar);
  keepModalityToItself(GTK_WINDOW(gobj()));

  root_.append(content_);
  set_child(root_);

  actions_.onParameter("win.view-mode", [this](const Glib::VariantBase& parameter) {
    const auto target = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
    if (const auto mode = viewModeFromTarget(target)) panels_.setViewMode(*mode);
  });
  actions_.on("win.fullscreen", [this] { is_fullscreen() ? unfullscreen() : fullscreen(); });
  actions_.on("win.close", [this] { close(); });
  actions_.on("win.show-menu", [this] { menuButton_.popup(); });
  panels_.changed.connect([this] {
    syncViewModeAction();
    refreshCommands();
  });
  signal_close_request().connect(sigc::mem_fun(*this, &EditorWindow::onCloseRequest), false);
  // A menu closed from one of its submenus leaves the window's focus on a widget of its own,
  // hidden with it, and every key went there until a click. The focus goes back to where it was.
  g_weak_ref_init(&shownFocus_, nullptr);
  property_focus_widget().signal_changed().connect([this] { followFocus(); });
}

EditorWindow::~EditorWindow() {
  focusRestore_.disconnect();
  g_weak_ref_clear(&shownFocus_);
}

void EditorWindow::followFocus() {
  Gtk::Widget* focus = get_focus();
  if (!focus) return;
  const bool inMenu = gtk_widget_get_ancestor(focus->gobj(), GTK_TYPE_POPOVER) != nullptr;
  const bool onMenuButton = gtk_widget_get_ancestor(focus->gobj(), GTK_TYPE_MENU_BUTTON) != nullptr;
  const bool cameFromMenu = focusInMenu_;
  focusInMenu_ = inMenu;
  // The button that opens a menu only passes the focus on: it goes back past it.
  if (!inMenu && !onMenuButton) {
    g_weak_ref_set(&shownFocus_, focus->gobj());
    return;
  }
  // A closing menu leaves the focus on its hidden item or hands it to its button.
  const bool menuClosed = inMenu ? !focus->get_mapped() : cameFromMenu;
  // Restored once GTK has done with the closing menu, and before the next key is handled.
  if (menuClosed && !focusRestore_.connected()) {
    focusRestore_ = Glib::signal_idle().connect(
        [this] {
          restoreShownFocus();
          return false;
        },
        Glib::PRIORITY_HIGH);
  }
}

bool EditorWindow::focusLeftByClosedMenu() {
  Gtk::Widget* focus = get_focus();
  if (!focus) return false;
  if (gtk_widget_get_ancestor(focus->gobj(), GTK_TYPE_POPOVER)) return !focus->get_mapped();
  auto* button = gtk_widget_get_ancestor(focus->gobj(), GTK_TYPE_MENU_BUTTON);
  if (!button) return false;
  GtkPopover* menu = gtk_menu_button_get_popover(GTK_MENU_BUTTON(button));
  return !menu || !gtk_widget_get_mapped(GTK_WIDGET(menu));
}

void EditorWindow::restoreShownFocus() {
  if (!focusLeftByClosedMenu()) return;
  auto* shown = static_cast<GtkWidget*>(g_weak_ref_get(&shownFocus_));
  // Nothing to go back to (the menu hid the editor, say): the window itself takes the keys, so
  // that its shortcuts still work.
  if (shown && gtk_widget_get_mapped(shown) && gtk_widget_get_root(shown) == GTK_ROOT(gobj())) {
    gtk_widget_grab_focus(shown);
  } else {
    unset_focus();
  }
  if (shown) g_object_unref(shown);
}

void EditorWindow::installActions() {
  actions_.install(*this, "win");
  syncViewModeAction();
  refreshCommands();
}

void EditorWindow::refreshCommands() {
  const CommandContext context = commandContext_ ? commandContext_() : CommandContext{.hasEditor = true};
  actions_.refreshEnabled(context);
  toolbar_.refresh(*this);
  MenuNode plan = planMenu(appActionTable(), context);
  // Rebuilt only when a title or a recent list changed: an open menu is not pulled away at each key.
  if (plan == shownMenu_) return;
  shownMenu_ = std::move(plan);
  if (menuButton_.get_menu_model()) menuButton_.set_menu_model(buildMenu(shownMenu_));
}

void EditorWindow::attach(std::shared_ptr<DocumentCommands> commands, DocumentAsker& asker,
                          TakeEditorText takeEditorText) {
  commands_ = std::move(commands);
  leave_ = commands_ ? std::make_unique<LeaveDocument>(*commands_, asker, std::move(takeEditorText)) : nullptr;
}

void EditorWindow::packHeaderEnd(Gtk::Widget& widget) {
  adw_header_bar_pack_end(ADW_HEADER_BAR(header_), widget.gobj());
}

void EditorWindow::setDocumentTitle(const std::string& title) {
  set_title(title);
  adw_window_title_set_title(ADW_WINDOW_TITLE(title_), title.c_str());
}

void EditorWindow::syncViewModeAction() {
  actions_.setState("win.view-mode", Glib::Variant<Glib::ustring>::create(viewModeTarget(panels_.viewMode())));
}

void EditorWindow::closeAnswered() {
  closeAnswered_ = true;
  close();
}

bool EditorWindow::onCloseRequest() {
  if (closeAnswered_ || !leave_) return false;
  return !leave_->mayClose([this] { closeAnswered(); });
}

}  // namespace wren::app
