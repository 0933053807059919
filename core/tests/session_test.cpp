/*
 * Drives document sessions through opening, saving, disk checks, reloading and restoring, with an
 * in-memory recorder in place of the history. SessionFixture builds a core around
 * RecordingHistory, so session calls change real files in a temporary folder while their commits
 * land in a list the tests can read. An outside change is made by writing or removing the file
 * without the session, and has to come after open_file, because the session compares the disk with
 * what it last read or saved. error_case and generic_text turn an expected throw into a value to
 * compare.
 */
#include "session.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "error.hpp"
#include "file_io.hpp"
#include "lib.hpp"
#include "log.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

using testing::read_all;
using testing::TempDir;
namespace fs = std::filesystem;
namespace ec = external_change;

// Records each commit with the file's bytes at that moment; keeps versions for revert.
class RecordingHistory : public services::HistoryService {
 public:
  // The disk field is read from the file during the commit, so it shows whether the commit ran
  // before or after a write.
  struct Commit {
    std::string path, message, disk;
  };
  std::vector<Commit> commits;
  // Filled by the tests by hand. commit_file adds nothing here, so the ids it returns cannot be
  // restored unless a test enters them.
  std::map<std::string, std::string> versions;  // hash -> text
  // Affects commit_file only; listing, reading and restoring versions keep working.
  bool failing = false;

  // Throws before anything is pushed, so a failed commit leaves the list as it was. The id is the
  // count after the push: the first commit returns "c1", the second "c2".
  std::string commit_file(const std::string& path, const std::string& message,
                          const crypto::MasterKey*, const std::string&) override {
    if (failing) throw WrenError::generic("history is read-only");
    commits.push_back({path, message, file_io::read_file(path)});
    return "c" + std::to_string(commits.size());
  }
  // Both key lookups answer that there is no key, so the session treats its files as unencrypted.
  std::optional<std::string> key_id_for_file(const std::string&) override { return std::nullopt; }
  std::optional<std::string> encryption_key_id(const std::string&) override { return std::nullopt; }
  // Compares paths as exact strings and lists oldest first. The first value of each entry is the
  // recorded text, not the id commit_file returned, so tests should count these entries and not
  // look versions up by them.
  git_service::GitHistoryResult get_file_log(const std::string& path) override {
    git_service::GitHistoryResult result;
    for (const auto& c : commits) {
      if (c.path == path) result.commits.push_back({c.disk, c.message, "a", "e", 0, {}});
    }
    return result;
  }
  std::string get_file_content_at_commit(const std::string&, const std::string& hash,
                                         const crypto::MasterKey*) override {
    auto found = versions.find(hash);
    if (found == versions.end()) throw WrenError::generic("unknown revision " + hash);
    return found->second;
  }
  // The lookup is an argument of the write, so an unknown hash throws before the file is touched.
  // No commit is recorded here; a "Restored version" entry comes from the session calling
  // commit_file.
  void revert_file_to_commit(const std::string& path, const std::string& hash,
                             const crypto::MasterKey* key) override {
    file_io::write_in_place(path, get_file_content_at_commit(path, hash, key));
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& c : commits) out.push_back(c.message);
    return out;
  }
};

// Members are initialised top to bottom: the core takes data_dir and history, and doc refers to a
// session reached through the core. The history is shared, so tests read and steer the same object
// the core uses.
struct SessionFixture {
  TempDir dir;
  std::shared_ptr<RecordingHistory> history = std::make_shared<RecordingHistory>();
  std::string data_dir = dir.str();
  // Only the history is replaced; the other members of Services keep their defaults.
  WrenCore core = WrenCore::with_services(data_dir, [&] {
    services::Services s;
    s.history = history;
    return s;
  }());
  session::DocumentSession& doc = *core.default_session();

  std::string note(const std::string& name, const std::string& text) {
    return dir.write("notes/" + name, text);
  }
  // a.md opened as "base\n", typed over with "mine\n", then rewritten as "theirs\n" elsewhere.
  std::string open_then_changed_outside() {
    std::string path = note("a.md", "base\n");
    doc.open_file(path);
    doc.set_content("mine\n");
    // Written without the session, which still expects "base\n". Three different texts let a test
    // tell which one won.
    file_io::write_in_place(path, "theirs\n");
    return path;
  }
};

