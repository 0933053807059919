// Two homes share one encrypted history: each has its own data directory and keeps its
// recovery code as a keyring would, and they meet through the loopback git server or through
// one shared workspace folder. After every step nothing either typed is lost, every repository
// is sound, and once sealed no object on either disk (or on the remote) holds a typed line.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "error.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "git_service/history_pack.hpp"
#include "sync_devices.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using testing::generic_message;
using testing::git;
using testing::SyncServer;
using testing::TempDir;

constexpr const char* NOTE = "Welcome.md";

// Every repository below a data directory: shadow repositories and imported histories.
std::vector<fs::path> repositories_in(const fs::path& data_dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(data_dir / "history")) {
    if (entry.is_directory() && fs::exists(entry.path() / "HEAD") && fs::exists(entry.path() / "objects")) {
      found.push_back(entry.path());
    }
  }
  return found;
}

void expect_sound(const fs::path& repo) {
  testing::GitRun fsck = git(repo, "fsck --no-progress");
  EXPECT_EQ(fsck.status, 0) << repo << "\n" << fsck.out;
}

void expect_absent(const std::string& stored, const fs::path& repo, const std::set<std::string>& sentences) {
  for (const auto& sentence : sentences) EXPECT_EQ(stored.find(sentence), std::string::npos) << repo << ": " << sentence;
}

// Every object stored in a repository of this device, reachable or not.
void expect_no_sentence(const fs::path& repo, const std::set<std::string>& sentences) {
  expect_absent(git(repo, "cat-file --batch-all-objects --batch").out, repo, sentences);
}

// What the remote serves: a push cannot delete what an earlier push left there, so objects
// nothing names any more stay until the host's own housekeeping removes them.
void expect_none_served(const fs::path& bare, const std::set<std::string>& sentences) {
  const std::string served =
      git(bare, "rev-list --objects --all | cut -d' ' -f1 | git -C '" + bare.string() + "' cat-file --batch").out;
  expect_absent(served, bare, sentences);
}

// One device: its data directory and history, the workspace it sees, the code its keyring keeps,
// and its identity, named by its label.
struct Home {
  Home(std::string name, fs::path workspace, char id_digit)
      : name(std::move(name)), workspace(std::move(workspace)), device{std::string(32, id_digit), this->name, "0123456789abcdef"} {
    service.set_this_device(device);
  }
  std::string name;
  TempDir data;
  fs::path workspace;
  history_pack::DeviceIdentity device;
  GitService service{data.path()};
  std::optional<crypto::MasterKey> key;

  std::string root() const { return workspace.string(); }
  const crypto::MasterKey* key_pointer() const { return key ? &*key : nullptr; }
  std::string note_path() const { return (workspace / NOTE).string(); }
  // One person works on both devices, so the author never tells whose a version is.
  void as_this_home() const {
    testing::set_global_git_config("[user]\n\tname = Ada\n\temail = ada@example.invalid\n");
  }
  // Adds a line to the note and saves it as the editor does.
  void type(const std::string& line) {
    as_this_home();
    std::ofstream(note_path(), std::ios::app) << line << "\n";
    service.commit_file(note_path(), "Auto-save", key_pointer(), root());
  }
  void sync(const std::string& token) {
    as_this_home();
    service.sync_pull(root(), token, key_pointer());
    service.sync_push(root(), token, key_pointer());
  }
  // Every text this home can reach: its files, and each version of the note's timeline.
  std::string reachable_text() const {
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(workspace)) {
      if (entry.is_regular_file() && entry.path().extension() == ".md") text += testing::read_all(entry.path().string());
    }
    for (const auto& commit : service.get_file_log(note_path()).commits) {
      text += service.get_file_content_at_commit(note_path(), commit.hash, key_pointer());
    }
    return text;
  }
  // The devices the note's timeline and the workspace timeline name; "" for this device's own
  // versions.
  std::set<std::string> timeline_devices() const {
    std::set<std::string> devices;
    for (const auto& commit : service.get_file_log(note_path()).commits) devices.insert(commit.device_label.value_or(""));
    return devices;
  }
  std::set<std::string> workspace_timeline_devices() const {
    std::set<std::string> devices;
    for (const auto& commit : service.get_workspace_history(root()).commits) devices.insert(commit.device_label.value_or(""));
    return devices;
  }
};

