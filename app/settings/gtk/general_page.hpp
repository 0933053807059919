// The General tab: the editor's font size and what an outside change does to unsaved edits, the
// daily-note folder and template, then the sections other folders own (encryption, sync, orphaned
// history). Sliders and
// fields save 0.5 s after the last change, through the window's view model.
#pragma once

#include <memory>
#include <vector>

#include "settings/gtk/settings_page.hpp"
#include "settings/gtk/settings_section.hpp"
#include "document/gtk/settings_registry.hpp"

namespace wren::app {

namespace general_names {
inline constexpr char kFontSize[] = "rt.settings.fontSize";
inline constexpr char kFontSizeLabel[] = "rt.settings.fontSizeLabel";
inline constexpr char kOutsideChangeMerge[] = "outsideChangeMergePicker";
inline constexpr char kDailyFolder[] = "rt.settings.dailyFolder";
inline constexpr char kDailyTemplate[] = "rt.settings.dailyTemplate";
}  // namespace general_names

class GeneralPage : public SettingsPage {
 public:
  // `sections` stand below the tab's own groups, in their order.
  GeneralPage(const SettingsHost& host, std::vector<std::unique_ptr<SettingsSection>> sections = {});

 private:
  GtkWidget* editorGroup();
  GtkWidget* dailyNotesGroup();
  void show();
  void fontSizeMoved(double size);
  void mergePicked(guint index);
  void dailyFieldEdited(GtkWidget* field);

  SettingsHost target_;
  bool showing_ = false;  // set while the models are put on the widgets
  GtkWidget* fontSize_ = nullptr;
  GtkWidget* fontSizeLabel_ = nullptr;
  GtkWidget* mergePicker_ = nullptr;
  GtkWidget* dailyFolder_ = nullptr;
  GtkWidget* dailyTemplate_ = nullptr;
  std::vector<std::unique_ptr<SettingsSection>> sections_;
};

}  // namespace wren::app