// Returns the error's payload so a test can compare its fields. With another error or none, it
// records a failure and returns an empty Case, so the test goes on; Case must therefore be
// default-constructible. Exceptions that are not a WrenError pass through to the test framework.
template <class Case>
Case error_case(const std::function<void()>& action) {
  try {
    action();
  } catch (const WrenError& error) {
    if (error.is<Case>()) return error.as<Case>();
    ADD_FAILURE() << "other error: " << error.display();
    return Case{};
  }
  ADD_FAILURE() << "no error";
  return Case{};
}

std::string generic_text(const std::function<void()>& action) {
  return error_case<GenericError>(action).message;
}

// Follows the dirty flag through one full cycle: clean after opening, set by set_content even when
// the text is equal, cleared by the save.
TEST(DocumentSession, OpenEditSaveCommitsAndListsTheFile) {
  SessionFixture f;
  std::string path = f.note("a.md", "# one\n");
  f.doc.open_file(path);
  EXPECT_EQ(f.doc.get_document_state(),
            (DocumentState{"# one\n", path, false, DocumentKind::Markdown}));
  f.doc.set_content("# one\n");
  EXPECT_TRUE(f.doc.get_document_state().is_dirty) << "the same text still marks it dirty";
  f.doc.set_content("# two\n");
  f.doc.save_file();
  EXPECT_EQ(read_all(path), "# two\n");
  EXPECT_FALSE(f.doc.get_document_state().is_dirty);
  EXPECT_EQ(f.core.get_recent_files(), std::vector<std::string>{path});
  ASSERT_EQ(f.history->commits.size(), 1u);
  EXPECT_EQ(f.history->commits[0].message, "Auto-save");
  // The recorded text is already the new one, so the commit runs after the file is written.
  EXPECT_EQ(f.history->commits[0].disk, "# two\n");
  EXPECT_TRUE(std::holds_alternative<ec::Unchanged>(f.doc.check_disk_change()));
}

TEST(DocumentSession, SaveWithoutPathAndOpenFailuresChangeNothing) {
  SessionFixture f;
  f.doc.set_content("draft");
  EXPECT_EQ(generic_text([&] { f.doc.save_file(); }), "No file path set. Use save_as.");
  EXPECT_TRUE(f.doc.get_document_state().is_dirty);
  // The bytes 0xff and 0xfe never occur in valid UTF-8, so the text check fails although the file
  // can be read.
  std::string bad = f.note("bad.md", "\xff\xfe");
  EXPECT_EQ(error_case<IoError>([&] { f.doc.open_file(bad); }).message,
            "stream did not contain valid UTF-8");
  // The wording for a missing file comes from the system, so only its presence is checked.
  EXPECT_FALSE(error_case<IoError>([&] { f.doc.open_file(f.dir.str() + "/none.md"); })
                   .message.empty());
  // Neither failed open replaced the document: the draft typed before them is still there.
  EXPECT_EQ(f.doc.get_document_state().content, "draft");
  // A declared error leaves the session usable.
  f.doc.set_content("still");
  EXPECT_EQ(f.doc.get_document_kind(), DocumentKind::Markdown);
}

// The refusal comes before the write and the commit, so the outside text survives and the history
// stays empty until the user decides.
TEST(DocumentSession, SaveGuardRefusesAnOutsideChangeUntilKeptAndRecreatesADeletedFile) {
  SessionFixture f;
  std::string path = f.open_then_changed_outside();
  EXPECT_EQ(error_case<FileChangedOnDisk>([&] { f.doc.save_file(); }).path, path);
  EXPECT_EQ(read_all(path), "theirs\n");
  EXPECT_TRUE(f.history->commits.empty());

  // Keeps the local edits but accepts the disk's text as the new baseline, which lets the next
  // save pass. It also commits "theirs\n" right away, since that save will overwrite it.
  f.doc.acknowledge_disk_change();
  EXPECT_EQ(f.doc.get_document_state().content, "mine\n");
  EXPECT_TRUE(std::holds_alternative<ec::Unchanged>(f.doc.check_disk_change()));
  f.doc.save_file();
  EXPECT_EQ(read_all(path), "mine\n");
  ASSERT_EQ(f.history->commits.size(), 2u);
  EXPECT_EQ(f.history->commits[0].message, "Changed outside Wrenfold (kept local edits)");
  EXPECT_EQ(f.history->commits[0].disk, "theirs\n");
  EXPECT_EQ(f.history->commits[1].message, "Auto-save");

  // A missing file has nothing to lose, so the save writes it again without a refusal even though
  // a baseline exists.
  fs::remove(path);
  f.doc.save_file();
  EXPECT_EQ(read_all(path), "mine\n");
  // Keep-mine on a deleted file drops the baseline, so the save is unguarded too.
  fs::remove(path);
  f.doc.acknowledge_disk_change();
  EXPECT_FALSE(f.doc.baseline.lock()->has_value());
  f.doc.save_file();
  EXPECT_EQ(read_all(path), "mine\n");
}

