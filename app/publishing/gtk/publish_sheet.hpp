// The window's publish sheet: which profile the open document goes to, progress and the result,
// and the way to the publishing settings. It keeps no state: it follows the window's publishing
// model, shown while the model says so.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>

#include "platform/sheet_holder.hpp"
#include "publishing/publishing_model.hpp"

namespace wren::app {

namespace publish_sheet_names {
inline constexpr char kSheet[] = "rt.publish.sheet";
inline constexpr char kTarget[] = "rt.publish.target";
inline constexpr char kNoDefault[] = "rt.publish.noDefault";
inline constexpr char kProgress[] = "rt.publish.progress";
inline constexpr char kResult[] = "rt.publish.result";
inline constexpr char kClose[] = "rt.publish.close";
inline constexpr char kSettings[] = "rt.publish.settings";
inline constexpr char kPublish[] = "rt.publish.publish";
}  // namespace publish_sheet_names

class PublishSheet {
 public:
  // "Settings..." first has `choosePublishingTab` make the publishing tab the one settings open
  // on, then closes the sheet and a moment later calls `openSettings`.
  PublishSheet(Gtk::Window& parent, std::shared_ptr<PublishingModel> model, std::function<void()> choosePublishingTab,
               std::function<void()> openSettings);
  ~PublishSheet();
  PublishSheet(const PublishSheet&) = delete;
  PublishSheet& operator=(const PublishSheet&) = delete;

  Gtk::Window* shown() const { return sheet_.get(); }

 private:
  void follow();
  void build();
  void show();

  Gtk::Window& parent_;
  std::shared_ptr<PublishingModel> model_;
  std::function<void()> choosePublishingTab_;
  std::function<void()> openSettings_;
  SheetHolder sheet_;
  Gtk::Box* target_ = nullptr;
  Gtk::Label* profileName_ = nullptr;
  Gtk::Label* profileUrl_ = nullptr;
  Gtk::Label* noDefault_ = nullptr;
  Gtk::Box* progress_ = nullptr;
  Gtk::Label* result_ = nullptr;
  Gtk::Button* close_ = nullptr;
  Gtk::Button* publish_ = nullptr;
  sigc::connection changed_;
  sigc::connection settingsLater_;
};

}  // namespace wren::app
