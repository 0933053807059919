/*
 * Tests the settings store through the file it leaves on disk: values written by one object are
 * read back by a fresh one on the same path, so a value kept only in memory would fail. The cases
 * run from a full round trip, through text that cannot be read as asked, to a write the folder
 * refuses. Every test works in its own temporary directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include "support/atomic_file.hpp"
#include "support/user_defaults.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;

TEST(UserDefaults, ValuesSurviveARestartAndKeysMayHoldAnyText) {
  wren::testing::TempDir dir;
  const fs::path file = dir.path() / "config" / "wrenfold" / "defaults.ini";
  const std::string odd = "wren.foldersync.enabled./home/u/My Notes=[x]%20#1";
  {
    // The inner scope destroys the writer before the file is opened again, which stands in for the
    // restart.
    UserDefaults defaults(file);
    defaults.setNumber("workspaceSidebarWidth", 260.5);
    defaults.setNumber("fontSize", 14);
    defaults.setBoolean(odd, true);
    defaults.setString("wren.device.label", "Laptop\nwith a line break");
  }
  UserDefaults reread(file);
  EXPECT_EQ(reread.number("workspaceSidebarWidth"), 260.5);
  EXPECT_EQ(reread.number("fontSize"), 14.0);
  EXPECT_EQ(reread.boolean(odd), true);
  EXPECT_EQ(reread.string("wren.device.label"), "Laptop\nwith a line break");
  EXPECT_FALSE(reread.string("missing"));
  reread.remove(odd);
  EXPECT_FALSE(UserDefaults(file).boolean(odd));
  // No temporary file is left beside the defaults.
  size_t entries = 0;
  // The folder holds defaults.ini alone, so a leftover temporary file would make the count 2.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(UserDefaults, BadInputIsRefusedOrReadAsMissing) {
  wren::testing::TempDir dir;
  const fs::path file = dir.path() / "defaults.ini";
  // Each value fails its typed read: "big" is no number, "yes" is not taken as a boolean, and
  // "inf" is not finite.
  writeFileAtomically(file, "[defaults]\nfontSize=big\nflag=yes\nwidth=inf\n");
  UserDefaults defaults(file);
  EXPECT_FALSE(defaults.number("fontSize"));
  EXPECT_FALSE(defaults.boolean("flag"));
  EXPECT_FALSE(defaults.number("width"));
  EXPECT_THROW(defaults.setNumber("fontSize", std::numeric_limits<double>::infinity()), std::invalid_argument);
  // The raw text outlives both the failed numeric read and the refused setNumber.
  EXPECT_EQ(defaults.string("fontSize"), "big");

  writeFileAtomically(file, "not a key file [");
  EXPECT_FALSE(UserDefaults(file).string("fontSize"));
}

TEST(UserDefaults, AFailedWriteKeepsTheOldFileAndTheOldValue) {
  wren::testing::TempDir dir;
  const fs::path folder = dir.path() / "ro";
  fs::create_directories(folder);
  UserDefaults defaults(folder / "defaults.ini");
  defaults.setString("a", "1");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // Root can write whatever the mode bits say, so the failure below would not happen.
  if (::access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore permissions";
  EXPECT_THROW(defaults.setString("a", "2"), std::system_error);
  // After the throw the same object still answers "1", so memory never runs ahead of the disk.
  EXPECT_EQ(defaults.string("a"), "1");
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(UserDefaults(folder / "defaults.ini").string("a"), "1");
}

}  // namespace
}  // namespace wren::app
