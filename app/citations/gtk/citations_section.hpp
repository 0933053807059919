// The General tab's "Citations" group over the app's citations model: with a bibliography, its
// file name and entry count, the style picker and "Change…" / "Clear"; without one, a hint and
// "Select Bibliography…". The model's last problem stands below in orange. A style the core
// refuses puts the picker back on the style in force.
#pragma once

#include <gtk/gtk.h>
#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "citations/citations_model.hpp"
#include "settings/gtk/settings_section.hpp"
#include "settings/gtk/signal_handlers.hpp"

namespace wren::app {

namespace citations_names {
inline constexpr char kFileName[] = "rt.settings.bibliographyName";
inline constexpr char kEntryCount[] = "rt.settings.bibliographyCount";
inline constexpr char kStyle[] = "rt.settings.citationStyle";
inline constexpr char kChange[] = "rt.settings.bibliographyChange";
inline constexpr char kClear[] = "rt.settings.bibliographyClear";
inline constexpr char kHint[] = "rt.settings.bibliographyHint";
inline constexpr char kSelect[] = "rt.settings.bibliographySelect";
inline constexpr char kError[] = "rt.settings.citationsError";
}  // namespace citations_names

// Asks the user for a bibliography file; `chosen` hears its path, or nothing when cancelled.
using BibliographyChooser = std::function<void(std::function<void(std::optional<std::string>)> chosen)>;

class CitationsSection : public SettingsSection {
 public:
  CitationsSection(CitationsModel& citations, BibliographyChooser chooser);
  ~CitationsSection() override;

  GtkWidget* group() override { return group_; }
  void setHasWorkspace(bool) override {}

 private:
  void show();
  void stylePicked(guint index);
  void chooseFile();

  CitationsModel& citations_;
  BibliographyChooser chooser_;
  GtkWidget* group_;
  GtkWidget* fileRow_ = nullptr;
  GtkWidget* fileName_ = nullptr;
  GtkWidget* entryCount_ = nullptr;
  GtkWidget* stylePicker_ = nullptr;
  GtkWidget* buttonsRow_ = nullptr;
  GtkWidget* emptyRow_ = nullptr;
  GtkWidget* error_ = nullptr;
  bool showing_ = false;  // set while the model is put on the widgets
  SignalHandlers handlers_;
  sigc::connection modelChanged_;
};

// The section as the settings window shows it: the file chooser stands over that window.
std::unique_ptr<SettingsSection> citationsSection(const SettingsHost& host);

}  // namespace wren::app
