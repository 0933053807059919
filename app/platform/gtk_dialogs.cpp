/*
 * Builds message dialogs and native file choosers, and hands each answer to a callback instead of
 * waiting for it. The message dialogs share one constructor function, which attaches them to their
 * parent; alerts then get a single button and confirmations get two. The choosers share one
 * function that differs by action, filter and labels. Since the calls return before the user
 * answers, callbacks and choosers are kept alive by the signal connections that will use them.
 */
#include "platform/gtk_dialogs.hpp"

#include <adwaita.h>

#include <memory>

#include "platform/dialog_window.hpp"

namespace wren::app {

namespace {

AdwMessageDialog* newMessageDialog(GtkWindow* parent, const std::string& heading, const std::string& body) {
  GtkWidget* dialog = adw_message_dialog_new(parent, heading.c_str(), body.c_str());
  gtk_widget_set_name(dialog, "rt.alert");
  // Gone with its parent, unanswered: nobody is left to act on the answer.
  attachDialog(GTK_WINDOW(dialog), parent);
  return ADW_MESSAGE_DIALOG(dialog);
}

void presentAlert(AdwMessageDialog* dialog) {
  adw_message_dialog_add_response(dialog, "ok", "OK");
  adw_message_dialog_set_default_response(dialog, "ok");
  // Escape or closing the window then gives the same response as the button.
  adw_message_dialog_set_close_response(dialog, "ok");
  gtk_window_present(GTK_WINDOW(dialog));
}

// What an Open chooser offers first.
enum class ChooserFiles { any, notes, bibliography };

// The type the system gives a file-name extension when that type is plain text; plain text otherwise.
std::string plainTextTypeFor(const char* extension) {
  // Only the extension matters: with no data passed, the guess rests on the made-up name "note.md"
  // alone.
  const std::string name = std::string("note.") + extension;
  gchar* guessed = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  // A type that is not a kind of plain text is rejected here, so an extension the system links to
  // something else falls back to "text/plain".
  gchar* mime = guessed && g_content_type_is_a(guessed, "text/plain") ? g_content_type_get_mime_type(guessed) : nullptr;
  std::string type = mime ? mime : "text/plain";
  g_free(mime);
  g_free(guessed);
  return type;
}

// Meant for `notes` and `bibliography` only; `any` would get the bibliography filter, so the
// caller adds no filter for it.
Glib::RefPtr<Gtk::FileFilter> chooserFilter(ChooserFiles files) {
  auto filter = Gtk::FileFilter::create();
  if (files == ChooserFiles::notes) {
    // By content type, as the system knows it, not by how the name ends.
    filter->set_name("Markdown and SVG");
    // Repeated types do no harm: both extensions may resolve to the same type or to plain text.
    for (const std::string& type : {std::string("text/plain"), plainTextTypeFor("md"), plainTextTypeFor("markdown"),
                                    std::string("image/svg+xml")}) {
      filter->add_mime_type(type);
    }
  } else {
    filter->set_name("BibLaTeX (.bib)");
    // Patterns are matched with regard to case, hence both spellings.
    for (const char* pattern : {"*.bib", "*.BIB"}) filter->add_pattern(pattern);
    filter->add_mime_type("text/x-bibtex");
  }
  return filter;
}

void choose(GtkWindow* parent, Gtk::FileChooser::Action action, ChooserFiles files, const std::string& title,
            const std::string& accept, const std::string& suggestedName,
            std::function<void(std::optional<std::string>)> chosen) {
  auto chooser = Gtk::FileChooserNative::create(title, action, accept, "Cancel");
  if (parent) gtk_native_dialog_set_transient_for(GTK_NATIVE_DIALOG(chooser->gobj()), parent);
  chooser->set_modal(true);
  if (files != ChooserFiles::any) chooser->add_filter(chooserFilter(files));
  if (!suggestedName.empty()) chooser->set_current_name(suggestedName);
  // The chooser keeps itself alive until it answers.
  auto keep = std::make_shared<Glib::RefPtr<Gtk::FileChooserNative>>(chooser);
  // The handler holds the chooser through `keep` while the chooser holds the handler, a deliberate
  // cycle that keeps both alive after this function returns.
  chooser->signal_response().connect([keep, chosen = std::move(chosen)](int response) {
    std::optional<std::string> path;
    if (response == static_cast<int>(Gtk::ResponseType::ACCEPT)) {
      if (auto file = (*keep)->get_file()) {
        // A file with no local path, as on some remote locations, leaves `path` empty and so
        // answers like a cancel.
        if (!file->get_path().empty()) path = file->get_path();
      }
    }
    (*keep)->hide();
    chosen(path);
    // Breaks the cycle once the answer is delivered; without it the chooser would never be freed.
    keep->reset();
  });
  chooser->show();
}

}  // namespace

AdwMessageDialog* messageDialog(Gtk::Window& parent, const std::string& heading, const std::string& body) {
  return newMessageDialog(parent.gobj(), heading, body);
}

void showAlert(Gtk::Window& parent, const std::string& title, const std::string& message) {
  presentAlert(newMessageDialog(parent.gobj(), title, message));
}

void showAlert(Gtk::Application& application, Gtk::Window* parent, const std::string& title,
               const std::string& message) {
  AdwMessageDialog* dialog = newMessageDialog(parent ? parent->gobj() : nullptr, title, message);
  // With no parent to tie it to the application, the dialog is registered itself, because a
  // GtkApplication keeps running only while it has windows or holds.
  if (!parent) gtk_window_set_application(GTK_WINDOW(dialog), application.gobj());
  presentAlert(dialog);
}

void askToConfirm(GtkWindow* parent, const std::string& title, const std::string& message,
                  const std::string& confirmLabel, std::function<void(bool)> answer) {
  AdwMessageDialog* dialog = newMessageDialog(parent, title, message);
  adw_message_dialog_add_response(dialog, "cancel", "Cancel");
  adw_message_dialog_add_response(dialog, "confirm", confirmLabel.c_str());
  adw_message_dialog_set_response_appearance(dialog, "confirm", ADW_RESPONSE_DESTRUCTIVE);
  // Enter picks Cancel, so the destructive step needs a deliberate choice.
  adw_message_dialog_set_default_response(dialog, "cancel");
  adw_message_dialog_set_close_response(dialog, "cancel");
  // On the heap because the C signal carries only a pointer. The closure's destroy notifier
  // deletes it when the dialog goes, whether or not an answer came.
  auto* callback = new std::function<void(bool)>(std::move(answer));
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](AdwMessageDialog*, const char* response, gpointer data) {
        (*static_cast<std::function<void(bool)>*>(data))(response && std::string(response) == "confirm");
      }),
      callback, [](gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); }, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

