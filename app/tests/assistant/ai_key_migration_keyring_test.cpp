// The AI key's move out of preferences.json on the real keyring.
#include <gtest/gtest.h>

#include "keyring_daemon.hpp"
#include "platform/secret_keychain.hpp"
#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

// The migration tests compare the file with this text byte for byte, so it stays one exact
// literal. The endpoint's host, api.example.com, names the keyring account the key should end up
// under.
const std::string kKeyringFileWithKey =
    R"({"selected_theme":"System","editor_font_size":14,"selected_syntax_theme":"Default",)"
    R"("ai_config":{"provider":"p","endpoint":"https://api.example.com/v1","model":"m","api_key":"sk-keyring-move"}})";

class AiKeyKeyringTest : public ::testing::Test, public testing::ViewModelFixture {
 protected:
  // The keychain has to be connected before makeModel, because making the model is what sets the
  // move going.
  void SetUp() override { app->connectKeychain(keychain); }
  std::shared_ptr<SecretKeychain> keychain = std::make_shared<SecretKeychain>("machine-here");
};

TEST_F(AiKeyKeyringTest, AWorkingKeyringTakesTheKeyOutOfThePreferences) {
  const std::string file = appData.write("preferences.json", kKeyringFileWithKey);
  auto model = makeModel();
  settle();
  // A second SecretKeychain built with the same name does the reading, so the key must have
  // reached the keyring itself and not just the fixture's object.
  EXPECT_EQ(SecretKeychain("machine-here").get(aiKeyAccount("api.example.com")), "sk-keyring-move");
  EXPECT_EQ(wren::testing::read_all(file).find("sk-keyring-move"), std::string::npos);
  EXPECT_EQ(app->core()->getPreferences().aiConfig.provider, "p");
  EXPECT_TRUE(alerts.empty());
}

TEST_F(AiKeyKeyringTest, AStoppedKeyringLeavesThePreferencesByteIdentical) {
  // Stopped before the model exists, so the very first attempt at the move already meets a dead
  // keyring.
  testing::stopKeyringDaemon();
  const std::string file = appData.write("preferences.json", kKeyringFileWithKey);
  auto model = makeModel();
  settle();
  EXPECT_EQ(wren::testing::read_all(file), kKeyringFileWithKey);
  EXPECT_EQ(aiKey().value("api.example.com"), "sk-keyring-move");
  EXPECT_EQ(alerts.size(), 1u);
}

}  // namespace
}  // namespace wren::app
