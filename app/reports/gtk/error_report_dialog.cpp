/*
 * Shows the pending error report in a sheet over the parent window and passes the user's choices
 * to the telemetry model. follow() compares what the model wants with what is open, then closes
 * the sheet, or builds it if needed and refreshes it through show(). The buttons, Escape and typed
 * text go to the model, and none of these handlers closes the sheet itself; that is left to
 * follow().
 */
#include "reports/gtk/error_report_dialog.hpp"

namespace wren::app {

namespace {

Gtk::Label* reportLine(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_wrap(true);
  label->set_xalign(0);
  if (cssClass) label->add_css_class(cssClass);
  return label;
}

}  // namespace

ErrorReportSheet::ErrorReportSheet(Gtk::Window& parent, std::shared_ptr<TelemetryModel> model)
    : parent_(parent), model_(std::move(model)) {}

ErrorReportSheet::~ErrorReportSheet() = default;

// The sheet is kept only when this window hosts app sheets and the model asks for it; losing
// either closes it.
void ErrorReportSheet::follow(bool hostsAppSheets) {
  const bool wanted = hostsAppSheets && model_->showingErrorReportDialog();
  if (!wanted) {
    sheet_.close();
    return;
  }
  if (!sheet_) {
    build();
    sheet_.get()->present();
  }
  show();
}

void ErrorReportSheet::build() {
  Gtk::Window& sheet = sheet_.open(parent_, error_report_names::kSheet, "Error Report", 400, 350);
  sheet.set_resizable(false);
  // Closed by other means than its buttons: the report stays pending and stored.
  sheet.signal_close_request().connect(
      [this] {
        model_->setShowingErrorReportDialog(false);
        // True stops GTK's own close handling, so the sheet stays until follow() sees that the
        // model no longer shows it.
        return true;
      },
      false);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 16);
  column->set_margin(20);
  // 360 plus the margin of 20 on both sides fills the sheet's width of 400.
  column->set_size_request(360, -1);
  auto* title = reportLine("Critical Error Encountered", "heading");
  column->append(*title);

  // These child pointers are not owned here: managed widgets live with the sheet, so each build()
  // assigns them anew before show() uses them.
  details_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 16);
  details_->set_vexpand(true);
  type_ = reportLine("", "dim-label");
  type_->set_name(error_report_names::kType);
  details_->append(*type_);
  message_ = reportLine("", nullptr);
  message_->set_name(error_report_names::kMessage);
  message_->set_selectable(true);
  message_->set_margin(10);
  auto* messageBox = Gtk::make_managed<Gtk::ScrolledWindow>();
  messageBox->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // A short message takes only the height it needs; one taller than 60 pixels scrolls.
  messageBox->set_propagate_natural_height(true);
  messageBox->set_max_content_height(60);
  messageBox->add_css_class("card");
  messageBox->set_child(*message_);
  details_->append(*messageBox);

  auto* question = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  question->append(*reportLine("What were you doing when this happened? (Optional)", "caption"));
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
    // Only typing reaches the model; text that show() puts in is already the model's.
    if (!showing_) model_->setErrorReportDescription(description_->get_buffer()->get_text());
  });
  details_->append(*reportLine("No personal data is sent. Only this message and system/app version info.",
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

  // Escape is "Don't Send".
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) {
        if (keyval != GDK_KEY_Escape) return false;
        model_->discardPendingReport();
        return true;
      },
      false);
  sheet.add_controller(keys);
}

void ErrorReportSheet::show() {
  const auto& report = model_->pendingErrorReport();
  // With no pending report the details are hidden, and the labels keep their old text until the
  // next one.
  details_->set_visible(report.has_value());
  if (report) {
    type_->set_text("Error Type: " + report->errorType);
    message_->set_text(report->errorMessage);
  }
  auto buffer = description_->get_buffer();
  // Rewriting equal text would move the cursor, so while the user types the buffer is left alone.
  if (std::string(buffer->get_text()) != model_->errorReportDescription()) {
    // set_text() empties the buffer before it inserts, and without the flag that empty text could
    // reach the model as if typed.
    showing_ = true;
    buffer->set_text(model_->errorReportDescription());
    showing_ = false;
  }
}

}  // namespace wren::app
