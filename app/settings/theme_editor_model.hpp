// The working copy behind the theme editor: a theme's colours and mode, its share string, the
// core's readability warnings and the name to save it under. Every edit is previewed across the
// whole app through the appearance model's resolved theme; a save or a delete goes through the
// core, selects the saved theme (or System) and persists the preferences. A model closed without
// either puts the selected theme back (`closeWithoutCommit`).
#pragma once

#include <sigc++/sigc++.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/theme_fields.hpp"
#include "shell/app_model.hpp"

namespace wren::app {

class ThemeEditorModel {
 public:
  // `persist` saves the app's preferences at once (the window's view model's save, held weakly).
  ThemeEditorModel(AppModel& app, std::function<void()> persist);

  const wrenfold_core::ThemeTokens& tokens() const { return tokens_; }
  const std::string& themeString() const { return themeString_; }
  const std::optional<std::string>& parseError() const { return parseError_; }
  const std::vector<std::string>& contrastWarnings() const { return contrastWarnings_; }
  const std::string& name() const { return name_; }
  const std::optional<std::string>& saveError() const { return saveError_; }
  // The user theme being edited: set only when the editor opened on one.
  const std::optional<std::string>& editingName() const { return editingName_; }
  bool committed() const { return committed_; }

  void setHex(const std::string& hex, const ThemeField& field);
  void setDark(bool dark);
  // A share string as typed or pasted: kept as typed; when the core reads it, its colours and mode
  // replace the working ones (the name stays).
  void applyThemeString(const std::string& text);
  void setName(const std::string& name);

  // The name as it will be saved: the typed one without surrounding blanks and line breaks.
  std::string trimmedName() const;
  std::optional<std::string> saveBlockedReason() const;
  // Saving would overwrite another user theme (the core checks its cleaned-up name).
  bool needsReplaceConfirmation() const;
  bool save();
  bool deleteTheme();
  // The sheet closed: unless a save or delete went through, the app shows its selected theme again.
  void closeWithoutCommit();

  // After every change of a field above.
  sigc::signal<void()> changed;

 private:
  void tokensDidChange();
  void refreshWarningsAndPreview();
  // A save or delete went through: the list, the selection, the resolved theme and the file follow.
  void commit(wrenfold_core::AppTheme selection);

  AppModel& app_;
  std::function<void()> persist_;
  wrenfold_core::ThemeTokens tokens_;
  std::string themeString_;
  std::optional<std::string> parseError_;
  std::vector<std::string> contrastWarnings_;
  std::string name_;
  std::optional<std::string> saveError_;
  std::optional<std::string> editingName_;
  bool committed_ = false;
};

}  // namespace wren::app
