// The AI key an older version left in preferences.json moves into the keyring, and leaves the
// file only once the keyring hands it back.
#include <gtest/gtest.h>

#include "fake_keychain.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using Mode = testing::FakeKeychain::Mode;

// The key has a space at each end and one inside, so any trimming or splitting during the move
// would show in the comparisons below.
const std::string kFileWithKey =
    R"({"selected_theme":"System","editor_font_size":14,"selected_syntax_theme":"Default",)"
    R"("ai_config":{"provider":"p","endpoint":"https://api.example.com/v1","model":"m","api_key":" sk-old key "}})";

// The host of the endpoint that file names: the key was entered for it.
const std::string kEnteredHost = "api.example.com";

class AiKeyMigrationTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  // Connects the fake before any model exists. Each test then sets its mode or items and writes
  // the preferences first, and calls makeModel last, since the move runs from there.
  void SetUp() override { app->connectKeychain(keychain); }
  std::shared_ptr<testing::FakeKeychain> keychain = std::make_shared<testing::FakeKeychain>();
};

TEST_F(AiKeyMigrationTest, AWorkingKeyringTakesTheKeyAndThePreferencesAreRewrittenWithoutIt) {
  const std::string file = appData.write("preferences.json", kFileWithKey);
  auto model = makeModel();
  // Checked before settle(), so the move has to be complete when makeModel returns and may not be
  // left to queued work.
  EXPECT_EQ(keychain->items.at(aiKeyAccount(kEnteredHost)), std::make_pair(std::string(" sk-old key "), false))
      << "stored unchanged, for every device";
  const auto prefs = app->core()->getPreferences();
  EXPECT_EQ(prefs.aiConfig.apiKey, std::nullopt);
  EXPECT_EQ(prefs.aiConfig.provider, "p") << "the rest of the preferences survive";
  // Searching for the prefix alone also catches a key that was trimmed or cut short on its way
  // back into the file.
  EXPECT_EQ(wren::testing::read_all(file).find("sk-old"), std::string::npos);
  EXPECT_EQ(aiKey().value(kEnteredHost), " sk-old key ");
  EXPECT_EQ(aiKey().value("other.example.com"), "") << "the key goes to no other host";
  settle();
  EXPECT_TRUE(alerts.empty());
}

// One way for the keyring to fail. The name becomes the end of the test's name, as in
// Keyrings/AiKeyMigrationFailureTest.LeavesTheFileAsItIsKeepsTheKeyAndAlertsOnce/failsReads.
struct FailingKeyring {
  const char* name;
  Mode mode;
};

// Takes SetUp and the fake from the plain fixture and adds only the parameter, so the failing
// cases start from the same state as the working one.
class AiKeyMigrationFailureTest : public AiKeyMigrationTest, public ::testing::WithParamInterface<FailingKeyring> {};

TEST_P(AiKeyMigrationFailureTest, LeavesTheFileAsItIsKeepsTheKeyAndAlertsOnce) {
  keychain->mode = GetParam().mode;
  const std::string file = appData.write("preferences.json", kFileWithKey);
  auto model = makeModel();
  settle();
  EXPECT_EQ(wren::testing::read_all(file), kFileWithKey);
  EXPECT_EQ(aiKey().value(kEnteredHost), " sk-old key ") << "usable in this run";
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("AI Key Not Stored"), std::string::npos);
  // Until the key leaves the file no save runs, and the alert says so.
  EXPECT_NE(alerts[0].find("settings are not saved until the key is stored or removed"), std::string::npos)
      << alerts[0];

  // Later saves and windows neither drop the key nor alert again.
  app->appearance().setFontSize(20);
  // A scheduled save is due after 500 ms, so advancing a full second means the unchanged file
  // shows a save that was held back, not one still waiting. The font size changed just before
  // gives that save something to write.
  preferences().scheduleSave(model->preferencesPart());
  clock.advance(1s);
  // A second window goes through the move again and fails again. The alert count must stay at one
  // for the whole process, not one per window.
  auto second = makeModel();
  model->newDocument();
  settle();
  EXPECT_EQ(wren::testing::read_all(file), kFileWithKey);
  EXPECT_EQ(alerts.size(), 1u);
}

