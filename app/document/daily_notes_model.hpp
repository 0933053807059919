// A window's copy of the two daily-note preferences (folder and template, both relative to the
// workspace root), loaded with the window's state and written back with its preferences.
#pragma once

#include <sigc++/sigc++.h>

#include <string>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class DailyNotesModel {
 public:
  const std::string& folder() const { return settings_.folder; }
  const std::string& templatePath() const { return settings_.templatePath; }
  const wrenfold_core::DailyNoteSettings& settings() const { return settings_; }

  void setFolder(std::string folder);
  void setTemplatePath(std::string path);
  void load(wrenfold_core::DailyNoteSettings settings);

  sigc::signal<void()> changed;

 private:
  void assign(std::string& field, std::string value);

  wrenfold_core::DailyNoteSettings settings_;
};

}  // namespace wren::app
