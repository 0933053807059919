// What the restore preview and the workspace rows say: the count lines (the left-alone one only
// when some file is), the files touched with their action words, and the changed-files phrase.
#include <gtest/gtest.h>

#include "history/restore_preview_rows.hpp"

namespace wren::app {
namespace {

namespace core = wrenfold_core;

TEST(RestorePreviewRows, CountLinesShowZerosButNoLeftAloneLineWithoutOne) {
  // Each case gives the three counts and the exact lines expected. The overwrite and recreate
  // lines appear even at zero, so {0, 0, 0} gives two lines and {3, 1, 2} gives three.
  const struct {
    uint32_t overwrite, recreate, leftAlone;
    std::vector<std::string> lines;
  } cases[] = {
      {0, 0, 0, {"0 file(s) will be overwritten", "0 file(s) will be recreated"}},
      {3, 1, 2,
       {"3 file(s) will be overwritten", "1 file(s) will be recreated",
        "2 file(s) added since this point will be left alone"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> shown;
    std::vector<bool> accented;
    // The preview is built with an empty file list, which shows that the lines come from the count
    // fields and not from counting files.
    for (const auto& line : restorePreviewCounts({{}, c.overwrite, c.recreate, c.leftAlone})) {
      shown.push_back(line.text);
      accented.push_back(line.accent);
    }
    EXPECT_EQ(shown, c.lines);
    // The size is tested first so that index 2 is read only when a third line exists: with
    // leftAlone 0 there are two lines and both sides are false, with 2 both are true.
    EXPECT_EQ(accented.size() == 3 && accented[2], c.leftAlone != 0) << "only the left-alone line is accented";
  }
}

TEST(RestorePreviewRows, FilesKeepTheirOrderAndUnchangedOnesGetNoRow) {
  // Four files but counts of 1, 1, 1: the unchanged "same.md" belongs to no count. It sits between
  // two others so that dropping it also tests the order of the rest.
  const core::RestorePreview preview{{{"a.md", core::RestoreAction::willOverwrite},
                                      {"same.md", core::RestoreAction::unchanged},
                                      {"gone.md", core::RestoreAction::willRecreate},
                                      {"new.md", core::RestoreAction::willBeLeftAlone}},
                                     1, 1, 1};
  std::vector<std::string> rows;
  for (const auto& file : restorePreviewFiles(preview)) rows.push_back(file.path + " " + file.action);
  EXPECT_EQ(rows, (std::vector<std::string>{"a.md Overwrite", "gone.md Recreate", "new.md Left alone"}));
}

TEST(RestorePreviewRows, ChangedFilesPhrase) {
  // Only 1 takes the singular; 0 is plural like the larger counts.
  const std::pair<uint32_t, const char*> cases[] = {{0, "0 files changed"}, {1, "1 file changed"}, {25, "25 files changed"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(filesChangedText(count), text);
}

}  // namespace
}  // namespace wren::app
