// The timeline beside the editor, under a header whose button closes it. The file scope: a box to commit the note with a message, the note's
// versions newest first in a list that builds rows only as they scroll into view, each with its
// View Diff and Restore buttons, the unsaved edits' diff while there are any, and one line that
// says what went wrong. A commit first takes the editor page's text, as a save does; restoring
// over unsaved edits asks first; a commit that failed or found nothing to record keeps the
// message typed and says why; a version that cannot be read opens no diff.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "shell/leave_document.hpp"
#include "history/gtk/deferred_drop.hpp"
#include "history/gtk/diff_sheet.hpp"
#include "history/gtk/workspace_timeline.hpp"
#include "history/version_history_model.hpp"
#include "shell/appearance_model.hpp"
#include "shell/gtk/themed_style.hpp"

namespace wren::app {

class TimelinePanel : public Gtk::Box {
 public:
  TimelinePanel(std::shared_ptr<VersionHistoryModel> model, std::shared_ptr<WorkspaceHistoryModel> workspace,
                Gtk::Window& parent, AppearanceModel& appearance, double diffFontSize, std::function<void()> close,
                WorkspaceTimeline::Summarise summarise = nullptr, TakeEditorText takeEditorText = nullptr);
  ~TimelinePanel() override;

  Gtk::ListView& list() { return list_; }
  Gtk::Entry& message() { return message_; }
  Gtk::Button& commitButton() { return commit_; }
  const Gtk::Label& problem() const { return problem_; }
  const Gtk::Label& truncationNote() const { return truncated_; }
  const Gtk::Box& emptyState() const { return empty_; }
  // The versions the list holds (rows exist only for those in view).
  unsigned listedCount() const { return items_->get_n_items(); }

  Gtk::Button& unsavedChangesButton() { return unsaved_; }
  // The scope picker, shown only while the window has a workspace.
  Gtk::Widget& scopePicker() { return scopeRow_; }
  void showWorkspaceScope(bool workspace);
  // The workspace scope's content once it has been shown.
  WorkspaceTimeline* workspaceTimeline() { return workspaceTimeline_; }
  WorkspaceHistoryModel& workspaceModel() { return *workspace_; }
  // The diff sheet while one is open.
  DiffSheet* diffSheet() { return sheet_.get(); }

  void commitTyped();
  void restore(unsigned index);
  // Opens the diff sheet on the version at `index` (with the one before it), or says why not.
  void viewDiff(unsigned index);
  void viewUnsavedChanges();

 private:
  void refill();
  void showProblem(const std::string& text);
  void showDiff(const VersionDiff& diff);
  void followDocument();
  void followWorkspace();
  void setupRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void bindRow(const Glib::RefPtr<Gtk::ListItem>& item);

  std::shared_ptr<VersionHistoryModel> model_;
  std::shared_ptr<WorkspaceHistoryModel> workspace_;
  Gtk::Window& parent_;
  AppearanceModel& appearance_;
  double diffFontSize_;
  WorkspaceTimeline::Summarise summarise_;
  TakeEditorText takeEditorText_;
  ThemedStyle theme_;
  bool committing_ = false;
  Gtk::Box scopeRow_{Gtk::Orientation::HORIZONTAL};
  Gtk::ToggleButton fileScope_{"File"};
  Gtk::ToggleButton workspaceScope_{"Workspace"};
  Gtk::Separator scopeDivider_;
  Gtk::Stack scopes_;
  Gtk::Box fileBox_{Gtk::Orientation::VERTICAL, 6};
  WorkspaceTimeline* workspaceTimeline_ = nullptr;
  Gtk::Button unsaved_;
  Gtk::Separator unsavedDivider_;
  std::unique_ptr<DiffSheet> sheet_;
  DeferredDrop<DiffSheet> closingSheet_;
  Gtk::Box commitRow_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Entry message_;
  Gtk::Button commit_{"Commit"};
  Gtk::Label problem_;
  Gtk::Box empty_{Gtk::Orientation::VERTICAL};
  Gtk::Label truncated_;
  Glib::RefPtr<Gtk::StringList> items_ = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::SignalListItemFactory> factory_ = Gtk::SignalListItemFactory::create();
  Gtk::ListView list_;
  Gtk::ScrolledWindow scroller_;
  sigc::connection changed_;
  sigc::connection documentChanged_;
  // Dialogs answered after the panel closed do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wren::app
