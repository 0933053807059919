/*
 * Keeps a window's profile list in step with the core, splits a profile between core and keyring,
 * and publishes the open document from a worker. Add, update and delete go through the core and on
 * success emit the shared profilesChanged signal, whose slot reloads the list and emits changed. A
 * refusal goes through refuse(), which logs it and stores it for the form. publish() copies what
 * it needs on the main thread, works on the worker queue and stores the result in a second
 * callback, while isPublishing_ bars another start.
 */
#include "publishing/publishing_model.hpp"

#include <glib.h>

#include "support/error_text.hpp"
#include "support/logger.hpp"
#include "support/off_main.hpp"
#include "support/text_trim.hpp"

namespace wren::app {
namespace core = wrenfold_core;

namespace {

constexpr const char* kNameMissing = "Give the profile a name.";
constexpr const char* kInsecureUrl =
    "The site URL must start with \"https://\" (plain \"http://\" only for localhost or 127.0.0.1).";
constexpr const char* kUserInfoInUrl = "The site URL must not hold a user name or password.";
constexpr const char* kLegacyDefaultKey = "defaultPublishingProfileId";

// `text` with every copy of `secret` blotted out, so no error line carries the key.
std::string withoutSecret(std::string text, const std::string& secret) {
  // An empty search string is found at every position, so the loop below would insert marks for
  // ever.
  if (secret.empty()) return text;
  // The search resumes at the mark just written: with the secret "abc", "key abc, abc" becomes
  // "key …, …".
  for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) text.replace(at, secret.size(), "…");
  return text;
}

std::string errorSentenceOf(const std::exception& error) {
  if (const auto* failure = dynamic_cast<const core::WrenError*>(&error)) return errorSentence(*failure);
  return error.what();
}

}  // namespace

std::shared_ptr<PublishingModel> PublishingModel::create(PublishingServices services) {
  auto model = std::shared_ptr<PublishingModel>(new PublishingModel(std::move(services)));
  std::weak_ptr<PublishingModel> weak = model;
  // The shared signal outlives this window, so the slot holds the model weakly; a strong pointer
  // would keep it alive, and its destructor, which disconnects, would never run.
  model->profilesChanged_ = model->services_.profilesChanged.connect([weak] {
    if (auto self = weak.lock()) self->reloadProfiles();
  });
  return model;
}

PublishingModel::PublishingModel(PublishingServices services) : services_(std::move(services)) {}

PublishingModel::~PublishingModel() { profilesChanged_.disconnect(); }

std::optional<std::string> PublishingModel::validateProfile(const std::string& name, const std::string& siteUrl) {
  if (trimWhitespace(name).empty()) return kNameMissing;
  const std::string url = trimWhitespace(siteUrl);
  // The scheme is matched as written: "HTTPS://" is not taken for https.
  const bool secure = url.starts_with("https://");
  if (!secure && !url.starts_with("http://")) return kInsecureUrl;
  GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return kInsecureUrl;
  // The strings belong to the parsed URI, so the host is copied and the user info checked before
  // it is freed.
  const std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  const bool hasUserInfo = g_uri_get_userinfo(parsed) != nullptr;
  g_uri_unref(parsed);
  // A parsed host decides: "http://localhost:x@example.com/" goes to example.com.
  if (hasUserInfo) return kUserInfoInUrl;
  if (host.empty()) return kInsecureUrl;
  // The port is not part of the host: "localhost" with port 8080 passes over plain http, while
  // "localhost.example.com" needs https.
  if (secure || host == "localhost" || host == "127.0.0.1") return std::nullopt;
  return kInsecureUrl;
}

void PublishingModel::reloadProfiles() {
  profiles_ = services_.core->getPublishingProfiles();
  changed.emit();
}

void PublishingModel::migrateLegacyDefaultProfile(UserDefaults& defaults) {
  const auto legacy = defaults.string(kLegacyDefaultKey);
  if (!legacy) return;
  // A default already set in the core wins over the old one, and an empty old value is simply
  // dropped.
  if (!legacy->empty() && !services_.core->getPreferences().defaultPublishingProfileId) setDefaultProfile(*legacy);
  try {
    defaults.remove(kLegacyDefaultKey);
  } catch (const std::exception& error) {
    Log::editor.error(std::string("Failed to remove the old default publishing profile: ") + error.what());
  }
}

bool PublishingModel::addProfile(const core::PublishingProfile& profile) {
  const std::string account = keychainAccount(profile.id);
  // The old key is read before it is overwritten, so a refusal by the core can put it back.
  const auto previous = services_.keychain.get(account);
  services_.keychain.set(profile.apiKey, account, false);
  core::PublishingProfile keyless = profile;
  keyless.apiKey.clear();
  try {
    services_.core->addPublishingProfile(keyless);
  } catch (const std::exception& error) {
    restoreKey(profile.id, previous);
    return refuse("Failed to add publishing profile: ", error, profile.apiKey);
  }
  profileError_.reset();
  services_.profilesChanged.emit();
  return true;
}

