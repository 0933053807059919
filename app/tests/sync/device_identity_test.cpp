// This device's identity: what is stored where, and what is made afresh.
#include <gtest/gtest.h>

#include "fake_keychain.hpp"
#include "sync/device_identity.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

// What is in place before the load. An unset member is never written, which differs from an empty
// string: NothingStored has no id, EmptyId has "".
struct Stored {
  std::optional<std::string> id, label, nonce;
};
struct IdentityCase {
  const char* name;
  Stored stored;
  // True needs the matching stored value, since the test dereferences it. A false keepsId demands
  // a non-empty id unlike the stored one; a false keepsNonce demands only a non-empty nonce.
  bool keepsId, keepsNonce;
  std::string expectedLabel;  // "" = the host label with the id's start
  // False means the load must leave both the defaults file and the keychain exactly as they were.
  bool writes;
};

class DeviceIdentityTest : public ::testing::TestWithParam<IdentityCase> {
 protected:
  // coreData comes before core because members are built in order and core takes its path.
  wren::testing::TempDir home, coreData;
  wrenfold_core::WrenCore core{coreData.str()};
  testing::FakeKeychain keychain;
};

TEST_P(DeviceIdentityTest, LoadsOrMakesTheIdentity) {
  const IdentityCase& c = GetParam();
  const std::string defaultsFile = home.file("defaults.ini");
  {
    UserDefaults seed(defaultsFile);
    if (c.stored.id) seed.setString(kDeviceIdKey, *c.stored.id);
    if (c.stored.label) seed.setString(kDeviceLabelKey, *c.stored.label);
    seed.setString("unrelated", "x");  // so the file exists and its bytes can be compared
  }
  if (c.stored.nonce) keychain.items[kDeviceNonceAccount] = {*c.stored.nonce, true};
  // Both snapshots are taken after seeding, so any difference found later was made by the load
  // itself.
  const std::string before = wren::testing::read_all(defaultsFile);
  const auto itemsBefore = keychain.items;

  UserDefaults defaults(defaultsFile);
  const auto identity = loadOrCreateDeviceIdentity(core, defaults, keychain, kDeviceNonceAccount, "Host Label");

  // A default label depends on the id, which may be new, so the expected text is built from the
  // returned id.
  EXPECT_EQ(identity.label, c.expectedLabel.empty() ? defaultDeviceLabel("Host Label", identity.id) : c.expectedLabel);
  if (c.keepsId) EXPECT_EQ(identity.id, *c.stored.id);
  else EXPECT_FALSE(identity.id.empty() || identity.id == c.stored.id.value_or(""));
  if (c.keepsNonce) EXPECT_EQ(identity.instanceNonce, *c.stored.nonce);
  else EXPECT_FALSE(identity.instanceNonce.empty());

  if (!c.writes) {
    EXPECT_EQ(wren::testing::read_all(defaultsFile), before);
    EXPECT_EQ(keychain.items, itemsBefore);
    return;
  }
  // What was returned is what the next load finds.
  UserDefaults reread(defaultsFile);
  EXPECT_EQ(reread.string(kDeviceIdKey), identity.id);
  EXPECT_EQ(reread.string(kDeviceLabelKey), identity.label);
  EXPECT_EQ(keychain.items.at(kDeviceNonceAccount), std::make_pair(identity.instanceNonce, true))
      << "the nonce is kept for this device only";
}

// IdWithoutLabel writes nothing, so its default label is returned but not stored. EmptyId counts
// as having no identity: the id is made anew and "Old Label" gives way to the default label, which
// is then stored.
INSTANTIATE_TEST_SUITE_P(
    Matrix, DeviceIdentityTest,
    ::testing::Values(
        IdentityCase{"NothingStored", {}, false, false, "", true},
        IdentityCase{"IdAndLabelWithoutNonce", {"dev-1", "Studio", std::nullopt}, true, false, "Studio", true},
        IdentityCase{"IdWithoutLabel", {"dev-1", std::nullopt, "nonce-1"}, true, true, "", false},
        IdentityCase{"EverythingStored", {"dev-1", "Desk", "nonce-1"}, true, true, "Desk", false},
        IdentityCase{"EmptyId", {"", "Old Label", "nonce-1"}, false, false, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty label counts as a stored choice, unlike a missing one, so no default replaces it. The
// id comes from the defaults and stays "dev-1" across both loads, while the nonce has no keyring
// to be kept in and differs each time.
TEST(DeviceIdentity, AStoredEmptyLabelIsKeptAndAnUnreachableKeyringGivesAFreshNonceEachTime) {
  wren::testing::TempDir home, coreData;
  wrenfold_core::WrenCore core(coreData.str());
  UserDefaults defaults(home.file("defaults.ini"));
  defaults.setString(kDeviceIdKey, "dev-1");
  defaults.setString(kDeviceLabelKey, "");
  NoKeyring keychain;
  const auto first = loadOrCreateDeviceIdentity(core, defaults, keychain, kDeviceNonceAccount, "Host");
  const auto second = loadOrCreateDeviceIdentity(core, defaults, keychain, kDeviceNonceAccount, "Host");
  EXPECT_EQ(first.id, "dev-1");
  EXPECT_EQ(first.label, "");
  EXPECT_NE(first.instanceNonce, second.instanceNonce);
}

TEST(DeviceIdentity, TheHostLabelFallsBackToTheHostNameThenToThisDevice) {
  // The first argument wins when it has text, then the host name, then the fixed wording.
  EXPECT_EQ(deviceLabelFrom("Studio Mac", "studio"), "Studio Mac");
  EXPECT_EQ(deviceLabelFrom("", "studio"), "studio");
  EXPECT_EQ(deviceLabelFrom("", ""), "This device");
  // Two machines both called "studio" are two devices in every list.
  EXPECT_NE(defaultDeviceLabel("studio", "3f9a0000"), defaultDeviceLabel("studio", "c41b0000"));
  // The suffix is the start of the id: "3f9a0000" gives "3f9a", and "c41b0000" gives a different
  // one for the same host name.
  EXPECT_EQ(defaultDeviceLabel("studio", "3f9a0000"), "studio (3f9a)");
}

}  // namespace
}  // namespace wren::app
