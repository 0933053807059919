// The file watcher on the real file system, with the window's 250 ms fold: another process saving
// the note by write-temp-and-rename, in place, and by deleting and writing it anew is each seen as
// one check, and a burst of writes as one.
#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "gtk_support.hpp"
#include "shell_script.hpp"
#include "outside_changes/gtk/disk_watcher.hpp"
#include "outside_changes/outside_change_model.hpp"
#include "support/glib_scheduler.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

using namespace std::chrono_literals;
using testing::spinFor;
using testing::spinUntil;

class DiskWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::startGtk();
    std::ofstream(note) << "first\n";
    watcher = std::make_unique<DiskWatcher>(note, [this] { fold = scheduler.schedule(OutsideChangeModel::kCheckDelay, [this] { ++checks; }); });
    ASSERT_TRUE(watcher->watching());
  }
  // Runs `script` in another process (sh), with NOTE and DIR set.
  void otherProcess(const std::string& script) {
    ASSERT_EQ(testing::runShellScript("NOTE='" + note + "' DIR='" + folder.str() + "'; " + script), "");
  }
  // The checks seen once the fold has been quiet for well over its delay.
  int checksOnceQuiet() {
    spinUntil([this] { return checks > 0 && !fold.pending(); }, 10s);
    spinFor(OutsideChangeModel::kCheckDelay * 3);
    return checks;
  }

  wren::testing::TempDir folder;
  std::string note = folder.str() + "/note.md";
  GlibScheduler scheduler;
  TimerHandle fold;  // restarted by every event, as the window folds them
  std::unique_ptr<DiskWatcher> watcher;
  int checks = 0;
};

TEST_F(DiskWatcherTest, EachWayAnotherProgramSavesIsSeenOnce) {
  const char* saves[] = {
      // A temporary file renamed over the note; the note renamed again after that is still followed.
      "printf 'second\\n' > \"$DIR/.note.tmp\" && mv \"$DIR/.note.tmp\" \"$NOTE\"",
      "printf 'third\\n' > \"$DIR/.note.tmp\" && mv \"$DIR/.note.tmp\" \"$NOTE\"",
      // In place.
      "printf 'fourth\\n' >> \"$NOTE\"",
      // Deleted, then written anew.
      "rm \"$NOTE\"",
      "printf 'fifth\\n' > \"$NOTE\"",
  };
  for (const char* save : saves) {
    SCOPED_TRACE(save);
    checks = 0;
    otherProcess(save);
    EXPECT_EQ(checksOnceQuiet(), 1);
  }
  // A file beside the note is none of its business.
  checks = 0;
  otherProcess("printf 'x' > \"$DIR/other.md\"");
  spinFor(OutsideChangeModel::kCheckDelay * 3);
  EXPECT_EQ(checks, 0);
}

TEST_F(DiskWatcherTest, FiftyWritesInAHundredMillisecondsGiveOneCheck) {
  std::thread writer([this] {
    for (int i = 0; i < 50; ++i) {
      std::ofstream(note, std::ios::app) << i << "\n";
      std::this_thread::sleep_for(2ms);
    }
  });
  spinUntil([this] { return checks > 0; }, 10s);
  writer.join();
  EXPECT_EQ(checksOnceQuiet(), 1);
}

TEST_F(DiskWatcherTest, AReleasedWatcherReportsNothing) {
  watcher.reset();
  otherProcess("printf 'late\\n' >> \"$NOTE\"");
  spinFor(OutsideChangeModel::kCheckDelay * 3);
  EXPECT_EQ(checks, 0);
}

}  // namespace
}  // namespace wren::app
