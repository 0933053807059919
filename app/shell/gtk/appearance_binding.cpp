/*
 * Connects the style manager and the app model in both directions, then brings each up to date
 * once, since the signals report only later changes.
 */
#include "shell/gtk/appearance_binding.hpp"

namespace wren::app {

AppearanceBinding::AppearanceBinding(AppModel& app, StyleManager& styleManager) {
  fromPlatform_ = styleManager.systemAppearanceChanged.connect([&app](bool isDark) { app.systemAppearanceChanged(isDark); });
  // Comes before the model's signal is connected, so this first report does not itself set a
  // preference; the last line does that once.
  app.systemAppearanceChanged(styleManager.systemIsDark());
  AppearanceModel& appearance = app.appearance();
  toPlatform_ = appearance.changed.connect(
      [&appearance, &styleManager] { styleManager.setPreference(preferredColorScheme(appearance)); });
  styleManager.setPreference(preferredColorScheme(appearance));
}

AppearanceBinding::~AppearanceBinding() {
  // Both callbacks hold references to the model or style manager, so neither may outlive this
  // binding.
  toPlatform_.disconnect();
  fromPlatform_.disconnect();
}

}  // namespace wren::app
