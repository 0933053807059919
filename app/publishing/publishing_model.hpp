// A window's publishing: its copy of the core's profiles, each profile's admin key kept in the
// keyring (never in the core's profile file), the profile operations of the settings tab, and one
// publish of the open document at a time, run off the main thread. Used on the main thread.
#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/keychain.hpp"
#include "support/main_queue.hpp"
#include "support/off_main.hpp"
#include "support/user_defaults.hpp"
#include "support/worker_queue.hpp"
#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct PublishingServices {
  std::shared_ptr<wrenfold_core::WrenCoreProtocol> core;
  std::shared_ptr<wrenfold_core::DocumentSessionProtocol> session;
  Keychain& keychain;
  MainQueue& main;
  WorkerQueue& userInitiated;
  // The process's one signal: a profile change in any window makes every window reload.
  sigc::signal<void()>& profilesChanged;
};

class PublishingModel : public std::enable_shared_from_this<PublishingModel> {
 public:
  static std::shared_ptr<PublishingModel> create(PublishingServices services);
  ~PublishingModel();

  static std::string keychainAccount(const std::string& profileId) { return "publishing-" + profileId; }
  // The sentence to show for a profile's name and site URL, or none when they are acceptable:
  // https, or plain http to this computer only; never a user name or password in the URL.
  static std::optional<std::string> validateProfile(const std::string& name, const std::string& siteUrl);

  void reloadProfiles();
  // Moves the default profile an older version kept in the user defaults into the core.
  void migrateLegacyDefaultProfile(UserDefaults& defaults);
  // The key goes to the keyring, the profile to the core with an empty key. False when the core
  // refused it: the keyring is put back as it was and `profileError` says why.
  bool addProfile(const wrenfold_core::PublishingProfile& profile);
  // An absent or empty key keeps the stored one.
  bool updateProfile(const wrenfold_core::PublishingProfile& profile, const std::optional<std::string>& newKey);
  // The key is removed only once the core has deleted the profile.
  bool deleteProfile(const std::string& id);
  void setDefaultProfile(const std::string& id);
  // The profile the core names as default, when this window's list holds it.
  std::optional<wrenfold_core::PublishingProfile> defaultProfile() const;

  // The menu's "Publish": shows the sheet, publishing at once when there is a usable default.
  void publishWithDefaultProfile();
  // Does nothing while a publish runs or when the open document is not Markdown.
  void publish(const std::string& profileId);
  void setShowingPublishSheet(bool showing);
  // The sheet clears an earlier result when it appears while nothing publishes.
  void clearLastResultUnlessPublishing();

  const std::vector<wrenfold_core::PublishingProfile>& publishingProfiles() const { return profiles_; }
  bool isPublishing() const { return isPublishing_; }
  const std::optional<wrenfold_core::PublishResult>& lastPublishResult() const { return lastResult_; }
  bool showingPublishSheet() const { return showingSheet_; }
  const std::optional<std::string>& profileError() const { return profileError_; }

  sigc::signal<void()> changed;

 private:
  explicit PublishingModel(PublishingServices services);
  bool isMarkdown() const;
  bool refuse(const char* logPrefix, const std::exception& error, const std::string& key);
  void restoreKey(const std::string& id, const std::optional<std::string>& previous);

  PublishingServices services_;
  std::vector<wrenfold_core::PublishingProfile> profiles_;
  bool isPublishing_ = false;
  std::optional<wrenfold_core::PublishResult> lastResult_;
  bool showingSheet_ = false;
  std::optional<std::string> profileError_;
  LatestRequest publishRequest_;
  sigc::connection profilesChanged_;
};

}  // namespace wren::app
