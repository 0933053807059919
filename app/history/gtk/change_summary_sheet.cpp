/*
 * Shows one model's summary in a window of its own and redraws from the model's state whenever
 * that model signals a change. The two buttons take different paths: Cancel speaks to the model
 * and leaves the sheet up, while Done and the window's close request both end in dismiss(), which
 * hides the sheet and tells the owner once.
 */
#include "history/gtk/change_summary_sheet.hpp"

#include "history/gtk/sheet_dismissal.hpp"
#include "platform/dialog_window.hpp"

namespace wren::app {

ChangeSummarySheet::ChangeSummarySheet(Gtk::Window& parent, std::shared_ptr<ChangeSummaryModel> model,
                                       std::function<void()> closed)
    : model_(std::move(model)), closed_(std::move(closed)) {
  set_name("changeSummarySheet");
  set_title("Summarise Changes");
  attachDialog(gobj(), parent.gobj(), true);
  set_default_size(480, 360);
  set_size_request(420, 320);
  title_.add_css_class("title-4");
  title_.set_hexpand(true);
  title_.set_xalign(0);
  done_.set_name("rt.summary.done");
  done_.signal_clicked().connect([this] { dismiss(); });
  header_.append(title_);
  header_.append(done_);
  for (Gtk::Label* label : {&text_, &error_}) {
    label->set_wrap(true);
    label->set_xalign(0);
    label->set_yalign(0);
    label->set_hexpand(true);
  }
  text_.set_selectable(true);
  text_.set_name("rt.summary.text");
  error_.add_css_class("error");
  error_.set_name("rt.summary.error");
  typing_.set_halign(Gtk::Align::START);
  typing_.set_name("rt.summary.typing");
  body_.append(error_);
  body_.append(text_);
  body_.append(typing_);
  scroller_.set_child(body_);
  scroller_.set_vexpand(true);
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  cancel_.set_name("rt.summary.cancel");
  cancel_.add_css_class("accent");
  cancel_.set_halign(Gtk::Align::START);
  cancel_.signal_clicked().connect([this] { model_->cancel(); });
  column_.append(header_);
  column_.append(scroller_);
  column_.append(cancel_);
  column_.set_margin(20);
  set_child(column_);
  // Passing `false` connects this ahead of GTK's default handler, so returning true keeps GTK from
  // destroying a window its owner still holds.
  signal_close_request().connect(
      [this] {
        dismiss();
        return true;  // the owner destroys the sheet
      },
      false);
  // Later changes arrive through the signal; the direct call below draws what the model already
  // holds.
  changed_ = model_->changed.connect([this] { follow(); });
  follow();
}

// The model is shared and may outlive the sheet, while the handler holds a bare `this`.
ChangeSummarySheet::~ChangeSummarySheet() { changed_.disconnect(); }

// One `shown` value decides the error, the text and the dots, so no two of them show together.
// Cancel follows isStreaming() instead and can stand beside any of them.
void ChangeSummarySheet::follow() {
  const SummaryShown shown = summaryShown(*model_);
  error_.set_visible(shown == SummaryShown::error);
  error_.set_text(model_->errorMessage().value_or(""));
  text_.set_visible(shown == SummaryShown::text || shown == SummaryShown::empty);
  // Set only when it changed, so a selection survives tokens that change nothing.
  if (text_.get_text().raw() != model_->summaryText()) text_.set_text(model_->summaryText());
  typing_.set_visible(shown == SummaryShown::typing);
  cancel_.set_visible(model_->isStreaming());
}

void ChangeSummarySheet::dismiss() { dismissOnce(*this, closed_); }

}  // namespace wren::app