// An open file is claimed by its session, and the claim is held by normalised path:
// "/notes/../notes/a.md" is recognised as the a.md that session 1 holds.
TEST(DocumentSession, OneFileOneSessionAndReopeningReloads) {
  SessionFixture f;
  std::string a = f.note("a.md", "a\n");
  std::string b = f.note("b.md", "b\n");
  auto other = f.core.new_session();
  f.doc.open_file(a);
  EXPECT_EQ(error_case<AlreadyOpen>([&] { other->open_file(f.dir.str() + "/notes/../notes/a.md"); })
                .session_id,
            1u);
  // The refused session takes on no path, so it stays untitled.
  EXPECT_FALSE(other->get_document_state().file_path.has_value());

  // Opening the file a session already holds is not a conflict; it reads the disk again and drops
  // the unsaved text.
  f.doc.set_content("unsaved");
  f.doc.open_file(a);
  EXPECT_EQ(f.doc.get_document_state(), (DocumentState{"a\n", a, false, DocumentKind::Markdown}));

  // Opening another file frees the first.
  f.doc.open_file(b);
  other->open_file(a);
  EXPECT_EQ(other->get_document_state().content, "a\n");
  // A new document also gives up the claim, which is why the third session can open b.md below.
  f.doc.new_file();
  EXPECT_EQ(f.doc.get_document_state(), DocumentState{});
  EXPECT_TRUE(std::holds_alternative<ec::Untitled>(f.doc.check_disk_change()));
  auto third = f.core.new_session();
  third->open_file(b);
}

// The path, the claim and the kind move together, and only once the save has succeeded. Each
// refused or failed attempt must leave a.md open and claimed by this session.
TEST(DocumentSession, SaveAsMovesTheClaimAndTheKind) {
  SessionFixture f;
  // SVG text in a .md file shows that the kind follows the extension: the content stays the same
  // while the kind changes from Markdown to Svg.
  std::string a = f.note("a.md", "<svg/>");
  std::string held = f.note("held.md", "x");
  auto other = f.core.new_session();
  other->open_file(held);
  f.doc.open_file(a);

  // Refused before writing, so the other session's file keeps its "x".
  EXPECT_EQ(error_case<AlreadyOpen>([&] { f.doc.save_as(held); }).session_id, other->id());
  EXPECT_EQ(f.doc.get_document_state().file_path, a);
  EXPECT_EQ(read_all(held), "x");

  // The folder does not exist, so the write fails. A claim left behind on this path would block
  // later opens, so none may remain.
  std::string missing = f.dir.str() + "/nowhere/c.md";
  EXPECT_FALSE(error_case<IoError>([&] { f.doc.save_as(missing); }).message.empty());
  EXPECT_FALSE(document_registry::holder_of(f.core.app().registry,
                                            document_registry::path_key(missing)));
  EXPECT_EQ(document_registry::holder_of(f.core.app().registry, document_registry::path_key(a)),
            f.doc.id());

  // The upper-case extension must be recognised as well.
  std::string svg = f.dir.str() + "/notes/pic.SVG";
  f.doc.save_as(svg);
  EXPECT_EQ(f.doc.get_document_state(), (DocumentState{"<svg/>", svg, false, DocumentKind::Svg}));
  // The list is shared by the sessions, newest first: held.md was opened first, by the other
  // session. The two failed targets add nothing new.
  EXPECT_EQ(f.core.get_recent_files(), (std::vector<std::string>{svg, a, held}));
  EXPECT_EQ(f.history->messages(), std::vector<std::string>{"Auto-save"});
  other->open_file(a);  // the old path is free
  EXPECT_TRUE(std::holds_alternative<ec::Unchanged>(f.doc.check_disk_change()));

  // Saving as the open file itself is guarded like a save.
  file_io::write_in_place(svg, "<svg>theirs</svg>");
  EXPECT_EQ(error_case<FileChangedOnDisk>([&] { f.doc.save_as(svg); }).path, svg);
}

