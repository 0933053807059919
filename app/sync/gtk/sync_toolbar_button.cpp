/*
 * Keeps the header's two sync buttons in step with both sync models. A change in either model runs
 * refresh, which asks planSyncToolbar for a fresh plan and applies one half to each button. The
 * buttons only start a sync; what they look like comes from the plan. Workspace changes are not
 * signalled here, so the owner calls refresh for them.
 */
#include "sync/gtk/sync_toolbar_button.hpp"

#include "sync/sync_toolbar_plan.hpp"

namespace wren::app {

namespace {

// No plan hides the button and leaves its child as it was. Otherwise the child is a spinner while
// busy and an image when idle.
void showSyncButton(Gtk::Button& button, const std::optional<SyncButtonPlan>& plan) {
  button.set_visible(plan.has_value());
  if (!plan) return;
  button.set_tooltip_text(plan->helpText);
  button.set_sensitive(!plan->busy);
  if (plan->busy) {
    // An existing spinner is kept, so repeated refreshes during one sync do not restart its
    // animation.
    if (!dynamic_cast<Gtk::Spinner*>(button.get_child())) {
      auto* spinner = Gtk::make_managed<Gtk::Spinner>();
      spinner->start();
      button.set_child(*spinner);
    }
    return;
  }
  auto* image = dynamic_cast<Gtk::Image*>(button.get_child());
  if (!image) {
    image = Gtk::make_managed<Gtk::Image>();
    button.set_child(*image);
  }
  image->set_from_icon_name(plan->icon);
}

}  // namespace

SyncToolbarButton::SyncToolbarButton(SyncModel& git, FolderSyncModel& folder, std::function<bool()> hasWorkspace)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0), git_(git), folder_(folder), hasWorkspace_(std::move(hasWorkspace)) {
  folderButton_.set_name(sync_toolbar_names::kFolderButton);
  gitButton_.set_name(sync_toolbar_names::kGitButton);
  for (Gtk::Button* button : {&folderButton_, &gitButton_}) {
    button->add_css_class("flat");
    append(*button);
  }
  folderButton_.signal_clicked().connect([this] { folder_.sync(wrenfold_core::SyncTrigger::appForegrounded, true); });
  gitButton_.signal_clicked().connect([this] { git_.syncNow(); });
  connections_.push_back(git_.changed.connect([this] { refresh(); }));
  connections_.push_back(folder_.changed.connect([this] { refresh(); }));
  refresh();
}

SyncToolbarButton::~SyncToolbarButton() {
  // Both models are only referenced and may outlive the button, while the handlers capture this.
  for (auto& connection : connections_) connection.disconnect();
}

void SyncToolbarButton::refresh() {
  const SyncToolbarPlan plan = planSyncToolbar(git_, folder_, hasWorkspace_());
  showSyncButton(folderButton_, plan.folder);
  showSyncButton(gitButton_, plan.gitRemote);
  // With neither button planned the whole box is hidden, so it takes no room in the header.
  set_visible(plan.folder || plan.gitRemote);
}

}  // namespace wren::app
