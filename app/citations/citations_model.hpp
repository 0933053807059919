// The process's bibliography and citation style: which BibLaTeX file the core renders citations
// against, how many entries it holds, the chosen style and the last problem with either. The
// stored ones are taken each time the preferences are applied. Every change makes each live
// window render its preview again.
#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/preferences_model.hpp"
#include "shell/app_model.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

class EditorViewModel;

class CitationsModel {
 public:
  CitationsModel(AppModel& app, PreferencesModel& preferences);
  ~CitationsModel();
  CitationsModel(const CitationsModel&) = delete;
  CitationsModel& operator=(const CitationsModel&) = delete;

  // The stored bibliography and style, loaded again now that the file's access is back.
  void applyPreferences();
  // A file chosen by the user. One that does not parse keeps the previous file and count.
  void setBibliography(const std::string& path);
  void clearBibliography();
  void setCitationStyle(const std::string& style);
  // A window whose preview shows citations; closed windows are skipped and dropped.
  void registerWindow(const std::shared_ptr<EditorViewModel>& window);

  const std::optional<std::string>& bibliographyPath() const { return bibliographyPath_; }
  uint32_t entryCount() const { return entryCount_; }
  const std::string& selectedStyle() const { return selectedStyle_; }
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  const std::vector<std::string>& availableStyles() const { return availableStyles_; }

  sigc::signal<void()> changed;

 private:
  void reloadBibliography();
  void renderWindows();

  std::shared_ptr<wrenfold_core::WrenCore> core_;
  BookmarkStore& bookmarks_;
  std::optional<std::string> bibliographyPath_;
  uint32_t entryCount_ = 0;
  std::string selectedStyle_ = "APA";
  std::optional<std::string> errorMessage_;
  std::vector<std::string> availableStyles_;
  std::vector<std::weak_ptr<EditorViewModel>> windows_;
  sigc::connection applied_;
};

}  // namespace wren::app
