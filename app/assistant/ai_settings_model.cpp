/*
 * Turns the assistant's settings and the key store into what the settings tab displays, and the
 * tab's edits into changes and saves. view() gathers the facts from both sources and
 * aiSettingsView() computes the display from them alone; each edit goes to its owner, whose
 * changed signal comes back through this model's own. Picks save at once, typing saves later.
 */
#include "assistant/ai_settings_model.hpp"

#include <algorithm>

#include "assistant/assistant_settings.hpp"
#include "support/plain_http.hpp"
#include "support/text_trim.hpp"

namespace wren::app {

namespace core = wrenfold_core;

const char* keyStatusText(AiSettingsView::KeyStatus status) {
  switch (status) {
    case AiSettingsView::KeyStatus::saved: return ai_settings_text::kKeySaved;
    case AiSettingsView::KeyStatus::missing: return ai_settings_text::kNoKey;
    case AiSettingsView::KeyStatus::notStored: return ai_settings_text::kKeyNotStored;
    case AiSettingsView::KeyStatus::notRemoved: return ai_settings_text::kKeyNotRemoved;
  }
  return ai_settings_text::kNoKey;
}

namespace {

// What the status line says of the field: a refusal of the keyring stands in place of "saved"
// (or of "none stored") until a write takes.
AiSettingsView::KeyStatus aiKeyStatusFor(const std::string& key, AiKey::Typed typed) {
  if (typed == AiKey::Typed::notStored && !key.empty()) return AiSettingsView::KeyStatus::notStored;
  if (typed == AiKey::Typed::notRemoved && key.empty()) return AiSettingsView::KeyStatus::notRemoved;
  return key.empty() ? AiSettingsView::KeyStatus::missing : AiSettingsView::KeyStatus::saved;
}

}  // namespace

AiSettingsView aiSettingsView(const AiSettingsFacts& facts) {
  AiSettingsView view;
  for (size_t i = 0; i < facts.presets.size(); ++i) {
    view.providers.push_back(facts.presets[i].displayName);
    // The first match wins, so the row agrees with selectedPreset() when several presets share a
    // provider.
    if (!view.selectedProvider && facts.presets[i].provider == facts.provider) view.selectedProvider = i;
  }
  const core::AiProviderPreset* preset = selectedPreset(facts.presets, facts.provider);
  view.local = preset && preset->isLocal;
  view.endpoint = facts.endpoint;
  view.plainHttpWarning = isPlainHttpToAnotherMachine(facts.endpoint);

  if (facts.availableModels.empty()) {
    // Without a list the one row shows the current model, or the placeholder text if none is
    // chosen.
    view.models = {facts.model.empty() ? std::string(ai_settings_text::kNoModel) : facts.model};
    view.selectedModel = 0;
  } else {
    view.models = facts.availableModels;
    const auto found = std::find(view.models.begin(), view.models.end(), facts.model);
    // A model missing from the list leaves no row selected.
    if (found != view.models.end()) view.selectedModel = static_cast<size_t>(found - view.models.begin());
  }
  view.canRefresh = !facts.fetching;

  view.key = facts.key;
  // A provider without a preset falls to the key field, since nothing says that it needs no key.
  if (preset && !preset->requiresApiKey) {
    view.keyArea = facts.key.empty() ? AiSettingsView::KeyArea::empty : AiSettingsView::KeyArea::keptNotSent;
  } else {
    view.keyArea = AiSettingsView::KeyArea::field;
    view.keyStatus = aiKeyStatusFor(facts.key, facts.typed);
  }
  return view;
}

AiSettingsModel::AiSettingsModel(std::shared_ptr<AiAssistantModel> assistant, AiKey& key, Saves saves)
    : assistant_(std::move(assistant)), key_(key), saves_(std::move(saves)) {
  // Both sources can outlive this object and the slots capture a bare this, hence the
  // disconnecting in the destructor.
  connections_.push_back(assistant_->changed.connect([this] { changed.emit(); }));
  connections_.push_back(key_.changed.connect([this] { changed.emit(); }));
}

AiSettingsModel::~AiSettingsModel() {
  for (auto& connection : connections_) connection.disconnect();
}

std::string AiSettingsModel::keyHost() const { return aiKeyHost(trimWhitespace(assistant_->aiEndpoint())); }

AiSettingsView AiSettingsModel::view() const {
  const AiAssistantModel& ai = *assistant_;
  const std::string host = keyHost();
  // The facts hold references, so host and the values must live until the call returns. value()
  // may read the keyring but emits nothing, which keeps a view() called from a changed handler
  // from looping.
  return aiSettingsView({ai.presets(), ai.aiProvider(), ai.aiEndpoint(), ai.aiModel(), ai.availableModels(),
                         ai.isFetchingModels(), key_.value(host), key_.typed(host)});
}

void AiSettingsModel::shown() { assistant_->fetchModels(); }

void AiSettingsModel::chooseProvider(size_t row) {
  const auto& presets = assistant_->presets();
  if (row >= presets.size() || presets[row].provider == assistant_->aiProvider()) return;
  // Overwrites an endpoint or model the user had edited: the preset is what was asked for.
  assistant_->applyPreset(presets[row]);
  saves_.now();
  // If a fetch for the former provider is still running this returns at once, and takeModels()
  // asks again for the new one.
  assistant_->fetchModels();
}

void AiSettingsModel::editEndpoint(const std::string& endpoint) {
  if (endpoint == assistant_->aiEndpoint()) return;
  assistant_->setAiEndpoint(endpoint);
  saves_.later();
}

void AiSettingsModel::chooseModel(size_t row) {
  const auto& models = assistant_->availableModels();
  // With no list the one row is the model already chosen.
  if (row >= models.size() || models[row] == assistant_->aiModel()) return;
  assistant_->setAiModel(models[row]);
  saves_.now();
}

void AiSettingsModel::editKey(const std::string& key) {
  const std::string host = keyHost();
  // Same test as in AiKey::type(), made here too so that an unchanged field schedules no save.
  if (key == key_.value(host) && key_.typed(host) != AiKey::Typed::none) return;
  key_.type(host, key);
  saves_.later();
}

void AiSettingsModel::refreshModels() { assistant_->fetchModels(); }

}  // namespace wren::app
