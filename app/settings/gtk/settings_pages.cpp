/*
 * Collects settings tabs from the app's own pages and from the factories in a window's registry.
 */
#include "settings/gtk/settings_pages.hpp"

#include <algorithm>

#include "settings/gtk/appearance_page.hpp"
#include "settings/gtk/general_page.hpp"

namespace wren::app {

std::vector<std::unique_ptr<SettingsPage>> settingsPages(const SettingsRegistry& registry, const SettingsHost& host) {
  std::vector<std::unique_ptr<SettingsSection>> sections;
  for (const auto& make : registry.generalSections()) {
    // A factory may return null; its section is then left out.
    if (auto section = make(host)) sections.push_back(std::move(section));
  }
  std::vector<std::unique_ptr<SettingsPage>> pages;
  pages.push_back(std::make_unique<AppearancePage>(host.app, host.model.preferencesPart(), host.settingsWindow));
  pages.push_back(std::make_unique<GeneralPage>(host, std::move(sections)));
  for (const auto& make : registry.pages()) {
    if (auto page = make(host)) pages.push_back(std::move(page));
  }
  // Stable, so pages with an equal tab() keep the order they were added in, built-in pages before
  // registered ones.
  std::stable_sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a->tab() < b->tab(); });
  return pages;
}

std::vector<std::unique_ptr<SettingsPage>> appSettingsPages(AppModel& app, GtkWindow* settingsWindow) {
  std::vector<std::unique_ptr<SettingsPage>> pages;
  // There is no document window here, so no window part can be passed.
  pages.push_back(std::make_unique<AppearancePage>(app, nullptr, settingsWindow));
  return pages;
}

}  // namespace wren::app
