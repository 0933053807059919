/*
 * Shows a note's versions with a row for committing, and beside it the workspace's versions when
 * there is a workspace. The file model's signals drive the view: one refills the list, the other
 * follows the document's unsaved state. List items carry only positions, which are looked up in
 * the model when a row is bound or clicked. Commits and confirmed restores finish in callbacks
 * that may come after the panel is gone, so they check `alive_` before touching it. Problems from
 * any of these go to one line above the list, while comparisons open in a separate sheet.
 */
#include "history/gtk/timeline_panel.hpp"

#include "history/gtk/timeline_style.hpp"
#include "document/gtk/gtk_document_asker.hpp"
#include "history/gtk/version_list.hpp"
#include "platform/icon_image.hpp"

namespace wren::app {

namespace {

// A file version's row: View Diff and Restore beside the time.
struct TimelineRow : VersionRow {
  // Both buttons are declared below with initialisers, and members are built before this body
  // runs, so they are ready to be added here.
  TimelineRow() {
    title.set_name("rt.history.message");
    addAction(viewDiff, "rt.history.viewDiff");
    addAction(restore, "rt.history.restore");
  }
  Gtk::Button viewDiff{"View Diff"};
  Gtk::Button restore{"Restore"};
};

// The title and the button that closes the panel.
Gtk::Box& header(std::function<void()> close) {
  // The row is managed, so the container it is appended to owns it and the returned reference
  // needs no deleting.
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  row->set_name("rt.history.header");
  row->add_css_class("wren-timeline-header");
  auto* title = Gtk::make_managed<Gtk::Label>("Version History");
  title->add_css_class("heading");
  title->set_xalign(0);
  title->set_hexpand(true);
  title->set_margin_start(12);
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_icon_name("window-close-symbolic");
  button->add_css_class("flat");
  button->add_css_class("dim-label");
  button->set_size_request(32, 32);
  button->set_tooltip_text("Close");
  button->set_name("rt.history.close");
  button->set_margin_end(12);
  button->set_margin_top(8);
  button->set_margin_bottom(8);
  button->signal_clicked().connect(std::move(close));
  row->append(*title);
  row->append(*button);
  return *row;
}

}  // namespace

TimelinePanel::TimelinePanel(std::shared_ptr<VersionHistoryModel> model, std::shared_ptr<WorkspaceHistoryModel> workspace,
                             Gtk::Window& parent, AppearanceModel& appearance, double diffFontSize,
                             std::function<void()> close,
                             WorkspaceTimeline::Summarise summarise, TakeEditorText takeEditorText)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      model_(std::move(model)),
      workspace_(std::move(workspace)),
      parent_(parent),
      appearance_(appearance),
      diffFontSize_(diffFontSize),
      summarise_(std::move(summarise)),
      takeEditorText_(std::move(takeEditorText)),
      theme_(*this, appearance, timelineCss) {
  set_name("rt.history.panel");
  message_.set_placeholder_text("Commit message...");
  message_.set_hexpand(true);
  message_.set_name("rt.history.message.entry");
  commit_.set_sensitive(false);
  // Typing can't re-enable Commit while one is running: `committing_` holds it off until the
  // result arrives, even if the entry has text.
  message_.signal_changed().connect([this] { commit_.set_sensitive(!committing_ && !message_.get_text().empty()); });
  commit_.signal_clicked().connect([this] { commitTyped(); });
  commitRow_.append(message_);
  commitRow_.append(commit_);
  commitRow_.add_css_class("wren-timeline-commit");
  for (Gtk::Widget* part : {static_cast<Gtk::Widget*>(&message_), static_cast<Gtk::Widget*>(&commit_)}) {
    part->set_margin_top(6);
    part->set_margin_bottom(6);
  }
  message_.set_margin_start(6);
  commit_.set_margin_end(6);
  problem_.set_wrap(true);
  problem_.set_xalign(0);
  problem_.set_name("rt.history.problem");
  problem_.add_css_class("error");
  problem_.set_visible(false);
  // Setup builds a row's widgets and bind fills them for a position. Both are connected before the
  // list gets the factory, so no row can be made without them.
  factory_->signal_setup().connect(sigc::mem_fun(*this, &TimelinePanel::setupRow));
  factory_->signal_bind().connect(sigc::mem_fun(*this, &TimelinePanel::bindRow));
  setUpVersionList(list_, scroller_, items_, factory_);
  list_.set_name("rt.history.list");
  list_.add_css_class("wren-timeline-list");
  empty_.set_name("rt.history.empty");
  fillTimelineEmptyState(empty_, "No Version History", "Save files to create versions automatically.");
  auto* unsavedLabel = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* unsavedText = Gtk::make_managed<Gtk::Label>("View Unsaved Changes");
  unsavedText->set_hexpand(true);
  unsavedText->set_xalign(0);
  unsavedLabel->append(*iconImage("document-edit-symbolic"));
  unsavedLabel->append(*unsavedText);
  unsavedLabel->append(*iconImage("go-next-symbolic"));
  unsavedLabel->add_css_class("wren-timeline-unsaved");
  unsavedLabel->set_margin(0);
  // Each part gets the same space above and below; only the first and the last then get space at
  // the outer sides.
  for (Gtk::Widget* part = unsavedLabel->get_first_child(); part; part = part->get_next_sibling()) {
    part->set_margin_top(6);
    part->set_margin_bottom(6);
  }
  unsavedLabel->get_first_child()->set_margin_start(6);
  unsavedLabel->get_last_child()->set_margin_end(6);
  unsaved_.set_child(*unsavedLabel);
  unsaved_.add_css_class("flat");
  unsaved_.set_margin_top(8);
  unsaved_.set_margin_bottom(8);
  unsaved_.set_name("rt.history.viewUnsaved");
  unsaved_.set_margin_start(6);
  unsaved_.set_margin_end(6);
  unsaved_.signal_clicked().connect([this] { viewUnsavedChanges(); });
  fileBox_.append(commitRow_);
  fileBox_.append(*Gtk::make_managed<Gtk::Separator>());
  fileBox_.append(unsaved_);
  fileBox_.append(unsavedDivider_);
  fileBox_.append(problem_);
  fileBox_.append(empty_);
  styleTruncationNote(truncated_);
  fileBox_.append(scroller_);
  fileBox_.append(truncated_);
  scopeRow_.add_css_class("linked");
  scopeRow_.set_halign(Gtk::Align::CENTER);
  scopeRow_.set_margin_start(12);
  scopeRow_.set_margin_end(12);
  scopeRow_.set_margin_top(8);
  scopeRow_.set_margin_bottom(8);
  scopeRow_.set_name("rt.history.scope");
  // Grouping makes the two buttons exclusive. The file scope is switched on before the toggle
  // handlers are connected, so this first choice does not call showWorkspaceScope() while the
  // stack is still empty.
  workspaceScope_.set_group(fileScope_);
  fileScope_.set_active(true);
  scopeRow_.append(fileScope_);
  scopeRow_.append(workspaceScope_);
  // A switch toggles both buttons, one off and one on; testing get_active() lets only the one
  // turned on act.
  workspaceScope_.signal_toggled().connect([this] {
    if (workspaceScope_.get_active()) showWorkspaceScope(true);
  });
  fileScope_.signal_toggled().connect([this] {
    if (fileScope_.get_active()) showWorkspaceScope(false);
  });
  scopes_.add(fileBox_, "file");
  scopes_.set_vexpand(true);
  append(header(std::move(close)));
  append(scopeRow_);
  append(scopeDivider_);
  append(scopes_);
  set_size_request(220, -1);
  // The signals report later changes, so the three calls after them draw the state the models are
  // already in.
  changed_ = model_->changed.connect([this] { refill(); });
  documentChanged_ = model_->documentChanged.connect([this] { followDocument(); });
  refill();
  followDocument();
  followWorkspace();
}

// Both models are shared and can outlive the panel, and these handlers hold a bare `this`.
TimelinePanel::~TimelinePanel() {
  changed_.disconnect();
  documentChanged_.disconnect();
}

// Shows one scope and brings its button in line. The workspace's list is built on the first
// switch, so a panel that stays on the file never creates it. Setting a button active runs its
// toggle handler, which calls back here; the get_active() test then finds it active and ends the
// loop.
void TimelinePanel::showWorkspaceScope(bool workspace) {
  if (workspace) {
    if (!workspaceTimeline_) {
      workspaceTimeline_ = Gtk::make_managed<WorkspaceTimeline>(workspace_, parent_, summarise_);
      scopes_.add(*workspaceTimeline_, "workspace");
    } else {
      // Each switch to the workspace reloads its list.
      workspace_->loadWorkspaceHistory();
    }
    scopes_.set_visible_child("workspace");
    if (!workspaceScope_.get_active()) workspaceScope_.set_active(true);
  } else {
    scopes_.set_visible_child("file");
    if (!fileScope_.get_active()) fileScope_.set_active(true);
  }
}

// The picker shows only with a workspace; the content stays on its scope even when it hides.
void TimelinePanel::followWorkspace() {
  const bool hasWorkspace = workspace_->workspaceRoot().has_value();
  scopeRow_.set_visible(hasWorkspace);
  scopeDivider_.set_visible(hasWorkspace);
}

void TimelinePanel::followDocument() {
  // The window may be taking its widgets apart already.
  if (!unsaved_.gobj()) return;
  // The divider copies the button's visibility, so no stray line is left when there is nothing
  // unsaved.
  unsaved_.set_visible(model_->documentHasUnsavedChanges());
  unsavedDivider_.set_visible(unsaved_.get_visible());
  followWorkspace();
}

// Gives the list one position for each version, then picks what to show around it. With no
// versions, the empty state waits until loading is over, so it does not flash up before the
// history arrives.
void TimelinePanel::refill() {
  const auto& versions = model_->fileHistory();
  listPositions(items_, versions.size());
  empty_.set_visible(versions.empty() && !model_->loading());
  scroller_.set_visible(!versions.empty());
  truncated_.set_visible(model_->fileHistoryTruncated());
  truncated_.set_text("Showing the most recent " + std::to_string(versions.size()) +
                      " versions. Older history exists but isn't shown.");
}

// GTK reuses row widgets as the list scrolls, so the handlers read `row->index` when clicked. A
// row first bound to position 2 and later to 40 acts on 40.
void TimelinePanel::setupRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = Gtk::make_managed<TimelineRow>();
  row->restore.signal_clicked().connect([this, row] { restore(row->index); });
  row->viewDiff.signal_clicked().connect([this, row] { viewDiff(row->index); });
  item->set_child(*row);
}

