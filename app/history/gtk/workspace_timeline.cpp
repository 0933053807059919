/*
 * Shows the workspace's versions in a list and follows a restore from preview to result. The
 * model's changed signal drives both: refill rebinds the rows, and followRestore opens or closes
 * the preview sheet and reports a failure. Rows keep only an index, and their buttons look the
 * version up in the model's current history when clicked. Asking for a restore goes to the model
 * and opens nothing directly.
 */
#include "history/gtk/workspace_timeline.hpp"

#include "history/gtk/timeline_style.hpp"
#include "history/gtk/version_list.hpp"
#include "history/restore_preview_rows.hpp"
#include "history/version_history_model.hpp"
#include "platform/gtk_dialogs.hpp"
#include "platform/icon_image.hpp"

namespace wren::app {

namespace {

// A workspace version's row: the count of files changed under the title, and Restore and the
// summaries beside the time.
struct WorkspaceRow : VersionRow {
  WorkspaceRow() {
    files.set_xalign(0);
    files.add_css_class("caption");
    files.add_css_class("dim-label");
    // Puts the file count directly under the title, ahead of the device line that the base row has
    // already placed there.
    text.insert_child_after(files, title);
    addAction(restore, "rt.workspace.restore");
    addAction(summarise, "rt.workspace.summarise");
    addAction(summariseSince, "rt.workspace.summariseSince");
  }
  Gtk::Label files;
  Gtk::Button restore{"Restore\u2026"};
  Gtk::Button summarise{"Summarise"};
  Gtk::Button summariseSince{"Summarise since\u2026"};
};

}  // namespace

WorkspaceTimeline::WorkspaceTimeline(std::shared_ptr<WorkspaceHistoryModel> model, Gtk::Window& parent,
                                     Summarise summarise)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model_(std::move(model)), parent_(parent), summarise_(std::move(summarise)) {
  set_name("rt.workspace.timeline");
  fillTimelineEmptyState(empty_, "No Workspace History",
                         "Save files anywhere in this workspace to create versions automatically.");
  factory_->signal_setup().connect(sigc::mem_fun(*this, &WorkspaceTimeline::setupRow));
  factory_->signal_bind().connect(sigc::mem_fun(*this, &WorkspaceTimeline::bindRow));
  setUpVersionList(list_, scroller_, items_, factory_);
  list_.set_name("rt.workspace.list");
  list_.add_css_class("wren-timeline-list");
  styleTruncationNote(truncated_);
  append(empty_);
  append(scroller_);
  append(truncated_);
  changed_ = model_->changed.connect([this] {
    refill();
    followRestore();
  });
  // The changed signal tells only of later changes, so the list and any preview the model already
  // holds are also read once here.
  model_->loadWorkspaceHistory();
  refill();
  followRestore();
}

WorkspaceTimeline::~WorkspaceTimeline() {
  // Disconnected first, so that a change set off by the cancel below cannot reach a widget that is
  // being destroyed.
  changed_.disconnect();
  // A preview left open with the panel is cancelled with it.
  if (sheet_ && !model_->isBusy()) model_->cancelRestore();
}

void WorkspaceTimeline::refill() {
  const auto& versions = model_->history();
  // Rebound wholesale, so the Restore buttons follow the busy state too.
  listPositions(items_, versions.size());
  empty_.set_visible(versions.empty());
  scroller_.set_visible(!versions.empty());
  truncated_.set_visible(model_->truncated());
}

// Runs on every model change, so it acts only when the sheet and the preview disagree: a preview
// without a sheet opens one, a sheet without a preview is closed, and otherwise the open sheet is
// left as it is.
void WorkspaceTimeline::followRestore() {
  if (model_->restorePreview() && !sheet_) {
    sheet_ = std::make_unique<RestorePreviewSheet>(parent_, model_);
    sheet_->present();
  } else if (!model_->restorePreview() && sheet_) {
    closingSheet_.drop(std::move(sheet_));
  }
  if (const auto failure = model_->restoreError()) {
    const std::string message = *failure;
    // Cleared before the alert is shown, so that the next change does not raise the same failure
    // again. The message was copied beforehand.
    model_->clearRestoreError();
    showAlert(sheet_ ? static_cast<Gtk::Window&>(*sheet_) : parent_, "Restore stopped", message);
  }
}

void WorkspaceTimeline::setupRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = Gtk::make_managed<WorkspaceRow>();
  // Handlers are connected once per row widget, though the widget shows many versions over time.
  // They therefore read row->index at the click, which bindRow keeps current, and never capture a
  // position.
  row->restore.signal_clicked().connect([this, row] { restore(row->index); });
  row->summarise.signal_clicked().connect([this, row] {
    const auto& versions = model_->history();
    // The history may have become shorter since the row was bound, so the index is checked again
    // before use.
    if (row->index >= versions.size() || !summarise_) return;
    // The summary runs from the version before this one in its folder up to this one. Without an
    // earlier version nothing is called.
    if (const auto from = model_->previousCommitInFolder(versions[row->index]))
      summarise_(*from, versions[row->index].hash);
  });
  row->summariseSince.signal_clicked().connect([this, row] {
    const auto& versions = model_->history();
    // Starts at this version and passes no end, where Summarise above passes this version as the
    // end.
    if (row->index < versions.size() && summarise_) summarise_(versions[row->index].hash, std::nullopt);
  });
  item->set_child(*row);
}

void WorkspaceTimeline::bindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = dynamic_cast<WorkspaceRow*>(item->get_child());
  const auto position = positionOf(item);
  if (!row || !position) return;
  row->index = *position;
  const auto& versions = model_->history();
  if (row->index >= versions.size()) return;
  const auto& version = versions[row->index];
  // Positions start at 0, so with 3 versions the row at index 2 is the last, as 2 + 1 equals 3,
  // and loses its line.
  row->marker.setLast(row->index + 1 == versions.size());
  row->title.set_text(version.message);
  row->showDevice(version.deviceLabel);
  row->files.set_text(filesChangedText(version.filesChanged));
  row->time.set_text(VersionHistoryModel::formatTimestamp(version.timestamp));
  row->restore.set_sensitive(!model_->isBusy());
  // Hidden where there is no earlier version to start from, since a click would then do nothing.
  row->summarise.set_visible(summarise_ && model_->previousCommitInFolder(version));
  row->summariseSince.set_visible(static_cast<bool>(summarise_));
}

// Only asks for a preview; the sheet appears when the model reports one through followRestore. An
// index past the end is ignored.
void WorkspaceTimeline::restore(unsigned index) {
  const auto& versions = model_->history();
  if (index < versions.size()) model_->previewRestore(versions[index].hash);
}

}  // namespace wren::app
