/*
 * Checks WrenError from three sides: the text it shows, the fields its variants keep, and the way
 * operating system errors become messages. The errors are built through named factory functions,
 * then read back through display(), what(), as<T>() or the index of the variant. The shown text
 * can hold less than the variant does, so fields are tested apart from texts.
 */
#include "error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace wren {
namespace {

TEST(WrenError, DisplayTexts) {
  struct Case {
    WrenError error;
    std::string display;
  };
  // A changed file is shown by the last component of its path, and a trailing slash is ignored, so
  // /a/b/ gives b. Where no such name exists, as in / or /a/.., the whole path is shown. The byte
  // 0xFF is not valid UTF-8 and comes out as U+FFFD, written here as EF BF BD.
  const Case cases[] = {
      {WrenError::io("disk full"), "IO error: disk full"},
      {WrenError::json("expected value at line 1 column 1"),
       "Serialization error: expected value at line 1 column 1"},
      {WrenError::generic("Give the theme a name."), "Error: Give the theme a name."},
      {WrenError::sync(SyncError::AuthFailed, "remote rejected"), "Sync failed: remote rejected"},
      {WrenError::file_changed_on_disk("/notes/Plan.md"),
       "\"Plan.md\" changed on disk since it was opened. Reload it, or keep your version and save "
       "again."},
      {WrenError::file_changed_on_disk("/a/b/c.md"),
       "\"c.md\" changed on disk since it was opened. Reload it, or keep your version and save "
       "again."},
      {WrenError::file_changed_on_disk("/a/.."),
       "\"/a/..\" changed on disk since it was opened. Reload it, or keep your version and save "
       "again."},
      {WrenError::file_changed_on_disk("/"),
       "\"/\" changed on disk since it was opened. Reload it, or keep your version and save "
       "again."},
      {WrenError::file_changed_on_disk("/a/b/"),
       "\"b\" changed on disk since it was opened. Reload it, or keep your version and save "
       "again."},
      {WrenError::file_changed_on_disk("/x/bad\xff.md"),
       "\"bad\xEF\xBF\xBD.md\" changed on disk since it was opened. Reload it, or keep your version "
       "and save again."},
      {WrenError::nothing_to_merge(),
       "There's nothing to merge: the file on disk matches your last save."},
      {WrenError::already_open(7), "That file is already open in another window."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_STREQ(c.error.what(), c.display.c_str());
  }
}

TEST(WrenError, VariantsKeepTheirFields) {
  auto sync = WrenError::sync(SyncError::NotFastForward, "pull first");
  ASSERT_TRUE(sync.is<SyncFailed>());
  // The kind is absent from the display text, so this is the check that it survives.
  EXPECT_EQ(sync.as<SyncFailed>().kind, SyncError::NotFastForward);
  EXPECT_EQ(sync.as<SyncFailed>().message, "pull first");
  EXPECT_EQ(WrenError::already_open(42).as<AlreadyOpen>().session_id, 42u);
  // The variant keeps the full path, although display() would show just q.md.
  EXPECT_EQ(WrenError::file_changed_on_disk("/p/q.md").as<FileChangedOnDisk>().path, "/p/q.md");
  // Wire order of the cases is the variant order.
  EXPECT_EQ(WrenError::io("x").value().index(), 0u);
  EXPECT_EQ(WrenError::already_open(1).value().index(), 6u);
}

TEST(WrenError, IoErrorTextCarriesTheOsNumber) {
  // io_errno and io with an error_code end in the same form, the system's text and then the
  // number: ENOENT is 2, permission_denied is 13.
  EXPECT_EQ(WrenError::io_errno(ENOENT).as<IoError>().message,
            "No such file or directory (os error 2)");
  EXPECT_EQ(WrenError::io(std::make_error_code(std::errc::permission_denied)).display(),
            "IO error: Permission denied (os error 13)");
}

}  // namespace
}  // namespace wren
