/*
 * Exercises the two ways a session can take in a change that another program made to the open
 * file. merge_disk_change does it in one call, while begin_outside_change_merge shows the hunks
 * and finish_outside_change_merge installs a chosen result. Both compare three texts: the baseline
 * from the last open or save, the editor's text and the disk's. On success the disk version
 * becomes the new baseline and is passed to the history; a conflict or refusal leaves document,
 * baseline and history alone. The hash from begin ties finish to the disk version that was shown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "error.hpp"
#include "lib.hpp"
#include "log.hpp"
#include "session.hpp"
#include "services_support.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

using testing::TempDir;
using testing::with_history;
using testing::read_all;

// Remembers each commit with the file's bytes at that moment.
class MergeRecordingHistory : public services::HistoryService {
 public:
  struct Commit {
    std::string path, message, file;
  };
  std::vector<Commit> commits;
  // When set, commit_file throws before it records anything, so commits stays empty.
  bool fails = false;

  std::string commit_file(const std::string& path, const std::string& message,
                          const crypto::MasterKey*, const std::string&) override {
    if (fails) throw WrenError::generic("write tree: disk full");
    commits.push_back({path, message, read_all(path)});
    return "0000000000000000000000000000000000000000";
  }
  std::optional<std::string> key_id_for_file(const std::string&) override { return std::nullopt; }
  std::optional<std::string> encryption_key_id(const std::string&) override {
    return std::nullopt;
  }
};

const char* const BASE = "a\nb\nc\n";

struct MergeFixture {
  TempDir dir;
  std::shared_ptr<MergeRecordingHistory> history = std::make_shared<MergeRecordingHistory>();
  WrenCore core = WrenCore::with_services(dir.str(), with_history(history));
  std::shared_ptr<session::DocumentSession> session = core.default_session();
  std::string path = dir.write("note.md", BASE);

  // As after opening the file and typing `yours`; then another program writes `disk`.
  void edit_then_outside_write(const std::string& yours, const std::string& disk) {
    // The order matters: opening takes the original text as the baseline, and only then does the
    // disk move on. If the file were written first, the new text would itself be the baseline and
    // there would be nothing to merge.
    session->open_file(path);
    session->set_content(yours);
    dir.write("note.md", disk);
  }
  // Copies the state under the lock and releases it, so a test can compare the copy while the
  // session goes on working.
  DocumentState state() { return *session->document.lock(); }
  // True only if there is a baseline, it belongs to this file and it matches the bytes. The lock
  // is held for all three checks and released on return.
  bool baseline_matches(const std::string& bytes) {
    auto baseline = session->baseline.lock();
    return baseline->has_value() && (*baseline)->path == path && (*baseline)->matches(bytes);
  }
};

TEST(MergeDiskChange, MergesChangesOfBothSidesAndRecordsTheOutsideVersion) {
  MergeFixture f;
  f.edit_then_outside_write("a\nB\nc\n", "a\nb\nc\nd\n");

  EXPECT_EQ(f.session->merge_disk_change(), merge3::MergeOutcome(merge3::Merged{"a\nB\nc\nd\n"}));
  EXPECT_EQ(f.state(), (DocumentState{"a\nB\nc\nd\n", f.path, true, DocumentKind::Markdown}));
  // The baseline is the disk's text, not the merged one. The merge doesn't write the file, so the
  // document stays dirty until it is saved.
  EXPECT_TRUE(f.baseline_matches("a\nb\nc\nd\n"));
  EXPECT_EQ(read_all(f.path), "a\nb\nc\nd\n");
  ASSERT_EQ(f.history->commits.size(), 1u);
  EXPECT_EQ(f.history->commits[0].path, f.path);
  EXPECT_EQ(f.history->commits[0].message, "Changed outside Wrenfold (merged)");
  EXPECT_EQ(f.history->commits[0].file, "a\nb\nc\nd\n");
}

TEST(MergeDiskChange, AnIdenticalChangeLeavesTheDocumentClean) {
  MergeFixture f;
  f.edit_then_outside_write("a\nZ\nc\n", "a\nZ\nc\n");
  // Through the core's forwarder, which acts on its default session.
  EXPECT_EQ(f.core.merge_disk_change(), merge3::MergeOutcome(merge3::Merged{"a\nZ\nc\n"}));
  // Both sides made the same change, so the merged text equals the file and nothing is left to
  // save.
  EXPECT_FALSE(f.state().is_dirty);
}

TEST(MergeDiskChange, ConflictsChangeNothing) {
  MergeFixture f;
  f.edit_then_outside_write("a\nX\nc\n", "a\nY\nc\n");
  EXPECT_EQ(f.session->merge_disk_change(), merge3::MergeOutcome(merge3::Conflicts{1}));
  EXPECT_EQ(f.state(), (DocumentState{"a\nX\nc\n", f.path, true, DocumentKind::Markdown}));
  EXPECT_TRUE(f.baseline_matches(BASE));
  EXPECT_TRUE(f.history->commits.empty());
}

TEST(MergeDiskChange, AFailedHistoryCommitIsLoggedAndTheMergeGoesOn) {
  MergeFixture f;
  f.history->fails = true;
  f.edit_then_outside_write("a\nB\nc\n", "a\nb\nc\nd\n");
  log::Capture capture;
  EXPECT_EQ(f.session->merge_disk_change(), merge3::MergeOutcome(merge3::Merged{"a\nB\nc\nd\n"}));
  EXPECT_TRUE(capture.contains(
      "warning wrenfold_core::session: History commit \"Changed outside Wrenfold (merged)\" "
      "failed for " + f.path + ": " + WrenError::generic("write tree: disk full").display()));
  // The merge finishes as if the commit had worked: the baseline moves to the disk version even
  // though the history has no record of it.
  EXPECT_TRUE(f.baseline_matches("a\nb\nc\nd\n"));
}

TEST(MergeDiskChange, TypingDuringTheUnlockedMergeMergesAgainFromTheNewText) {
  MergeFixture f;
  f.edit_then_outside_write("a\nB\nc\n", "a\nb\nc\nd\n");
  int merges = 0;
  // The hook runs after a merge worked out without the document's lock, which is why it can take
  // that lock itself. Typing on the first run makes the finished merge stale, so it is thrown away
  // and a second one starts from "A\nB\nc\n".
  f.session->after_unlocked_merge = [&] {
    if (++merges == 1) f.session->document.lock()->content = "A\nB\nc\n";
  };
  EXPECT_EQ(f.session->merge_disk_change(), merge3::MergeOutcome(merge3::Merged{"A\nB\nc\nd\n"}));
  EXPECT_EQ(merges, 2);
  EXPECT_EQ(f.state().content, "A\nB\nc\nd\n");
}

TEST(MergeDiskChange, AfterTwoSpoiledAttemptsItMergesUnderTheLock) {
  MergeFixture f;
  f.edit_then_outside_write("a\nB\nc\n", "a\nb\nc\nd\n");
  int merges = 0;
  f.session->after_unlocked_merge = [&] {
    ++merges;
    // Each run puts a different new line in front, x1 and then x2, so both unlocked attempts are
    // out of date by the time they finish. The new line touches neither B nor the added d, so no
    // conflict arises.
    f.session->document.lock()->content = "x" + std::to_string(merges) + "\na\nB\nc\n";
  };
  // The third merge holds the lock, so the text typed last is the one merged.
  EXPECT_EQ(f.session->merge_disk_change(),
            merge3::MergeOutcome(merge3::Merged{"x2\na\nB\nc\nd\n"}));
  // The merge made under the lock doesn't call the hook; otherwise the count would be 3 and the
  // text would change again.
  EXPECT_EQ(merges, 2);
  EXPECT_EQ(f.state().content, "x2\na\nB\nc\nd\n");
}

TEST(MergeDiskChange, AnOutsideWriteDuringTheUnlockedMergeIsMergedInstead) {
  MergeFixture f;
  f.edit_then_outside_write("a\nB\nc\n", "a\nb\nc\nd\n");
  f.session->after_unlocked_merge = [&] {
    f.dir.write("note.md", "a\nb\nc\ne\n");
    f.session->after_unlocked_merge = nullptr;
  };
  // The result has e and no d: the session reads the disk again and merges that version, rather
  // than adding it to the one read first.
  EXPECT_EQ(f.session->merge_disk_change(), merge3::MergeOutcome(merge3::Merged{"a\nB\nc\ne\n"}));
  EXPECT_TRUE(f.baseline_matches("a\nb\nc\ne\n"));
}

TEST(OutsideChangeMerge, NothingToMergeCases) {
  struct Case {
    const char* name;
    std::function<void(MergeFixture&)> arrange;
  };
  // Each case spoils one condition of a setup that would otherwise merge, so the refusal can be
  // traced to it. The bytes 0xff and 0xfe never occur in UTF-8; one spoils the text on disk, the
  // other the baseline.
  const std::vector<Case> cases = {
      {"no path", [](MergeFixture& f) { f.session->document.lock()->file_path.reset(); }},
      {"no baseline", [](MergeFixture& f) { f.session->baseline.lock()->reset(); }},
      {"a baseline of another path",
       [](MergeFixture& f) { f.session->record_disk_baseline(f.dir.file("other.md"), BASE); }},
      {"a missing file", [](MergeFixture& f) { std::filesystem::remove(f.path); }},
      {"a file that is not UTF-8", [](MergeFixture& f) { f.dir.write("note.md", "a\n\xff\n"); }},
      {"a disk that matches the last save", [](MergeFixture& f) { f.dir.write("note.md", BASE); }},
      {"a baseline without text",
       [](MergeFixture& f) { f.session->record_disk_baseline(f.path, "a\n\xfe\n"); }},
      {"a running workspace restore", [](MergeFixture& f) { f.core.app().restores_in_progress = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MergeFixture f;
    f.edit_then_outside_write("a\nB\nc\n", "a\nb\nc\nd\n");
    c.arrange(f);
    // Taken after the case is arranged, because some cases change the document themselves.
    DocumentState before = f.state();
    EXPECT_EQ(f.session->merge_disk_change(), merge3::MergeOutcome(merge3::NothingToMerge{}));
    // The same situation is reported in two ways: merge_disk_change returns it as an outcome,
    // while begin throws it as an error with a message for the user.
    try {
      f.session->begin_outside_change_merge();
      ADD_FAILURE() << "begin_outside_change_merge did not refuse";
    } catch (const WrenError& error) {
      EXPECT_TRUE(error.is<NothingToMerge>());
      EXPECT_EQ(error.display(),
                "There's nothing to merge: the file on disk matches your last save.");
    }
    EXPECT_EQ(f.state(), before);
    EXPECT_TRUE(f.history->commits.empty());
  }
}

TEST(OutsideChangeMerge, BeginShowsEveryHunkAndChangesNothing) {
  MergeFixture f;
  f.edit_then_outside_write("a\nX\nc\n", "a\nY\nc\nd\n");
  merge3::MergeSession shown = f.session->begin_outside_change_merge();
  using K = merge3::MergeHunkKind;
  // Each hunk gives a zero-based start and a line count for the base, the editor, the disk and the
  // proposed result. The second hunk, 3,0 3,0 3,1 3,1, says that d is missing from the first two
  // and is line index 3 in the others. For the conflict the proposed result keeps the editor's X.
  EXPECT_EQ(shown, (merge3::MergeSession{
                       BASE,
                       "a\nX\nc\n",
                       "a\nY\nc\nd\n",
                       document::sha256_hex("a\nY\nc\nd\n"),
                       {{K::Conflict, 1, 1, 1, 1, 1, 1, 1, 1}, {K::OnDisk, 3, 0, 3, 0, 3, 1, 3, 1}},
                       "a\nX\nc\nd\n",
                       1}));
  EXPECT_EQ(f.state().content, "a\nX\nc\n");
  EXPECT_TRUE(f.baseline_matches(BASE));
  EXPECT_TRUE(f.history->commits.empty());
}

TEST(OutsideChangeMerge, FinishInstallsTheResultOverTheDiskVersion) {
  for (const std::string result : {"a\nY\nc\nd\n", "a\nX and Y\nc\nd\n"}) {
    SCOPED_TRACE(result);
    MergeFixture f;
    f.edit_then_outside_write("a\nX\nc\n", "a\nY\nc\nd\n");
    std::string token = f.session->begin_outside_change_merge().disk_sha256;
    DocumentState after = f.session->finish_outside_change_merge(result, token);
    // Dirty means different from the file on disk. Choosing the disk's text gives a clean
    // document; "X and Y" still has to be saved.
    bool differs_from_disk = result != "a\nY\nc\nd\n";
    EXPECT_EQ(after, (DocumentState{result, f.path, differs_from_disk, DocumentKind::Markdown}));
    EXPECT_EQ(f.state(), after);
    EXPECT_TRUE(f.baseline_matches("a\nY\nc\nd\n"));
    ASSERT_EQ(f.history->commits.size(), 1u);
    EXPECT_EQ(f.history->commits[0].message, "Changed outside Wrenfold (merged)");
    // The commit holds the outside version, not the chosen result, which isn't on disk yet.
    EXPECT_EQ(f.history->commits[0].file, "a\nY\nc\nd\n");
  }
}

TEST(OutsideChangeMerge, FinishRefusesWhenTheDiskMovedOnAndChangesNothing) {
  struct Case {
    const char* name;
    // Returns the token to finish with, so a case can either move the disk on or alter the token
    // itself.
    std::function<std::string(MergeFixture&, const std::string& token)> arrange;
  };
  const std::vector<Case> cases = {
      {"another outside write",
       [](MergeFixture& f, const std::string& token) {
         f.dir.write("note.md", "a\nY\nc\nd\ne\n");
         return token;
       }},
      {"the token in upper case",
       [](MergeFixture&, const std::string& token) {
         std::string upper = token;
         // The cast to unsigned char is needed because toupper is undefined for negative values
         // other than EOF. The token must match exactly, so the same hash in capitals is refused.
         for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         return upper;
       }},
      {"a deleted file",
       [](MergeFixture& f, const std::string& token) {
         // After begin, a missing file counts as changed on disk. Before it, the same situation
         // means that there is nothing to merge.
         std::filesystem::remove(f.path);
         return token;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MergeFixture f;
    f.edit_then_outside_write("a\nX\nc\n", "a\nY\nc\nd\n");
    // begin is evaluated as an argument, so the token is taken before the case touches the file.
    std::string token = c.arrange(f, f.session->begin_outside_change_merge().disk_sha256);
    DocumentState before = f.state();
    try {
      f.session->finish_outside_change_merge("merged\n", token);
      ADD_FAILURE() << "finish_outside_change_merge did not refuse";
    } catch (const WrenError& error) {
      ASSERT_TRUE(error.is<FileChangedOnDisk>());
      EXPECT_EQ(error.as<FileChangedOnDisk>().path, f.path);
    }
    EXPECT_EQ(f.state(), before);
    EXPECT_TRUE(f.baseline_matches(BASE));
    EXPECT_TRUE(f.history->commits.empty());
  }
}

TEST(OutsideChangeMerge, FinishWithoutAPathHasNothingToMerge) {
  MergeFixture f;
  try {
    // No file was opened in this session, so the refusal is about the missing path and not about a
    // token that doesn't match.
    f.session->finish_outside_change_merge("x\n", document::sha256_hex(""));
    ADD_FAILURE() << "finish_outside_change_merge did not refuse";
  } catch (const WrenError& error) {
    EXPECT_TRUE(error.is<NothingToMerge>());
  }
}

}  // namespace
}  // namespace wren
