/*
 * Runs a window's document commands as chains of callbacks: take the page's text, ask if changes
 * could be lost, then act. confirmLeaving is the common path for closing and quitting, and
 * askAboutUnsaved holds the decision it shares with open. Callbacks that may outlive the object
 * keep a weak_ptr to alive_ and check it before touching members.
 */
#include "shell/leave_document.hpp"

namespace wren::app {

LeaveDocument::LeaveDocument(DocumentCommands& commands, DocumentAsker& asker, TakeEditorText takeEditorText)
    : commands_(commands), asker_(asker), takeEditorText_(std::move(takeEditorText)) {}

void LeaveDocument::withCurrentText(std::function<void()> then) {
  if (!takeEditorText_) {
    then();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  takeEditorText_([alive, then = std::move(then)] {
    // Callers pass lambdas holding a bare `this`, which this check covers only until `then`
    // starts; later callbacks inside it need their own.
    if (alive.lock()) then();
  });
}

void LeaveDocument::save() {
  withCurrentText([this] {
    // Asked only after the text has arrived, so the choice rests on the document as it is then.
    if (commands_.isUntitled()) {
      saveAs();
    } else {
      commands_.save();
    }
  });
}

void LeaveDocument::saveAs(std::function<void()> afterSaved) {
  withCurrentText([this, afterSaved = std::move(afterSaved)] {
    const std::string name = commands_.isUntitled() ? "Untitled.md" : commands_.documentFileName();
    std::weak_ptr<bool> alive = alive_;
    // The chooser only names a path; the core decides whether and what is written.
    asker_.chooseSavePath(name, [this, alive, afterSaved](std::optional<std::string> path) {
      if (!path || !alive.lock()) return;
      commands_.saveAs(*path, [this, alive, afterSaved](bool saved) {
        // alive is checked before commands_, which is reached through `this`. Text typed during
        // the write leaves unsaved changes, so afterSaved is not run and the window stays.
        if (saved && afterSaved && alive.lock() && !commands_.hasUnsavedChanges()) afterSaved();
      });
    });
  });
}

void LeaveDocument::newDocument() {
  withCurrentText([this] {
    if (!commands_.hasUnsavedChanges()) {
      commands_.newDocument();
      return;
    }
    std::weak_ptr<bool> alive = alive_;
    asker_.askUnsaved(newFilePrompt(), [this, alive](UnsavedChoice choice) {
      // Any answer other than discard keeps the present document.
      if (choice == UnsavedChoice::discard && alive.lock()) commands_.newDocument();
    });
  });
}

void LeaveDocument::open() {
  withCurrentText([this] {
    auto choose = [this] {
      std::weak_ptr<bool> alive = alive_;
      asker_.chooseFileToOpen([this, alive](std::optional<std::string> path) {
        if (path && alive.lock()) commands_.openPath(*path);
      });
    };
    // A saved document is saved by the controller before it switches; an untitled one would be lost.
    if (commands_.isUntitled()) {
      askAboutUnsaved(choose);
    } else {
      choose();
    }
  });
}

void LeaveDocument::confirmLeaving(std::function<void()> leave) {
  withCurrentText([this, leave = std::move(leave)] { askAboutUnsaved(leave); });
}

// Expects the page's text to have been taken already, as both callers do through withCurrentText;
// otherwise hasUnsavedChanges could miss the latest typing.
void LeaveDocument::askAboutUnsaved(std::function<void()> leave) {
  if (!commands_.hasUnsavedChanges()) {
    leave();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  asker_.askUnsaved(closePrompt(commands_.documentFileName()), [this, alive, leave](UnsavedChoice choice) {
    if (!alive.lock()) return;
    switch (choice) {
      case UnsavedChoice::cancel: return;
      case UnsavedChoice::discard: leave(); return;
      case UnsavedChoice::save:
        if (commands_.isUntitled()) {
          // `leave` travels with the save, so cancelling the chooser also cancels the leaving.
          saveAs(leave);
          return;
        }
        // A refused save keeps the document open with its text, and so do keys typed while it ran.
        commands_.save([this, alive, leave](bool saved) {
          if (saved && alive.lock() && !commands_.hasUnsavedChanges()) leave();
        });
        return;
    }
  });
}

bool LeaveDocument::mayClose(std::function<void()> close) {
  if (closeConfirmed_) return true;
  confirmLeaving([this, close = std::move(close)] {
    // Set before close(), which may ask mayClose again: the first request returned false, and the
    // second now gets true instead of another question.
    closeConfirmed_ = true;
    close();
  });
  return false;
}

namespace {

// One quit's state, shared by the pending answers; when the last callback holding it goes, as
// after a Cancel, it is freed.
struct Quitting {
  size_t count;
  std::function<LeaveDocument*(size_t)> window;
  std::function<void(size_t)> closeWindow;
  std::function<void()> quit;
};

// Asks window `next` and those after it; only once every window has agreed does any close.
void askFrom(std::shared_ptr<Quitting> quitting, size_t next) {
  if (next == quitting->count) {
    for (size_t i = 0; i < quitting->count; ++i) quitting->closeWindow(i);
    quitting->quit();
    return;
  }
  LeaveDocument* window = quitting->window(next);
  if (!window) {
    askFrom(std::move(quitting), next + 1);
    return;
  }
  // A Cancel never calls this back, so the chain simply stops. A discard alters nothing by itself,
  // so that window still has its text if a later one cancels.
  window->confirmLeaving([quitting, next] { askFrom(quitting, next + 1); });
}

}  // namespace

// With no windows, quit runs at once. With three, where window 1 has gone, 0 is asked, then 2, and
// only then are closeWindow(0), (1) and (2) called.
void askBeforeQuitting(size_t count, std::function<LeaveDocument*(size_t)> window,
                       std::function<void(size_t)> closeWindow, std::function<void()> quit) {
  askFrom(std::make_shared<Quitting>(Quitting{count, std::move(window), std::move(closeWindow), std::move(quit)}), 0);
}

}  // namespace wren::app
