// The facade's history encryption on a core with its built-in history: the two-step enabling
// through a window's saves, and the map of unlocked keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "error.hpp"
#include "file_io.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "lib.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

namespace fs = std::filesystem;
using testing::generic_message;
using testing::TempDir;

constexpr std::string_view NO_KEY_TO_READ = "This content is encrypted and no key was provided";
constexpr std::string_view WRONG_KEY = "This is not the encryption key for this workspace";

// One workspace folder with one window open on it, and a separate data directory for the core.
// Member order matters: both temporary directories come before the core that works in them, and
// the window comes last because the core creates it.
class LibEncryption : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::set_global_git_config("");
    // canonical needs a path that exists, so it resolves the temporary directory first and "ws" is
    // appended afterwards. Creating "sub" below creates "ws" with it.
    root = fs::canonical(work.path()) / "ws";
    fs::create_directories(root / "sub");
    *window->workspace_root.lock() = root.string();
  }
  void save(const std::string& relative, const std::string& text) { save_in(*window, root, relative, text); }
  // Saves the way a window does: open the file, replace the text, save. Each call with new text
  // adds one version to the note's history, which the tests count on.
  static void save_in(session::DocumentSession& session, const fs::path& in, const std::string& relative,
                      const std::string& text) {
    std::string path = (in / relative).string();
    // A new file is first written empty without the session, so that there is something to open;
    // the text itself goes only through the session's save.
    if (!fs::exists(path)) file_io::write_in_place(path, "");
    // The file is opened only when the window shows another one, so repeated saves of one note
    // continue in the same open document. Afterwards the saved note is the window's open file.
    if (session.get_document_state().file_path != path) session.open_file(path);
    session.set_content(text);
    session.save_file();
  }
  // Every version of the note, oldest first, as its timeline reads them back.
  static std::vector<std::string> timeline(session::DocumentSession& session, const fs::path& note) {
    session.open_file(note.string());
    std::vector<std::string> texts;
    for (const auto& commit : session.get_git_history().commits) {
      // Commits come newest first, so putting each text at the front turns them round: "third",
      // "second", "first" ends as "first", "second", "third".
      texts.insert(texts.begin(), session.get_git_content_at_commit(commit.hash));
    }
    return texts;
  }
  // Returns a copy made under the lock, so a result is a snapshot that later calls on the core do
  // not change.
  std::map<std::string, std::string> unlocked() const { return *core.app().unlocked_keys.lock(); }
  // A well-formed code that belongs to no workspace, for the cases where the code reads but the
  // key is wrong.
  static std::string code_of_new_key() { return crypto::MasterKey::generate().to_recovery_code(); }

  TempDir data;
  TempDir work;
  fs::path root;
  WrenCore core = WrenCore::new_(data.str());
  std::shared_ptr<session::DocumentSession> window = core.new_session();
};

TEST_F(LibEncryption, EveryVersionOpensWithTheKeyAndNoneAfterLocking) {
  save("a.md", "first\n");
  save("a.md", "second\n");
  // Two saves made two versions, and both predate the key, so both count as still to be sealed.
  EXPECT_EQ(core.encryption_preflight(root.string()).versions_to_reseal, 2u);
  // Enabling only hands out a code. The workspace stays unencrypted and no key is kept until
  // confirm_encryption receives that code.
  std::string code = core.enable_encryption(root.string());
  EXPECT_TRUE(unlocked().empty());  // the code is kept only once it comes back
  EXPECT_FALSE(core.encryption_status(root.string()).encrypted);

  core.confirm_encryption(root.string(), code);
  std::string key_id = crypto::MasterKey::from_recovery_code(code).key_id();
  EXPECT_EQ(unlocked(), (std::map<std::string, std::string>{{key_id, code}}));
  EXPECT_EQ(core.encryption_status(root.string()).key_id, key_id);
  save("a.md", "third\n");
  save("sub/b.md", "in a new folder\n");  // the window's workspace seals the new folder first

  std::vector<std::string> texts;
  // The last save left sub/b.md open, so this history has that note's single version and none of
  // a.md's.
  auto history = window->get_git_history().commits;
  for (const auto& commit : history) texts.push_back(window->get_git_content_at_commit(commit.hash));
  EXPECT_EQ(texts, (std::vector<std::string>{"in a new folder\n"}));
  window->open_file((root / "a.md").string());
  history = window->get_git_history().commits;
  texts.clear();
  for (const auto& commit : history) texts.push_back(window->get_git_content_at_commit(commit.hash));
  // The two older versions were saved before encryption was turned on, and they read back with the
  // same key as the third.
  EXPECT_EQ(texts, (std::vector<std::string>{"third\n", "second\n", "first\n"}));

  core.lock_encryption();
  EXPECT_TRUE(unlocked().empty());
  // The hashes were listed before locking, so only the reading is tested here: each version,
  // including those first saved as plain text, now needs the key.
  for (const auto& commit : history) {
    EXPECT_EQ(generic_message([&] { window->get_git_content_at_commit(commit.hash); }), NO_KEY_TO_READ);
  }
}

