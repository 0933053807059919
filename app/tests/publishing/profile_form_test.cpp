// The settings' publishing-profile form over the real core and an in-memory keyring: the first
// profile added becomes the default and a later one does not, an empty key keeps the stored one
// while editing, names and URLs are stored trimmed, what the form says and when it may save, and
// a profile the core refuses keeps the form open with the core's sentence.
#include <gtest/gtest.h>

#include "fake_keychain.hpp"
#include "publishing/profile_form.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;

// The real core with a switch that makes adding a profile fail. The throw comes before the call to
// the base class, so a refused profile never reaches the stored list.
class RefusingCore : public core::WrenCore {
 public:
  using core::WrenCore::WrenCore;
  void addPublishingProfile(const core::PublishingProfile& profile) override {
    if (refuse) throw core::WrenError(core::WrenError::Generic{"The profiles file does not read"});
    core::WrenCore::addPublishingProfile(profile);
  }
  bool refuse = false;
};

class ProfileFormTest : public ::testing::Test {
 protected:
  // startAdding comes first because it clears the fields, which are then filled as if typed. The
  // draft setting stays as startAdding leaves it, which is on.
  ProfileForm filled(const std::string& name, const std::string& url, const std::string& key) {
    ProfileForm form;
    form.startAdding();
    form.name = name;
    form.siteUrl = url;
    form.apiKey = key;
    return form;
  }
  // An empty text stands for no default, so that tests can compare ids directly.
  std::string defaultId() {
    const auto named = core->defaultPublishingProfile();
    return named ? named->id : "";
  }
  const core::PublishingProfile& listed(size_t i) { return model->publishingProfiles().at(i); }

  wren::testing::TempDir data;
  testing::FakeKeychain keychain;
  // Kept by its own type, so a test can flip `refuse` while the model uses the same object.
  std::shared_ptr<RefusingCore> core = std::make_shared<RefusingCore>(data.str());
  ManualMainQueue main;
  WorkerQueue workers{1};
  sigc::signal<void()> profilesChanged;
  // Declared last, as it is built from the members above and is destroyed before them.
  std::shared_ptr<PublishingModel> model = PublishingModel::create(
      PublishingServices{core, core->newSession(), keychain, main, workers, profilesChanged});
};

// A new profile takes the default whenever there is none, not only when the list is empty. The
// third profile shows the difference: Second is still listed when it is added, but the default was
// deleted with the first.
TEST_F(ProfileFormTest, TheFirstProfileAddedBecomesTheDefaultAndStaysItUntilDeleted) {
  // Spaces at both ends and a newline after the URL show that each kind of whitespace is trimmed.
  auto first = filled("  Field Notes ", " https://notes.example/ \n", "key-1");
  ASSERT_TRUE(first.save(*model));
  EXPECT_FALSE(first.showing);
  ASSERT_EQ(model->publishingProfiles().size(), 1u);
  EXPECT_EQ(listed(0).name, "Field Notes") << "stored trimmed";
  EXPECT_EQ(listed(0).siteUrl, "https://notes.example/");
  EXPECT_TRUE(listed(0).publishAsDraft);
  EXPECT_EQ(listed(0).id.size(), 36u) << listed(0).id;
  EXPECT_EQ(defaultId(), listed(0).id);
  // The key is filed under an account made from the profile's id, not its name, so renaming a
  // profile does not lose it.
  EXPECT_EQ(keychain.items.at(PublishingModel::keychainAccount(listed(0).id)).first, "key-1");

  auto second = filled("Second", "https://second.example", "key-2");
  second.asDraft = false;
  ASSERT_TRUE(second.save(*model));
  ASSERT_EQ(model->publishingProfiles().size(), 2u);
  // Copied before the deletion, which takes this entry out of the list.
  const std::string firstId = listed(0).id;
  EXPECT_EQ(defaultId(), firstId) << "a later profile does not take the default";

  ASSERT_TRUE(model->deleteProfile(firstId));
  // Second is not promoted in its place; the default stays empty until another profile is added.
  EXPECT_EQ(defaultId(), "") << "deleting the default leaves none";
  // Plain http is accepted here because the host is localhost.
  auto third = filled("Third", "http://localhost:2368", "key-3");
  ASSERT_TRUE(third.save(*model));
  EXPECT_EQ(defaultId(), model->publishingProfiles().back().id) << "the next profile added takes it";
}

