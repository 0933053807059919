/*
 * Stores a daily-note setting only when it differs from the present one, so equal values emit
 * nothing; load() replaces the whole settings value and emits changed once, not per field.
 */
#include "document/daily_notes_model.hpp"

namespace wren::app {

void DailyNotesModel::setFolder(std::string folder) { assign(settings_.folder, std::move(folder)); }

void DailyNotesModel::setTemplatePath(std::string path) { assign(settings_.templatePath, std::move(path)); }

void DailyNotesModel::load(wrenfold_core::DailyNoteSettings settings) {
  if (settings_ == settings) return;
  settings_ = std::move(settings);
  changed.emit();
}

void DailyNotesModel::assign(std::string& field, std::string value) {
  if (field == value) return;
  field = std::move(value);
  changed.emit();
}

}  // namespace wren::app