void TimelinePanel::bindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  auto* row = dynamic_cast<TimelineRow*>(item->get_child());
  const auto position = positionOf(item);
  if (!row || !position) return;
  row->index = *position;
  const auto& versions = model_->fileHistory();
  // The history may be shorter than when the position was made; such a row is left as it was.
  if (row->index >= versions.size()) return;
  // The last row is marked by position: of five versions, index 4 gives 4 + 1 == 5.
  row->marker.setLast(row->index + 1 == versions.size());
  row->title.set_text(versions[row->index].message);
  row->showDevice(versions[row->index].deviceLabel);
  row->time.set_text(VersionHistoryModel::formatTimestamp(versions[row->index].timestamp));
}

// Commits the typed message in up to two waits: first for the editor's text, when a way to take it
// was given, then for the model's result. `committing_` stays set through both, so a second click
// or call returns at once.
void TimelinePanel::commitTyped() {
  const std::string typed = message_.get_text();
  if (typed.empty() || committing_) return;
  committing_ = true;
  commit_.set_sensitive(false);
  // Expires with the panel. Each callback tests it before using `this`, which would otherwise
  // point at a destroyed widget.
  std::weak_ptr<bool> alive = alive_;
  auto commit = [this, alive, typed] {
    if (alive.expired()) return;
    model_->commit(typed, [this, alive, typed](VersionHistoryModel::Outcome outcome) {
      if (alive.expired()) return;
      committing_ = false;
      // A message that failed or recorded nothing stays for another try.
      const bool recorded = outcome.kind == VersionHistoryModel::Outcome::Kind::done;
      // Passed on whatever the outcome, so an empty error also clears the problem left by an
      // earlier try.
      showProblem(outcome.error);
      // The entry is cleared only if it still holds the committed text: if "fix" was committed and
      // the user has since typed "fix two", the new text stays.
      if (recorded && message_.get_text().raw() == typed) message_.set_text("");
      commit_.set_sensitive(!message_.get_text().empty());
    });
  };
  // The keys the editor page still holds belong in the version.
  if (takeEditorText_) {
    takeEditorText_(std::move(commit));
  } else {
    commit();
  }
}

