/*
 * Shows a new recovery code in a sheet that stays up until the model stops showing it, and prints
 * the code on request. RecoveryCodeSheet follows the model and opens or closes the window;
 * RecoveryCodeView fills it and lets the user go on only with the switch on and no sealing under
 * way. "Continue" does not close anything itself: it tells the model that the code is saved, and
 * the sheet goes when a later change says the code is no longer shown. The sheet can also change
 * its parent window, which closes it and opens a new one.
 */
#include "encryption/gtk/recovery_code_view.hpp"

#include <algorithm>

#include "encryption/gtk/sealing_progress_row.hpp"
#include "encryption/recovery_code_text.hpp"
#include "platform/icon_image.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace {

// Both texts are set as Pango markup, so a plain ampersand or angle bracket added to them has to
// be escaped.
constexpr char kReadableNotes[] =
    "Your notes stay readable on this device as ordinary Markdown files. Encryption protects your "
    "<b>version history</b> and anything you sync to a remote.";
constexpr char kLossWarning[] =
    "<b>If you lose this recovery code and this device, your version history cannot be recovered — by "
    "you, by us, or by anyone.</b> That is what end-to-end encryption means. Your current documents are "
    "unaffected: they remain plain Markdown files in your folder.";

Gtk::Label* paragraph(const char* markup) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_markup(markup);
  label->set_wrap(true);
  label->set_xalign(0);
  label->add_css_class("dim-label");
  return label;
}

Gtk::Button* labelledButton(const char* title, const char* icon, const char* name) {
  // The icon and title are put in a box of their own, which becomes the button's child in place of
  // a plain label.
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  content->append(*iconImage(icon));
  content->append(*Gtk::make_managed<Gtk::Label>(title));
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_child(*content);
  button->set_name(name);
  return button;
}

// Each group of the code is a label of its own: a line ends only between groups, never inside
// one, where the toolkit would also add a hyphen of its own.
Gtk::FlowBox* codeGroups(const std::string& code) {
  auto* groups = Gtk::make_managed<Gtk::FlowBox>();
  groups->set_name(recovery_code_names::kCode);
  groups->set_selection_mode(Gtk::SelectionMode::NONE);
  groups->set_homogeneous(true);
  groups->set_column_spacing(12);
  groups->set_row_spacing(6);
  groups->set_halign(Gtk::Align::CENTER);
  groups->set_can_focus(false);
  // Gives assistive technology the whole code as one label, where the separate group labels would
  // present it in pieces. The -1 ends the variable argument list.
  gtk_accessible_update_property(GTK_ACCESSIBLE(groups->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, code.c_str(), -1);
  int count = 0;
  for (size_t start = 0; start <= code.size(); ++count) {
    // The search gives npos for the last group, and capping it at the size makes the loop end;
    // otherwise end + 1 would wrap to 0 and start over. For "AB-CD", of size 5, the ends are 2 and
    // 5, start goes 0, 3, 6, and two labels are made. An empty code makes one empty label.
    const size_t end = std::min(code.find('-', start), code.size());
    auto* group = Gtk::make_managed<Gtk::Label>(code.substr(start, end - start));
    group->add_css_class("monospace");
    group->add_css_class("title-3");
    groups->append(*group);
    start = end + 1;
  }
  // Raised or lowered to the number of groups, so the whole code can stand on one line when the
  // width allows and wraps by group when it does not.
  groups->set_max_children_per_line(std::max(count, 1));
  return groups;
}

}  // namespace

void printRecoveryCode(Gtk::Window* parent, const std::string& code) {
  auto operation = Gtk::PrintOperation::create();
  // The text is drawn on a single page; nothing carries a longer text over to a second one.
  operation->set_n_pages(1);
  const std::string text = recoveryCodePrintText(code);
  // The text is captured by value, so drawing does not depend on the caller's string.
  operation->signal_draw_page().connect([text](const Glib::RefPtr<Gtk::PrintContext>& context, int) {
    auto layout = context->create_pango_layout();
    // Pango measures in units of 1/SCALE, so the page width is multiplied before it becomes the
    // wrapping width.
    layout->set_width(static_cast<int>(context->get_width() * Pango::SCALE));
    layout->set_text(text);
    auto cairo = context->get_cairo_context();
    cairo->move_to(0, 0);
    layout->show_in_cairo_context(cairo);
  });
  try {
    // The outcome is not looked at: a cancelled or failed print changes nothing.
    if (parent) {
      operation->run(Gtk::PrintOperation::Action::PRINT_DIALOG, *parent);
    } else {
      operation->run(Gtk::PrintOperation::Action::PRINT_DIALOG);
    }
  } catch (const Glib::Error& error) {
    Log::editor.warning(std::string("Printing the recovery code did not run: ") + error.what());
  }
}

