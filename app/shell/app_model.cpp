/*
 * Builds the process-wide services and turns the selected theme into colours. The selection is
 * reduced to a name, the core resolves that name together with the system's light or dark state,
 * and the appearance model announces the result if it differs.
 */
#include "shell/app_model.hpp"

#include <glib.h>

#include <filesystem>

#include "support/logger.hpp"

namespace wren::app {

namespace core = wrenfold_core;

namespace {

std::string defaultAppDataDir() {
  const std::string dir = std::string(g_get_user_data_dir()) + "/wrenfold";
  std::error_code error;
  // The `error_code` form reports failure without throwing, and a folder that already exists is
  // not an error. After a failure the path is still returned.
  std::filesystem::create_directories(dir, error);
  if (error) Log::editor.error("create data folder: " + dir + ": " + error.message());
  return dir;
}

}  // namespace

AppModel::AppModel(std::optional<std::string> appDataDir)
    : windows_(std::make_shared<WindowRegistry>()),
      appDataDir_(appDataDir ? std::move(*appDataDir) : defaultAppDataDir()),
      core_(std::make_shared<core::WrenCore>(appDataDir_)),
      bookmarks_(BookmarkStore::chooseFolder(appDataDir_)) {}

AppModel::~AppModel() = default;

UserDefaults& AppModel::userDefaults() {
  if (!userDefaults_) userDefaults_ = std::make_unique<UserDefaults>(UserDefaults::standardPath());
  return *userDefaults_;
}

void AppModel::connectKeychain(std::shared_ptr<Keychain> keychain) {
  keychain_ = std::move(keychain);
}

std::string AppModel::themeName(const core::AppTheme& theme) {
  struct Namer {
    std::string operator()(const core::AppTheme::System&) const { return "System"; }
    std::string operator()(const core::AppTheme::Light&) const { return "Light"; }
    std::string operator()(const core::AppTheme::Dark&) const { return "Dark"; }
    std::string operator()(const core::AppTheme::Named& named) const { return named.value; }
  };
  // `std::visit` needs an overload for each alternative, so a new kind of theme does not compile
  // until it has a name here.
  return std::visit(Namer{}, theme.value);
}

void AppModel::refreshResolvedTheme() {
  appearance_.setResolvedTheme(core_->resolveTheme(themeName(appearance_.theme()), systemIsDark_));
}

void AppModel::systemAppearanceChanged(bool isDark) {
  if (systemIsDark_ == isDark) return;
  // Recorded even when another theme is selected, because later resolves pass it to the core.
  systemIsDark_ = isDark;
  if (appearance_.themeIsSystem()) refreshResolvedTheme();
}

}  // namespace wren::app
