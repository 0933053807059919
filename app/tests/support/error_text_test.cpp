// The alert's sentence for every case of the core's error and for the system's errors on a file,
// with the file named and without one: never the system's own wording.
#include <gtest/gtest.h>

#include "support/error_text.hpp"

namespace wren::app {
namespace {

using wrenfold_core::WrenError;
using Act = FileAttempt::Act;

TEST(ErrorSentence, EachCoreCaseAndSystemErrorReadsAsASentenceNamingTheFile) {
  const std::optional<FileAttempt> none;
  const FileAttempt opening{"/notes/latin1.md", Act::open};
  const FileAttempt saving{"/notes/a.md", Act::save};
  const struct {
    WrenError error;
    std::optional<FileAttempt> file;
    const char* sentence;
  } cases[] = {
      // The system's errors, as the core passes them on.
      {WrenError::IoError{"stream did not contain valid UTF-8"}, opening,
       "\u201Clatin1.md\u201D is not UTF-8 text, so it cannot be opened here."},
      {WrenError::IoError{"stream did not contain valid UTF-8"}, none,
       "The file is not UTF-8 text, so it cannot be opened here."},
      {WrenError::IoError{"Permission denied (os error 13)"}, opening,
       "You don't have permission to open \u201Clatin1.md\u201D."},
      {WrenError::IoError{"Operation not permitted (os error 1)"}, saving,
       "You don't have permission to save \u201Ca.md\u201D."},
      {WrenError::IoError{"Read-only file system (os error 30)"}, saving,
       "You don't have permission to save \u201Ca.md\u201D."},
      {WrenError::IoError{"Permission denied (os error 13)"}, none, "You don't have permission to open the file."},
      {WrenError::IoError{"No such file or directory (os error 2)"}, opening,
       "\u201Clatin1.md\u201D could not be found. It may have been moved, renamed or deleted."},
      {WrenError::IoError{"No space left on device (os error 28)"}, saving,
       "\u201Ca.md\u201D could not be saved because the disk is full."},
      {WrenError::IoError{"Disk quota exceeded (os error 122)"}, none,
       "The file could not be saved because the disk is full."},
      // Of no cause a user can act on: the core's sentence, after the file's name.
      {WrenError::IoError{"Input/output error (os error 5)"}, saving, "\u201Ca.md\u201D: Input/output error (os error 5)"},
      {WrenError::IoError{"The file is larger than allowed"}, none, "The file is larger than allowed"},
      // The core's own cases.
      {WrenError::Generic{"Workspace path is not a directory"}, none, "Workspace path is not a directory"},
      {WrenError::JsonError{"expected value at line 1 column 1"}, none, "expected value at line 1 column 1"},
      {WrenError::SyncFailed{wrenfold_core::SyncError::network, "The sync server stopped answering."}, none,
       "The sync server stopped answering."},
      {WrenError::FileChangedOnDisk{"/notes/a.md"}, saving,
       "\u201Ca.md\u201D changed on disk since it was opened. Reload it, or keep your version and save again."},
      {WrenError::NothingToMerge{}, none, "There's nothing to merge: the file on disk matches your last save."},
      {WrenError::AlreadyOpen{7}, opening, "That file is already open in another window."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.what());
    EXPECT_EQ(errorSentence(c.error, c.file), c.sentence);
  }
}

}  // namespace
}  // namespace wren::app
