/*
 * Checks the record of an open document: its kind as told from the path, loading, saving, and
 * comparing the disk with what was last read. Loading yields a new state, while saving updates the
 * path, kind and dirty flag of the existing one, and only after the write has succeeded. The
 * baseline keeps enough to notice a change made on disk by someone else. Files are real ones in a
 * temporary folder that each test makes for itself.
 */
#include "document.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "error.hpp"
#include "temp_dir.hpp"

namespace wren::document {
namespace {

using wren::testing::TempDir;

TEST(DocumentKind, FromPathAndPredicates) {
  struct Case {
    const char* path;
    bool svg;
    bool markdown;
  };
  // The extension counts in any letter case, and a trailing slash is ignored, so dir/a.md/ is
  // Markdown. A name that is only a dot and letters, such as .svg, has no extension.
  const Case cases[] = {
      {"/n/notes.SVG", true, false},  {"logo.Svg", true, false},     {"x.svg", true, false},
      {"x.svgz", false, false},       {"x.sv", false, false},        {"/n/.svg", false, false},
      {"svg", false, false},          {"README", false, false},      {"a.MD", false, true},
      {"a.Markdown", false, true},    {"a.mdx", false, false},       {"a.markdown.bak", false, false},
      {".md", false, false},          {"a.md.", false, false},       {"dir/a.md/", false, true},
      {"/a/..", false, false},        {"/", false, false},           {"x.\xff", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Markdown is the fallback kind: README gets it although is_markdown_path denies it, and so it
    // is not tracked either.
    EXPECT_EQ(kind_from_path(c.path), c.svg ? DocumentKind::Svg : DocumentKind::Markdown);
    EXPECT_EQ(is_svg_path(c.path), c.svg);
    EXPECT_EQ(is_markdown_path(c.path), c.markdown);
    EXPECT_EQ(git_service::is_tracked_document_path(c.path), c.svg || c.markdown);
  }
  EXPECT_TRUE(is_hidden_name(".git"));
  EXPECT_FALSE(is_hidden_name(""));
  EXPECT_FALSE(is_hidden_name("a.b"));
}

TEST(DocumentState, DefaultIsEmptyCleanMarkdown) {
  DocumentState state;
  EXPECT_EQ(state.content, "");
  EXPECT_FALSE(state.file_path);
  EXPECT_FALSE(state.is_dirty);
  EXPECT_EQ(state.kind, DocumentKind::Markdown);
}

TEST(DocumentState, LoadAndSave) {
  TempDir dir;
  auto empty = DocumentState::load_file(dir.write("empty.md", ""));
  EXPECT_EQ(empty.content, "");
  EXPECT_FALSE(empty.is_dirty);

  auto state = DocumentState::load_file(dir.write("note.md", "# Hi\n"));
  EXPECT_EQ(state.content, "# Hi\n");
  EXPECT_EQ(state.file_path, dir.file("note.md"));
  state.content = "<svg/>";
  state.is_dirty = true;
  // Saving under another extension changes the kind as well, here from Markdown to Svg.
  state.save_file(dir.file("pic.svg"));
  EXPECT_EQ(state.kind, DocumentKind::Svg);
  EXPECT_FALSE(state.is_dirty);
  EXPECT_EQ(state.file_path, dir.file("pic.svg"));
  EXPECT_EQ(wren::testing::read_all(dir.file("pic.svg")), "<svg/>");
}

TEST(DocumentState, InvalidUtf8FailsAndLeavesTheStateAlone) {
  TempDir dir;
  // C3 opens a two-byte character, but 28 is not a continuation byte, so the text is not valid
  // UTF-8.
  auto path = dir.write("bad.md", "ok \xC3\x28 no");
  DocumentState state;
  state.content = "kept";
  try {
    // The load throws before the assignment happens, which is why the old content survives.
    state = DocumentState::load_file(path);
    FAIL() << "invalid UTF-8 loaded";
  } catch (const WrenError& e) {
    ASSERT_TRUE(e.is<IoError>());
    EXPECT_EQ(e.as<IoError>().message, "stream did not contain valid UTF-8");
  }
  EXPECT_EQ(state.content, "kept");
}

TEST(DocumentState, FailedSaveKeepsTheRecord) {
  TempDir dir;
  DocumentState state;
  state.content = "text";
  state.is_dirty = true;
  // The .svg name would change the kind to Svg, so the checks below show that nothing is recorded
  // before the write succeeds.
  EXPECT_THROW(state.save_file(dir.str() + "/missing/folder/a.svg"), WrenError);
  EXPECT_TRUE(state.is_dirty);
  EXPECT_FALSE(state.file_path);
  EXPECT_EQ(state.kind, DocumentKind::Markdown);
}

TEST(ReadTextLimited, ExactlyTheLimitIsReadOneMoreIsNot) {
  TempDir dir;
  auto path = dir.file("big.md");
  {
    std::ofstream out(path);
  }
  // Sparse: a file of NUL bytes, which are valid UTF-8.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(MAX_READ_BYTES)), 0);
  auto read = read_text_limited(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->first.size(), MAX_READ_BYTES);
  // One byte over the limit gives no result at all, not a shortened text. An absent file and
  // invalid UTF-8 give the same empty answer, so the caller cannot tell the three apart.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(MAX_READ_BYTES + 1)), 0);
  EXPECT_FALSE(read_text_limited(path));
  EXPECT_FALSE(read_text_limited(dir.file("absent.md")));
  EXPECT_FALSE(read_text_limited(dir.write("bad.md", "\xff")));
}

TEST(DiskBaseline, Comparison) {
  TempDir dir;
  auto path = dir.write("a.md", "hello");
  DiskBaseline baseline(path, "hello");
  EXPECT_EQ(baseline.text, "hello");
  EXPECT_FALSE(disk_differs_from_baseline(path, baseline));
  // Same length as before, so comparing sizes alone would miss the change.
  dir.write("a.md", "hellp");
  EXPECT_TRUE(disk_differs_from_baseline(path, baseline));
  std::filesystem::remove(path);
  // A deleted file does not count as different; there is no other text on disk that a save could
  // overwrite.
  EXPECT_FALSE(disk_differs_from_baseline(path, baseline));

  // Bytes that are not UTF-8 leave text empty, yet matches still compares them. The file is
  // already gone, so the bytes come from the argument.
  DiskBaseline binary(path, "\xff\xfe");
  EXPECT_FALSE(binary.text);
  EXPECT_TRUE(binary.matches("\xff\xfe"));
  EXPECT_FALSE(binary.matches("\xff"));
}

TEST(Sha256, HexForm) {
  // The well-known test vector for SHA-256 pins the digest itself; the pattern below checks that
  // empty input also gives 64 lower-case digits.
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(std::regex_match(sha256_hex(""), std::regex("[0-9a-f]{64}")));
}

}  // namespace
}  // namespace wren::document
