// The folder sync section's texts: where the folder lives, when each device last published and
// which rows may be removed.
#include <gtest/gtest.h>

#include "sync/folder_sync_section_rows.hpp"

namespace wren::app {
namespace {

// A fixed clock reading handed to each call that needs one, so no expected text depends on when
// the test runs. Times in the cases are written as offsets from it.
constexpr int64_t kNow = 1'800'000'000;

TEST(FolderSyncSectionRows, LocationLineNamesTheProviderOrWarns) {
  EXPECT_EQ(locationLine(SyncLocation{"Box"}), (LocationLine{"This folder is in Box", true}));
  EXPECT_EQ(locationLine(SyncLocation{"Google Drive"}).text, "This folder is in Google Drive");
  const LocationLine local = locationLine(SyncLocation{});
  EXPECT_FALSE(local.synced);
  // Just the opening of the warning is compared, so the advice that follows it can be reworded
  // without touching this test.
  EXPECT_TRUE(local.text.starts_with("This folder isn't in a synced location, so your notes stay on this device."))
      << local.text;
}

// Both the clock and the locale are passed in, so the wording can't vary with the machine. The
// two-hour row is 2 * 3600 + 1799 = 8999 seconds, one short of two and a half hours, so it reads
// "2 hours" whether the fraction is rounded or cut.
TEST(FolderSyncSectionRows, LastSeenTextInWords) {
  const struct {
    int64_t lastSeen;
    const char* text;
  } cases[] = {
      {0, "No history published yet"},
      {-5, "No history published yet"},  // before the epoch: never published
      {kNow, "Last version in 0 seconds"},
      {kNow - 45, "Last version 45 seconds ago"},
      {kNow - 3600, "Last version 1 hour ago"},
      {kNow - 2 * 3600 - 1799, "Last version 2 hours ago"},
      {kNow - 3 * 86400, "Last version 3 days ago"},
      {kNow - 14 * 86400, "Last version 2 weeks ago"},
      {kNow - 400 * 86400, "Last version 1 year ago"},
      {kNow + 120, "Last version in 2 minutes"},  // another machine's clock runs ahead
  };
  for (const auto& c : cases) EXPECT_EQ(lastSeenText(c.lastSeen, kNow, "en_US"), c.text) << c.lastSeen;
}

// This device's row carries an empty removal text, while the other's names the device. A last seen
// time of 0 doesn't take the removal away. Comparing whole vectors also fixes the order of the
// rows.
TEST(FolderSyncSectionRows, OnlyOtherDevicesCanBeRemoved) {
  const std::vector<FolderSyncModel::Device> devices{
      {"me", "Desk", kNow - 60, 2, true, false},
      {"b", "Laptop", 0, 1, false, false},
  };
  const std::vector<DeviceRow> rows = deviceRows(devices, kNow, "en_US");
  EXPECT_EQ(rows, (std::vector<DeviceRow>{{"me", "Desk", "Last version 1 minute ago", true, ""},
                                          {"b", "Laptop", "No history published yet", false, "Remove Laptop"}}));
}

}  // namespace
}  // namespace wren::app
