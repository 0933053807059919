// The theme editor as a sheet over the settings window: the light/dark switch, one colour well
// per theme colour in its group, the share string with Copy, its parse error and the contrast
// warnings, the name to save under with the reason saving is blocked, and Delete Theme, Cancel
// and Save (asking before a replace or a delete). Closed without a save or delete, the app's
// own theme comes back.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "settings/preferences_model.hpp"

namespace wren::app {

namespace theme_editor_names {
inline constexpr char kSheet[] = "rt.theme.editor";
inline constexpr char kMode[] = "rt.theme.mode";
inline constexpr char kWellPrefix[] = "rt.theme.well.";
inline constexpr char kString[] = "rt.theme.string";
inline constexpr char kCopy[] = "rt.theme.copy";
inline constexpr char kError[] = "rt.theme.error";
inline constexpr char kContrast[] = "rt.theme.contrast";
inline constexpr char kName[] = "rt.theme.name";
inline constexpr char kSaveReason[] = "rt.theme.saveReason";
inline constexpr char kSaveError[] = "rt.theme.saveError";
inline constexpr char kDelete[] = "rt.theme.delete";
inline constexpr char kCancel[] = "rt.theme.cancel";
inline constexpr char kSave[] = "rt.theme.save";
}  // namespace theme_editor_names

class ThemeEditorModel;

// Opens the sheet over `parent`, with a fresh model from the theme in force. The sheet owns
// itself and ends with its window; a save or delete saves the preferences, with `window`'s part.
// Returns the sheet.
GtkWindow* openThemeEditorSheet(GtkWindow* parent, AppModel& app, PreferencesModel::WindowPart window);

}  // namespace wren::app
