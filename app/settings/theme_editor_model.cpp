/*
 * Keeps a theme's tokens, its share string and the app's displayed colours in step. A colour or
 * mode edit rewrites the string from the tokens, while an edit of the string rewrites the tokens
 * and leaves the text as typed; both then recompute the warnings and preview the tokens. Save and
 * delete meet in `commit`, which changes the app's selection and sets `committed_`, so that
 * closing has no preview to undo.
 */
#include "settings/theme_editor_model.hpp"

#include <glib.h>

#include <algorithm>

#include "support/error_text.hpp"
#include "support/text_trim.hpp"

namespace wren::app {

namespace core = wrenfold_core;

namespace {

std::string lowerCased(const std::string& text) {
  // GLib lowercases letters beyond ASCII too and returns a new string, which is copied before
  // `g_free` releases it.
  gchar* lower = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
  std::string result(lower);
  g_free(lower);
  return result;
}

}  // namespace

ThemeEditorModel::ThemeEditorModel(AppModel& app, std::function<void()> persist)
    : app_(app), persist_(std::move(persist)), tokens_(app.appearance().resolvedTheme()) {
  themeString_ = core::themeToShareString(tokens_);
  if (const auto* named = std::get_if<core::AppTheme::Named>(&app.appearance().theme().value)) {
    const auto& themes = app.appearance().availableThemes();
    // A named theme may also be a built-in. That leaves `editingName_` unset, so `deleteTheme`
    // refuses and the user has to type a name before saving.
    const bool userTheme = std::any_of(themes.begin(), themes.end(), [&](const core::ThemeListing& listing) {
      return listing.name == named->value && !listing.isBuiltin;
    });
    if (userTheme) {
      editingName_ = named->value;
      name_ = named->value;
    }
  }
  // Opening previews nothing: the app already shows these colours.
  contrastWarnings_ = core::themeContrastWarnings(tokens_);
}

void ThemeEditorModel::setHex(const std::string& hex, const ThemeField& field) {
  std::string& colour = tokens_.*field.colour;
  // An unchanged colour returns early, which also leaves a half-typed share string and its parse
  // error in place.
  if (colour == hex) return;
  colour = hex;
  tokensDidChange();
}

void ThemeEditorModel::setDark(bool dark) {
  if (tokens_.isDark == dark) return;
  tokens_.isDark = dark;
  tokens_.monacoTheme = dark ? "vs-dark" : "vs";
  tokensDidChange();
}

void ThemeEditorModel::applyThemeString(const std::string& text) {
  themeString_ = text;
  try {
    // When this throws, `tokens_` is not assigned, so the last readable colours stay in the
    // working copy and in the preview.
    tokens_ = core::themeFromShareString(text, tokens_.name);
  } catch (const core::WrenError& error) {
    parseError_ = errorSentence(error);
    changed.emit();
    return;
  }
  parseError_.reset();
  refreshWarningsAndPreview();
}

void ThemeEditorModel::setName(const std::string& name) {
  if (name_ == name) return;
  name_ = name;
  changed.emit();
}

std::string ThemeEditorModel::trimmedName() const { return trimWhitespace(name_); }

std::optional<std::string> ThemeEditorModel::saveBlockedReason() const {
  if (parseError_) return "Fix the theme string before saving.";
  const std::string name = trimmedName();
  if (name.empty()) return "Give the theme a name.";
  std::vector<std::string> reserved;
  for (const auto& listing : app_.appearance().availableThemes()) {
    if (listing.isBuiltin) reserved.push_back(lowerCased(listing.name));
  }
  // "System" is the name the app resolves its own system choice by, so it is reserved whether or
  // not it is listed. Both sides are lowercased: " SYSTEM " is trimmed, becomes "system" and is
  // refused.
  reserved.push_back("system");
  if (std::find(reserved.begin(), reserved.end(), lowerCased(name)) != reserved.end()) {
    return "\u201C" + name + "\u201D is a built-in theme name; choose another.";
  }
  return std::nullopt;
}

bool ThemeEditorModel::needsReplaceConfirmation() const {
  if (saveBlockedReason()) return false;
  const std::string name = trimmedName();
  // The match is exact: a theme opened as "Dusk" saves over itself without a question, but "dusk"
  // is put to the core.
  if (editingName_ && *editingName_ == name) return false;
  return app_.core()->userThemeExists(name);
}

bool ThemeEditorModel::save() {
  if (saveBlockedReason()) return false;
  core::ThemeTokens named = tokens_;
  named.name = trimmedName();
  std::string saved;
  try {
    saved = app_.core()->saveUserTheme(named);
  } catch (const core::WrenError& error) {
    saveError_ = errorSentence(error);
    changed.emit();
    return false;
  }
  // Selects the name the core returned, which can differ from the typed one.
  commit(core::AppTheme{core::AppTheme::Named{saved}});
  return true;
}

bool ThemeEditorModel::deleteTheme() {
  if (!editingName_) return false;
  try {
    app_.core()->deleteUserTheme(*editingName_);
  } catch (const core::WrenError& error) {
    saveError_ = errorSentence(error);
    changed.emit();
    return false;
  }
  commit(core::AppTheme{core::AppTheme::System{}});
  return true;
}

void ThemeEditorModel::closeWithoutCommit() {
  // Previews replace only the resolved colours and never the selection, so resolving the selection
  // again is enough to undo them.
  if (!committed_) app_.refreshResolvedTheme();
}

void ThemeEditorModel::commit(core::AppTheme selection) {
  saveError_.reset();
  committed_ = true;
  AppearanceModel& appearance = app_.appearance();
  appearance.setAvailableThemes(app_.core()->listThemes());
  appearance.setTheme(std::move(selection));
  // Needs the new selection in place. Persisting comes afterwards, so that the preferences are
  // written with that selection.
  app_.refreshResolvedTheme();
  if (persist_) persist_();
  changed.emit();
}

void ThemeEditorModel::tokensDidChange() {
  // The string now comes from the tokens, so an error about earlier typed text no longer applies
  // and is cleared.
  themeString_ = core::themeToShareString(tokens_);
  parseError_.reset();
  refreshWarningsAndPreview();
}

void ThemeEditorModel::refreshWarningsAndPreview() {
  contrastWarnings_ = core::themeContrastWarnings(tokens_);
  app_.appearance().setResolvedTheme(tokens_);
  changed.emit();
}

}  // namespace wren::app