TEST_F(LibEncryption, TheKeyMapKeepsOnlyWhatWorked) {
  save("a.md", "text\n");
  std::string code = core.enable_encryption(root.string());
  // Used below as the wrong key for this workspace, and as a second entry in the map.
  std::string other = code_of_new_key();

  // A code that does not read stores nothing, whichever call it comes with.
  EXPECT_EQ(generic_message([&] { core.unlock_encryption("not a code"); }), "Recovery code is too short");
  EXPECT_EQ(generic_message([&] { core.confirm_encryption(root.string(), "not a code"); }), "Recovery code is too short");
  EXPECT_EQ(generic_message([&] { core.disable_encryption(root.string(), "not a code"); }), "Recovery code is too short");
  EXPECT_TRUE(unlocked().empty());

  core.confirm_encryption(root.string(), code);
  // Another workspace's code is refused at confirm and not kept.
  core.lock_encryption();
  // The code reads correctly, so the refusal comes from comparing its key with the one the
  // workspace is already encrypted under.
  EXPECT_EQ(generic_message([&] { core.confirm_encryption(root.string(), other); }), WRONG_KEY);
  EXPECT_TRUE(unlocked().empty());

  // Two codes are kept; an id neither of them has gets no key.
  core.unlock_encryption(code);
  // Unlocking does not ask whether a workspace uses the key, so this code is kept too and the map
  // holds two entries.
  core.unlock_encryption(other);
  EXPECT_EQ(unlocked().size(), 2u);
  EXPECT_EQ(unlocked_key_for(core.app(), std::string("0000000000000000")), std::nullopt);
  auto code_key = crypto::MasterKey::from_recovery_code(code);
  EXPECT_EQ(unlocked_key_for(core.app(), code_key.key_id())->key_id(), code_key.key_id());

  // The same key in another spelling replaces its entry.
  std::string spelled = code;
  // Case does not matter when a code is read, so the lower-case spelling gives the same key id.
  // The map is keyed by that id, so the entry is overwritten with the new spelling and the count
  // does not grow.
  for (auto& c : spelled) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  core.unlock_encryption(spelled);
  EXPECT_EQ(unlocked().at(code_key.key_id()), spelled);

  // Disabling drops the entry only when it succeeds.
  EXPECT_EQ(generic_message([&] { core.disable_encryption(root.string(), other); }), WRONG_KEY);
  EXPECT_EQ(unlocked().size(), 2u);
  // Only this workspace's entry goes, from two to one; the unrelated code stays unlocked.
  core.disable_encryption(root.string(), code);
  EXPECT_EQ(unlocked().count(code_key.key_id()), 0u);
  EXPECT_EQ(unlocked().size(), 1u);

  core.lock_encryption();
  EXPECT_TRUE(unlocked().empty());
  core.lock_encryption();  // an empty map stays empty
}

// With two keys unlocked, a lookup cannot simply take the only one there is. The turned-off
// workspace is the hard case, because its current state is plain while its older versions are
// sealed.
TEST_F(LibEncryption, ATurnedOffWorkspaceStillFindsItsKeyAmongOthers) {
  // Two workspaces, each under its own key, both unlocked; the first is turned off.
  fs::path other = root.parent_path() / "other";
  fs::create_directories(other / "sub");
  auto other_window = core.new_session();
  *other_window->workspace_root.lock() = other.string();
  // Both notes get a version before encryption, so each timeline has to cross the moment its
  // workspace was turned on.
  save("sub/a.md", "sealed one\n");
  save_in(*other_window, other, "sub/b.md", "other sealed\n");
  std::string code = core.enable_encryption(root.string());
  core.confirm_encryption(root.string(), code);
  std::string other_code = core.enable_encryption(other.string());
  core.confirm_encryption(other.string(), other_code);
  save("sub/a.md", "sealed two\n");
  core.disable_encryption(root.string(), code);
  core.unlock_encryption(code);  // as the front end does: the earlier versions still need it
  // Both keys must be present for the reads below to test the choice between them, so the test
  // stops here otherwise.
  ASSERT_EQ(unlocked().size(), 2u);
  // Saved after the first workspace was turned off and while the second is still on, so one
  // timeline mixes sealed and plain versions and the other ends sealed.
  save("sub/a.md", "plain three\n");
  save_in(*other_window, other, "sub/b.md", "other sealed two\n");

  EXPECT_EQ(timeline(*window, root / "sub" / "a.md"),
            (std::vector<std::string>{"sealed one\n", "sealed two\n", "plain three\n"}));
  EXPECT_EQ(timeline(*other_window, other / "sub" / "b.md"),
            (std::vector<std::string>{"other sealed\n", "other sealed two\n"}));
  // The workspace-wide calls find the turned-off workspace's key too: every point previews.
  size_t previewed = 0;
  for (const auto& point : core.get_workspace_history(root.string()).commits) {
    // The workspace history covers more than one folder; only the points of the folder that holds
    // the note are previewed.
    if (point.folder != "sub") continue;
    EXPECT_NO_THROW(core.preview_workspace_restore(root.string(), point.hash)) << point.message;
    ++previewed;
  }
  // Three saves of sub/a.md give at least three points. Without this count the loop could pass
  // having previewed nothing.
  EXPECT_GE(previewed, 3u);
}

