// Workspace restore over real shadow repositories: the plan, the preview that writes nothing,
// and the restore that commits on top, checked with the stock git command.
#include <gtest/gtest.h>

#include <fstream>

#include "crypto/blob.hpp"
#include "error.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"
#include "workspace_fixture.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using wren::testing::generic_message;
using wren::testing::git;
using wren::testing::read_all;
using wren::testing::trimmed;

// A fixed commit time. Restore subjects contain the day of the restored commit, so changing this
// value also changes the subjects that the tests expect.
constexpr int64_t POINT = 1'700'000'000;

class WorkspaceRestoreTest : public wren::testing::WorkspaceFixture {
 protected:
  // Newest subject first, one per line, for the repository of the one folder.
  std::string subjects(const std::string& folder = "") const { return git(shadow(folder), "log --format=%s").out; }

  // Every file under the workspace with its bytes, and every shadow repository's refs.
  std::string snapshot() const {
    std::string out;
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(work.path())) {
      std::string line = entry.path().string();
      // The link test must come first, because is_regular_file follows links. A link is recorded
      // by its target, so replacing it with a copy of the file shows up as a difference.
      if (entry.is_symlink()) line += " -> " + fs::read_symlink(entry.path()).string();
      else if (entry.is_regular_file()) line += " = " + read_all(entry.path().string());
      lines.push_back(line);
    }
    // Directory iteration has no fixed order, and without sorting two snapshots of the same files
    // could differ.
    std::sort(lines.begin(), lines.end());
    for (const auto& line : lines) out += line + "\n";
    // Iterating a missing directory would throw, and the history directory need not exist before a
    // first commit.
    if (fs::exists(service.history_dir())) {
      for (const auto& dir : fs::directory_iterator(service.history_dir())) {
        // Refs and HEAD are recorded along with the files, so a commit that leaves the working
        // files as they were still changes the snapshot.
        out += git(dir.path(), "for-each-ref").out + git(dir.path(), "rev-parse HEAD").out;
      }
    }
    return out;
  }
  // Keyed by path, so a comparison does not depend on plan order. The order and the counts need
  // checks of their own.
  std::map<std::string, RestoreAction> actions(const RestorePreview& preview) const {
    std::map<std::string, RestoreAction> out;
    for (const auto& entry : preview.entries) out[entry.path] = entry.action;
    return out;
  }

};

