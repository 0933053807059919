/*
 * Builds a collapsible group around the git remote form and keeps its open state equal to the
 * panel state flag in both directions. A toggle by the user goes through the notify handler into
 * the flag, and the flag's change signal runs show(), which writes back to the expander. Both
 * sides compare before they write, so one toggle settles instead of bouncing between them.
 */
#include "sync/gtk/advanced_sync_section.hpp"

namespace wren::app {

AdvancedSyncSection::AdvancedSyncSection(SyncModel& model, bool hasWorkspace, PanelState& panels)
    : Gtk::Box(Gtk::Orientation::VERTICAL), panels_(panels), hasWorkspace_(hasWorkspace) {
  GtkWidget* group = adw_preferences_group_new();
  // Held until this section goes, so its handler can be disconnected whatever is torn down first.
  expander_ = GTK_WIDGET(g_object_ref_sink(adw_expander_row_new()));
  gtk_widget_set_name(expander_, kExpander);
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(expander_), "Advanced: sync to a git remote");

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
  content->set_margin(12);
  auto* explanation = Gtk::make_managed<Gtk::Label>(
      "An alternative to the folder above, for people who would rather host their own git remote than use a sync "
      "provider. You don't need this if the folder above is working.");
  explanation->set_xalign(0);
  explanation->set_wrap(true);
  explanation->add_css_class("caption");
  explanation->add_css_class("dim-label");
  content->append(*explanation);
  content->append(*Gtk::make_managed<GitRemoteControls>(model));
  GtkWidget* row = adw_preferences_row_new();
  gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), FALSE);
  gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(row), GTK_WIDGET(content->gobj()));
  adw_expander_row_add_row(ADW_EXPANDER_ROW(expander_), row);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), expander_);
  gtk_box_append(gobj(), group);

  // The user's opening or closing goes to the flag; the flag's changes come back through show().
  g_signal_connect(expander_, "notify::expanded", G_CALLBACK(+[](GObject* row, GParamSpec*, gpointer self) {
                     auto& section = *static_cast<AdvancedSyncSection*>(self);
                     const bool open = adw_expander_row_get_expanded(ADW_EXPANDER_ROW(row));
                     // With the flag false and the row just opened, open is true and the flag is
                     // set; a show() that follows finds both true and writes nothing.
                     if (open != section.panels_.expandGitRemoteSettings()) section.panels_.setExpandGitRemoteSettings(open);
                   }),
                   this);
  panelsChanged_ = panels_.changed.connect([this] { show(); });
  // The signal reports later changes only, so the flag's present value is applied here.
  show();
}

AdvancedSyncSection::~AdvancedSyncSection() {
  panelsChanged_.disconnect();
  // Matches the handler by the `this` pointer given at connect time. It needs a living expander,
  // so the unref comes after it.
  g_signal_handlers_disconnect_by_data(expander_, this);
  g_object_unref(expander_);
}

void AdvancedSyncSection::setHasWorkspace(bool hasWorkspace) {
  hasWorkspace_ = hasWorkspace;
  show();
}

void AdvancedSyncSection::show() {
  set_visible(hasWorkspace_);
  // The expander is brought in line even while the section is hidden, so it is already right when
  // a workspace arrives.
  const bool open = panels_.expandGitRemoteSettings();
  if (adw_expander_row_get_expanded(ADW_EXPANDER_ROW(expander_)) != open)
    adw_expander_row_set_expanded(ADW_EXPANDER_ROW(expander_), open);
}

}  // namespace wren::app