// Both timelines of a home hold its own versions, naming no device, and the other's, named by
// the other's label, whichever way they came in.
void expect_each_names_the_other(const Home& a, const Home& b) {
  for (auto [home, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    const std::set<std::string> both{"", other->device.label};
    EXPECT_EQ(home->timeline_devices(), both) << home->name;
    EXPECT_EQ(home->workspace_timeline_devices(), both) << home->name;
  }
}

class TwoHomes {
 public:
  std::set<std::string> typed;

  void type(Home& home, const std::string& line) {
    home.type(line);
    typed.insert(line);
  }
  void expect_nothing_lost(const std::vector<const Home*>& homes) const {
    for (const Home* home : homes) {
      const std::string text = home->reachable_text();
      for (const auto& line : typed) EXPECT_NE(text.find(line), std::string::npos) << home->name << ": " << line;
      for (const auto& repo : repositories_in(home->data.path())) expect_sound(repo);
    }
  }
  // Nothing on the homes' disks, in the packs they left in a shared folder, or served by the remote.
  void expect_sealed(const std::vector<const Home*>& homes, const std::vector<fs::path>& packs,
                     const std::optional<fs::path>& remote = std::nullopt) const {
    for (const Home* home : homes) {
      for (const auto& repo : repositories_in(home->data.path())) expect_no_sentence(repo, typed);
    }
    for (const auto& repo : packs) expect_no_sentence(repo, typed);
    if (remote) expect_none_served(*remote, typed);
  }
};

TEST(TwoHomes, AGitRemoteCarriesOneSealedHistoryBetweenThem) {
  const std::string url = SyncServer::new_remote();
  const fs::path bare = SyncServer::get().repo_path(SyncServer::last_name());
  const std::string& token = SyncServer::get().token();
  TempDir laptop_folder;
  TempDir desk_folder;
  Home a("Laptop", laptop_folder.path(), 'a');
  Home b("Desk", desk_folder.path(), 'b');
  TwoHomes homes;
  a.service.set_sync_remote(a.root(), url, "");
  b.service.set_sync_remote(b.root(), url, "");

  // Both write in the clear first, so the remote and both disks hold readable versions.
  homes.type(a, "Laptop wrote the first line in the clear.");
  a.sync(token);
  b.sync(token);
  homes.type(b, "Desk answered before anything was sealed.");
  b.sync(token);
  a.sync(token);
  homes.expect_nothing_lost({&a, &b});
  expect_each_names_the_other(a, b);

  // The laptop seals; its next sync replaces the remote's readable history with the sealed one.
  a.key = a.service.enable_encryption(a.root());
  a.service.confirm_encryption(a.root(), *a.key);
  a.sync(token);
  homes.expect_sealed({&a}, {}, bare);
  EXPECT_NE(testing::bare_git(bare, "show wren/_root:.wren-encryption"), "");

  // The desk still writes in the clear, then finds the history sealed: it is locked, and offers
  // no key of its own.
  homes.type(b, "Desk wrote this before it knew of the seal.");
  EXPECT_EQ(generic_message([&] { b.service.sync_pull(b.root(), token, nullptr); }), LOCKED);
  EXPECT_EQ(b.service.encryption_status(b.root()), (WorkspaceCryptoStatus{true, a.key->key_id()}));
  EXPECT_EQ(generic_message([&] { b.service.enable_encryption(b.root()); }), LOCKED);
  EXPECT_NE(generic_message([&] { b.service.sync_push(b.root(), token, nullptr); }), "no failure");
  homes.expect_nothing_lost({&b});

  // With the laptop's code the desk seals what it held in the clear and joins.
  b.key = crypto::MasterKey::from_recovery_code(a.key->to_recovery_code());
  b.sync(token);
  a.sync(token);
  homes.expect_nothing_lost({&a, &b});
  homes.expect_sealed({&a, &b}, {}, bare);
  expect_each_names_the_other(a, b);

  // Both change the same note and sync both ways.
  homes.type(a, "Laptop added a line after the seal.");
  homes.type(b, "Desk added a line after the seal.");
  a.sync(token);
  b.sync(token);
  a.sync(token);
  homes.expect_nothing_lost({&a, &b});
  homes.expect_sealed({&a, &b}, {}, bare);
  expect_each_names_the_other(a, b);

  // Turning encryption off on one device only would leave the history half sealed.
  EXPECT_EQ(generic_message([&] { a.service.disable_encryption(a.root(), *a.key); }), SHARED_SEAL_STAYS);
  EXPECT_NE(generic_message([&] { a.service.enable_encryption(a.root()); }), "no failure");
  homes.type(a, "Laptop wrote once more after the refusal.");
  a.sync(token);
  b.sync(token);
  homes.expect_nothing_lost({&a, &b});
  homes.expect_sealed({&a, &b}, {}, bare);
  expect_each_names_the_other(a, b);
  expect_sound(bare);
}

// What one home leaves in the shared folder for the other, brought in there as folder sync
// does; nothing leaves a home before it joined the workspace's seal. Answers a repository
// holding the pack as it was written, to search.
fs::path exchange(const Home& from, Home& to, const TempDir& shelf) {
  const_cast<Home&>(from).service.join_workspace_seal(from.workspace, from.key_pointer());
  auto exported = from.service.export_history(from.root(), from.device, std::nullopt);
  if (!exported) throw std::runtime_error("nothing exported");
  to.service.import_history(to.root(), exported->pack, exported->refs, to.key_pointer());
  fs::path repo = shelf.path() / (from.name + std::to_string(std::rand()));
  git(shelf.path(), "init -q --bare " + repo.string());
  std::ofstream(shelf.path() / "pack", std::ios::binary) << exported->pack;
  git(repo, "index-pack -q --stdin < " + (shelf.path() / "pack").string());
  return repo;
}

TEST(TwoHomes, AnEncryptedWorkspaceSharedThroughItsFolderStaysSealedOnBoth) {
  TempDir shared;
  fs::create_directories(shared.path() / ".wren" / "history");
  TempDir shelf;
  Home a("Laptop", shared.path(), 'a');
  Home b("Desk", shared.path(), 'b');
  TwoHomes homes;

  homes.type(a, "Laptop wrote the first line in the clear.");
  exchange(a, b, shelf);
  homes.type(b, "Desk answered before anything was sealed.");
  exchange(b, a, shelf);
  homes.expect_nothing_lost({&a, &b});
  expect_each_names_the_other(a, b);

  a.key = a.service.enable_encryption(a.root());
  a.service.confirm_encryption(a.root(), *a.key);
  fs::path sealed_pack = exchange(a, b, shelf);
  homes.expect_sealed({&a}, {sealed_pack});
  expect_each_names_the_other(a, b);

  // The desk holds the laptop's sealed history now: locked, it sends nothing of its own.
  EXPECT_EQ(b.service.encryption_status(b.root()), (WorkspaceCryptoStatus{true, a.key->key_id()}));
  EXPECT_EQ(generic_message([&] { exchange(b, a, shelf); }), LOCKED);
  EXPECT_EQ(generic_message([&] { b.service.enable_encryption(b.root()); }), LOCKED);

  b.key = crypto::MasterKey::from_recovery_code(a.key->to_recovery_code());
  homes.type(b, "Desk wrote this once it held the code.");
  fs::path desk_pack = exchange(b, a, shelf);
  homes.type(a, "Laptop wrote after the desk joined.");
  fs::path laptop_pack = exchange(a, b, shelf);
  homes.expect_nothing_lost({&a, &b});
  homes.expect_sealed({&a, &b}, {desk_pack, laptop_pack});
  expect_each_names_the_other(a, b);

  EXPECT_EQ(generic_message([&] { b.service.disable_encryption(b.root(), *b.key); }), SHARED_SEAL_STAYS);
}

}  // namespace
}  // namespace wren::git_service