TEST_F(WorkspaceRestoreTest, EveryActionOverOneWorkspace) {
  write("a.md", "a1\n");
  write("b.md", "b1\n");
  write("u.md", "same\n");
  // The point holds a.md, b.md and u.md. What follows gives each file one difference from it: a.md
  // changes, b.md goes, n.md arrives, and u.md stays.
  std::string point = commit("", POINT);
  write("a.md", "a2\n");
  fs::remove(root / "b.md");
  write("n.md", "new\n");
  commit("", POINT + 100);
  // This folder's first version is later than the point, so at that time it had none and the
  // restore has nothing to put in its place.
  write("young/y.md", "young\n");
  commit("young", POINT + 200);
  // Left uncommitted on purpose: the restore overwrites this text and has to record it first.
  write("a.md", "a3 not committed\n");
  const std::string old_head = head();
  const std::string short_id = point.substr(0, 7);

  const std::string composite = point + "#";
  const std::string before = snapshot();
  RestorePreview preview = service.preview_workspace_restore(root.string(), composite, nullptr);
  // The preview may not touch a file, a ref or HEAD, even though it reads the repositories to
  // build the plan.
  EXPECT_EQ(snapshot(), before);
  using A = RestoreAction;
  std::map<std::string, A> expected{{path("a.md"), A::WillOverwrite},      {path("b.md"), A::WillRecreate},
                                    {path("n.md"), A::WillBeLeftAlone},    {path("u.md"), A::Unchanged},
                                    {path("young/y.md"), A::WillBeLeftAlone}};
  EXPECT_EQ(actions(preview), expected);
  EXPECT_EQ(preview.entries.front().path, path("a.md"));  // plan order: folders, then names
  EXPECT_EQ(preview.overwrite_count, 1u);
  EXPECT_EQ(preview.recreate_count, 1u);
  // n.md and young/y.md are counted here. Together the counts cover four of the five entries,
  // since u.md is unchanged and belongs to none of them.
  EXPECT_EQ(preview.left_alone_count, 2u);

  RestoreSummary summary = service.restore_workspace_to_commit(root.string(), composite, nullptr);
  EXPECT_EQ(summary.overwritten_paths, std::vector<std::string>{path("a.md")});
  EXPECT_EQ(summary.recreated_paths, std::vector<std::string>{path("b.md")});
  EXPECT_EQ(summary.left_alone_paths, (std::vector<std::string>{path("n.md"), path("young/y.md")}));
  EXPECT_TRUE(summary.auto_committed_dirty_files);
  EXPECT_EQ(read_all(path("a.md")), "a1\n");
  EXPECT_EQ(read_all(path("b.md")), "b1\n");
  EXPECT_EQ(read_all(path("n.md")), "new\n");

  // The log is newest first: the auto-save was committed before the restore, and both are on top
  // of the old history.
  EXPECT_EQ(git(shadow(), "log -2 --format=%s").out,
            "Restore workspace to " + short_id + " (2023-11-14)\nAuto-save before restore to " + short_id + "\n");
  // The parent of the restore commit keeps the uncommitted text, so it can still be read back
  // after a.md was overwritten.
  EXPECT_EQ(git(shadow(), "show HEAD~1:a.md").out, "a3 not committed\n");
  EXPECT_EQ(git(shadow(), "show HEAD:a.md").out, "a1\n");
  EXPECT_EQ(git(shadow(), "show HEAD:b.md").out, "b1\n");
  // Exit status 0 means that the old head is an ancestor of the new one: the restore adds commits
  // and does not move the branch back.
  EXPECT_EQ(git(shadow(), "merge-base --is-ancestor " + old_head + " HEAD").status, 0);
  // No file of this folder was changed, so its repository gets neither an auto-save nor a restore
  // commit.
  EXPECT_EQ(subjects("young"), "Auto-save\n");
  EXPECT_EQ(git(shadow(), "fsck --strict").status, 0);

  // Back to the newest point: nothing differs, nothing is committed.
  auto newest = service.get_workspace_history(root.string()).commits.front();
  const std::string settled = snapshot();
  // The default summary has empty lists and no auto-commit. Even n.md and young/y.md are missing
  // from the left-alone list, because both belong to the newest state.
  EXPECT_EQ(service.restore_workspace_to_commit(root.string(), newest.hash, nullptr), RestoreSummary{});
  EXPECT_EQ(snapshot(), settled);
}

TEST_F(WorkspaceRestoreTest, ASubfolderPointTakesTheOtherFoldersBackToItsTime) {
  write("a.md", "a1\n");
  commit("", POINT - 10);
  write("notes/c.md", "c1\n");
  std::string point = commit("notes", POINT);
  write("a.md", "a2\n");
  commit("", POINT + 10);
  write("notes/c.md", "c2\n");
  commit("notes", POINT + 20);

  // The id names a commit in notes, and its time selects the version in the other folders. For the
  // root that is the commit at POINT - 10, since the one at POINT + 10 came later.
  auto summary = service.restore_workspace_to_commit(root.string(), point + "#notes", nullptr);
  EXPECT_EQ(summary.overwritten_paths, (std::vector<std::string>{path("a.md"), path("notes/c.md")}));
  // Both folders were fully committed, so no auto-save is needed and the restore commit follows
  // directly on the last version.
  EXPECT_FALSE(summary.auto_committed_dirty_files);
  EXPECT_EQ(read_all(path("a.md")), "a1\n");
  EXPECT_EQ(read_all(path("notes/c.md")), "c1\n");
  EXPECT_EQ(git(shadow("notes"), "log -1 --format=%s").out,
            "Restore workspace to " + point.substr(0, 7) + " (2023-11-14)\n");
}

