/*
 * Plays two devices that share one workspace folder but keep separate data directories, and checks
 * how version history travels between them. Saves on device a become commits in its shadow
 * repositories; an export bundles them into a pack and a sidecar that maps folder keys to head
 * commits; an import on device b stores both in a repository apart from b's own. Timelines,
 * comparisons and restores on b then draw on its own and the imported commits together. Because
 * the folder is shared, a save on one device changes the file the other sees. The last tests
 * repeat the exchange with encryption enabled on b, and git itself is run on the stored
 * repositories as an independent check.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <set>
#include <thread>

#include "encryption_fixture.hpp"
#include "error.hpp"
#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "git_service/history_pack.hpp"
#include "git_service/marker.hpp"
#include "log.hpp"
#include "temp_dir.hpp"

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using history_pack::DeviceIdentity;
using history_pack::HistoryExport;
using history_pack::RefsSidecar;
using wren::testing::generic_message;
using wren::testing::inflated_objects;
using wren::testing::repository_state;
using wren::testing::git;
using wren::testing::trimmed;
using wren::testing::TempDir;

using testing::NO_KEY;
// Expected when a sealed version is read without a key. NO_KEY is the separate message for an
// import refused because no key came with it.
constexpr std::string_view NO_KEY_TO_READ = "This content is encrypted and no key was provided";

// Every file below `dir` with its size, so a test can tell that a call wrote nothing there.
std::string tree_listing(const fs::path& dir) {
  std::string out;
  // A directory that does not exist lists like an empty one, as the empty string.
  if (!fs::exists(dir)) return out;
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string line = entry.path().lexically_relative(dir).string();
    if (entry.is_regular_file()) line += " " + std::to_string(entry.file_size());
    lines.push_back(line);
  }
  // Directory iteration has no fixed order; sorting makes two listings comparable as text.
  std::sort(lines.begin(), lines.end());
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// Two devices on one machine: each has its own data directory (its own shadow repositories and
// imported history) and both see the same synced workspace folder.
class DeviceSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wren::testing::set_global_git_config("");
    fs::create_directories(workspace.path() / ".wren" / "history");
  }
  // Writes the file into the shared folder before committing it on device a, so device b finds the
  // same text on disk. No key is passed, so encrypted saves have to call commit_file themselves.
  // Returns the commit id.
  std::string save_on_a(const std::string& relative, const std::string& content) {
    std::string path = workspace.write(relative, content);
    return device_a.commit_file(path, "Auto-save");
  }
  // An export with nothing to publish is empty; throwing here stops a test at the export instead
  // of at a later, misleading check. `own` is the sidecar this device id published before, which
  // lets the export notice that another install is using the id.
  HistoryExport export_a(const DeviceIdentity& identity, const std::optional<std::string>& own = std::nullopt) const {
    auto exported = device_a.export_history(workspace.str(), identity, own);
    if (!exported) throw std::runtime_error("nothing exported");
    return *exported;
  }
  // Imported history sits under history/devices, in a directory with the same name as b's shadow
  // directory for the workspace root. One repository there serves all folders and all other
  // devices.
  fs::path imported_dir_b() const {
    return data_b.path() / "history" / "devices" / device_b.shadow_dir_for(workspace.path()).filename();
  }
  // for-each-ref sorts by ref name, so the result can be compared as one string with the refs
  // written out in that order.
  std::string refs_b() const { return git(imported_dir_b(), "for-each-ref '--format=%(refname) %(objectname)'").out; }

  TempDir workspace;
  TempDir data_a;
  TempDir data_b;
  // Members are built in the order of declaration, so the data directories have to stay above the
  // services that take their paths.
  GitService device_a{data_a.path()};
  GitService device_b{data_b.path()};
  // A well-formed identity: the id has 32 lower-case characters. Tests copy it and change one
  // field to act as a renamed, restored or different device.
  DeviceIdentity laptop{std::string(32, 'a'), "Laptop", "0123456789abcdef"};
};

TEST_F(DeviceSyncTest, ExportPublishesEveryFolderHeadUnderItsKey) {
  EXPECT_EQ(device_a.export_history(workspace.str(), laptop, std::nullopt), std::nullopt);
  // The folder now exists but holds no committed version, so there is still nothing to export.
  workspace.write("Notes 2024/untracked.txt", "not a document");
  EXPECT_EQ(device_a.export_history(workspace.str(), laptop, std::nullopt), std::nullopt);

  std::string root_head = save_on_a("index.md", "# Index\n");
  save_on_a("Notes 2024/plan.md", "v1\n");
  std::string notes_head = save_on_a("Notes 2024/plan.md", "v2\n");
  HistoryExport first = export_a(laptop);
  EXPECT_EQ(first.device_id, laptop.id);
  EXPECT_FALSE(first.reissued_identity);

  RefsSidecar sidecar = RefsSidecar::from_bytes(first.refs);
  EXPECT_EQ(sidecar.format, 1u);
  EXPECT_EQ(sidecar.device_id, laptop.id);
  EXPECT_EQ(sidecar.label, "Laptop");
  EXPECT_EQ(sidecar.instance_nonce, laptop.instance_nonce);
  // Folder names are escaped to serve as keys, so the space in "Notes 2024" becomes %20. The
  // workspace root, which has no name of its own, goes under "_root".
  EXPECT_EQ(sidecar.refs, (std::map<std::string, std::string>{{"Notes%202024", notes_head}, {"_root", root_head}}));
  fs::path notes_shadow = device_a.shadow_dir_for(workspace.path() / "Notes 2024");
  // The export time is the commit time of the latest save, not the clock at the time of the
  // export. That is what lets an unchanged workspace produce the same sidecar bytes again.
  EXPECT_EQ(std::to_string(sidecar.exported_at), trimmed(git(notes_shadow, "log -1 --format=%ct").out));

  // The pack is a plain git pack holding both folders' whole history.
  fs::path check = data_a.path() / "check.git";
  // The temporary stream closes at the end of the statement, so the whole pack is on disk before
  // git reads it.
  std::ofstream(data_a.path() / "copy.pack", std::ios::binary) << first.pack;
  // The repository starts out empty, so the rev-list below can succeed only if the pack itself
  // brings every object that the two heads reach.
  ASSERT_EQ(git(data_a.path(), "init -q --bare check.git").status, 0);
  auto indexed = git(check, "index-pack --stdin < '" + (data_a.path() / "copy.pack").string() + "'");
  ASSERT_EQ(indexed.status, 0) << indexed.out;
  EXPECT_EQ(git(check, "rev-list --objects " + root_head + " " + notes_head + " | wc -l").out, "9\n");  // 3 commits, trees, blobs

  // Only the content decides the sidecar: an unchanged workspace exports the same bytes.
  EXPECT_EQ(export_a(laptop).refs, first.refs);
}

TEST_F(DeviceSyncTest, ImportSetsDeviceRefsOnceAndFollowsTheSidecar) {
  save_on_a("index.md", "# Index\n");
  save_on_a("Notes/plan.md", "v1\n");
  HistoryExport first = export_a(laptop);
  RefsSidecar sidecar = RefsSidecar::from_bytes(first.refs);

  auto summary = device_b.import_history(workspace.str(), first.pack, first.refs);
  EXPECT_EQ(summary.device_id, laptop.id);
  EXPECT_EQ(summary.label, "Laptop");
  // The keys come back in byte order: "N" sorts before "_", so "Notes" precedes "_root".
  EXPECT_EQ(summary.folders_updated, (std::vector<std::string>{"Notes", "_root"}));
  std::string prefix = "refs/wren/devices/" + laptop.id + "/";
  EXPECT_EQ(refs_b(), prefix + "Notes " + sidecar.refs["Notes"] + "\n" + prefix + "_root " + sidecar.refs["_root"] + "\n");
  EXPECT_EQ(git(imported_dir_b(), "config wren.device-" + laptop.id + ".label").out, "Laptop\n");
  EXPECT_EQ(git(imported_dir_b(), "rev-parse --is-bare-repository").out, "true\n");
  auto fsck = git(imported_dir_b(), "fsck --strict");
  EXPECT_EQ(fsck.status, 0) << fsck.out;

  // The same bytes again change nothing.
  EXPECT_TRUE(device_b.import_history(workspace.str(), first.pack, first.refs).folders_updated.empty());
  EXPECT_EQ(refs_b(), prefix + "Notes " + sidecar.refs["Notes"] + "\n" + prefix + "_root " + sidecar.refs["_root"] + "\n");

  // A later export moves only the folder that changed, and a renamed device keeps its refs.
  std::string newer = save_on_a("Notes/plan.md", "v2\n");
  // The id and the nonce stay the same, so this is still the same device: its refs remain under
  // the same prefix and only the stored label changes.
  DeviceIdentity renamed = laptop;
  renamed.label = "Work laptop";
  HistoryExport later = export_a(renamed);
  auto second = device_b.import_history(workspace.str(), later.pack, later.refs);
  EXPECT_EQ(second.folders_updated, std::vector<std::string>{"Notes"});
  EXPECT_EQ(trimmed(git(imported_dir_b(), "rev-parse " + prefix + "Notes").out), newer);
  EXPECT_EQ(git(imported_dir_b(), "config wren.device-" + laptop.id + ".label").out, "Work laptop\n");

  // The imported history is never merged into this device's own repositories.
  EXPECT_FALSE(fs::exists(device_b.shadow_dir_for(workspace.path() / "Notes")));
}

TEST_F(DeviceSyncTest, OtherDevicesVersionsInTheTimeline) {
  std::string plan = workspace.file("Notes/plan.md");
  std::vector<std::string> versions = {"one\n", "two\n", "three\n"};
  std::vector<std::string> commits;
  for (const auto& text : versions) commits.push_back(save_on_a("Notes/plan.md", text));
  HistoryExport exported = export_a(laptop);
  device_b.import_history(workspace.str(), exported.pack, exported.refs);

  auto timeline = device_b.get_file_log(plan);
  EXPECT_FALSE(timeline.truncated);
  ASSERT_EQ(timeline.commits.size(), 3u);
  // The timeline runs from newest to oldest while `commits` was filled from oldest to newest,
  // hence 2 - i: entry 0 is the third save, "three\n".
  for (size_t i = 0; i < 3; ++i) {
    const auto& entry = timeline.commits[i];
    EXPECT_EQ(entry.hash, commits[2 - i]);
    EXPECT_EQ(entry.device_label, std::optional<std::string>("Laptop"));
    EXPECT_EQ(entry.message, "Auto-save");
    EXPECT_EQ(device_b.get_file_content_at_commit(plan, entry.hash, nullptr), versions[2 - i]);
  }
  EXPECT_TRUE(device_b.import_history(workspace.str(), exported.pack, exported.refs).folders_updated.empty());
  // Importing the same files again must not list a version twice or change its label.
  EXPECT_EQ(device_b.get_file_log(plan), timeline);
}

// Workspace rows are named "<commit>#<folder>", with nothing after the # for the root: a version
// of Notes/plan.md is one + "#Notes" and one of index.md is index + "#". The same form is passed
// back in to compare, preview and restore.
TEST_F(DeviceSyncTest, OtherDevicesVersionsInTheWorkspaceTimelineRestoreAndCompare) {
  std::string one = save_on_a("Notes/plan.md", "one\n");
  std::string two = save_on_a("Notes/plan.md", "one\ntwo\n");
  std::string index = save_on_a("index.md", "laptop index\n");
  // Versions are timed to the second: the desk's come after the laptop's, so that what the
  // workspace held at the laptop's last version does not hang on where a second ends.
  for (const std::time_t laptop_done = std::time(nullptr); std::time(nullptr) == laptop_done;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string own = device_b.commit_file(workspace.write("Notes/plan.md", "desk plan\n"), "Auto-save");
  HistoryExport exported = export_a(laptop);
  device_b.import_history(workspace.str(), exported.pack, exported.refs);

  // Collecting the rows in a map ignores their order, which this check does not need; a missing,
  // extra or mislabelled row still shows.
  std::map<std::string, std::optional<std::string>> rows;
  for (const auto& row : device_b.get_workspace_history(workspace.str()).commits) rows[row.hash] = row.device_label;
  const std::optional<std::string> from_laptop("Laptop");
  EXPECT_EQ(rows, (std::map<std::string, std::optional<std::string>>{{one + "#Notes", from_laptop},
                                                                     {two + "#Notes", from_laptop},
                                                                     {index + "#", from_laptop},
                                                                     {own + "#Notes", std::nullopt}}));

  // Going from "one\n" to "one\ntwo\n" adds a single line in a single file, hence one insertion.
  // Both versions exist only in the imported history.
  DiffSummaryInput change = device_b.diff_summary_input(workspace.str(), one + "#Notes", two + "#Notes");
  EXPECT_EQ(change.files_changed, 1u);
  EXPECT_EQ(change.insertions, 1u);
  EXPECT_NE(change.unified_diff.find("+two"), std::string::npos);

  // The file on disk holds "desk plan\n", which differs from the laptop's first version, so the
  // preview counts one overwrite. The restore that follows does what the preview announced.
  RestorePreview preview = device_b.preview_workspace_restore(workspace.str(), one + "#Notes", nullptr);
  EXPECT_EQ(preview.overwrite_count, 1u);
  device_b.restore_workspace_to_commit(workspace.str(), one + "#Notes", nullptr);
  EXPECT_EQ(wren::testing::read_all(workspace.file("Notes/plan.md")), "one\n");
  // The desk's own text before the restore stays in its timeline.
  EXPECT_EQ(device_b.get_file_content_at_commit(workspace.file("Notes/plan.md"), own, nullptr), "desk plan\n");

  // The root holds only the laptop's versions here: comparing and previewing read them from
  // there and make no history; restoring writes the file and records it as the desk's version.
  const fs::path root_history = device_b.shadow_dir_for(workspace.path());
  // Written without a commit, as when a sync service replaces the file, so the disk is ahead of
  // any recorded version.
  workspace.write("index.md", "the provider's newer index\n");
  // Without a second version the comparison runs against the files on disk, so the newer text
  // appears as the added line.
  DiffSummaryInput to_disk = device_b.diff_summary_input(workspace.str(), index + "#", std::nullopt);
  EXPECT_EQ(to_disk.files_changed, 1u);
  EXPECT_NE(to_disk.unified_diff.find("+the provider's newer index"), std::string::npos) << to_disk.unified_diff;
  EXPECT_EQ(device_b.preview_workspace_restore(workspace.str(), index + "#", nullptr).overwrite_count, 1u);
  EXPECT_EQ(device_b.get_file_content_at_commit(workspace.file("index.md"), index, nullptr), "laptop index\n");
  // Device b has never saved a file in the root. Reading the laptop's versions must not start a
  // shadow repository there, since it would hold no version made on this device.
  EXPECT_FALSE(fs::exists(root_history));
  RestoreSummary restored = device_b.restore_workspace_to_commit(workspace.str(), index + "#", nullptr);
  EXPECT_EQ(restored.overwritten_paths, std::vector<std::string>{workspace.file("index.md")});
  EXPECT_EQ(wren::testing::read_all(workspace.file("index.md")), "laptop index\n");
  GitHistoryResult root_log = device_b.get_file_log(workspace.file("index.md"));
  ASSERT_FALSE(root_log.commits.empty());
  // An empty label marks a version made on this device. The restored text came from the laptop,
  // but the act of restoring it belongs to the desk.
  EXPECT_EQ(root_log.commits.front().device_label, std::nullopt);
  EXPECT_TRUE(root_log.commits.front().message.starts_with("Restore workspace to")) << root_log.commits.front().message;
  // The restore records the text it writes, so the file on disk matches the latest own version.
  EXPECT_FALSE(device_b.is_file_dirty(workspace.file("index.md")));
}

// A version names the device that made it, whichever device's history brought it in; a label
// is any text, and what a signature cannot hold never fails a save.
TEST_F(DeviceSyncTest, AVersionNamesTheDeviceThatMadeIt) {
  const std::string plan = workspace.file("Notes/plan.md");
  const std::string desk_id(32, 'd');
  struct Case {
    std::string label;
    std::string shown;
  };
  // Git signatures delimit the address with angle brackets, so these are dropped from the name.
  // The second label consists only of characters that a signature strips at its ends; nothing
  // remains of it, and the device id is shown in its place.
  for (const Case& made_on : {Case{"Ada's <desk>", "Ada's desk"}, Case{"'...'\n", desk_id}}) {
    // Saves are now signed as the desk while the export below is still published as the laptop, so
    // the history arrives from one device and names another as the maker.
    device_a.set_this_device({desk_id, made_on.label, "0123456789abcdef"});
    // The label doubles as the file's content, which makes the second round a real change with a
    // commit of its own.
    std::string made = save_on_a("Notes/plan.md", made_on.label);
    EXPECT_EQ(device_a.get_file_log(plan).commits.front().device_label, std::nullopt) << "this device's own";
    HistoryExport exported = export_a(laptop);
    device_b.import_history(workspace.str(), exported.pack, exported.refs);
    GitHistoryResult seen = device_b.get_file_log(plan);
    ASSERT_FALSE(seen.commits.empty());
    EXPECT_EQ(seen.commits.front().hash, made);
    EXPECT_EQ(seen.commits.front().device_label, made_on.shown) << made_on.label;
  }
  // Once that device's own history says what it is called now, its versions bear that name.
  HistoryExport renamed = export_a({desk_id, "Office", "0123456789abcdef"});
  device_b.import_history(workspace.str(), renamed.pack, renamed.refs);
  for (const auto& commit : device_b.get_file_log(plan).commits) EXPECT_EQ(commit.device_label, "Office");
  for (const auto& row : device_b.get_workspace_history(workspace.str()).commits) EXPECT_EQ(row.device_label, "Office");
}

// The root already owns the key "_root", so a real folder of that name is published as "%5Froot",
// %5F being the escaped underscore. Without the escape both would claim one key, and one history
// would replace or mix with the other.
TEST_F(DeviceSyncTest, TheRootAndAFolderNamedLikeItKeepTheirOwnHistories) {
  std::string at_root = workspace.file("index.md");
  std::string in_folder = workspace.file("_root/index.md");
  save_on_a("index.md", "root\n");
  save_on_a("_root/index.md", "folder\n");
  HistoryExport from_a = export_a(laptop);
  EXPECT_NE(from_a.refs.find("\n_root = "), std::string::npos) << from_a.refs;
  // The percent sign is not allowed in a bare TOML key, so this key is quoted while _root is not.
  EXPECT_NE(from_a.refs.find("\"%5Froot\""), std::string::npos) << from_a.refs;

  // Device b has versions of its own and absorbs a's; a absorbs b's in turn.
  device_b.commit_file(workspace.write("index.md", "root on b\n"), "Auto-save");
  device_b.commit_file(workspace.write("_root/index.md", "folder on b\n"), "Auto-save");
  device_b.import_history(workspace.str(), from_a.pack, from_a.refs);
  DeviceIdentity desktop{std::string(32, 'b'), "Desktop", "fedcba9876543210"};
  auto from_b = device_b.export_history(workspace.str(), desktop, std::nullopt);
  ASSERT_TRUE(from_b);
  device_a.import_history(workspace.str(), from_b->pack, from_b->refs);

  // Each device should find two versions of each file, its own and the other's. The texts differ
  // by place and by device, so a version filed under the wrong folder would show up in the wrong
  // set.
  for (GitService* device : {&device_a, &device_b}) {
    auto root_log = device->get_file_log(at_root);
    auto folder_log = device->get_file_log(in_folder);
    ASSERT_EQ(root_log.commits.size(), 2u);
    ASSERT_EQ(folder_log.commits.size(), 2u);
    std::set<std::string> root_texts, folder_texts;
    for (const auto& entry : root_log.commits) {
      root_texts.insert(device->get_file_content_at_commit(at_root, entry.hash, nullptr));
    }
    for (const auto& entry : folder_log.commits) {
      folder_texts.insert(device->get_file_content_at_commit(in_folder, entry.hash, nullptr));
    }
    EXPECT_EQ(root_texts, (std::set<std::string>{"root\n", "root on b\n"}));
    EXPECT_EQ(folder_texts, (std::set<std::string>{"folder\n", "folder on b\n"}));
  }
}

// Encryption covers versions saved after it was turned on. The history that crosses is therefore
// mixed: one plain version followed by two sealed ones, each of which has to open by its own rule
// on the other device.
TEST_F(DeviceSyncTest, SealedVersionsOpenOnTheOtherDeviceOnlyWithTheKey) {
  std::string plan = workspace.file("Notes/plan.md");
  crypto::MasterKey key = crypto::MasterKey::generate();
  std::string plain = save_on_a("Notes/plan.md", "before encryption\n");
  // The marker goes into device a's shadow repository for Notes, after the plain version has been
  // committed, so that version stays as it was.
  crypto::marker::write_enable_marker(device_a.open_shadow_repo(workspace.path() / "Notes").get(), key, false);
  workspace.write("Notes/plan.md", "secret one\n");
  std::string first = device_a.commit_file(plan, "Auto-save", &key);
  workspace.write("Notes/plan.md", "secret two\n");
  std::string second = device_a.commit_file(plan, "Auto-save", &key);
  HistoryExport exported = export_a(laptop);
  device_b.import_history(workspace.str(), exported.pack, exported.refs);

  // What crossed is the sealed form.
  std::string stored = git(imported_dir_b(), "cat-file blob " + second + ":plan.md").out;
  // Sealing adds 28 bytes: the 11 bytes of "secret two\n" are stored as 39.
  EXPECT_EQ(stored.size(), std::string("secret two\n").size() + 28);
  EXPECT_EQ(stored.find("secret"), std::string::npos);

  // A valid key that belongs to no history here. It must be reported as the wrong key, not as
  // damaged content.
  crypto::MasterKey other = crypto::MasterKey::generate();
  // A version from before encryption needs no key, even though later versions in the same history
  // do.
  EXPECT_EQ(device_b.get_file_content_at_commit(plan, plain, nullptr), "before encryption\n");
  EXPECT_EQ(device_b.get_file_content_at_commit(plan, first, &key), "secret one\n");
  EXPECT_EQ(device_b.get_file_content_at_commit(plan, second, &key), "secret two\n");
  EXPECT_EQ(generic_message([&] { device_b.get_file_content_at_commit(plan, second, nullptr); }),
            "This content is encrypted and no key was provided");
  EXPECT_EQ(generic_message([&] { device_b.get_file_content_at_commit(plan, second, &other); }),
            "This is not the encryption key for this workspace");
  // Listing the timeline needs no key; only reading the content of a sealed version does.
  EXPECT_EQ(device_b.get_file_log(plan).commits.size(), 3u);
}

// A data directory copied or restored to another machine can leave two installs with one device
// id. The nonce tells them apart: when the published sidecar carries the same id with a different
// nonce, the export picks a new id so that neither install overwrites the other's history.
TEST_F(DeviceSyncTest, ForeignNonceReissuesTheDeviceId) {
  save_on_a("index.md", "# Index\n");
  std::string own = export_a(laptop).refs;
  HistoryExport same = export_a(laptop, own);
  EXPECT_FALSE(same.reissued_identity);
  EXPECT_EQ(same.device_id, laptop.id);
  // A published sidecar that cannot be read proves no conflict, so the id is kept.
  EXPECT_EQ(export_a(laptop, std::string("not a sidecar")).device_id, laptop.id);

  DeviceIdentity restored = laptop;
  // The id still equals the one in the published sidecar while the nonce does not, which is the
  // sign of another install.
  restored.instance_nonce = "fedcba9876543210";
  // The capture has to be in place before the export, because it is the export that logs the line
  // checked at the end.
  log::Capture capture;
  HistoryExport reissued = export_a(restored, own);
  EXPECT_TRUE(reissued.reissued_identity);
  EXPECT_NE(reissued.device_id, laptop.id);
  EXPECT_TRUE(history_pack::is_device_id(reissued.device_id)) << reissued.device_id;
  RefsSidecar sidecar = RefsSidecar::from_bytes(reissued.refs);
  EXPECT_EQ(sidecar.device_id, reissued.device_id);
  // Only the id is replaced; the label and the install's own nonce carry over.
  EXPECT_EQ(sidecar.label, "Laptop");
  EXPECT_EQ(sidecar.instance_nonce, "fedcba9876543210");
  EXPECT_TRUE(capture.contains("info wrenfold_core::history_pack: history export: device id was already in use by "
                               "another install; reissued as " + reissued.device_id));
}

TEST_F(DeviceSyncTest, BadFilesAreRefusedAndLoseNothing) {
  save_on_a("index.md", "# Index\n");
  HistoryExport good = export_a(laptop);
  std::string head = RefsSidecar::from_bytes(good.refs).refs["_root"];
  DeviceIdentity other{std::string(32, 'b'), "Phone", "1111111111111111"};
  // Device a publishes the same commits under a second id. `head` is therefore present in this
  // pack too and can be used in the altered sidecars.
  HistoryExport phone = export_a(other);
  // This has the shape of a commit id, so it passes the format check and is found missing only
  // once the pack has been read.
  std::string missing = std::string(40, '0');

  // Starts from a sidecar that would be accepted and applies one change, so a refusal can be
  // traced to that change.
  auto sidecar_with = [&](const std::function<void(RefsSidecar&)>& change) {
    RefsSidecar sidecar = RefsSidecar::from_bytes(phone.refs);
    change(sidecar);
    return sidecar.to_bytes();
  };
  // Points the key at a commit that the pack does hold, which leaves the key as the sole reason to
  // refuse.
  auto folder = [&](const std::string& key) {
    return sidecar_with([&](RefsSidecar& s) { s.refs = {{key, head}}; });
  };
  auto device = [&](const std::string& id) { return sidecar_with([&](RefsSidecar& s) { s.device_id = id; }); };
  struct Case {
    std::string name;
    std::string pack;
    std::string refs;
    std::string message;
    bool reaches_the_pack;  // refused only after absorbing objects, which are harmless
  };
  const std::string unusable_id = "This history file names an unusable device id";
  const std::string unusable_folder = "This history file names an unusable folder: ";
  // Folder keys are judged after unescaping: "%2E%2E" is "..", "%2Fetc" is "/etc", "C%3A" is "C:"
  // and "%2Egit" is ".git". A raw slash is refused even in a harmless name, since a key has to be
  // one component. In a pack header, bytes 8 to 11 hold the object count as a big-endian number;
  // "hhhh" there claims 1,751,672,936 objects.
  const std::vector<Case> cases = {
      {"parent in device id", phone.pack, device("../../" + std::string(26, 'b')), unusable_id, false},
      {"dot in device id", phone.pack, device("a.b"), unusable_id, false},
      {"empty device id", phone.pack, device(""), unusable_id, false},
      {"upper-case device id", phone.pack, device(std::string(32, 'B')), unusable_id, false},
      {"short device id", phone.pack, device(std::string(31, 'b')), unusable_id, false},
      {"escaped parent", phone.pack, folder("..%2Fx"), unusable_folder + "..%2Fx", false},
      {"escaped dots", phone.pack, folder("%2E%2E"), unusable_folder + "%2E%2E", false},
      {"absolute", phone.pack, folder("%2Fetc"), unusable_folder + "%2Fetc", false},
      {"drive letter", phone.pack, folder("C%3A"), unusable_folder + "C%3A", false},
      {"hidden folder", phone.pack, folder("%2Egit"), unusable_folder + "%2Egit", false},
      {"raw parent", phone.pack, folder("Notes/../.."), unusable_folder + "Notes/../..", false},
      {"raw slash", phone.pack, folder("Notes/2024"), unusable_folder + "Notes/2024", false},
      {"short escape", phone.pack, folder("a%2"), unusable_folder + "a%2", false},
      {"not a ref component", phone.pack, folder("x.lock"), unusable_folder + "x.lock", false},
      {"bad commit id", phone.pack, sidecar_with([](RefsSidecar& s) { s.refs["_root"] = "xyz"; }),
       "This history file names an invalid version for _root", false},
      {"newer format", phone.pack, sidecar_with([](RefsSidecar& s) { s.format = 2; }),
       "\"Phone\" wrote its history with a newer version of Wrenfold. Update this device to read it.", false},
      {"not text", phone.pack, "format = 1\n\xff\n", "This device's history index is not readable text", false},
      {"empty pack", "", sidecar_with([](RefsSidecar& s) { s.refs.clear(); }), "History file is empty", false},
      {"damaged pack", phone.pack.substr(0, phone.pack.size() - 30), phone.refs,
       "This history file is incomplete or damaged: ", true},
      // The header's object count alone would have the indexer allocate gigabytes.
      {"object count beyond its bytes", phone.pack.substr(0, 8) + "hhhh" + phone.pack.substr(12), phone.refs,
       "This history file is incomplete or damaged: it claims more objects than it holds", false},
      {"commit not in pack", phone.pack, sidecar_with([&](RefsSidecar& s) { s.refs["Notes"] = missing; }),
       "\"Phone\" has history that hasn't finished syncing yet. It will be picked up next time.", true},
  };

  // Each bad file arrives on top of what an earlier import brought in, and a refused first file
  // does not even create the imported history.
  EXPECT_EQ(generic_message([&] { device_b.import_history(workspace.str(), phone.pack, folder("%2Egit")); }),
            unusable_folder + "%2Egit");
  // The refusal came before the imported repository was created, so b's data directory is still
  // empty.
  EXPECT_EQ(tree_listing(data_b.path()), "");
  device_b.import_history(workspace.str(), good.pack, good.refs);
  // The state left by one good import is the baseline: after every refused file the refs and the
  // labels must still equal it.
  const std::string refs = refs_b();
  const std::string label = git(imported_dir_b(), "config --get-regexp 'wren\\..*'").out;
  for (const auto& c : cases) {
    std::string before = tree_listing(data_b.path());
    std::string message = generic_message([&] { device_b.import_history(workspace.str(), c.pack, c.refs); });
    // Such a message may end in details from the pack reader, so only its fixed beginning is
    // compared. The file listing is not compared either, because absorbed objects may remain
    // without any ref pointing to them.
    if (c.reaches_the_pack) {
      EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name;
    } else {
      EXPECT_EQ(message, c.message) << c.name;
      EXPECT_EQ(tree_listing(data_b.path()), before) << c.name;
    }
    // Checked for both kinds of case: even when objects were absorbed, no ref may move before the
    // whole file has been accepted.
    EXPECT_EQ(refs_b(), refs) << c.name;
    EXPECT_EQ(git(imported_dir_b(), "config --get-regexp 'wren\\..*'").out, label) << c.name;
  }
  // Leftover objects from the refused packs must not leave the repository inconsistent.
  auto fsck = git(imported_dir_b(), "fsck");
  EXPECT_EQ(fsck.status, 0) << fsck.out;

  // Format 0 is read like 1.
  EXPECT_EQ(device_b.import_history(workspace.str(), phone.pack, sidecar_with([](RefsSidecar& s) { s.format = 0; }))
                .folders_updated,
            std::vector<std::string>{"_root"});
}

TEST_F(DeviceSyncTest, LabelsAreStoredAsValuesOnly) {
  save_on_a("index.md", "# Index\n");
  DeviceIdentity odd = laptop;
  // Quotes, line breaks, a section header and a trailing backslash all have a meaning in git's
  // config format. Written without escaping, this label could end its own value and set core.bare
  // to false.
  odd.label = "Ada's \"desk\"\n[core]\n\tbare = false\\";
  HistoryExport exported = export_a(odd);
  device_b.import_history(workspace.str(), exported.pack, exported.refs);
  Repository repo = device_b.open_imported_repo(workspace.path());
  EXPECT_EQ(history_pack::device_label(repo.get(), laptop.id), odd.label);
  // The setting named inside the label had no effect on the repository's real configuration.
  EXPECT_EQ(git(imported_dir_b(), "config --get core.bare").out, "true\n");
}

TEST_F(DeviceSyncTest, DescribeAndLabelDevices) {
  RefsSidecar sidecar;
  sidecar.device_id = laptop.id;
  sidecar.label = "Laptop";
  sidecar.exported_at = 1700000000;
  sidecar.refs = {{"_root", std::string(40, '1')}, {"a", std::string(40, '2')}, {"b", std::string(40, '3')}};
  // The summary reads the sidecar alone, without a pack or a repository. The last number counts
  // its refs: _root, a and b make 3.
  EXPECT_EQ(history_pack::describe_device(sidecar.to_bytes()),
            (history_pack::DeviceSummary{laptop.id, "Laptop", 1700000000, 3}));
  sidecar.format = 2;
  // The label is still read from a sidecar in a newer format, so the message can name the device.
  EXPECT_EQ(generic_message([&] { history_pack::describe_device(sidecar.to_bytes()); }),
            "\"Laptop\" wrote its history with a newer version of Wrenfold. Update this device to read it.");

  Repository repo = device_b.open_or_init_imported_repo(fs::canonical(workspace.path()));
  // With no stored label the name falls back to the first six characters of the id, so
  // "0123456789abcdef" gives "Device 012345". A shorter id is used whole.
  EXPECT_EQ(history_pack::device_label(repo.get(), "0123456789abcdef"), "Device 012345");
  EXPECT_EQ(history_pack::device_label(repo.get(), "abcd"), "Device abcd");
  // A label made of blanks alone counts as missing. The single quotes keep the shell from dropping
  // the blanks before git stores them.
  git(imported_dir_b(), "config wren.device-abcd.label ' \t '");
  EXPECT_EQ(history_pack::device_label(repo.get(), "abcd"), "Device abcd");
  git(imported_dir_b(), "config wren.device-abcd.label ' Desk '");
  // The blank test does not trim what is returned: a label with visible text keeps its outer
  // spaces.
  EXPECT_EQ(history_pack::device_label(repo.get(), "abcd"), " Desk ");
}

TEST_F(DeviceSyncTest, ForgetDeviceDropsItsRefsAndLabelOnly) {
  save_on_a("index.md", "# Index\n");
  save_on_a("Notes/plan.md", "v1\n");
  HistoryExport exported = export_a(laptop);
  device_b.import_history(workspace.str(), exported.pack, exported.refs);
  // This id differs from the laptop's only in its last character. Matching by prefix instead of by
  // the whole id would hit both devices.
  DeviceIdentity phone{laptop.id.substr(0, 31) + "b", "Phone", "1111111111111111"};
  HistoryExport from_phone = export_a(phone);
  device_b.import_history(workspace.str(), from_phone.pack, from_phone.refs);

  // These 31 characters begin both ids, so a prefix match would have removed four refs here.
  EXPECT_EQ(device_b.forget_device(workspace.str(), laptop.id.substr(0, 31)), 0u);  // a prefix names no device
  // The return value counts the refs removed, one each for Notes and _root.
  EXPECT_EQ(device_b.forget_device(workspace.str(), laptop.id), 2u);
  std::string prefix = "refs/wren/devices/" + phone.id + "/";
  std::string notes = RefsSidecar::from_bytes(from_phone.refs).refs["Notes"];
  std::string root = RefsSidecar::from_bytes(from_phone.refs).refs["_root"];
  EXPECT_EQ(refs_b(), prefix + "Notes " + notes + "\n" + prefix + "_root " + root + "\n");
  EXPECT_EQ(git(imported_dir_b(), "config --get-regexp 'wren\\..*'").out, "wren.device-" + phone.id + ".label Phone\n");
  EXPECT_EQ(device_b.forget_device(workspace.str(), laptop.id), 0u);
  // Its objects stay, so importing its files again brings it back at once.
  EXPECT_EQ(git(imported_dir_b(), "cat-file -t " + root).out, "commit\n");
  EXPECT_EQ(device_b.import_history(workspace.str(), exported.pack, exported.refs).folders_updated.size(), 2u);

  // Forgetting a device first resolves the workspace path, so a folder that does not exist is an
  // error and not a count of zero. rfind with position 0 tests whether the message starts with the
  // given text.
  EXPECT_EQ(generic_message([&] { device_b.forget_device((workspace.path() / "missing").string(), laptop.id); })
                .rfind("canonicalize: ", 0),
            0u);
}

// The result is the commit time of the newest folder head that the published sidecar does not
// list, and empty when it lists them all. A missing or unreadable sidecar counts as nothing
// published.
TEST_F(DeviceSyncTest, NewestUnexportedCommit) {
  // Reads the time of a folder's latest commit straight from its shadow repository; an empty name
  // stands for the workspace root.
  auto commit_time = [&](const std::string& folder) {
    return std::stoll(git(device_a.shadow_dir_for(workspace.path() / folder), "log -1 --format=%ct").out);
  };
  EXPECT_EQ(device_a.newest_unexported_commit_at(workspace.str(), std::nullopt), std::nullopt);
  save_on_a("index.md", "# Index\n");
  save_on_a("Notes/plan.md", "v1\n");
  // Both folders are still unpublished, and the two saves may fall in different seconds, so the
  // later time is expected.
  int64_t newest = std::max(commit_time(""), commit_time("Notes"));
  EXPECT_EQ(device_a.newest_unexported_commit_at(workspace.str(), std::nullopt), newest);
  EXPECT_EQ(device_a.newest_unexported_commit_at(workspace.str(), std::string("garbage")), newest);

  std::string own = export_a(laptop).refs;
  EXPECT_EQ(device_a.newest_unexported_commit_at(workspace.str(), own), std::nullopt);
  save_on_a("Notes/plan.md", "v2\n");
  // The root's head still matches the sidecar, so only the new commit in Notes counts.
  EXPECT_EQ(device_a.newest_unexported_commit_at(workspace.str(), own), commit_time("Notes"));
}

// Every git repository below `dir`, bare or not, as the directories holding HEAD and objects.
std::vector<fs::path> repositories_below(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_directory() && fs::exists(entry.path() / "HEAD") && fs::exists(entry.path() / "objects")) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// Device b's workspace gets encrypted: other devices' histories are sealed when it is enabled,
// stored sealed when they arrive later, and read back with the key alone.
class EncryptedDeviceSyncTest : public DeviceSyncTest {
 protected:
  // Returns the keys of the folders whose refs moved, so an empty result means that the import
  // changed none. A null key stands for a device that has not unlocked the workspace.
  std::vector<std::string> import_on_b(const HistoryExport& from, const crypto::MasterKey* with) {
    return device_b.import_history(workspace.str(), from.pack, from.refs, with).folders_updated;
  }
  // Enabling takes two calls: the first hands out the new key, and the second confirms it with
  // that same key. Tests need the returned key to read anything sealed.
  crypto::MasterKey enable_on_b() {
    crypto::MasterKey key = device_b.enable_encryption(workspace.str());
    device_b.confirm_encryption(workspace.str(), key);
    return key;
  }
  // Every object of every repository in b's data directory, inflated end to end.
  std::string everything_b_stores() const {
    // Git keeps objects compressed, so searching the raw files could miss readable text. Inflating
    // every object, referenced or not, makes a failed search for a word mean that no plain copy is
    // left.
    std::string all;
    for (const auto& repo : repositories_below(data_b.path())) all += inflated_objects(repo);
    return all;
  }
  // The laptop's versions of the note in b's timeline, as b reads them with `with`.
  std::vector<std::string> laptop_versions_on_b(const std::string& relative, const crypto::MasterKey* with) const {
    std::string note = workspace.file(relative);
    std::vector<std::string> texts;
    for (const auto& entry : device_b.get_file_log(note).commits) {
      // Versions made on b carry no label and are skipped. The texts follow the timeline, newest
      // first.
      if (entry.device_label == "Laptop") texts.push_back(device_b.get_file_content_at_commit(note, entry.hash, with));
    }
    return texts;
  }
};

TEST_F(EncryptedDeviceSyncTest, EnablingSealsWhatWasImported) {
  save_on_a("Notes/plan.md", "secret plan 1\n");
  save_on_a("Notes/plan.md", "secret plan 2\n");
  save_on_a("index.md", "secret index\n");
  // This import happens before encryption is enabled and brings no key, so the laptop's versions
  // are stored as plain text at first.
  import_on_b(export_a(laptop), nullptr);
  device_b.commit_file(workspace.write("own.md", "secret of b\n"), "Auto-save", nullptr, workspace.str());
  // Shows that the search does find plain text at this stage; without this, the empty result after
  // sealing would prove nothing.
  ASSERT_NE(everything_b_stores().find("secret plan"), std::string::npos);

  crypto::MasterKey key = enable_on_b();
  // The word occurs in the laptop's notes and in b's own, so both kinds of repository are covered.
  // Plain objects have to be gone altogether, not just left without a ref.
  EXPECT_EQ(everything_b_stores().find("secret"), std::string::npos);
  // The strict check confirms that the sealed objects form valid git history. Unreferenced objects
  // are left out of the report.
  auto fsck = git(imported_dir_b(), "fsck --strict --no-dangling");
  EXPECT_EQ(fsck.status, 0) << fsck.out;

  // The laptop's versions are all there and open with the key alone.
  EXPECT_EQ(laptop_versions_on_b("Notes/plan.md", &key),
            (std::vector<std::string>{"secret plan 2\n", "secret plan 1\n"}));
  EXPECT_EQ(laptop_versions_on_b("index.md", &key), std::vector<std::string>{"secret index\n"});
  // The timeline itself can be listed without the key; the error comes from reading the first
  // sealed version.
  EXPECT_EQ(generic_message([&] { laptop_versions_on_b("index.md", nullptr); }), NO_KEY_TO_READ);

  // A second run changes nothing there.
  std::string sealed = repository_state(imported_dir_b());
  device_b.confirm_encryption(workspace.str(), key);
  EXPECT_EQ(repository_state(imported_dir_b()), sealed);
}

// Device a has no encryption here and exports plain history, so sealing is entirely up to the
// receiving device. It needs the key at import time, and a refused import must leave nothing
// behind.
TEST_F(EncryptedDeviceSyncTest, LaterImportsAreStoredSealed) {
  device_b.commit_file(workspace.write("own.md", "b's note\n"), "Auto-save", nullptr, workspace.str());
  crypto::MasterKey key = enable_on_b();
  save_on_a("Notes/plan.md", "secret plan 1\n");
  save_on_a("index.md", "secret index\n");
  HistoryExport first = export_a(laptop);

  // Without the key nothing is stored at all.
  std::string untouched = everything_b_stores();
  EXPECT_EQ(generic_message([&] { import_on_b(first, nullptr); }), NO_KEY);
  crypto::MasterKey other = crypto::MasterKey::generate();
  EXPECT_EQ(generic_message([&] { import_on_b(first, &other); }), "This is not the encryption key for this workspace");
  // A missing key and a wrong key are both noticed before any object is written.
  EXPECT_EQ(everything_b_stores(), untouched);

  EXPECT_EQ(import_on_b(first, &key), (std::vector<std::string>{"Notes", "_root"}));
  EXPECT_EQ(everything_b_stores().find("secret"), std::string::npos);
  std::string stored = repository_state(imported_dir_b());
  EXPECT_TRUE(import_on_b(first, &key).empty());  // the same file again moves nothing
  EXPECT_EQ(repository_state(imported_dir_b()), stored);

  // A file whose pack lags its index is refused, and what it brought is not kept.
  save_on_a("Notes/plan.md", "secret plan 2\n");
  HistoryExport second = export_a(laptop);
  // The older pack comes with the newer index, as when a sync service delivers the two files at
  // different times. The index names the commit for "secret plan 2\n", which this pack does not
  // hold.
  EXPECT_EQ(generic_message([&] { device_b.import_history(workspace.str(), first.pack, second.refs, &key); }),
            "\"Laptop\" has history that hasn't finished syncing yet. It will be picked up next time.");
  // Plain imports may keep absorbed objects after a refusal, but here the repository must be
  // exactly as before, since what arrived was not sealed.
  EXPECT_EQ(repository_state(imported_dir_b()), stored);

  // Once the matching pack is there the import goes through. The root's head has not changed since
  // the first import, so only Notes is reported.
  EXPECT_EQ(import_on_b(second, &key), std::vector<std::string>{"Notes"});
  EXPECT_EQ(everything_b_stores().find("secret"), std::string::npos);
  // The second save builds on the first, which was sealed in an earlier import; both must still be
  // linked in one timeline.
  EXPECT_EQ(laptop_versions_on_b("Notes/plan.md", &key),
            (std::vector<std::string>{"secret plan 2\n", "secret plan 1\n"}));
  EXPECT_EQ(laptop_versions_on_b("index.md", &key), std::vector<std::string>{"secret index\n"});
  auto fsck = git(imported_dir_b(), "fsck --strict --no-dangling");
  EXPECT_EQ(fsck.status, 0) << fsck.out;
}

}  // namespace
}  // namespace wren::git_service
