/*
 * Drives the core's bibliography and citation style and mirrors the outcome in fields that the
 * settings section reads. Setting a file or a style changes the stored path or style only after
 * the core has accepted it, while clearing resets the fields even when the core throws. A success
 * schedules a preview render in the registered windows, and changed then tells listeners to read
 * the fields again. No bibliography is loaded at construction: the stored one waits for the
 * preferences' applied signal.
 */
#include "citations/citations_model.hpp"

#include <algorithm>

#include "document/editor_view_model.hpp"
#include "support/error_text.hpp"
#include "support/file_name.hpp"
#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;

CitationsModel::CitationsModel(AppModel& app, PreferencesModel& preferences)
    : core_(app.core()), bookmarks_(app.bookmarks()), availableStyles_(core_->availableCitationStyles()) {
  applied_ = preferences.applied.connect([this](const core::UserPreferences&) { applyPreferences(); });
}

CitationsModel::~CitationsModel() { applied_.disconnect(); }

void CitationsModel::applyPreferences() {
  const core::UserPreferences prefs = core_->getPreferences();
  bibliographyPath_ = prefs.bibliographyPath;
  selectedStyle_ = prefs.citationStyle.value_or("APA");
  reloadBibliography();
  changed.emit();
}

void CitationsModel::reloadBibliography() {
  if (!bibliographyPath_) {
    entryCount_ = 0;
    return;
  }
  // A path without a bookmark goes straight to the core; only a bookmark that exists and cannot be
  // opened stops here. The path is kept, so the section still shows the file with the message
  // below it.
  if (bookmarks_.hasBookmark(*bibliographyPath_) && !bookmarks_.startAccessing(*bibliographyPath_)) {
    errorMessage_ = "Could not access the bibliography file \u2014 pick it again below.";
    return;
  }
  try {
    entryCount_ = core_->reloadBibliography();
  } catch (const core::WrenError& error) {
    Log::editor.error(std::string("Failed to reload bibliography: ") + error.what());
    errorMessage_ = "Could not read the bibliography file \u2014 pick it again below.";
    return;
  }
  errorMessage_.reset();
  // Emitting changed is left to applyPreferences, which does so after the early returns as well.
  renderWindows();
}

void CitationsModel::setBibliography(const std::string& path) {
  const std::string name = fileNameOf(path);
  bookmarks_.saveBookmark(path);
  if (!bookmarks_.startAccessing(path)) {
    errorMessage_ = "Could not access " + name + ".";
    changed.emit();
    return;
  }
  try {
    entryCount_ = core_->setBibliography(path);
  } catch (const core::WrenError& error) {
    Log::editor.error(std::string("Failed to set bibliography: ") + error.what());
    errorMessage_ = name + " could not be parsed as BibLaTeX.";
    changed.emit();
    return;
  }
  bibliographyPath_ = path;
  errorMessage_.reset();
  renderWindows();
  changed.emit();
}

void CitationsModel::clearBibliography() {
  // Access has to be released while the path is still known, since the reset below drops it.
  if (bibliographyPath_) bookmarks_.stopAccessing(*bibliographyPath_);
  try {
    core_->clearBibliography();
  } catch (const core::WrenError& error) {
    Log::editor.error(std::string("Failed to clear bibliography: ") + error.what());
  }
  bibliographyPath_.reset();
  entryCount_ = 0;
  errorMessage_.reset();
  renderWindows();
  changed.emit();
}

void CitationsModel::setCitationStyle(const std::string& style) {
  try {
    core_->setCitationStyle(style);
  } catch (const core::WrenError& error) {
    Log::editor.error(std::string("Failed to set citation style: ") + error.what());
    return;
  }
  selectedStyle_ = style;
  errorMessage_.reset();
  renderWindows();
  changed.emit();
}

void CitationsModel::registerWindow(const std::shared_ptr<EditorViewModel>& window) {
  // Dead entries are removed only when a window registers; between registrations renderWindows
  // passes over them because lock() gives null.
  std::erase_if(windows_, [](const std::weak_ptr<EditorViewModel>& w) { return w.expired(); });
  windows_.push_back(window);
}

void CitationsModel::renderWindows() {
  for (const auto& weak : windows_) {
    if (auto window = weak.lock()) window->schedulePreviewRender();
  }
}

}  // namespace wren::app
