#include "settings/gtk/settings_pages.hpp"

#include "settings/gtk/ai_assistant_page.hpp"
#include "settings/gtk/appearance_page.hpp"
#include "settings/gtk/general_page.hpp"
#include "settings/gtk/privacy_page.hpp"
#include "settings/gtk/publishing_page.hpp"

namespace wren::app {

std::vector<std::unique_ptr<SettingsPage>> settingsPages(const SettingsTarget& target) {
  std::vector<std::unique_ptr<SettingsPage>> pages;
  pages.push_back(std::make_unique<AppearancePage>(target));
  pages.push_back(std::make_unique<GeneralPage>(target));
  if (target.assistant) pages.push_back(std::make_unique<AiAssistantPage>(target));
  if (target.app.telemetry()) pages.push_back(std::make_unique<PrivacyPage>(target));
  if (target.publishing) pages.push_back(std::make_unique<PublishingPage>(target));
  return pages;
}

}  // namespace wren::app
