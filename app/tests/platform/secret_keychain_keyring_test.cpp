// The keychain against a real keyring daemon on a private session bus (see scripts/keyring-test).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "keyring_daemon.hpp"
#include "platform/secret_keychain.hpp"

namespace wren::app {
namespace {

using testing::keyringOnBus;
using testing::stopKeyringDaemon;

// Two machine ids over the same keyring let one process play two devices that share it.
constexpr const char* kHere = "machine-here";
constexpr const char* kElsewhere = "machine-elsewhere";

// Items under the account, counted through libsecret itself (any schema, any attributes).
int itemCount(const std::string& account) {
  // The table has no free functions and copies nothing, so the strings put in it must outlive the
  // search.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(kKeychainService));
  g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  // Without SECRET_SEARCH_ALL the search returns a single match at most, and a duplicate item
  // would go uncounted. The null schema leaves the match to the two attributes.
  GList* items = secret_service_search_sync(service, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
  g_hash_table_unref(attributes);
  EXPECT_EQ(error, nullptr) << (error ? error->message : "");
  if (error) g_error_free(error);
  const int count = static_cast<int>(g_list_length(items));
  // The list and a reference to each item belong to the caller, so both are released here.
  g_list_free_full(items, g_object_unref);
  g_object_unref(service);
  return count;
}

// Reads each regular file whole and as binary, so the text is found in a database or any other
// format that stores it as plain bytes.
bool anyFileHolds(const std::filesystem::path& folder, const std::string& needle) {
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
    if (!at->is_regular_file()) continue;
    std::ifstream file(at->path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.find(needle) != std::string::npos) return true;
  }
  return false;
}

TEST(SecretKeychain, RunsOnAPrivateKeyring) {
  ASSERT_NE(std::getenv("WREN_KEYRING_DAEMON_PID"), nullptr) << "run through scripts/keyring-test";
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "a locked keyring would open a dialog";
  EXPECT_TRUE(keyringOnBus());
}

// The tests share one daemon and its items, and this one needs "ai-api-key" never to have been
// written. It therefore comes before the others that write that account.
TEST(SecretKeychain, NeverWrittenIsAbsentAndTwoWritesLeaveOneItemWithTheSecond) {
  SecretKeychain keychain(kHere);
  EXPECT_EQ(keychain.get("ai-api-key"), std::nullopt);
  EXPECT_TRUE(keychain.set("first", "ai-api-key", false));
  EXPECT_TRUE(keychain.set("second value", "ai-api-key", false));
  EXPECT_EQ(keychain.get("ai-api-key"), "second value");
  EXPECT_EQ(itemCount("ai-api-key"), 1);
}

TEST(SecretKeychain, NonUtf8DataReadsAsAbsent) {
  SecretKeychain keychain(kHere);
  // The length is given so that exactly four bytes are stored; 0xff and 0xfe never occur in UTF-8.
  EXPECT_TRUE(keychain.set(std::string("ab\xff\xfe", 4), "ai-api-key", false));
  // The item is there, so the absent answer below comes from reading it and not from a failed
  // write.
  EXPECT_EQ(itemCount("ai-api-key"), 1);
  EXPECT_EQ(keychain.get("ai-api-key"), std::nullopt);
}

// One account is the other plus a final slash, so a lookup by prefix or by normalized path would
// remove both.
TEST(SecretKeychain, AccountsThatDifferOnlyInASuffixAreIndependent) {
  SecretKeychain keychain(kHere);
  ASSERT_TRUE(keychain.set("token a", "sync-token-/notes", false));
  ASSERT_TRUE(keychain.set("token b", "sync-token-/notes/", false));
  EXPECT_TRUE(keychain.remove("sync-token-/notes"));
  EXPECT_EQ(keychain.get("sync-token-/notes"), std::nullopt);
  EXPECT_EQ(keychain.get("sync-token-/notes/"), "token b");
}

TEST(SecretKeychain, RemovingAMissingItemSucceeds) {
  SecretKeychain keychain(kHere);
  // A missing item is not an unavailable keyring: removal reports success and the signal stays
  // silent.
  bool told = false;
  keychain.unavailable.connect([&](const std::string&) { told = true; });
  EXPECT_TRUE(keychain.remove("publishing-none"));
  EXPECT_FALSE(told);
}

// The third argument marks an item as device-only. The item is still in the shared keyring, but
// only a keychain with the machine id that wrote it reads it back.
TEST(SecretKeychain, ADeviceOnlyItemOfAnotherMachineReadsAsAbsent) {
  SecretKeychain elsewhere(kElsewhere), here(kHere);
  ASSERT_TRUE(elsewhere.set("their nonce", "wren-device-instance-nonce", true));
  EXPECT_EQ(elsewhere.get("wren-device-instance-nonce"), "their nonce");
  EXPECT_EQ(here.get("wren-device-instance-nonce"), std::nullopt);

  // A write here replaces the stale copy rather than updating the other machine's item.
  ASSERT_TRUE(here.set("our nonce", "wren-device-instance-nonce", true));
  EXPECT_EQ(here.get("wren-device-instance-nonce"), "our nonce");
  EXPECT_EQ(elsewhere.get("wren-device-instance-nonce"), std::nullopt);
  // One item is left, which is why the other machine now reads nothing: its copy was replaced, not
  // kept alongside.
  EXPECT_EQ(itemCount("wren-device-instance-nonce"), 1);
}

// The scope is fixed by the item already stored. The second write asks for device-only, yet the
// other machine still reads "two", so only the value changed.
TEST(SecretKeychain, AnItemForEveryDeviceKeepsItsScopeWhenWrittenAsDeviceOnly) {
  SecretKeychain here(kHere), elsewhere(kElsewhere);
  ASSERT_TRUE(here.set("one", "ai-api-key", false));
  ASSERT_TRUE(here.set("two", "ai-api-key", true));
  EXPECT_EQ(elsewhere.get("ai-api-key"), "two");
}

// Must stay the last test here, because it stops the daemon that the others need.
TEST(SecretKeychain, WithTheDaemonStoppedAWriteFailsAndNothingIsWrittenElsewhere) {
  SecretKeychain keychain(kHere);
  std::vector<std::string> told;
  keychain.unavailable.connect([&](const std::string& why) { told.push_back(why); });
  stopKeyringDaemon();

  // A distinctive text, so that finding it in a file can only mean this write put it there.
  const std::string secret = "sk-never-in-a-file-7c1d";
  EXPECT_FALSE(keychain.set(secret, "ai-api-key", false));
  EXPECT_EQ(keychain.get("ai-api-key"), std::nullopt);
  EXPECT_FALSE(keychain.remove("ai-api-key"));
  // Three calls failed above, but the signal fired only for the first of them.
  EXPECT_EQ(told.size(), 1u) << "the user is told once";

  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data, nullptr);
  // The search starts one level above the data folder, so it also covers the folders beside it.
  const auto scratch = std::filesystem::path(data).parent_path();
  EXPECT_FALSE(anyFileHolds(scratch, secret));
}

}  // namespace
}  // namespace wren::app
