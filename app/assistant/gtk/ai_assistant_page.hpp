// The AI Assistant tab: the provider preset, the endpoint (with a warning for plain http to
// another machine), the model picked from the provider's list with its refresh button, and the
// API key field with its status line. Everything it shows comes from AiSettingsModel; the page
// only puts it on the widgets and hands the user's edits back.
#pragma once

#include <memory>

#include "assistant/ai_settings_model.hpp"
#include "settings/gtk/settings_page.hpp"
#include "document/gtk/settings_registry.hpp"

namespace wren::app {

namespace ai_settings_names {
inline constexpr char kProvider[] = "rt.settings.ai.provider";
inline constexpr char kEndpoint[] = "aiEndpointField";
inline constexpr char kPlainHttp[] = "rt.settings.ai.plainHttp";
inline constexpr char kModel[] = "rt.settings.ai.model";
inline constexpr char kRefresh[] = "rt.settings.ai.refresh";
inline constexpr char kFetching[] = "rt.settings.ai.fetching";
inline constexpr char kKey[] = "rt.settings.ai.key";
inline constexpr char kKeyStatusLine[] = "rt.settings.ai.keyStatusLine";
inline constexpr char kKeyStatus[] = "rt.settings.ai.keyStatus";
inline constexpr char kKeyStatusIcon[] = "rt.settings.ai.keyStatusIcon";
inline constexpr char kKeyKept[] = "rt.settings.ai.keyKept";
}  // namespace ai_settings_names

class AiAssistantPage : public SettingsPage {
 public:
  AiAssistantPage(const SettingsHost& host, std::shared_ptr<AiAssistantModel> assistant, AiKey& aiKey);

  AiSettingsModel& model() { return *model_; }

 private:
  GtkWidget* configurationGroup();
  GtkWidget* modelRow();
  void addKeyArea(GtkWidget* group);
  void show();
  void showModels(const AiSettingsView& view);
  void showKey(const AiSettingsView& view);

  std::unique_ptr<AiSettingsModel> model_;
  bool showing_ = false;  // set while the model is put on the widgets
  GtkWidget* provider_ = nullptr;
  GtkWidget* endpoint_ = nullptr;
  GtkWidget* plainHttp_ = nullptr;
  GtkWidget* modelRow_ = nullptr;
  GtkWidget* refresh_ = nullptr;
  GtkWidget* fetching_ = nullptr;
  GtkWidget* key_ = nullptr;
  GtkWidget* keyStatus_ = nullptr;
  GtkWidget* keyStatusIcon_ = nullptr;
  GtkWidget* keyStatusText_ = nullptr;
  GtkWidget* keyKept_ = nullptr;
  std::vector<std::string> shownModels_;
};

}  // namespace wren::app