TEST_F(LibEncryption, TurningEncryptionOnAgainTakesTheEarlierCode) {
  save("sub/a.md", "before\n");
  std::string code = core.enable_encryption(root.string());
  core.confirm_encryption(root.string(), code);
  save("sub/a.md", "first span\n");
  core.disable_encryption(root.string(), code);
  save("sub/a.md", "plain between\n");

  // A second enabling hands out no new code, since a workspace under two keys would need both to
  // read its whole history.
  EXPECT_EQ(generic_message([&] { core.enable_encryption(root.string()); }),
            "This workspace was encrypted before. Enter its recovery code to turn encryption on again.");
  // Confirming directly is the way back in, but only with the earlier key: a fresh, well-formed
  // code is refused.
  EXPECT_EQ(generic_message([&] { core.confirm_encryption(root.string(), code_of_new_key()); }), WRONG_KEY);
  core.confirm_encryption(root.string(), code);
  std::string key_id = crypto::MasterKey::from_recovery_code(code).key_id();
  EXPECT_EQ(core.encryption_status(root.string()), (git_service::WorkspaceCryptoStatus{true, key_id}));
  // The timeline now spans four states, from before encryption through on and off to on again, and
  // one key reads them all.
  save("sub/a.md", "second span\n");
  EXPECT_EQ(timeline(*window, root / "sub" / "a.md"),
            (std::vector<std::string>{"before\n", "first span\n", "plain between\n", "second span\n"}));
}

TEST_F(LibEncryption, AnotherDevicesHistoryArrivesSealedUnderTheUnlockedKey) {
  TempDir laptop_data;
  // The laptop has its own data directory but works on the same workspace folder, so its history
  // is separate from the core's.
  git_service::GitService laptop(laptop_data.path());
  // Written directly and not through the window, so the laptop's commit below is what records this
  // text.
  file_io::write_in_place((root / "sub" / "n.md").string(), "laptop secret\n");
  laptop.commit_file((root / "sub" / "n.md").string(), "Auto-save");
  history_pack::DeviceIdentity identity{std::string(32, 'a'), "Laptop", "0123456789abcdef"};
  auto exported = laptop.export_history(root.string(), identity, std::nullopt);
  ASSERT_TRUE(exported);
  save("a.md", "text\n");
  // Both steps in one line: the code that enabling returns goes straight back as the confirmation.
  // The pack above was exported before this, so it carries plain text.
  core.confirm_encryption(root.string(), core.enable_encryption(root.string()));

  core.import_history(root.string(), exported->pack, exported->refs);
  // A second service on the core's data directory, used only to work out where the import was
  // stored.
  fs::path imported = git_service::GitService(data.path()).imported_dir_for(root);
  // Prints the content of each object in the repository, reachable or not, already decompressed,
  // so plain text left anywhere in it would show up in the search.
  std::string stored = testing::git(imported, "cat-file --batch-all-objects --batch").out;
  // Finding this text proves that the dump is not empty; otherwise the absence checked next would
  // mean nothing.
  EXPECT_NE(stored.find("Enable workspace encryption"), std::string::npos);
  EXPECT_EQ(stored.find("laptop secret"), std::string::npos);

  core.lock_encryption();
  // Without the key the import is refused outright and does not fall back to storing the history
  // as plain text.
  EXPECT_EQ(generic_message([&] { core.import_history(root.string(), exported->pack, exported->refs); }),
            "This workspace has encryption enabled but no key was provided");
}

}  // namespace
}  // namespace wren