TEST_F(ProfileFormTest, EditingKeepsTheStoredKeyUnlessOneIsTyped) {
  auto added = filled("Blog", "https://blog.example", "old-key");
  ASSERT_TRUE(added.save(*model));
  // A copy, so the id can be compared after the save has changed the stored profile.
  const core::PublishingProfile stored = listed(0);
  const std::string account = PublishingModel::keychainAccount(stored.id);

  ProfileForm form;
  form.startEditing(stored);
  EXPECT_EQ(form.title(), "Edit Publishing Profile");
  EXPECT_EQ(form.keyTitle(), "API Key (leave blank to keep)");
  EXPECT_EQ(form.apiKey, "") << "a stored key is never shown";
  EXPECT_TRUE(form.canSave()) << "an edit may keep the key";
  // The trailing space shows that an edit trims the name just as adding does. The key field is
  // left empty, so the save must not write over the stored key.
  form.name = "Renamed ";
  ASSERT_TRUE(form.save(*model));
  EXPECT_EQ(listed(0).name, "Renamed");
  EXPECT_EQ(listed(0).id, stored.id);
  EXPECT_EQ(keychain.items.at(account).first, "old-key");

  // The same form is started again from the profile as it is now listed, under its new name.
  form.startEditing(listed(0));
  form.apiKey = "new-key";
  ASSERT_TRUE(form.save(*model));
  EXPECT_EQ(keychain.items.at(account).first, "new-key");
  // Two saves of an edited profile leave one entry: an edit updates the profile with that id and
  // does not add another.
  EXPECT_EQ(model->publishingProfiles().size(), 1u);
}

TEST_F(ProfileFormTest, WhatTheFormSaysAndWhenItMaySave) {
  // One complaint is shown at a time and the name comes first: with a blank name and an empty URL
  // only the name is mentioned. A missing key blocks saving without a line, so canSave can be
  // false while validationLine is empty.
  const struct {
    const char* name;
    const char* url;
    const char* key;
    const char* line;  // nullptr: no validation line
    bool canSave;
  } cases[] = {
      {"", "", "", nullptr, false},  // a blank form says nothing
      {"   ", "", "k", "Give the profile a name.", false},
      {"Blog", "", "k",
       "The site URL must start with \"https://\" (plain \"http://\" only for localhost or 127.0.0.1).", false},
      {"Blog", "https://blog.example", "", nullptr, false},  // adding needs a key
      {"Blog", "https://blog.example", "k", nullptr, true},
  };
  for (const auto& c : cases) {
    const auto form = filled(c.name, c.url, c.key);
    EXPECT_EQ(form.validationLine(), c.line ? std::optional<std::string>(c.line) : std::nullopt) << c.name << c.url;
    EXPECT_EQ(form.canSave(), c.canSave) << c.name << " / " << c.url << " / " << c.key;
  }
  ProfileForm refused = filled("Blog", "https://", "k");
  EXPECT_FALSE(refused.save(*model));
  EXPECT_TRUE(model->publishingProfiles().empty()) << "Save does nothing while the form is not valid";

  // Cancel keeps what was typed until the next Add Profile, which starts afresh with a draft.
  ProfileForm form = filled("Typed", "https://typed.example", "k");
  // Turned off so that the check at the end shows startAdding setting it back on, not merely
  // leaving it alone.
  form.asDraft = false;
  form.cancel();
  EXPECT_FALSE(form.showing);
  EXPECT_EQ(form.name, "Typed");
  form.startAdding();
  EXPECT_TRUE(form.showing);
  EXPECT_EQ(form.title(), "New Publishing Profile");
  EXPECT_EQ(form.keyTitle(), "API Key");
  EXPECT_EQ(form.name, "");
  EXPECT_EQ(form.siteUrl, "");
  EXPECT_EQ(form.apiKey, "");
  EXPECT_TRUE(form.asDraft);
}

// The core's error is caught by the save and its message becomes the form's `refusal`, so the
// caller sees only false.
TEST_F(ProfileFormTest, AProfileTheCoreRefusesKeepsTheFormOpenWithItsSentence) {
  core->refuse = true;
  auto form = filled("Blog", "https://blog.example", "secret-key");
  EXPECT_FALSE(form.save(*model));
  EXPECT_TRUE(form.showing) << "nothing typed is lost";
  EXPECT_EQ(form.name, "Blog");
  EXPECT_EQ(form.apiKey, "secret-key");
  EXPECT_EQ(form.refusal, std::optional<std::string>("The profiles file does not read"));
  // Neither half of a refused profile remains: no key in the keychain, and no default pointing at
  // a profile that was not stored.
  EXPECT_TRUE(keychain.items.empty()) << "the refused profile's key is not kept";
  EXPECT_EQ(core->defaultPublishingProfile(), std::nullopt);

  // The same form is saved again with nothing retyped, which works only because the refusal left
  // its fields alone. A successful save also clears the earlier sentence.
  core->refuse = false;
  ASSERT_TRUE(form.save(*model));
  EXPECT_EQ(form.refusal, std::nullopt);
  form.startAdding();
  EXPECT_EQ(form.refusal, std::nullopt);
}

}  // namespace
}  // namespace wren::app
