/*
 * Gives history tests a private git configuration, then lets them write commits through libgit2
 * and inspect them with the git command. The first call to isolate_git_config redirects both the
 * environment, which child processes inherit, and libgit2's own search paths to one temporary home
 * that lives until the process ends. git and set_global_git_config make that call themselves;
 * commit_at works on the repository handle it is given and leaves isolation to the test.
 */
#include "git_fixture.hpp"

#include <git2.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "error.hpp"
#include "git_service/git_service.hpp"
#include "temp_dir.hpp"

namespace wren::testing {
namespace fs = std::filesystem;
namespace {

const TempDir& git_home() {
  static TempDir home;
  return home;
}

}  // namespace

void isolate_git_config() {
  static bool done = [] {
    const fs::path& home = git_home().path();
    fs::create_directories(home / "xdg");
    fs::create_directories(home / "system");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "xdg").c_str(), 1);
    ::setenv("GIT_CONFIG_GLOBAL", (home / ".gitconfig").c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    // libgit2 works out its search paths from the environment as it initialises, so the variables
    // are set first. The explicit paths below also cover a process where the library was already
    // running.
    git_service::ensure_libgit2();
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_GLOBAL, home.c_str());
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_XDG, (home / "xdg").c_str());
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_SYSTEM, (home / "system").c_str());
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, GIT_CONFIG_LEVEL_PROGRAMDATA, (home / "system").c_str());
    return true;
  }();
  (void)done;
}

void set_global_git_config(const std::string& text) {
  isolate_git_config();
  std::ofstream(git_home().path() / ".gitconfig") << text;
}

GitRun git(const fs::path& dir, const std::string& args) {
  isolate_git_config();
  // Output order and errors matter to tests, so both streams share one pipe. args is parsed by the
  // shell: an argument with spaces needs its own quotes.
  std::string command = "git -C '" + dir.string() + "' " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  GitRun run;
  if (!pipe) return {-1, "popen failed"};
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  // This is the wait status, not the plain exit code: 0 still means success, but exit code 1 reads
  // as 256.
  run.status = ::pclose(pipe);
  return run;
}

git_oid parse_oid(const std::string& hex) {
  git_oid id{};
  git_oid_fromstrn(&id, hex.c_str(), hex.size());
  return id;
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string commit_at(git_repository* repo, const std::string& message, int64_t time) {
  using namespace git_service;
  git_oid tree_id = stage_all(repo, nullptr);
  git_tree* raw_tree = nullptr;
  check(git_tree_lookup(&raw_tree, repo, &tree_id), "find tree");
  Tree tree(raw_tree);
  git_signature* raw_signature = nullptr;
  check(git_signature_new(&raw_signature, "Ada", "ada@example.org", time, 0), "signature");
  Signature signature(raw_signature);
  Commit parent = head_commit(repo);
  // For the first commit parent is empty, and the count of 0 passed below keeps libgit2 from
  // reading this null entry.
  const git_commit* parents[] = {parent.get()};
  git_oid id;
  check(git_commit_create(&id, repo, "HEAD", signature.get(), signature.get(), nullptr, message.c_str(),
                          tree.get(), parent ? 1 : 0, parents),
        "commit");
  mirror_in_index(repo, tree.get());
  return oid_hex(id);
}

std::string generic_message(const std::function<void()>& action) {
  try {
    action();
  } catch (const WrenError& e) {
    if (e.is<GenericError>()) return e.as<GenericError>().message;
    return "unexpected variant: " + e.display();
  }
  return "no failure";
}

}  // namespace wren::testing
