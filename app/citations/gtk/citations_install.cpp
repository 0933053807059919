#include "citations/gtk/citations_install.hpp"

#include "settings/gtk/citations_section.hpp"

namespace wren::app {

void installCitations(WindowContext& window) {
  window.settings.addGeneralSection([](const SettingsHost& host) { return citationsSection(host); });
}

}  // namespace wren::app
