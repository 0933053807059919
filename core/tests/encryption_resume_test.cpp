// A sealing run killed at a random moment, or just before any one of its changes on disk, leaves
// every folder as it was or sealed whole, and a second run with the same key finishes. The run
// is a forked child of the test: a fresh process of the whole binary would spend most of the
// test's time starting (a few hundred milliseconds each under the sanitizers, about 150 runs).
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <random>
#include <thread>

#include "crypto/blob.hpp"
#include "encryption_fixture.hpp"
#include "git_service/marker.hpp"

// Every change a run makes on disk that a later reader can see lands through a rename or a
// removal (git's lock files, packs, indexes and the objects a sealing drops). A child run that
// is told a step number kills itself just before that step, as a power cut or kill -9 would.
namespace {
std::atomic<long> steps_to_kill{0};  // 0: this process runs every step

// Only a step on a file that is there counts: removing what is not there changes nothing.
void before_disk_step(const char* path, int dir = AT_FDCWD) {
  if (steps_to_kill.load() <= 0 || faccessat(dir, path, F_OK, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (steps_to_kill.fetch_sub(1) == 1) raise(SIGKILL);
}

template <typename Function>
Function* next_definition(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {
int rename(const char* from, const char* to) noexcept {
  before_disk_step(from);
  static auto* next = next_definition<int(const char*, const char*)>("rename");
  return next(from, to);
}
int renameat(int from_dir, const char* from, int to_dir, const char* to) noexcept {
  before_disk_step(from, from_dir);
  static auto* next = next_definition<int(int, const char*, int, const char*)>("renameat");
  return next(from_dir, from, to_dir, to);
}
int unlink(const char* path) noexcept {
  before_disk_step(path);
  static auto* next = next_definition<int(const char*)>("unlink");
  return next(path);
}
int unlinkat(int dir, const char* path, int flags) noexcept {
  before_disk_step(path, dir);
  static auto* next = next_definition<int(int, const char*, int)>("unlinkat");
  return next(dir, path, flags);
}
int rmdir(const char* path) noexcept {
  before_disk_step(path);
  static auto* next = next_definition<int(const char*)>("rmdir");
  return next(path);
}
int remove(const char* path) noexcept {
  before_disk_step(path);
  static auto* next = next_definition<int(const char*)>("remove");
  return next(path);
}
}

namespace wren::git_service {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using wren::testing::stored_history;

constexpr int FOLDERS = 4;
constexpr int COMMITS = 300;
class EncryptionResumeTest : public wren::testing::EncryptionFixture {
 protected:
  // Folders and versions per folder.
  virtual int folder_count() const { return FOLDERS; }
  virtual int commits() const { return COMMITS; }

  void SetUp() override {
    EncryptionFixture::SetUp();
    // Each folder's history in one fast-import stream: commit i changes note i % 3.
    for (int f = 0; f < folder_count(); ++f) {
      std::string folder = "f" + std::to_string(f);
      for (int n = 0; n < 3; ++n) write(folder + "/n" + std::to_string(n) + ".md", "on disk\n");
      service.open_shadow_repo(folder_path(folder));
      std::string stream;
      for (int i = 0; i < commits(); ++i) {
        std::string text = "note-" + folder + "-" + std::to_string(i) + "\n";
        stream += "commit refs/heads/master\ncommitter Ada <ada@example.org> " + std::to_string(1'700'000'000 + i) +
                  " +0000\ndata 9\nAuto-save\nM 100644 inline n" + std::to_string(i % 3) + ".md\ndata " +
                  std::to_string(text.size()) + "\n" + text + "\n";
      }
      fs::path stream_file = pristine.path() / "stream";
      std::ofstream(stream_file, std::ios::binary) << stream;
      ASSERT_EQ(wren::testing::git(shadow(folder), "fast-import --quiet < '" + stream_file.string() + "'").status, 0);
      before[folder] = stored_history(shadow(folder));
    }
    fs::copy(data.path() / "history", pristine.path() / "history", fs::copy_options::recursive);
  }
  void restore_pristine() {
    fs::remove_all(data.path() / "history");
    fs::copy(pristine.path() / "history", data.path() / "history", fs::copy_options::recursive);
  }
  std::vector<std::string> folders() const {
    std::vector<std::string> names;
    for (int f = 0; f < folder_count(); ++f) names.push_back("f" + std::to_string(f));
    return names;
  }

  // Starts the child run, which dies before its disk step `kill_at` when one is given;
  // answers its process id. The test is single-threaded, so the child may go on in this image.
  pid_t start_child(const crypto::MasterKey& key, std::optional<long> kill_at = std::nullopt) {
    std::cout.flush();
    pid_t pid = fork();
    if (pid == 0) {
      steps_to_kill = kill_at.value_or(0);
      int status = 0;
      try {
        GitService child_service(data.str());
        child_service.confirm_encryption(root.string(), key);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "sealing run failed: %s\n", error.what());
        status = 1;
      }
      _exit(status);  // neither the parent's exit handlers nor its test reports run here
    }
    EXPECT_GT(pid, 0);
    return pid;
  }
  int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  enum class State { Untouched, Sealed, Broken };
  State state_of(const fs::path& shadow_dir, const std::vector<wren::testing::StoredVersion>& old,
                 const crypto::MasterKey& key) {
    auto now = stored_history(shadow_dir);
    if (now.size() == old.size() && now.back().id == old.back().id) return State::Untouched;
    if (now.size() != old.size() + 2) return State::Broken;
    auto marker = crypto::marker::marker_from_bytes(now.back().files.at(".wren-encryption"));
    if (!crypto::marker::is_active(marker) || marker.key_id != key.key_id()) return State::Broken;
    for (size_t i = 0; i < old.size(); ++i) {
      for (const auto& [name, bytes] : old[i].files) {
        if (crypto::blob::open(now[i].files.at(name), key) != bytes) return State::Broken;
      }
    }
    return State::Sealed;
  }
  // How many folders' histories end in an active marker, read without writing anything.
  int marked_folders() {
    int marked = 0;
    for (const auto& folder : folders()) {
      git_repository* repo = nullptr;
      if (git_repository_open(&repo, shadow(folder).c_str()) != 0) continue;
      auto marker = crypto::marker::read_marker(repo);
      git_repository_free(repo);
      marked += marker && crypto::marker::is_active(*marker);
    }
    return marked;
  }
  bool root_sealed() {
    auto marker = crypto::marker::read_marker(service.open_shadow_repo(root).get());
    return marker && crypto::marker::is_active(*marker);
  }

  // Every folder as it was or sealed whole, and the root marked only once all others are.
  void expect_whole(const crypto::MasterKey& key, int& sealed) {
    for (const auto& folder : folders()) {
      State state = state_of(shadow(folder), before[folder], key);
      ASSERT_NE(state, State::Broken) << folder;
      sealed += state == State::Sealed;
    }
    if (root_sealed()) {
      EXPECT_EQ(sealed, folder_count());
    }
  }
  void expect_second_run_finishes(const crypto::MasterKey& key) {
    ASSERT_EQ(wait_for(start_child(key)), 0);
    for (const auto& folder : folders()) {
      ASSERT_EQ(state_of(shadow(folder), before[folder], key), State::Sealed) << folder;
      std::string objects = wren::testing::inflated_objects(shadow(folder));
      EXPECT_EQ(objects.find("note-"), std::string::npos) << folder;
    }
    EXPECT_TRUE(root_sealed());
  }
  void expect_sound() {
    for (const auto& folder : folders()) {
      EXPECT_EQ(wren::testing::git(shadow(folder), "fsck --strict --no-dangling").status, 0) << folder;
    }
  }

  wren::testing::TempDir pristine;
  std::map<std::string, std::vector<wren::testing::StoredVersion>> before;
};

TEST_F(EncryptionResumeTest, AKilledRunLeavesFoldersWholeAndASecondRunFinishes) {
  crypto::MasterKey key = service.enable_encryption(root.string());
  // How long a whole run takes, child start included: kills fall anywhere inside it.
  auto started = Clock::now();
  ASSERT_EQ(wait_for(start_child(key)), 0);
  auto full_run = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  for (const auto& folder : folders()) ASSERT_EQ(state_of(shadow(folder), before[folder], key), State::Sealed);

  unsigned seed = std::random_device{}();
  if (const char* fixed = std::getenv("WREN_RESUME_SEED")) seed = static_cast<unsigned>(std::stoul(fixed));
  std::cout << "resume seed " << seed << ", full run " << full_run.count() << " us\n";
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> moment(0, full_run.count());

  int part_done_rounds = 0;
  // Kills the child, checks every folder is whole, and that a second run finishes the sealing.
  const auto stop_and_resume = [&](pid_t child) {
    kill(child, SIGKILL);
    wait_for(child);
    int sealed = 0;
    ASSERT_NO_FATAL_FAILURE(expect_whole(key, sealed));
    if (sealed > 0 && sealed < FOLDERS) ++part_done_rounds;
    expect_second_run_finishes(key);
  };
  // One run stopped as soon as a folder shows its marker, while the later folders are still to
  // come: a stop between two folders is tried however fast or busy the machine is, where a stop
  // at a random moment misses it when a loaded machine makes the runs slower than the first.
  {
    SCOPED_TRACE("stopped after the first sealed folder");
    restore_pristine();
    pid_t child = start_child(key);
    for (int poll = 0; poll < 60'000 && marked_folders() == 0; ++poll) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop_and_resume(child);
  }
  for (int round = 0; round < 8 && (round < 3 || part_done_rounds == 0); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    restore_pristine();
    pid_t child = start_child(key);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    stop_and_resume(child);
  }
  EXPECT_GT(part_done_rounds, 0) << "no round stopped between two folders; seed " << seed;
  expect_sound();
}

// Two short histories and the root, so a run can be stopped before each of its disk steps in turn.
class EncryptionStepTest : public EncryptionResumeTest {
 protected:
  int folder_count() const override { return 2; }
  int commits() const override { return 4; }
};

TEST_F(EncryptionStepTest, ARunKilledBeforeAnyOfItsDiskStepsIsFinishedByTheNext) {
  crypto::MasterKey key = service.enable_encryption(root.string());
  constexpr long MOST_STEPS = 2000;
  long step = 1;
  for (; step < MOST_STEPS; ++step) {
    SCOPED_TRACE("killed before disk step " + std::to_string(step));
    restore_pristine();
    int status = wait_for(start_child(key, step));
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      break;  // the run had fewer steps: every one of them was tried
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    int sealed = 0;
    ASSERT_NO_FATAL_FAILURE(expect_whole(key, sealed));
    ASSERT_NO_FATAL_FAILURE(expect_second_run_finishes(key));
    expect_sound();
  }
  EXPECT_LT(step, MOST_STEPS);
  std::cout << "stopped before each of " << step - 1 << " disk steps\n";
  EXPECT_GT(step, 2 * folder_count()) << "each folder's sealing is at least a pack and a branch move";
}

}  // namespace
}  // namespace wren::git_service
