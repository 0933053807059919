/*
 * Fills the error report sheet from the telemetry model and hands the user's answer back to it.
 * follow() tells sheet_ whether the sheet is wanted and passes build() for making it; when
 * keepShown() answers true, show() copies the report and description into the widgets. Text flows
 * both ways between the description box and the model, with showing_ marking the writes that come
 * from the model.
 */
#include "reports/gtk/error_report_sheet.hpp"

namespace wren::app {

ErrorReportSheet::ErrorReportSheet(Gtk::Window& parent, std::shared_ptr<TelemetryModel> model)
    : parent_(parent), model_(std::move(model)) {}

ErrorReportSheet::~ErrorReportSheet() = default;

void ErrorReportSheet::follow(bool hostsAppSheets) {
  // show() uses pointers that build() sets, so it runs only on a true answer from keepShown().
  if (sheet_.keepShown(hostsAppSheets && model_->showingErrorReportDialog(), [this] { build(); })) show();
}

void ErrorReportSheet::build() {
  // Escape is "Don't Send"; closed by the window's own button, the report stays pending and stored.
  Gtk::Window& sheet = sheet_.openDismissable(
      parent_, error_report_names::kSheet, "Error Report", 400, 350,
      [this] { model_->setShowingErrorReportDialog(false); }, [this] { model_->discardPendingReport(); });

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 16);
  column->set_margin(20);
  // The content's 360 and two margins of 20 make up the sheet's 400.
  column->set_size_request(360, -1);
  auto* title = sheetLine("Critical Error Encountered", "heading");
  column->append(*title);

  // GTK owns these managed widgets through their parents; the members only borrow them and must
  // not be used once the sheet is gone.
  details_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 16);
  details_->set_vexpand(true);
  type_ = sheetLine("", "dim-label");
  type_->set_name(error_report_names::kType);
  details_->append(*type_);
  message_ = sheetLine("", nullptr);
  message_->set_name(error_report_names::kMessage);
  message_->set_selectable(true);
  message_->set_margin(10);
  auto* messageBox = Gtk::make_managed<Gtk::ScrolledWindow>();
  messageBox->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  messageBox->set_propagate_natural_height(true);
  // The height follows the message up to 60 pixels, then the box scrolls; sideways it never
  // scrolls, since the label wraps.
  messageBox->set_max_content_height(60);
  messageBox->add_css_class("card");
  messageBox->set_child(*message_);
  details_->append(*messageBox);

  auto* question = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  question->append(*sheetLine("What were you doing when this happened? (Optional)", "caption"));
  description_ = Gtk::make_managed<Gtk::TextView>();
  description_->set_name(error_report_names::kDescription);
  description_->set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  description_->set_top_margin(6);
  description_->set_left_margin(6);
  description_->set_right_margin(6);
  auto* descriptionBox = Gtk::make_managed<Gtk::ScrolledWindow>();
  descriptionBox->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  descriptionBox->set_size_request(-1, 100);
  descriptionBox->set_child(*description_);
  auto* descriptionFrame = Gtk::make_managed<Gtk::Frame>();
  descriptionFrame->set_child(*descriptionBox);
  question->append(*descriptionFrame);
  details_->append(*question);
  description_->get_buffer()->signal_changed().connect([this] {
    // Guards against an echo: setting the buffer's text in show() also fires this signal.
    if (!showing_) model_->setErrorReportDescription(description_->get_buffer()->get_text());
  });
  details_->append(*sheetLine("No personal data is sent. Only this message and system/app version info.",
                               "caption"));
  column->append(*details_);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  auto* dontSend = Gtk::make_managed<Gtk::Button>("Don't Send");
  dontSend->set_name(error_report_names::kDontSend);
  dontSend->signal_clicked().connect([this] { model_->discardPendingReport(); });
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_hexpand(true);
  auto* send = Gtk::make_managed<Gtk::Button>("Send Report");
  send->set_name(error_report_names::kSend);
  send->add_css_class("suggested-action");
  send->signal_clicked().connect([this] { model_->submitPendingReport(); });
  buttons->append(*dontSend);
  buttons->append(*spacer);
  buttons->append(*send);
  column->append(*buttons);
  sheet.set_child(*column);
  sheet.set_default_widget(*send);

}

void ErrorReportSheet::show() {
  const auto& report = model_->pendingErrorReport();
  // The title and buttons stay visible without a report; only the details go.
  details_->set_visible(report.has_value());
  if (report) {
    type_->set_text("Error Type: " + report->errorType);
    message_->set_text(report->errorMessage);
  }
  auto buffer = description_->get_buffer();
  // After a keystroke the model already holds this text, so the buffer is not rewritten and the
  // cursor keeps its place.
  if (std::string(buffer->get_text()) != model_->errorReportDescription()) {
    // The flag must be up before set_text(), because the signal fires inside that call.
    showing_ = true;
    buffer->set_text(model_->errorReportDescription());
    showing_ = false;
  }
}

}  // namespace wren::app
