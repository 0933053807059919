/*
 * Puts one CitationsModel among the app's parts and registers each window's document with it; a
 * window installed while that part is absent is not registered, and its section factory returns
 * null.
 */
#include "citations/gtk/citations_install.hpp"

#include "citations/citations_model.hpp"
#include "citations/gtk/citations_section.hpp"

namespace wren::app {

void installCitations(WindowContext& window) {
  if (CitationsModel* citations = window.app.parts().find<CitationsModel>()) citations->registerWindow(window.document);
  window.settings.addGeneralSection([](const SettingsHost& host) { return citationsSection(host); });
}

void installAppCitations(AppContext& context) {
  context.app.parts().add(std::make_shared<CitationsModel>(context.app, PreferencesModel::of(context.app)));
}

}  // namespace wren::app