bool PublishingModel::updateProfile(const core::PublishingProfile& profile, const std::optional<std::string>& newKey) {
  const std::string account = keychainAccount(profile.id);
  // Without a new key the keyring is not touched, so there is also nothing to restore after a
  // refusal.
  const bool replacesKey = newKey && !newKey->empty();
  const auto previous = replacesKey ? services_.keychain.get(account) : std::nullopt;
  if (replacesKey) services_.keychain.set(*newKey, account, false);
  core::PublishingProfile keyless = profile;
  keyless.apiKey.clear();
  try {
    services_.core->updatePublishingProfile(keyless);
  } catch (const std::exception& error) {
    if (replacesKey) restoreKey(profile.id, previous);
    return refuse("Failed to update publishing profile: ", error, replacesKey ? *newKey : std::string());
  }
  profileError_.reset();
  services_.profilesChanged.emit();
  return true;
}

bool PublishingModel::deleteProfile(const std::string& id) {
  try {
    services_.core->deletePublishingProfile(id);
  } catch (const std::exception& error) {
    // The profile stays, so its key stays with it.
    return refuse("Failed to delete publishing profile: ", error, "");
  }
  services_.keychain.remove(keychainAccount(id));
  profileError_.reset();
  services_.profilesChanged.emit();
  return true;
}

void PublishingModel::setDefaultProfile(const std::string& id) {
  try {
    // An empty id clears the default.
    services_.core->setDefaultPublishingProfile(id.empty() ? std::nullopt : std::optional<std::string>(id));
  } catch (const std::exception& error) {
    Log::editor.error(std::string("Failed to set the default publishing profile: ") + error.what());
  }
  // Emitted after a failure too, so each window reloads what the core really holds.
  services_.profilesChanged.emit();
}

std::optional<core::PublishingProfile> PublishingModel::defaultProfile() const {
  // The core supplies only the id; the profile returned comes from this window's list, so one not
  // loaded there counts as no default.
  const auto named = services_.core->defaultPublishingProfile();
  if (!named) return std::nullopt;
  for (const auto& profile : profiles_) {
    if (profile.id == named->id) return profile;
  }
  return std::nullopt;
}

void PublishingModel::publishWithDefaultProfile() {
  if (!isMarkdown()) return;
  const auto profile = defaultProfile();
  // Without a default the sheet still opens, with no publish started.
  showingSheet_ = true;
  // Started before the sheet shows, so it opens on the progress line.
  if (profile) publish(profile->id);
  changed.emit();
}

void PublishingModel::publish(const std::string& profileId) {
  if (isPublishing_ || !isMarkdown()) return;
  const std::string key = services_.keychain.get(keychainAccount(profileId)).value_or("");
  // Set before the signal, so listeners see the running state and a publish() called from one
  // returns at once.
  isPublishing_ = true;
  changed.emit();
  std::weak_ptr<PublishingModel> weak = shared_from_this();
  auto session = services_.session;
  runLatestOffMain(
      services_.userInitiated, services_.main, shared_from_this(), publishRequest_,
      [weak, session, profileId, key]() -> core::PublishResult {
        // A window gone before the work starts publishes nothing.
        if (weak.expired()) return core::PublishResult{false, std::nullopt, std::nullopt};
        // A throw becomes an ordinary failed result, so the callback below still runs and clears
        // isPublishing_.
        try {
          return session->publishCurrentDocument(profileId, key);
        } catch (const std::exception& error) {
          return core::PublishResult{false, std::nullopt, withoutSecret(errorSentenceOf(error), key)};
        }
      },
      [key](PublishingModel& self, core::PublishResult result) {
        // The core can also report a failure without throwing, and that text may quote the key
        // too.
        if (result.errorMessage) result.errorMessage = withoutSecret(*result.errorMessage, key);
        self.lastResult_ = std::move(result);
        self.isPublishing_ = false;
        self.changed.emit();
      });
}

void PublishingModel::setShowingPublishSheet(bool showing) {
  if (showingSheet_ == showing) return;
  showingSheet_ = showing;
  changed.emit();
}

void PublishingModel::clearLastResultUnlessPublishing() {
  if (isPublishing_ || !lastResult_) return;
  lastResult_.reset();
  changed.emit();
}

bool PublishingModel::isMarkdown() const {
  return services_.session->getDocumentKind() == core::DocumentKind::markdown;
}

bool PublishingModel::refuse(const char* logPrefix, const std::exception& error, const std::string& key) {
  // The key is blotted out before the sentence reaches either the log or the form.
  const std::string sentence = withoutSecret(errorSentenceOf(error), key);
  Log::editor.error(logPrefix + sentence);
  profileError_ = sentence;
  changed.emit();
  return false;
}

void PublishingModel::restoreKey(const std::string& id, const std::optional<std::string>& previous) {
  if (previous) {
    services_.keychain.set(*previous, keychainAccount(id), false);
  } else {
    // No earlier key means the account was new, so putting it back means removing it.
    services_.keychain.remove(keychainAccount(id));
  }
}

}  // namespace wren::app
