#include "settings/gtk/settings_pages.hpp"

#include "settings/gtk/appearance_page.hpp"
#include "settings/gtk/general_page.hpp"
#include "settings/gtk/publishing_page.hpp"

namespace wren::app {

std::vector<std::unique_ptr<SettingsPage>> settingsPages(const SettingsTarget& target) {
  std::vector<std::unique_ptr<SettingsPage>> pages;
  pages.push_back(std::make_unique<AppearancePage>(target));
  pages.push_back(std::make_unique<GeneralPage>(target));
  // The AI Assistant, Privacy and Publishing tabs follow, in that order.
  if (target.publishing) pages.push_back(std::make_unique<PublishingPage>(target));
  return pages;
}

}  // namespace wren::app
