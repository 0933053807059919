// The sheet that asks whether to send the pending error report: its type and message, a place
// for what the user was doing, "Don't Send" (Escape) and "Send Report" (Return). It keeps no
// state: it follows the app-wide telemetry model and stays open while a report is on its way.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "platform/sheet_holder.hpp"
#include "reports/telemetry_model.hpp"

namespace wren::app {

namespace error_report_names {
inline constexpr char kSheet[] = "rt.errorReport.sheet";
inline constexpr char kType[] = "rt.errorReport.type";
inline constexpr char kMessage[] = "rt.errorReport.message";
inline constexpr char kDescription[] = "rt.errorReport.description";
inline constexpr char kDontSend[] = "rt.errorReport.dontSend";
inline constexpr char kSend[] = "rt.errorReport.send";
}  // namespace error_report_names

class ErrorReportSheet {
 public:
  ErrorReportSheet(Gtk::Window& parent, std::shared_ptr<TelemetryModel> model);
  ~ErrorReportSheet();
  ErrorReportSheet(const ErrorReportSheet&) = delete;
  ErrorReportSheet& operator=(const ErrorReportSheet&) = delete;

  // Shown while the model asks for the dialog and this window hosts the app-wide sheets.
  void follow(bool hostsAppSheets);
  Gtk::Window* shown() const { return sheet_.get(); }

 private:
  void build();
  void show();

  Gtk::Window& parent_;
  std::shared_ptr<TelemetryModel> model_;
  SheetHolder sheet_;
  Gtk::Box* details_ = nullptr;
  Gtk::Label* type_ = nullptr;
  Gtk::Label* message_ = nullptr;
  Gtk::TextView* description_ = nullptr;
  bool showing_ = false;  // set while the view writes the model's text into the editor
};

}  // namespace wren::app