void confirmFrom(Gtk::Widget& button, const std::string& title, const std::string& message,
                 const std::string& confirmLabel, std::function<void()> confirmed) {
  auto* root = GTK_WINDOW(gtk_widget_get_root(button.gobj()));
  // A GWeakRef must stay at one address while in use, but std::function needs copyable captures;
  // the shared pointer lets copies share one reference, cleared with the last of them.
  auto asker = std::shared_ptr<GWeakRef>(new GWeakRef, [](GWeakRef* ref) {
    g_weak_ref_clear(ref);
    delete ref;
  });
  g_weak_ref_init(asker.get(), button.gobj());
  askToConfirm(root, title, message, confirmLabel, [asker, confirmed = std::move(confirmed)](bool yes) {
    // Gives a strong reference, or null once the button has been finalized; it is released at once
    // because only the button's existence matters.
    GObject* still = static_cast<GObject*>(g_weak_ref_get(asker.get()));
    if (!still) return;
    g_object_unref(still);
    if (yes) confirmed();
  });
}

void chooseFileToOpen(Gtk::Window& parent, std::function<void(std::optional<std::string>)> chosen) {
  choose(parent.gobj(), Gtk::FileChooser::Action::OPEN, ChooserFiles::notes, "Open", "_Open", "", std::move(chosen));
}

void chooseSavePath(Gtk::Window& parent, const std::string& suggestedName,
                    std::function<void(std::optional<std::string>)> chosen) {
  choose(parent.gobj(), Gtk::FileChooser::Action::SAVE, ChooserFiles::any, "Save As", "_Save", suggestedName,
         std::move(chosen));
}

void chooseFolder(Gtk::Window& parent, const std::string& title, const std::string& accept,
                  std::function<void(std::optional<std::string>)> chosen) {
  choose(parent.gobj(), Gtk::FileChooser::Action::SELECT_FOLDER, ChooserFiles::any, title, accept, "",
         std::move(chosen));
}

// Takes a plain GtkWindow, which may be null; the chooser is then not transient for any window.
void chooseBibliography(GtkWindow* parent, std::function<void(std::optional<std::string>)> chosen) {
  choose(parent, Gtk::FileChooser::Action::OPEN, ChooserFiles::bibliography, "Select Bibliography", "_Select", "",
         std::move(chosen));
}

}  // namespace wren::app