TEST_F(WorkspaceRestoreTest, BadIdsAreRefusedAndWriteNothing) {
  write("a.md", "a1\n");
  std::string point = commit("", POINT);
  // The file on disk now differs from the point, so an id accepted by mistake would have something
  // to write and the snapshot would show it.
  write("a.md", "a2\n");
  commit("", POINT + 1);
  // Forty hexadecimal digits pass the check of the form, so this id fails only when the commit is
  // looked up.
  const std::string unknown(40, 'e');
  struct Case {
    std::string id;
    std::string message;  // a prefix of the message
  };
  // The first id is a real commit but has no "#". The one cut to 12 digits is refused too,
  // although git itself accepts shortened ids. The folder part may not climb with "..", start at
  // "/" or hold a backslash, even after a name such as notes/.
  const Case cases[] = {
      {point, "Malformed workspace commit id"},
      {"xyz#", "Invalid commit hash: "},
      {point.substr(0, 12) + "#", "Invalid commit hash: "},
      {point + "#..", "Workspace commit id escapes the workspace: .."},
      {point + "#notes/../..", "Workspace commit id escapes the workspace: notes/../.."},
      {point + "#/etc", "Workspace commit id escapes the workspace: /etc"},
      {point + "#\\x", "Workspace commit id escapes the workspace: \\x"},
      {unknown + "#", "Commit not found: "},
  };
  const std::string before = snapshot();
  for (const auto& c : cases) {
    std::string previewed = generic_message([&] { service.preview_workspace_restore(root.string(), c.id, nullptr); });
    std::string restored = generic_message([&] { service.restore_workspace_to_commit(root.string(), c.id, nullptr); });
    EXPECT_EQ(previewed.rfind(c.message, 0), 0u) << c.id << ": " << previewed;
    // Preview and restore must refuse with the same text, so a user sees the same reason in both
    // places.
    EXPECT_EQ(restored, previewed) << c.id;
    EXPECT_EQ(snapshot(), before) << c.id;
  }
  EXPECT_EQ(generic_message([&] { service.restore_workspace_to_commit((root / "gone").string(), point + "#", nullptr); })
                .rfind("canonicalize: ", 0),
            0u);
}

TEST_F(WorkspaceRestoreTest, EncryptedFoldersNeedTheirKeyBeforeAnythingIsWritten) {
  crypto::MasterKey key = crypto::MasterKey::generate();
  const crypto::MasterKey wrong = crypto::MasterKey::generate();
  write("a/x.md", "x1\n");
  std::string point = commit("a", POINT);
  write("a/x.md", "x2\n");
  commit("a", POINT + 10);
  // z: a plain version at the point, then encryption and a sealed version.
  write("z/s.md", "plain\n");
  std::string plain_z = commit("z", POINT - 5);
  // Only the repository of z gets the marker. The folder a stays plain, which gives a workspace
  // with both kinds.
  crypto::marker::write_enable_marker(service.open_shadow_repo(root / "z").get(), key, false);
  write("z/s.md", "secret\n");
  service.commit_file(path("z/s.md"), "Auto-save", &key);
  std::string sealed_z = head("z");

  const std::string before = snapshot();
  // The cast gives both list elements one pointer type, since a bare nullptr and &wrong would not
  // let the list's type be deduced.
  for (const crypto::MasterKey* given : {static_cast<const crypto::MasterKey*>(nullptr), &wrong}) {
    // The point lies in the plain folder a, yet the restore also covers z and needs its key.
    // a/x.md would change from x2 to x1, so an unchanged snapshot shows that the keys are checked
    // before the first folder is written.
    std::string message = generic_message([&] { service.restore_workspace_to_commit(root.string(), point + "#a", given); });
    EXPECT_EQ(message, given ? "This is not the encryption key for this workspace"
                             : "This workspace has encryption enabled but no key was provided");
    EXPECT_EQ(snapshot(), before);
  }
  // Even the preview, which writes nothing, fails when the version to compare with is sealed and
  // there is no key.
  EXPECT_EQ(generic_message([&] { service.preview_workspace_restore(root.string(), sealed_z + "#z", nullptr); }),
            "This content is encrypted and no key was provided");

  auto summary = service.restore_workspace_to_commit(root.string(), point + "#a", &key);
  EXPECT_EQ(summary.overwritten_paths, (std::vector<std::string>{path("a/x.md"), path("z/s.md")}));
  EXPECT_EQ(read_all(path("z/s.md")), "plain\n");
  // cat-file gives the stored bytes as they are. The version at the point was plain, but z is
  // encrypted by now, so the restore commit seals the text again while the file on disk stays
  // readable.
  std::string stored = git(shadow("z"), "cat-file blob HEAD:s.md").out;
  EXPECT_NE(stored, "plain\n");
  EXPECT_EQ(crypto::blob::open(stored, key), "plain\n");

  // Back to the sealed version: opened with the key, written as plaintext.
  service.restore_workspace_to_commit(root.string(), sealed_z + "#z", &key);
  EXPECT_EQ(read_all(path("z/s.md")), "secret\n");
  // Only the start of the subject is compared, because this test does not set the time of the
  // sealed commit and so cannot know its day.
  EXPECT_EQ(git(shadow("z"), "log -1 --format=%s").out.rfind("Restore workspace to " + sealed_z.substr(0, 7) + " (", 0), 0u);
}

