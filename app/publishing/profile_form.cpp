/*
 * Turns what is typed into the form into one add or update on the publishing model. startAdding()
 * or startEditing() fills the fields, and editingProfileId decides from then on which of the two
 * save() performs. A refusal leaves the fields alone and is kept as text; success empties them and
 * hides the form.
 */
#include "publishing/profile_form.hpp"

#include "support/random_uuid.hpp"
#include "support/text_trim.hpp"

namespace wren::app {

namespace core = wrenfold_core;

void ProfileForm::startAdding() {
  refusal.reset();
  editingProfileId.reset();
  name.clear();
  siteUrl.clear();
  apiKey.clear();
  asDraft = true;
  showing = true;
}

void ProfileForm::startEditing(const core::PublishingProfile& profile) {
  refusal.reset();
  editingProfileId = profile.id;
  name = profile.name;
  platform = core::PublishingPlatform::ghost;
  siteUrl = profile.siteUrl;
  apiKey.clear();  // a stored key is never shown
  asDraft = profile.publishAsDraft;
  showing = true;
}

std::string ProfileForm::title() const {
  return editingProfileId ? "Edit Publishing Profile" : "New Publishing Profile";
}

std::string ProfileForm::keyTitle() const { return editingProfileId ? "API Key (leave blank to keep)" : "API Key"; }

std::optional<std::string> ProfileForm::validationLine() const {
  // A blank form shows no complaint, though canSave() still refuses it.
  if (name.empty() && siteUrl.empty()) return std::nullopt;
  return PublishingModel::validateProfile(name, siteUrl);
}

bool ProfileForm::canSave() const {
  if (PublishingModel::validateProfile(name, siteUrl)) return false;
  return editingProfileId || !apiKey.empty();
}

bool ProfileForm::save(PublishingModel& publishing) {
  if (!canSave()) return false;
  // The typed key is left out here; it travels beside the profile to updateProfile(), or is filled
  // in by add().
  core::PublishingProfile profile{editingProfileId.value_or(""), trimWhitespace(name), platform,
                                  trimWhitespace(siteUrl), "", asDraft};
  const bool taken = editingProfileId ? publishing.updateProfile(profile, apiKey) : add(publishing, profile);
  if (!taken) {
    refusal = publishing.profileError();
    return false;
  }
  refusal.reset();
  showing = false;
  editingProfileId.reset();
  name.clear();
  siteUrl.clear();
  apiKey.clear();
  return true;
}

bool ProfileForm::add(PublishingModel& publishing, core::PublishingProfile profile) const {
  profile.id = randomUuid();
  profile.apiKey = apiKey;
  // addProfile() emits profilesChanged before it returns, so the model's list is already reloaded
  // when defaultProfile() searches it.
  if (!publishing.addProfile(profile)) return false;
  // The first profile becomes the default.
  if (!publishing.defaultProfile()) publishing.setDefaultProfile(profile.id);
  return true;
}

}  // namespace wren::app
