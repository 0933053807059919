// The Publishing tab: the window's publishing profiles with the default one marked, each with
// Edit, Set Default and Delete, and "Add Profile..."; adding and editing happen in a sheet over
// the settings window holding the profile form.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "platform/sheet_holder.hpp"
#include "publishing/publishing_model.hpp"
#include "settings/gtk/settings_page.hpp"
#include "document/gtk/settings_registry.hpp"
#include "publishing/profile_form.hpp"

namespace wren::app {

namespace publishing_names {
inline constexpr char kEmpty[] = "rt.publishing.empty";
inline constexpr char kList[] = "rt.publishing.list";
inline constexpr char kRow[] = "rt.publishing.row";
inline constexpr char kDefaultMark[] = "rt.publishing.default";
inline constexpr char kEdit[] = "rt.publishing.edit";
inline constexpr char kSetDefault[] = "rt.publishing.setDefault";
inline constexpr char kDelete[] = "rt.publishing.delete";
inline constexpr char kAdd[] = "rt.publishing.add";
inline constexpr char kSheet[] = "rt.publishing.form";
inline constexpr char kTitle[] = "rt.publishing.form.title";
inline constexpr char kName[] = "rt.publishing.form.name";
inline constexpr char kSiteUrl[] = "rt.publishing.form.siteUrl";
inline constexpr char kApiKey[] = "rt.publishing.form.apiKey";
inline constexpr char kDraft[] = "rt.publishing.form.draft";
inline constexpr char kValidation[] = "rt.publishing.form.validation";
inline constexpr char kRefusal[] = "rt.publishing.form.refusal";
inline constexpr char kCancel[] = "rt.publishing.form.cancel";
inline constexpr char kSave[] = "rt.publishing.form.save";
}  // namespace publishing_names

class PublishingPage : public SettingsPage {
 public:
  PublishingPage(const SettingsHost& host, std::shared_ptr<PublishingModel> publishing);
  ~PublishingPage() override;

  const ProfileForm& form() const { return form_; }

 private:
  void showProfiles();
  Gtk::Widget* profileRow(const wrenfold_core::PublishingProfile& profile, const std::string& defaultId);
  void openForm();
  void showForm();
  void formEdited();

  SettingsHost target_;
  std::shared_ptr<PublishingModel> publishing_;
  ProfileForm form_;
  Gtk::Box content_{Gtk::Orientation::VERTICAL, 8};
  Gtk::Label empty_{"No profiles configured."};
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox list_;
  Gtk::Button add_{"Add Profile..."};

  SheetHolder sheet_;
  bool filling_ = false;  // set while the form's values are put on its fields
  Gtk::Label* formTitle_ = nullptr;
  Gtk::Entry* name_ = nullptr;
  Gtk::Entry* siteUrl_ = nullptr;
  Gtk::PasswordEntry* apiKey_ = nullptr;
  Gtk::Switch* draft_ = nullptr;
  Gtk::Label* validation_ = nullptr;
  Gtk::Label* refusal_ = nullptr;
  Gtk::Button* save_ = nullptr;
};

}  // namespace wren::app