// gtest accepts only letters, digits and underscores in these generated names and requires them to
// be unique, which a new entry must respect.
INSTANTIATE_TEST_SUITE_P(Keyrings, AiKeyMigrationFailureTest,
                         ::testing::Values(FailingKeyring{"refusesWrites", Mode::refusesWrites},
                                           FailingKeyring{"failsReads", Mode::failsReads},
                                           FailingKeyring{"garblesWrites", Mode::garblesWrites}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiKeyMigrationTest, AKeyringThatRecoversLaterTakesTheKeyThen) {
  keychain->mode = Mode::refusesWrites;
  const std::string file = appData.write("preferences.json", kFileWithKey);
  auto first = makeModel();
  settle();
  // The keyring recovers while the process runs. Nothing retries by itself here: making the second
  // window is what repeats the move, and the single alert counted below is the one from the first
  // attempt.
  keychain->mode = Mode::working;
  auto second = makeModel();
  settle();
  EXPECT_EQ(app->core()->getPreferences().aiConfig.apiKey, std::nullopt);
  EXPECT_EQ(keychain->items.at(aiKeyAccount(kEnteredHost)).first, " sk-old key ");
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(AiKeyMigrationTest, WithoutAKeyInThePreferencesTheKeyringsKeyIsUsedAndNothingIsWritten) {
  keychain->items[aiKeyAccount("127.0.0.1")] = {"sk-in-keyring", false};
  auto model = makeModel();
  EXPECT_EQ(aiKey().value("127.0.0.1"), "sk-in-keyring");
  // The item disappears behind the model's back. Making a new document has to read the keyring
  // again, otherwise the key loaded earlier would still be returned below.
  keychain->items.clear();
  model->newDocument();
  settle();
  EXPECT_EQ(aiKey().value("127.0.0.1"), "") << "a missing item reads as empty";
  EXPECT_TRUE(alerts.empty());
}

// The one keyring entry older versions kept for every provider.
TEST_F(AiKeyMigrationTest, TheOlderSingleEntryMovesToTheHostThePreferencesName) {
  // No api_key in this file, so the single older entry is the only source of a key. The host is
  // written API.example.com while the account expected below is the lower-case one, so the host's
  // case must be folded before the account is named.
  appData.write("preferences.json",
                R"({"selected_theme":"System","editor_font_size":14,"selected_syntax_theme":"Default",)"
                R"("ai_config":{"provider":"p","endpoint":"https://API.example.com/v1/chat/completions","model":"m"}})");
  keychain->items[kAiKeyAccount] = {"sk-single", false};
  auto model = makeModel();
  EXPECT_EQ(aiKey().value(kEnteredHost), "sk-single");
  EXPECT_EQ(keychain->items.at(aiKeyAccount(kEnteredHost)).first, "sk-single");
  EXPECT_EQ(keychain->items.count(kAiKeyAccount), 0u);
  EXPECT_EQ(aiKey().value("openrouter.ai"), "");

  // A host that has its own key keeps it; the older entry is dropped all the same.
  keychain->items[kAiKeyAccount] = {"sk-stale", false};
  // Making a new document runs the move a second time on the same model, now with both entries
  // present. The host's own sk-single must win over sk-stale.
  model->newDocument();
  settle();
  EXPECT_EQ(aiKey().value(kEnteredHost), "sk-single");
  EXPECT_EQ(keychain->items.count(kAiKeyAccount), 0u);
}

TEST_F(AiKeyMigrationTest, AnOlderEntryTheKeyringWillNotMoveStaysWhereItIs) {
  keychain->items[kAiKeyAccount] = {"sk-single", false};
  // The older entry is the only copy of the key. It may go only once the host's entry has been
  // written, so a refused write has to leave it in place.
  keychain->mode = Mode::refusesWrites;
  auto model = makeModel();
  EXPECT_EQ(keychain->items.at(kAiKeyAccount).first, "sk-single");
}

}  // namespace
}  // namespace wren::app