// The code on screen is taken from the model once, here, while Copy and Print read it again at
// each click. The print function is passed in, so this view does not need to know which window the
// print panel stands over.
RecoveryCodeView::RecoveryCodeView(EncryptionModel& model, Printer print) : model_(model), print_(std::move(print)) {
  // No sideways scrolling: the texts wrap to the width and only the height scrolls.
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 20);
  column->set_margin(24);

  auto* title = Gtk::make_managed<Gtk::Label>("Save Your Recovery Code");
  title->add_css_class("title-2");
  title->set_xalign(0);
  column->append(*title);

  auto* code = codeGroups(model_.pendingRecoveryCode());
  auto* codeBox = Gtk::make_managed<Gtk::Frame>();
  codeBox->add_css_class("view");
  code->set_margin(12);
  codeBox->set_child(*code);
  column->append(*codeBox);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  auto* copy = labelledButton("Copy", "edit-copy-symbolic", recovery_code_names::kCopy);
  copy->signal_clicked().connect([this] { get_clipboard()->set_text(model_.pendingRecoveryCode()); });
  auto* printButton = labelledButton("Print", "printer-symbolic", recovery_code_names::kPrint);
  printButton->signal_clicked().connect([this] { print_(model_.pendingRecoveryCode()); });
  buttons->append(*copy);
  buttons->append(*printButton);
  column->append(*buttons);

  auto* paragraphs = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  paragraphs->append(*paragraph(kReadableNotes));
  paragraphs->append(*paragraph(kLossWarning));
  column->append(*paragraphs);

  auto* savedRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  auto* savedLabel = Gtk::make_managed<Gtk::Label>("I have saved this recovery code somewhere safe");
  savedLabel->set_wrap(true);
  savedLabel->set_xalign(0);
  savedLabel->set_hexpand(true);
  saved_->set_name(recovery_code_names::kSaved);
  saved_->set_valign(Gtk::Align::CENTER);
  savedRow->append(*savedLabel);
  savedRow->append(*saved_);
  column->append(*savedRow);

  continue_->set_name(recovery_code_names::kContinue);
  continue_->add_css_class("suggested-action");
  continue_->set_halign(Gtk::Align::CENTER);
  // Starts insensitive to match the switch, which starts off; follow() takes over from the first
  // change of the switch or the model.
  continue_->set_sensitive(false);
  saved_->property_active().signal_changed().connect([this] { follow(); });
  continue_->signal_clicked().connect([this] {
    // The switch is looked at again here, so the model is told the code is saved only while the
    // user is stating it, whatever the button's sensitivity.
    if (saved_->get_active()) model_.confirmRecoveryCodeSaved();
  });
  column->append(*Gtk::make_managed<SealingProgressRow>(model_));
  column->append(*continue_);
  changed_ = model_.changed.connect([this] { follow(); });

  set_child(*column);
}

// The model can outlive this view, and its signal must not reach a destroyed one.
RecoveryCodeView::~RecoveryCodeView() { changed_.disconnect(); }

// Sealing once is enough: "Continue" waits for the run it started.
void RecoveryCodeView::follow() { continue_->set_sensitive(saved_->get_active() && !model_.sealing()); }

// The home window is kept by reference as the fallback parent, so it has to outlive the sheet.
// follow() runs at once because the model may already be showing a code.
RecoveryCodeSheet::RecoveryCodeSheet(Gtk::Window& parent, EncryptionModel& model)
    : home_(parent), parent_(&parent), model_(model) {
  changed_ = model_.changed.connect([this] { follow(); });
  follow();
}

void RecoveryCodeSheet::standOver(Gtk::Window* parent) {
  Gtk::Window* wanted = parent ? parent : &home_;
  if (wanted == parent_) return;
  // Stored even when no sheet is up, so that the next one opens over the right window.
  parent_ = wanted;
  if (!sheet_) return;
  // Moving means closing and opening again: with the holder empty and the model still showing the
  // code, follow() builds a new sheet over the new parent. Its view is new too, so the switch is
  // off again and the user has to state once more that the code is saved.
  sheet_.close();
  follow();
}

RecoveryCodeSheet::~RecoveryCodeSheet() { changed_.disconnect(); }

void RecoveryCodeSheet::follow() {
  // Nothing to do when the sheet already matches the model, which is the case for changes such as
  // sealing progress.
  if (model_.showingRecoveryCode() == bool(sheet_)) return;
  if (!model_.showingRecoveryCode()) {
    sheet_.close();
    return;
  }
  Gtk::Window& sheet = sheet_.open(*parent_, recovery_code_names::kSheet, "Recovery Code", 480, 520);
  sheet.set_deletable(false);
  // Only "Continue" leads on: no close button, no Escape, no close request.
  sheet.signal_close_request().connect([] { return true; }, false);
  // The print panel stands over the sheet's parent. A copy of the pointer is enough, because a
  // change of parent replaces the sheet and this callback with it.
  Gtk::Window* parentWindow = parent_;
  sheet.set_child(*Gtk::make_managed<RecoveryCodeView>(
      model_, [parentWindow](const std::string& code) { printRecoveryCode(parentWindow, code); }));
  sheet.present();
}

}  // namespace wren::app
