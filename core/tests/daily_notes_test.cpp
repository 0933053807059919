/*
 * Exercises creating a dated note against real files in a temporary workspace: the note's text
 * comes from a template or, when that cannot be read, from a heading with the date. The settings
 * and the date are checked first, then the note's path is looked up, then the template is read,
 * and the note is written last. Tests compare the returned path and flag with what is on disk
 * afterwards. open_default fixes the settings so that a test varies the date or the files around
 * them, and generic_message turns a thrown error into text to compare.
 */
#include "daily_notes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "error.hpp"
#include "temp_dir.hpp"

namespace wren::daily_notes {
namespace {

namespace fs = std::filesystem;
using wren::testing::read_all;
using wren::testing::TempDir;

// Returns text in every WrenError case, so a wrong outcome shows up as a mismatch: a call that
// succeeds gives "no error", and an error of another kind gives "not generic: " with its display
// text. Exceptions of other types pass through and fail the test.
std::string generic_message(const std::function<void()>& call) {
  try {
    call();
  } catch (const WrenError& e) {
    if (e.is<GenericError>()) return e.as<GenericError>().message;
    return "not generic: " + e.display();
  }
  return "no error";
}

// The long date and the time stay the same whatever `date` is, so a template used with this helper
// should depend on {{date}} or {{title}} alone. The template exists only if the test puts
// daily-template.md there first.
DailyNoteResult open_default(const TempDir& dir, std::string_view date = "2025-06-01") {
  return open_or_create_daily_note(dir.str(), "Daily", "daily-template.md", date, "June 1, 2025", "09:30");
}

TEST(DailyNote, CreatesTheFallbackOnceAndThenFindsIt) {
  TempDir dir;
  auto first = open_default(dir);
  EXPECT_EQ(first.path, dir.str() + "/Daily/2025-06-01.md");
  EXPECT_TRUE(first.was_created);
  EXPECT_EQ(read_all(first.path), "# 2025-06-01");

  // This differs from the heading, so a second call that rewrote the note would be caught by the
  // last check.
  std::ofstream(first.path) << "edited";
  auto second = open_default(dir);
  EXPECT_EQ(second, (DailyNoteResult{first.path, false}));
  EXPECT_EQ(read_all(first.path), "edited");
}

// The passes run with {{date}} before {{date_long}}, and {{time}} and {{title}} after it. In the
// nested case below, the long date brings in all three: its {{time}} becomes T and its {{title}}
// becomes D, but its {{date}} stays because that pass is already over.
TEST(DailyNote, ExpandsTheTemplateInPlaceholderOrder) {
  TempDir dir;
  dir.write("templates/day.md", "# {{title}}\n{{date_long}} at {{time}}, {{date}}\n");
  auto note = open_or_create_daily_note(dir.str(), "journal/2025", "./templates/day.md", "2025-06-01",
                                        "Sunday, 1 June", "07:05");
  EXPECT_TRUE(note.was_created);
  EXPECT_EQ(note.path, dir.str() + "/journal/2025/2025-06-01.md");
  EXPECT_EQ(read_all(note.path), "# 2025-06-01\nSunday, 1 June at 07:05, 2025-06-01\n");

  // A value put in by an earlier pass is searched by the later ones.
  EXPECT_EQ(expand_daily_note_template("{{date_long}}|{{date}}", "D", "{{time}} {{title}} {{date}}", "T"),
            "T D {{date}}|D");
  // Spaces inside the braces or a missing closing pair keep the text from matching, and it is
  // copied through unchanged.
  EXPECT_EQ(expand_daily_note_template("{{ date }} {{date", "D", "L", "T"), "{{ date }} {{date");
}

TEST(DailyNote, UnreadableTemplateFallsBackToTheHeading) {
  TempDir dir;
  // The byte 0xff never occurs in UTF-8, so this template exists but is not readable text.
  dir.write("daily-template.md", "bad \xff bytes");
  EXPECT_EQ(read_all(open_default(dir).path), "# 2025-06-01");
  fs::remove(dir.path() / "daily-template.md");
  // A directory passes for an existing path but cannot be read as a file. The next call uses
  // another date because the first note already exists and would be returned as it is.
  fs::create_directory(dir.path() / "daily-template.md");
  EXPECT_EQ(read_all(open_default(dir, "2025-06-02").path), "# 2025-06-02");
}

TEST(DailyNote, DateShape) {
  TempDir dir;
  // These cover month and day out of range, missing digits, wrong separators, stray characters and
  // a wrong length.
  for (const char* date : {"2025-13-01", "2025-00-10", "2025-06-32", "2025-06-00", "2025-6-01", "2025/06/01",
                           "2025-06..1", "..25-06-01", "2025-06-01 ", "2025-06-1a", "2025_06_01", ""}) {
    SCOPED_TRACE(date);
    EXPECT_EQ(generic_message([&] { open_default(dir, date); }), std::string("Invalid date: ") + date);
  }
  // The day is checked against 31, not against the length of the month, so February 31 is
  // accepted.
  EXPECT_TRUE(open_default(dir, "2025-02-31").was_created);
  EXPECT_FALSE(fs::exists(dir.path() / "Daily" / "2025-13-01.md"));
}

TEST(DailyNote, SettingValidation) {
  struct Case {
    const char* folder;
    const char* template_path;
    const char* message;
  };
  const Case cases[] = {
      {"../outside", "t.md", R"(Invalid daily note folder "../outside": must not escape the workspace root.)"},
      {"a/../../b", "t.md", R"(Invalid daily note folder "a/../../b": must not escape the workspace root.)"},
      {"/abs", "t.md", R"(Invalid daily note folder "/abs": must be relative to the workspace root.)"},
      {"a\\b", "t.md", R"(Invalid daily note folder "a\\b": use / as the path separator.)"},
      {"   ", "t.md", R"(Invalid daily note folder "   ": must not be empty.)"},
      {"", "t.md", R"(Invalid daily note folder "": must not be empty.)"},
      {"Daily", "../t.md", R"(Invalid daily note template path "../t.md": must not escape the workspace root.)"},
      {"Daily", "say \"hi\"/..", R"(Invalid daily note template path "say \"hi\"/..": must not escape the workspace root.)"},
      {"Daily", "tab\there/..", R"(Invalid daily note template path "tab\there/..": must not escape the workspace root.)"},
      {"Daily", "\x01/..", R"(Invalid daily note template path "\u{1}/..": must not escape the workspace root.)"},
      // The folder is checked first; the emptiness test alone trims.
      {"/abs", "", R"(Invalid daily note folder "/abs": must be relative to the workspace root.)"},
      {" /abs", "", R"(Invalid daily note template path "": must not be empty.)"},
  };
  for (const auto& c : cases) {
    // A fresh directory for each case lets the emptiness check below speak for that case alone.
    TempDir dir;
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(generic_message([&] {
                open_or_create_daily_note(dir.str(), c.folder, c.template_path, "2025-06-01", "", "");
              }),
              c.message);
    // Nothing is written before every check passes.
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
  // Only a whole ".." component escapes, so "a..b/c" passes; "." components, a trailing slash and
  // a leading dot are accepted too.
  for (const char* fine : {"./Daily", "a/./b", "Daily/", "a..b/c", ".journal"}) {
    SCOPED_TRACE(fine);
    EXPECT_NO_THROW(validate_workspace_relative_path(fine, "daily note folder"));
  }
}

// The date "bad" is invalid as well, so this message also shows that the workspace is checked
// before the date.
TEST(DailyNote, NeedsAWorkspace) {
  EXPECT_EQ(generic_message([] { open_or_create_daily_note(std::nullopt, "Daily", "t.md", "bad", "", ""); }),
            "No workspace path set.");
}

TEST(DailyNote, AnythingAtTheNotePathCountsAsExisting) {
  TempDir dir;
  fs::create_directories(dir.path() / "Daily" / "2025-06-01.md");
  EXPECT_FALSE(open_default(dir).was_created);

  // A dangling link is not followed: the note is not created behind it.
  fs::create_symlink(dir.path() / "elsewhere.md", dir.path() / "Daily" / "2025-06-02.md");
  EXPECT_FALSE(open_default(dir, "2025-06-02").was_created);
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere.md"));
}

// The existence check alone cannot protect a note that appears after it, so the final creation
// must itself refuse to replace a file. The named pipe makes that interleaving happen on every
// run.
TEST(DailyNote, NoteWrittenWhileTheTemplateIsReadIsKept) {
  TempDir dir;
  fs::create_directories(dir.path() / "Daily");
  const std::string fifo = dir.str() + "/daily-template.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string note = dir.str() + "/Daily/2025-06-01.md";
  // Opening the pipe for writing waits until the template read has begun, which is after the
  // existence check; only then does the other writer create the note.
  std::thread other([&] {
    int fd = ::open(fifo.c_str(), O_WRONLY);
    // The note is complete before any template text is sent. The reader cannot reach the end of
    // the template until this thread closes the pipe, so its own attempt to create the note comes
    // later.
    std::ofstream(note) << "theirs";
    std::string_view text = "template {{date}}";
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  });
  auto result = open_default(dir);
  other.join();
  EXPECT_FALSE(result.was_created);
  EXPECT_EQ(read_all(note), "theirs");
}

TEST(DailyNote, FolderThatCannotBeMadeIsAnIoError) {
  TempDir dir;
  // A regular file occupies the name of the folder, so the folder cannot be created.
  dir.write("Daily", "a file");
  try {
    open_default(dir);
    FAIL() << "no error";
  } catch (const WrenError& e) {
    EXPECT_TRUE(e.is<IoError>()) << e.display();
  }
}

TEST(DailyNote, FallbackContent) { EXPECT_EQ(session::daily_note_fallback_content("2025-06-01"), "# 2025-06-01"); }

}  // namespace
}  // namespace wren::daily_notes