void TimelinePanel::restore(unsigned index) {
  const auto& versions = model_->fileHistory();
  if (index >= versions.size()) return;
  // The hash is copied, because the list may change while the question is open and the same index
  // could then mean another version.
  const std::string hash = versions[index].hash;
  // The first try goes without confirmation; the model answers needsConfirmation when the user has
  // to be asked.
  const auto outcome = model_->revertToCommit(hash);
  if (outcome.kind == VersionHistoryModel::Outcome::Kind::needsConfirmation) {
    const UnsavedPrompt prompt{"Restore This Version?",
                               "Your unsaved edits will be replaced by the version you picked.", "",
                               "Restore", "Cancel"};
    std::weak_ptr<bool> alive = alive_;
    askUnsaved(parent_, prompt, [this, alive, hash](UnsavedChoice choice) {
      // Any answer but discard leaves the document alone and shows no problem.
      if (alive.expired() || choice != UnsavedChoice::discard) return;
      // The second try passes true for the user's consent, and still targets the version picked at
      // the start.
      const auto again = model_->revertToCommit(hash, true);
      showProblem(again.kind == VersionHistoryModel::Outcome::Kind::failed ? again.error : std::string());
    });
    return;
  }
  // Only a failure shows its text; any other outcome clears the line.
  showProblem(outcome.kind == VersionHistoryModel::Outcome::Kind::failed ? outcome.error : std::string());
}

void TimelinePanel::viewDiff(unsigned index) { showDiff(model_->diffOf(index)); }

void TimelinePanel::viewUnsavedChanges() { showDiff(model_->unsavedDiff()); }

// Opens a comparison, or puts its error in the panel and opens nothing; a sheet already open then
// stays as it is.
void TimelinePanel::showDiff(const VersionDiff& diff) {
  if (diff.error) {
    showProblem(*diff.error);
    return;
  }
  showProblem({});
  // An earlier sheet is hidden before the new one takes its place, so the panel holds one open
  // comparison at most. With none open this does nothing.
  closingSheet_.drop(std::move(sheet_));
  // Dismissing the sheet moves it out of `sheet_` at once, though it is destroyed later, since
  // Done's click handler is still running inside it.
  sheet_ = std::make_unique<DiffSheet>(parent_, diff, appearance_, diffFontSize_, [this] { closingSheet_.drop(std::move(sheet_)); });
  sheet_->present();
}

// An empty text hides the line, so callers clear a problem by passing nothing.
void TimelinePanel::showProblem(const std::string& text) {
  problem_.set_text(text);
  problem_.set_visible(!text.empty());
}

}  // namespace wren::app