// A tree as another device or a damaged history might hold it, written past every check.
std::string raw_tree(git_repository* repo, const std::vector<std::tuple<std::string, std::string, std::string>>& entries) {
  std::string bytes;
  for (const auto& [mode, name, content] : entries) {
    git_oid blob;
    git_blob_create_from_buffer(&blob, repo, content.data(), content.size());
    // A tree entry is the mode, a space, the name, a zero byte and the raw id. The id is added
    // with an explicit length because it may contain zero bytes itself.
    bytes += mode + " " + name + '\0' + std::string(reinterpret_cast<const char*>(blob.id), GIT_OID_RAWSZ);
  }
  git_odb* raw_odb = nullptr;
  git_repository_odb(&raw_odb, repo);
  Odb odb(raw_odb);
  git_oid tree;
  // Writing the bytes straight to the object database avoids the tree builder, which refuses names
  // such as ".." and ".git". The entries keep the order given.
  EXPECT_EQ(git_odb_write(&tree, odb.get(), bytes.data(), bytes.size(), GIT_OBJECT_TREE), 0);
  return oid_hex(tree);
}

TEST_F(WorkspaceRestoreTest, ACraftedTreeWritesOnlyPlainDocumentsInsideTheFolder) {
  // This file lies beside the workspace, where a write that follows the link or climbs with ".."
  // would land.
  const fs::path outside = root.parent_path() / "victim.md";
  std::ofstream(outside) << "victim\n";
  write("keep.md", "disk\n");
  commit("", POINT - 1);
  // Made after the commit, so the link exists only on disk. The crafted tree has a plain file of
  // the same name.
  fs::create_symlink(outside, root / "via-link.md");

  auto repo = service.open_shadow_repo(root);
  // Besides ok.md, the names climb out, name the git directory, are hidden, contain a slash, or
  // have the link mode 120000. via-link.md is an ordinary entry, but its place on disk is taken by
  // a link.
  std::string tree = raw_tree(repo.get(), {{"100644", "..", "up\n"},
                                           {"100644", ".git", "gitfile\n"},
                                           {"100644", ".hidden.md", "hidden\n"},
                                           {"100644", "../up.md", "up\n"},
                                           {"100644", "a/b.md", "deep\n"},
                                           {"120000", "link.md", outside.string()},
                                           {"100644", "ok.md", "ok\n"},
                                           {"100644", "via-link.md", "through the link\n"}});
  std::string crafted =
      trimmed(git(shadow(), "-c user.name=A -c user.email=a@b commit-tree " + tree + " -p HEAD -m crafted").out);
  git(shadow(), "update-ref HEAD " + crafted);
  write("keep.md", "disk\n");

  auto summary = service.restore_workspace_to_commit(root.string(), crafted + "#", nullptr);
  EXPECT_EQ(summary.recreated_paths, std::vector<std::string>{path("ok.md")});
  EXPECT_TRUE(summary.overwritten_paths.empty());
  // The two are left alone for different reasons: keep.md is absent from the crafted tree, and
  // via-link.md is a link on disk that is not written through.
  EXPECT_EQ(summary.left_alone_paths, (std::vector<std::string>{path("keep.md"), path("via-link.md")}));
  EXPECT_EQ(read_all(outside.string()), "victim\n");
  EXPECT_TRUE(fs::is_symlink(root / "via-link.md"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // The iterator also reports hidden names, so this rules out .git, .hidden.md, a folder "a" and
  // link.md in the workspace.
  EXPECT_EQ(names, (std::vector<std::string>{"keep.md", "ok.md", "via-link.md"}));
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(root.parent_path())) beside.push_back(entry.path().filename().string());
  std::sort(beside.begin(), beside.end());
  // "../up.md" would have shown up here as up.md.
  EXPECT_EQ(beside, (std::vector<std::string>{"victim.md", "ws"}));
}

}  // namespace
}  // namespace wren::git_service
