/*
 * Runs workspace encryption against real shadow repositories and checks the outcome with the git
 * command line as well as through the service. The usual path is to write a note under `notes`,
 * commit it through `GitService`, add marker commits that turn encryption on or off, and then
 * inspect trees, blobs and error texts. The marker at HEAD decides how the next save is treated,
 * so the order of saves and marker commits within a test is part of what it checks. Two freshly
 * generated keys let the tests tell the right key from a wrong one.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "crypto/blob.hpp"
#include "error.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "git_service/marker.hpp"
#include "temp_dir.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
namespace marker = crypto::marker;
using wren::testing::generic_message;
using wren::testing::git;
using wren::testing::trimmed;
using wren::testing::TempDir;

git_oid parse(const std::string& hex) { return wren::testing::parse_oid(hex); }

class HistoryEncryptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Ada identity lets a test tell an ordinary save, which uses the git configuration, from a
    // marker commit, which must not.
    wren::testing::set_global_git_config("[user]\n\tname = Ada\n\temail = ada@example.org\n");
    fs::create_directories(notes);
  }
  fs::path shadow() const { return service.shadow_dir_for(notes); }
  // Returns the path so that the call can stand as the argument of `commit_file`. The temporary
  // stream closes at the end of its statement, so the bytes are in the file before the path is
  // used.
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream(notes / name, std::ios::binary) << content;
    return (notes / name).string();
  }
  Repository repo() const { return service.open_shadow_repo(notes); }
  std::string head() const { return trimmed(git(shadow(), "rev-parse HEAD").out); }
  // The raw bytes git stores for a path at HEAD.
  std::string stored(const std::string& name) const { return git(shadow(), "cat-file blob HEAD:" + name).out; }
  // `history_sealed` set to true makes commits older than the marker count as sealed too; tests
  // that need a plain stretch before the marker pass false.
  void enable(const crypto::MasterKey& key, bool history_sealed = true) const {
    marker::write_enable_marker(repo().get(), key, history_sealed);
  }
  // Adds a tree entry by hand, as another implementation or a damaged history might.
  void commit_marker_bytes(const std::string& text) const {
    // The scratch files live under `data`, outside the notes folder, so they cannot end up in a
    // folder commit.
    std::ofstream(data.path() / "marker.txt", std::ios::binary) << text;
    std::string blob = trimmed(git(shadow(), "hash-object -w '" + (data.path() / "marker.txt").string() + "'").out);
    // Drops an earlier marker entry, since a tree must not name one path twice and a test may call
    // this several times. The `\t` is a real tab by the time grep sees it, which ties the match to
    // the whole file name.
    std::string base = git(shadow(), "ls-tree HEAD | grep -v '\t.wren-encryption$'").out;
    // The marker line can simply go last because `git mktree` sorts its input.
    std::ofstream(data.path() / "tree.txt") << base << "100644 blob " << blob << "\t.wren-encryption\n";
    std::string tree = trimmed(git(shadow(), "mktree < '" + (data.path() / "tree.txt").string() + "'").out);
    std::string commit = trimmed(git(shadow(), "commit-tree " + tree + " -p HEAD -m marker").out);
    // Moves the branch behind HEAD without touching the notes folder, so only the history knows
    // about the new marker.
    git(shadow(), "update-ref HEAD " + commit);
  }

  TempDir data;
  TempDir work;
  // Members are initialised in declaration order: `notes` needs `work`, and `service` needs
  // `data`, so both directories must stay above them.
  fs::path notes = work.path() / "notes";
  GitService service{data.path()};
  crypto::MasterKey key = crypto::MasterKey::generate();
  crypto::MasterKey other_key = crypto::MasterKey::generate();
};

TEST_F(HistoryEncryptionTest, NoMarkerWithoutCommitsOrFile) {
  // At this point HEAD has no commit yet, which must read as "no marker" and not as an error.
  EXPECT_EQ(marker::read_marker(repo().get()), std::nullopt);
  service.commit_file(write("a.md", "a\n"), "Auto-save");
  EXPECT_EQ(marker::read_marker(repo().get()), std::nullopt);
  EXPECT_EQ(service.encryption_status(work.str()), WorkspaceCryptoStatus{});
  EXPECT_EQ(service.key_id_for_file((notes / "a.md").string()), std::nullopt);
  EXPECT_EQ(service.history_key_id(work.str()), std::nullopt);
  // Two further ways to have no history: a folder that exists but was never committed, and one
  // that does not exist at all. Both give no key and do not throw.
  fs::create_directories(work.path() / "fresh");
  std::ofstream(work.path() / "fresh" / "b.md") << "b";
  EXPECT_EQ(service.key_id_for_file((work.path() / "fresh" / "b.md").string()), std::nullopt);
  EXPECT_EQ(service.key_id_for_file((work.path() / "nowhere" / "b.md").string()), std::nullopt);
}

TEST_F(HistoryEncryptionTest, EnablingWritesTwoMarkerCommits) {
  std::string before = service.commit_file(write("a.md", "a\n"), "Auto-save");
  enable(key);
  auto active = marker::read_marker(repo().get());
  ASSERT_TRUE(active);
  EXPECT_EQ(active->version, 1u);
  EXPECT_EQ(active->algorithm, "chacha20-poly1305-hkdf-sha256-synthetic-iv");
  EXPECT_EQ(active->key_id, key.key_id());
  EXPECT_FALSE(active->paths_encrypted);
  EXPECT_TRUE(active->history_sealed);
  EXPECT_EQ(active->decrypted_from_commit, "");
  // A commit cannot contain its own hash, so enabling takes two commits: the first starts the span
  // and the second records the first one's hash. Seen from HEAD, the start is HEAD~1 and the last
  // plain save is HEAD~2.
  EXPECT_EQ(active->encrypted_from_commit, trimmed(git(shadow(), "rev-parse HEAD~1").out));
  EXPECT_EQ(trimmed(git(shadow(), "rev-parse HEAD~2").out), before);
  // Marker commits carry the default identity, whatever the git configuration says.
  EXPECT_EQ(git(shadow(), "log -3 '--format=%s|%an|%ae'").out,
            "Enable workspace encryption|Wrenfold|history@wrenfold.invalid\n"
            "Enable workspace encryption|Wrenfold|history@wrenfold.invalid\n"
            "Auto-save|Ada|ada@example.org\n");
  // Tree entries are sorted by bytes and '.' comes before 'a', so the text at position 0 describes
  // the marker: a regular file entry.
  EXPECT_EQ(git(shadow(), "ls-tree HEAD").out.find("100644 blob"), 0u);
  EXPECT_NE(git(shadow(), "ls-tree --name-only HEAD").out.find(".wren-encryption"), std::string::npos);
  // The marker lives only in the shadow history and never shows up among the user's notes.
  EXPECT_FALSE(fs::exists(notes / ".wren-encryption"));
  EXPECT_EQ(git(shadow(), "fsck --strict").status, 0);

  // A second enable is refused while a marker is active, and the checks below show that the first
  // key stays in force.
  EXPECT_EQ(generic_message([&] { enable(other_key); }), "This workspace already has encryption enabled");
  EXPECT_EQ(service.encryption_status(work.str()), (WorkspaceCryptoStatus{true, key.key_id()}));
  EXPECT_EQ(service.key_id_for_file((notes / "a.md").string()), key.key_id());
}

TEST_F(HistoryEncryptionTest, SealedSaveRoundTrip) {
  service.commit_file(write("a.md", "plain start\n"), "Auto-save");
  enable(key);
  std::string secret = "# Diary\n\nThe secret word is marmalade.\n";
  std::string first = service.commit_file(write("a.md", secret), "Auto-save", &key);
  EXPECT_EQ(head(), first);
  std::string bytes = stored("a.md");
  // Sealing adds a fixed 28 bytes: this 39-byte note is stored as 67 bytes.
  EXPECT_EQ(bytes.size(), secret.size() + 28);
  EXPECT_EQ(bytes.find("marmalade"), std::string::npos);
  EXPECT_EQ(crypto::blob::open(bytes, key), secret);
  EXPECT_EQ(git(shadow(), "grep -c marmalade HEAD").out, "");
  // The marker stays; nothing of the plaintext is readable from any object.
  EXPECT_EQ(git(shadow(), "cat-file --batch-all-objects --batch").out.find("marmalade"), std::string::npos);
  EXPECT_EQ(git(shadow(), "fsck --strict").status, 0);
  // Sealing is deterministic: an unchanged save makes no commit.
  EXPECT_EQ(service.commit_file((notes / "a.md").string(), "Auto-save", &key), first);
  // The four are the plain start, the two marker commits and one sealed save; the repeated save
  // above added none.
  EXPECT_EQ(git(shadow(), "rev-list --count HEAD").out, "4\n");
  EXPECT_EQ(generic_message([&] { crypto::blob::open(bytes, other_key); }),
            "Failed to decrypt: wrong key or corrupted data");
}

TEST_F(HistoryEncryptionTest, SealedSaveNeedsTheRightKey) {
  service.commit_file(write("a.md", "a\n"), "Auto-save");
  enable(key);
  std::string before = head();
  // The note has to differ from HEAD here, otherwise an unchanged HEAD at the end would not prove
  // that both saves were refused.
  write("a.md", "changed\n");
  EXPECT_EQ(generic_message([&] { service.commit_file((notes / "a.md").string(), "Auto-save"); }),
            "This workspace has encryption enabled but no key was provided");
  EXPECT_EQ(generic_message([&] { service.commit_file((notes / "a.md").string(), "Auto-save", &other_key); }),
            "This is not the encryption key for this workspace");
  EXPECT_EQ(head(), before);
}

TEST_F(HistoryEncryptionTest, DisablingKeepsTheMarkerAndCommitsPlain) {
  service.commit_file(write("a.md", "a\n"), "Auto-save");
  enable(key, false);
  auto active = marker::read_marker(repo().get());
  service.commit_file(write("a.md", "sealed\n"), "Auto-save", &key);
  // Disabling starts from the marker that is being ended, which is how the key id and the start of
  // the span carry over into the inactive one.
  marker::write_disable_marker(repo().get(), *active);
  auto inactive = marker::read_marker(repo().get());
  ASSERT_TRUE(inactive);
  // The same two-commit scheme as for enabling: the first commit ends the span and the second
  // records its hash.
  EXPECT_EQ(inactive->decrypted_from_commit, trimmed(git(shadow(), "rev-parse HEAD~1").out));
  EXPECT_EQ(inactive->key_id, key.key_id());
  EXPECT_EQ(inactive->encrypted_from_commit, active->encrypted_from_commit);
  EXPECT_EQ(git(shadow(), "log -2 --format=%s").out, "Disable workspace encryption\nDisable workspace encryption\n");

  service.commit_file(write("a.md", "plain again\n"), "Auto-save");
  EXPECT_EQ(stored("a.md"), "plain again\n");
  EXPECT_NE(git(shadow(), "ls-tree --name-only HEAD").out.find(".wren-encryption"), std::string::npos);
  Repository r = repo();
  write("b.md", "b\n");
  // With an inactive marker a folder commit needs no key, hence the null pointer.
  EXPECT_TRUE(service.commit_all(r.get(), "Sync", nullptr, {}));
  // The marker is not in the folder on disk, so this shows that a folder commit carries it over
  // instead of treating it as a deleted file.
  EXPECT_EQ(git(shadow(), "ls-tree --name-only HEAD").out, ".wren-encryption\na.md\nb.md\n");
  EXPECT_EQ(service.encryption_status(work.str()), WorkspaceCryptoStatus{});
  // The versions sealed before the disable still open only with that key.
  EXPECT_EQ(service.key_id_for_file((notes / "a.md").string()), key.key_id());
  EXPECT_EQ(service.history_key_id(work.str()), key.key_id());

  // Enabling again over an inactive marker starts a new span with the new key.
  enable(other_key);
  EXPECT_EQ(marker::read_marker(repo().get())->key_id, other_key.key_id());
}

// The sealed span includes its start and excludes its end. With the commits in order old, E1, E2,
// sealed, D1, D2, plain, where E and D are marker commits, E1 up to sealed are sealed, while old,
// D1 and plain are not.
TEST_F(HistoryEncryptionTest, EncryptedSpan) {
  std::string old_commit = service.commit_file(write("a.md", "a\n"), "Auto-save");
  enable(key, false);
  auto m = *marker::read_marker(repo().get());
  std::string start = m.encrypted_from_commit;
  std::string sealed = service.commit_file(write("a.md", "b\n"), "Auto-save", &key);
  Repository r = repo();
  EXPECT_FALSE(marker::commit_is_sealed(r.get(), m, parse(old_commit)));
  EXPECT_TRUE(marker::commit_is_sealed(r.get(), m, parse(start)));
  EXPECT_TRUE(marker::commit_is_sealed(r.get(), m, parse(sealed)));

  marker::write_disable_marker(r.get(), m);
  auto off = *marker::read_marker(r.get());
  std::string plain = service.commit_file(write("a.md", "c\n"), "Auto-save");
  EXPECT_TRUE(marker::commit_is_sealed(r.get(), off, parse(sealed)));
  EXPECT_FALSE(marker::commit_is_sealed(r.get(), off, parse(off.decrypted_from_commit)));
  EXPECT_FALSE(marker::commit_is_sealed(r.get(), off, parse(plain)));

  // Changes a copy in memory only. With `history_sealed` set the span has no lower bound, so even
  // the commit made before enabling counts as sealed.
  auto all = m;
  all.history_sealed = true;
  EXPECT_TRUE(marker::commit_is_sealed(r.get(), all, parse(old_commit)));
  // A bad hash must raise an error that names the field, not quietly count as plain.
  // `rfind(prefix, 0) == 0` tests how the message starts, leaving the detail after the colon open.
  auto broken = m;
  broken.encrypted_from_commit = "";
  EXPECT_EQ(generic_message([&] { marker::commit_is_sealed(r.get(), broken, parse(sealed)); })
                .rfind("Malformed encryption marker (encrypted_from_commit): ", 0),
            0u);
  broken = off;
  broken.decrypted_from_commit = "xyz";
  EXPECT_EQ(generic_message([&] { marker::commit_is_sealed(r.get(), broken, parse(sealed)); })
                .rfind("Malformed encryption marker (decrypted_from_commit): ", 0),
            0u);
}

TEST_F(HistoryEncryptionTest, UnreadableMarkers) {
  service.commit_file(write("a.md", "a\n"), "Auto-save");
  // All the required keys are present, so the version number is what gets this marker refused.
  commit_marker_bytes(
      "version = 2\nalgorithm = \"x\"\nkey_id = \"k\"\npaths_encrypted = false\nencrypted_from_commit = \"\"\n");
  EXPECT_EQ(generic_message([&] { marker::read_marker(repo().get()); }),
            "Unsupported encryption marker version: 2 (expected 1)");
  // A marker that cannot be read stops the save rather than committing in the clear.
  EXPECT_EQ(generic_message([&] { service.commit_file((notes / "a.md").string(), "Auto-save"); }),
            "Unsupported encryption marker version: 2 (expected 1)");
  // Here the text parses but the version has the wrong type; the next marker fails earlier still,
  // because the byte 0xff cannot occur in UTF-8.
  commit_marker_bytes("version = \"one\"\n");
  EXPECT_EQ(generic_message([&] { marker::read_marker(repo().get()); }).rfind("Malformed encryption marker: ", 0), 0u);
  commit_marker_bytes("\xff\xfe");
  EXPECT_EQ(generic_message([&] { marker::read_marker(repo().get()); }), "Encryption marker is not valid UTF-8");
  // A marker without the optional keys counts as active.
  commit_marker_bytes(
      "version = 1\nalgorithm = \"x\"\nkey_id = \"" + key.key_id() +
      "\"\npaths_encrypted = false\nencrypted_from_commit = \"\"\n");
  EXPECT_EQ(service.key_id_for_file((notes / "a.md").string()), key.key_id());
}

TEST_F(HistoryEncryptionTest, MarkerThatIsNotABlob) {
  service.commit_file(write("a.md", "a\n"), "Auto-save");
  std::string base = git(shadow(), "ls-tree HEAD").out;
  std::string head_tree = trimmed(git(shadow(), "rev-parse HEAD^{tree}").out);
  // Reuses HEAD's own tree as the entry, so `mktree` finds an existing object of the right type
  // and accepts the line.
  std::ofstream(data.path() / "tree.txt") << base << "040000 tree " << head_tree << "\t.wren-encryption\n";
  std::string tree = trimmed(git(shadow(), "mktree < '" + (data.path() / "tree.txt").string() + "'").out);
  std::string commit = trimmed(git(shadow(), "commit-tree " + tree + " -p HEAD -m odd").out);
  git(shadow(), "update-ref HEAD " + commit);
  EXPECT_EQ(generic_message([&] { marker::read_marker(repo().get()); }), "Encryption marker is not a blob");
}

TEST_F(HistoryEncryptionTest, SealedCommitAll) {
  write("a.md", "alpha\n");
  write("b.md", "bravo\n");
  write("skip.md", "ignored\n");
  // Put into the history by a single-file save. The folder commits below must neither drop this
  // entry nor seal it, although they do not pick up such files themselves.
  service.commit_file(write("keep.txt", "not a document\n"), "Auto-save");
  Repository r = repo();
  EXPECT_TRUE(service.commit_all(r.get(), "Initial", nullptr, {}));
  enable(key);
  // `skip.md` was committed by the first folder commit; being ignored from now on must take it out
  // of the next tree, just as removing `b.md` from disk does.
  std::ofstream(notes / ".gitignore") << "skip.md\n";
  fs::remove(notes / "b.md");
  write("c.md", "charlie\n");
  EXPECT_EQ(generic_message([&] { service.commit_all(r.get(), "Sync", nullptr, {}); }),
            "This workspace has encryption enabled but no key was provided");
  EXPECT_TRUE(service.commit_all(r.get(), "Sync", &key, {}));
  EXPECT_EQ(git(shadow(), "ls-tree --name-only HEAD").out, ".wren-encryption\na.md\nc.md\nkeep.txt\n");
  // `a.md` has not changed on disk since its plain commit, so a folder commit after enabling must
  // seal unchanged notes too, not just edited ones.
  EXPECT_EQ(crypto::blob::open(stored("a.md"), key), "alpha\n");
  EXPECT_EQ(crypto::blob::open(stored("c.md"), key), "charlie\n");
  EXPECT_EQ(stored("keep.txt"), "not a document\n");
  // False means that no commit was made: sealing the same text with the same key gives the same
  // blobs, and so the same tree.
  EXPECT_FALSE(service.commit_all(r.get(), "Again", &key, {}));
  EXPECT_EQ(git(shadow(), "fsck --strict").status, 0);
}

TEST_F(HistoryEncryptionTest, WorkspaceStatusFindsTheActiveFolder) {
  fs::path second = work.path() / "second";
  fs::create_directories(second);
  std::ofstream(second / "s.md") << "s\n";
  service.commit_file(write("a.md", "a\n"), "Auto-save");
  service.commit_file((second / "s.md").string(), "Auto-save");
  enable(key);
  // Leaves one folder with an inactive marker and the other with an active one under a different
  // key, so the lookups below have to choose between them.
  marker::write_disable_marker(repo().get(), *marker::read_marker(repo().get()));
  marker::write_enable_marker(service.open_shadow_repo(second).get(), other_key, true);
  EXPECT_EQ(service.encryption_status(work.str()), (WorkspaceCryptoStatus{true, other_key.key_id()}));
  // The active marker's key is the workspace's, before the key a turned-off folder names.
  EXPECT_EQ(service.history_key_id(work.str()), other_key.key_id());
  EXPECT_EQ(generic_message([&] { service.encryption_status((work.path() / "missing").string()); })
                .rfind("canonicalize: ", 0),
            0u);
}

}  // namespace
}  // namespace wren::git_service
