// The feedback sheet: the message and an optional contact with the core's live check and
// character count, "Send" with its progress, the failure in place, and the thank-you view after
// a send. It keeps no state: it follows the app-wide feedback model.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "platform/sheet_holder.hpp"
#include "reports/feedback_model.hpp"

namespace wren::app {

namespace feedback_form_names {
inline constexpr char kSheet[] = "rt.feedback.sheet";
inline constexpr char kMessage[] = "rt.feedback.message";
inline constexpr char kWarning[] = "rt.feedback.warning";
inline constexpr char kCounter[] = "rt.feedback.counter";
inline constexpr char kContact[] = "rt.feedback.contact";
inline constexpr char kFailure[] = "rt.feedback.failure";
inline constexpr char kCancel[] = "rt.feedback.cancel";
inline constexpr char kSending[] = "rt.feedback.sending";
inline constexpr char kSend[] = "rt.feedback.send";
inline constexpr char kThanks[] = "rt.feedback.thanks";
inline constexpr char kThanksTitle[] = "rt.feedback.thanksTitle";
inline constexpr char kDone[] = "rt.feedback.done";
}  // namespace feedback_form_names

class FeedbackSheet {
 public:
  FeedbackSheet(Gtk::Window& parent, std::shared_ptr<FeedbackModel> model);
  ~FeedbackSheet();
  FeedbackSheet(const FeedbackSheet&) = delete;
  FeedbackSheet& operator=(const FeedbackSheet&) = delete;

  // Shown while the model asks for the form and this window hosts the app-wide sheets.
  void follow(bool hostsAppSheets);
  Gtk::Window* shown() const { return sheet_.get(); }

 private:
  void build();
  Gtk::Widget& buildForm();
  Gtk::Widget& buildThanks();
  void show();

  Gtk::Window& parent_;
  std::shared_ptr<FeedbackModel> model_;
  SheetHolder sheet_;
  Gtk::Stack* pages_ = nullptr;
  Gtk::TextView* message_ = nullptr;
  Gtk::Label* warning_ = nullptr;
  Gtk::Label* counter_ = nullptr;
  Gtk::Entry* contact_ = nullptr;
  Gtk::Label* failure_ = nullptr;
  Gtk::Spinner* sending_ = nullptr;
  Gtk::Button* send_ = nullptr;
  Gtk::Label* thanksTitle_ = nullptr;
  Gtk::Label* thanksLine_ = nullptr;
  Gtk::Button* done_ = nullptr;
  bool showing_ = false;  // set while the view writes the model's text into its fields
};

}  // namespace wren::app