// By the time the commit fails the file is already written. The failure is therefore only logged,
// and the baseline and the recent files move on as after any save.
TEST(DocumentSession, FailingAutoSaveCommitIsLoggedAndTheSaveStands) {
  SessionFixture f;
  std::string path = f.note("a.md", "a");
  f.doc.open_file(path);
  f.doc.set_content("b");
  f.history->failing = true;
  log::Capture capture;
  f.doc.save_file();
  EXPECT_EQ(read_all(path), "b");
  EXPECT_TRUE(capture.contains(
      "warning wrenfold_core::session: History commit \"Auto-save\" failed for " +
                               path + ": Error: history is read-only"))
      << ::testing::PrintToString(capture.lines());
  EXPECT_TRUE(std::holds_alternative<ec::Unchanged>(f.doc.check_disk_change()));
  EXPECT_EQ(f.core.get_recent_files(), std::vector<std::string>{path});
}

// Each row changes the file or the app after a.md was opened with "base\n", and names the answer
// expected. The two cases after the table need a different setup.
TEST(DocumentSession, CheckDiskChangeReportsEachCase) {
  struct Case {
    const char* name;
    std::function<void(SessionFixture&, const std::string&)> act;
    DiskChange expected;
  };
  const std::string big = "The file is larger than 50 MB.";
  // Rewriting equal bytes counts as unchanged, so content decides and not the time of writing. The
  // oversized row is one byte past the limit. In the invalid row, 0xc3 starts a two-byte character
  // but "(" cannot continue it.
  std::vector<Case> cases = {
      {"unchanged", [](SessionFixture&, const std::string&) {}, ec::Unchanged{}},
      {"same bytes rewritten",
       [](SessionFixture&, const std::string& p) { file_io::write_in_place(p, "base\n"); },
       ec::Unchanged{}},
      {"modified",
       [](SessionFixture&, const std::string& p) { file_io::write_in_place(p, "base\nmore\n"); },
       ec::Modified{"base\nmore\n", false}},
      {"modified while dirty",
       [](SessionFixture& f, const std::string& p) {
         f.doc.set_content("typing");
         file_io::write_in_place(p, "other\n");
       },
       ec::Modified{"other\n", true}},
      {"deleted", [](SessionFixture&, const std::string& p) { fs::remove(p); }, ec::Deleted{}},
      {"over the limit",
       [](SessionFixture&, const std::string& p) {
         file_io::write_in_place(p, std::string(document::MAX_READ_BYTES + 1, 'a'));
       },
       ec::Unreadable{big}},
      {"invalid UTF-8", [](SessionFixture&, const std::string& p) { file_io::write_in_place(p, "\xc3("); },
       ec::Unreadable{"The file is not valid UTF-8 text."}},
      {"restore running",
       [](SessionFixture& f, const std::string& p) {
         // The text differs, yet while the restore counter is above zero the check reports no
         // change. The counter is not lowered again; it ends with this row's fixture.
         file_io::write_in_place(p, "restored\n");
         f.core.app().restores_in_progress.fetch_add(1);
       },
       ec::Unchanged{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh core per row keeps edits, deletions and the raised counter out of the next one.
    SessionFixture f;
    std::string path = f.note("a.md", "base\n");
    f.doc.open_file(path);
    c.act(f, path);
    EXPECT_EQ(f.doc.check_disk_change(), c.expected);
    // The check is read-only: asking again answers the same.
    EXPECT_EQ(f.doc.check_disk_change(), c.expected);
  }
  SessionFixture f;
  EXPECT_EQ(f.doc.check_disk_change(), DiskChange{ec::Untitled{}});
  std::string path = f.note("a.md", "x");
  f.doc.open_file(path);
  fs::remove(path);
  // A folder in the file's place exists but cannot be read as a file, so the answer is Unreadable
  // with the system's message, not Deleted.
  fs::create_directories(path);
  auto answer = f.doc.check_disk_change();
  // Must stop the test here, because std::get throws when the variant holds another case.
  ASSERT_TRUE(std::holds_alternative<ec::Unreadable>(answer));
  EXPECT_NE(std::get<ec::Unreadable>(answer).message.find("os error"), std::string::npos);
}

// Reloading drops the local edits, takes the disk's text as content and baseline, and commits that
// text once.
TEST(DocumentSession, ReloadTakesTheDiskVersionAndRecordsIt) {
  SessionFixture f;
  EXPECT_EQ(generic_text([&] { f.doc.reload_from_disk(); }), "No active document path to reload.");
  f.doc.acknowledge_disk_change();  // untitled: nothing to do
  std::string path = f.note("a.md", "base\n");
  f.doc.open_file(path);
  f.doc.set_content("local");
  file_io::write_in_place(path, "theirs\n");
  DocumentState reloaded = f.doc.reload_from_disk();
  EXPECT_EQ(reloaded, (DocumentState{"theirs\n", path, false, DocumentKind::Markdown}));
  EXPECT_EQ(f.doc.get_document_state(), reloaded);
  EXPECT_TRUE(std::holds_alternative<ec::Unchanged>(f.doc.check_disk_change()));
  ASSERT_EQ(f.history->commits.size(), 1u);
  EXPECT_EQ(f.history->commits[0].message, "Changed outside Wrenfold");
  EXPECT_EQ(f.history->commits[0].disk, "theirs\n");

  // The byte 0xff is not valid UTF-8. The failed read must leave the text of the last good reload
  // in place.
  file_io::write_in_place(path, "\xff");
  EXPECT_EQ(error_case<IoError>([&] { f.doc.reload_from_disk(); }).message,
            "stream did not contain valid UTF-8");
  EXPECT_EQ(f.doc.get_document_state().content, "theirs\n");
}

// Both ways of accepting an outside change go on when their commit fails, with one warning each.
// The warnings differ only in the quoted message, hence the shared tail.
TEST(DocumentSession, OutsideChangeCommitsThatFailAreLoggedAndDropped) {
  SessionFixture f;
  std::string path = f.note("a.md", "base\n");
  f.doc.open_file(path);
  f.history->failing = true;
  log::Capture capture;
  file_io::write_in_place(path, "theirs\n");
  EXPECT_EQ(f.doc.reload_from_disk().content, "theirs\n");
  file_io::write_in_place(path, "again\n");
  f.doc.acknowledge_disk_change();
  EXPECT_TRUE(std::holds_alternative<ec::Unchanged>(f.doc.check_disk_change()));
  const std::string tail = " failed for " + path + ": Error: history is read-only";
  EXPECT_TRUE(capture.contains(
      "warning wrenfold_core::session: History commit \"Changed outside Wrenfold\"" + tail));
  EXPECT_TRUE(capture.contains(
      "warning wrenfold_core::session: History commit "
      "\"Changed outside Wrenfold (kept local edits)\"" +
      tail))
      << ::testing::PrintToString(capture.lines());
}

// Without a path, listing the history gives an empty result, while reading a version, restoring
// and committing each throw with their own message.
TEST(DocumentSession, HistoryOperationsNeedAFile) {
  SessionFixture f;
  EXPECT_EQ(f.doc.get_git_history(), git_service::GitHistoryResult{});
  EXPECT_EQ(generic_text([&] { f.doc.get_git_content_at_commit("abc"); }),
            "No active document path to fetch git content.");
  EXPECT_EQ(generic_text([&] { f.doc.revert_current_file_to_commit("abc"); }),
            "No active document path to revert.");
  EXPECT_EQ(generic_text([&] { f.doc.commit_current_file("m"); }),
            "No active document path to commit.");
}

// The restore overwrites the file, so the outside text has to be committed first: commit 0 holds
// "theirs\n" and commit 1 the restored "old\n". The message shortens the hash to seven characters,
// from "abc1234def" to "abc1234". Unsaved edits are dropped.
TEST(DocumentSession, RevertRecordsTheOutsideVersionFirstAndReloads) {
  SessionFixture f;
  std::string path = f.note("a.md", "base\n");
  f.history->versions["abc1234def"] = "old\n";
  f.doc.open_file(path);
  f.doc.set_content("unsaved");
  file_io::write_in_place(path, "theirs\n");
  f.doc.revert_current_file_to_commit("abc1234def");
  EXPECT_EQ(f.history->messages(),
            (std::vector<std::string>{"Changed outside Wrenfold", "Restored version abc1234"}));
  EXPECT_EQ(f.history->commits[0].disk, "theirs\n");
  EXPECT_EQ(f.history->commits[1].disk, "old\n");
  EXPECT_EQ(f.doc.get_document_state(),
            (DocumentState{"old\n", path, false, DocumentKind::Markdown}));
  EXPECT_TRUE(std::holds_alternative<ec::Unchanged>(f.doc.check_disk_change()));
  EXPECT_EQ(f.doc.get_git_content_at_commit("abc1234def"), "old\n");
  EXPECT_EQ(f.doc.get_git_history().commits.size(), 2u);

  // No outside change: only the restore's commit; short hashes stay whole.
  f.history->versions["ab"] = "tiny\n";
  // Typed text is not an outside change: the disk still matches the baseline, so the count goes
  // from 2 to 3.
  f.doc.set_content("edits");
  f.doc.revert_current_file_to_commit("ab");
  EXPECT_EQ(f.history->messages().back(), "Restored version ab");
  EXPECT_EQ(f.history->commits.size(), 3u);

  // An unknown commit: the history's error, the document as it was.
  f.doc.set_content("kept");
  EXPECT_EQ(generic_text([&] { f.doc.revert_current_file_to_commit("ffff"); }),
            "unknown revision ffff");
  EXPECT_EQ(f.doc.get_document_state().content, "kept");

  // The restore itself still works, since failing stops only commits. The warning names "Restored
  // version" without the hash.
  f.history->failing = true;
  log::Capture capture;
  f.doc.revert_current_file_to_commit("abc1234def");
  EXPECT_TRUE(capture.contains(
      "warning wrenfold_core::session: History commit \"Restored version\" failed for " +
                               path + ": Error: history is read-only"));
  EXPECT_EQ(f.doc.get_document_state().content, "old\n");
}

// A named commit saves the document first, so it is held back by an outside change just like a
// save.
TEST(DocumentSession, CommitCurrentFileIsGuardedAndReportsItsCommit) {
  SessionFixture f;
  std::string path = f.open_then_changed_outside();
  EXPECT_EQ(error_case<FileChangedOnDisk>([&] { f.doc.commit_current_file("x"); }).path, path);
  EXPECT_EQ(read_all(path), "theirs\n");
  f.doc.acknowledge_disk_change();
  // Keeping the local edits was recorded as "c1", so this commit is "c2". The empty message is
  // passed on unchanged.
  EXPECT_EQ(f.doc.commit_current_file(""), "c2");
  EXPECT_EQ(f.history->messages(),
            (std::vector<std::string>{"Changed outside Wrenfold (kept local edits)", ""}));
  EXPECT_EQ(read_all(path), "mine\n");

  f.doc.set_content("later\n");
  // Unlike an auto-save, a failed named commit is thrown to the caller, who asked for it. The file
  // was written before that, so the document is clean and the disk counts as unchanged.
  f.history->failing = true;
  EXPECT_EQ(generic_text([&] { f.doc.commit_current_file("named"); }), "history is read-only");
  EXPECT_EQ(read_all(path), "later\n");
  EXPECT_FALSE(f.doc.get_document_state().is_dirty);
  EXPECT_TRUE(std::holds_alternative<ec::Unchanged>(f.doc.check_disk_change()));
}

// A second session exists, so a call routed to the wrong one would show: the core and the default
// session see "b", the other stays untitled.
TEST(WrenCore, DocumentCallsActOnTheDefaultSession) {
  SessionFixture f;
  std::string path = f.note("a.md", "a");
  auto window = f.core.new_session();
  f.core.open_file(path);
  f.core.set_content("b");
  EXPECT_EQ(f.core.get_document_state().content, "b");
  EXPECT_EQ(f.doc.get_document_state().content, "b");
  EXPECT_EQ(window->get_document_state(), DocumentState{});
}

}  // namespace
}  // namespace wren
