// The window's publishing model over the real core: which site URLs a profile may name, the admin
// key kept in the keyring and never handed to the core's profile file, the rollback of a refused
// profile, and publishing against a loopback Ghost site, one publish at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fake_keychain.hpp"
#include "ghost_site.hpp"
#include "publishing/publishing_model.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;
namespace fs = std::filesystem;

// The real core, checking that no key reaches its profile calls; it can be told to refuse them.
class KeylessCore : public core::WrenCore {
 public:
  KeylessCore(const std::string& dir, testing::FakeKeychain& keychain) : core::WrenCore(dir), keychain_(keychain) {}
  void addPublishingProfile(const core::PublishingProfile& profile) override {
    EXPECT_EQ(profile.apiKey, "");
    if (refuse) throw core::WrenError(core::WrenError::Generic{"A profile with this id already exists"});
    core::WrenCore::addPublishingProfile(profile);
  }
  void updatePublishingProfile(const core::PublishingProfile& profile) override {
    EXPECT_EQ(profile.apiKey, "");
    if (refuse) throw core::WrenError(core::WrenError::Generic{"No profile with this id"});
    core::WrenCore::updatePublishingProfile(profile);
  }
  void deletePublishingProfile(const std::string& id) override {
    keyHeldAtDelete = keychain_.items.count(PublishingModel::keychainAccount(id)) > 0;
    if (refuse) throw core::WrenError(core::WrenError::Generic{"The profiles file does not read"});
    core::WrenCore::deletePublishingProfile(id);
  }
  bool refuse = false;
  std::optional<bool> keyHeldAtDelete;

 private:
  testing::FakeKeychain& keychain_;
};

TEST(PublishingProfileValidation, NamesAndSiteUrls) {
  constexpr const char* kName = "Give the profile a name.";
  constexpr const char* kHttps =
      "The site URL must start with \"https://\" (plain \"http://\" only for localhost or 127.0.0.1).";
  constexpr const char* kUserInfo = "The site URL must not hold a user name or password.";
  const struct {
    const char* name;
    const char* url;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"", "http://example.com", kName},  // the name is looked at first
      {" \n\t", "https://blog.example", kName},
      {"Blog", "https://blog.example/", nullptr},
      {"Blog", "  https://blog.example  \n", nullptr},
      {"Blog", "https://", kHttps},
      {"Blog", "HTTPS://blog.example", kHttps},
      {"Blog", "ftp://blog.example", kHttps},
      {"Blog", "", kHttps},
      {"Blog", "http://localhost", nullptr},
      {"Blog", "http://localhost:2368", nullptr},
      {"Blog", "http://localhost/blog/", nullptr},
      {"Blog", "http://127.0.0.1:8080/blog/", nullptr},
      {"Blog", "http://127.0.0.1", nullptr},
      {"Blog", " http://localhost:2368/ ", nullptr},
      {"Blog", "http://localhost.example.com/", kHttps},
      {"Blog", "http://localhostx/", kHttps},
      {"Blog", "http://127.0.0.10/", kHttps},
      {"Blog", "http://example.com/", kHttps},
      {"Blog", "http://localhost:x@example.com/", kUserInfo},
      {"Blog", "http://user@localhost/", kUserInfo},
      {"Blog", "https://user:secret@blog.example/", kUserInfo},
  };
  for (const auto& c : cases) {
    const auto refusal = PublishingModel::validateProfile(c.name, c.url);
    if (c.refusal) {
      EXPECT_EQ(refusal, std::optional<std::string>(c.refusal)) << c.name << " / " << c.url;
    } else {
      EXPECT_EQ(refusal, std::nullopt) << c.name << " / " << c.url;
    }
  }
}

class PublishingModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session->openFile(note);
    session->setContent("# Hello\n\nA first post.\n");
  }
  core::PublishingProfile profile(const std::string& id, const std::string& url, const std::string& key) {
    return core::PublishingProfile{id, "Blog " + id, core::PublishingPlatform::ghost, url, key, true};
  }
  // Every byte the core keeps in its data folder.
  std::string coreFiles() const {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(data.path())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      all += bytes.str();
    }
    return all;
  }
  void settle() {
    for (int turn = 0; turn < 10000 && model->isPublishing(); ++turn) {
      main.drain();
      if (model->isPublishing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(model->isPublishing());
  }

  wren::testing::TempDir data, work;
  testing::FakeKeychain keychain;
  std::shared_ptr<KeylessCore> core = std::make_shared<KeylessCore>(data.str(), keychain);
  std::shared_ptr<core::DocumentSession> session = core->newSession();
  const std::string note = work.write("Hello.md", "");
  ManualMainQueue main;
  WorkerQueue workers{1};
  sigc::signal<void()> profilesChanged;
  std::shared_ptr<PublishingModel> model =
      PublishingModel::create(PublishingServices{core, session, keychain, main, workers, profilesChanged});
};

TEST_F(PublishingModelTest, TheKeyLivesInTheKeyringAndARefusedChangePutsItBack) {
  int reloads = 0;
  profilesChanged.connect([&] { ++reloads; });
  const std::string key = "key-7:0123456789abcdef0123";
  ASSERT_TRUE(model->addProfile(profile("p", "https://blog.example/", key)));
  EXPECT_EQ(reloads, 1);
  ASSERT_EQ(model->publishingProfiles().size(), 1u);
  EXPECT_EQ(model->publishingProfiles()[0].apiKey, "");
  EXPECT_EQ(keychain.items.at("publishing-p"), std::make_pair(key, false));
  EXPECT_EQ(coreFiles().find("0123456789abcdef0123"), std::string::npos) << "the key reached the core's files";

  // An absent or empty key keeps the stored one; a new one replaces it.
  ASSERT_TRUE(model->updateProfile(profile("p", "https://blog.example/new/", "ignored"), std::nullopt));
  ASSERT_TRUE(model->updateProfile(profile("p", "https://blog.example/new/", "ignored"), ""));
  EXPECT_EQ(keychain.items.at("publishing-p").first, key);
  ASSERT_TRUE(model->updateProfile(profile("p", "https://blog.example/new/", ""), "key-7:fedcba"));
  EXPECT_EQ(keychain.items.at("publishing-p").first, "key-7:fedcba");
  EXPECT_EQ(model->publishingProfiles()[0].siteUrl, "https://blog.example/new/");
  EXPECT_EQ(reloads, 4);

  // Refused by the core: the keyring is as it was, the reason is kept, no window reloads.
  core->refuse = true;
  EXPECT_FALSE(model->addProfile(profile("q", "https://other.example/", "key-7:new-one")));
  EXPECT_EQ(keychain.items.count("publishing-q"), 0u);
  EXPECT_EQ(model->profileError(), "A profile with this id already exists");
  EXPECT_FALSE(model->updateProfile(profile("p", "https://blog.example/", ""), "key-7:lost"));
  EXPECT_EQ(keychain.items.at("publishing-p").first, "key-7:fedcba");
  EXPECT_FALSE(model->deleteProfile("p"));
  EXPECT_EQ(keychain.items.at("publishing-p").first, "key-7:fedcba");
  EXPECT_EQ(reloads, 4);

  // The key goes only after the core deleted the profile.
  core->refuse = false;
  ASSERT_TRUE(model->deleteProfile("p"));
  EXPECT_EQ(core->keyHeldAtDelete, true);
  EXPECT_EQ(keychain.items.count("publishing-p"), 0u);
  EXPECT_TRUE(model->publishingProfiles().empty());
  EXPECT_EQ(model->profileError(), std::nullopt);
}

TEST_F(PublishingModelTest, PublishesToTheGhostSiteWithTheKeyringsKeyOneAtATime) {
  wren::testing::GhostSite site;
  site.post_delay = std::chrono::milliseconds(300);
  ASSERT_TRUE(model->addProfile(profile("p", site.server.url("/blog/"), wren::testing::ghost_api_key)));
  model->setDefaultProfile("p");
  ASSERT_EQ(model->defaultProfile()->id, "p");

  model->publishWithDefaultProfile();
  EXPECT_TRUE(model->showingPublishSheet());
  EXPECT_TRUE(model->isPublishing());
  model->publish("p");  // the menu again while the first runs
  model->publishWithDefaultProfile();
  settle();
  ASSERT_TRUE(model->lastPublishResult());
  EXPECT_TRUE(model->lastPublishResult()->success) << model->lastPublishResult()->errorMessage.value_or("");
  EXPECT_EQ(model->lastPublishResult()->url, "https://blog.example/hello/");
  int posts = 0;
  for (const auto& request : site.server.requests()) {
    if (request.target.find("/posts/") == std::string::npos) continue;
    ++posts;
    EXPECT_TRUE(wren::testing::ghost_token_is_valid(request.header("Authorization")));
  }
  EXPECT_EQ(posts, 1);

  // A key the site refuses ends as a failed result that does not repeat the key.
  keychain.items["publishing-p"].first = "key-7:00112233445566778899aabbccddeeff";
  model->publish("p");
  settle();
  ASSERT_TRUE(model->lastPublishResult());
  EXPECT_FALSE(model->lastPublishResult()->success);
  EXPECT_EQ(model->lastPublishResult()->errorMessage.value_or("").find("00112233445566778899"), std::string::npos);

  // The sheet drops an earlier result when it appears while nothing publishes.
  model->clearLastResultUnlessPublishing();
  EXPECT_EQ(model->lastPublishResult(), std::nullopt);
}

TEST_F(PublishingModelTest, OnlyMarkdownIsPublishedAndNoUsableDefaultOnlyShowsTheSheet) {
  wren::testing::GhostSite site;
  ASSERT_TRUE(model->addProfile(profile("p", site.server.url("/blog/"), wren::testing::ghost_api_key)));

  // No default: the sheet opens and nothing is sent.
  model->publishWithDefaultProfile();
  EXPECT_TRUE(model->showingPublishSheet());
  EXPECT_FALSE(model->isPublishing());
  model->setShowingPublishSheet(false);

  model->setDefaultProfile("p");
  session->openFile(work.write("Drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  model->publishWithDefaultProfile();
  model->publish("p");
  EXPECT_FALSE(model->showingPublishSheet());
  EXPECT_FALSE(model->isPublishing());
  EXPECT_TRUE(site.server.requests().empty());
}

}  // namespace
}  // namespace wren::app
