// The publishing-profile form of the settings: the values typed, what the form is titled and
// says, when Save is allowed, and what Save hands the window's publishing model. A profile the
// core refuses keeps the form open with the model's sentence, so nothing typed is lost.
#pragma once

#include <optional>
#include <string>

#include "publishing/publishing_model.hpp"

namespace wren::app {

struct ProfileForm {
  bool showing = false;
  std::string name;
  wrenfold_core::PublishingPlatform platform = wrenfold_core::PublishingPlatform::ghost;
  std::string siteUrl;
  std::string apiKey;  // as typed; while editing, empty keeps the stored key
  bool asDraft = true;
  std::optional<std::string> editingProfileId;
  // Why the core refused the last Save of this form, until the form is filled anew.
  std::optional<std::string> refusal;

  void startAdding();
  void startEditing(const wrenfold_core::PublishingProfile& profile);
  void cancel() { showing = false; }

  std::string title() const;
  std::string keyTitle() const;
  // The validation line: none while the form is blank.
  std::optional<std::string> validationLine() const;
  bool canSave() const;
  // Adds or updates the profile (the first profile added becomes the default). Closes the form
  // when the model took it; a refusal keeps it open and the model's `profileError` says why.
  bool save(PublishingModel& publishing);

 private:
  bool add(PublishingModel& publishing, wrenfold_core::PublishingProfile profile) const;
};

}  // namespace wren::app
