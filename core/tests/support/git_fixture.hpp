// History tests: a git configuration of their own, and the stock git command to inspect what
// the service wrote.
#pragma once

#include <git2.h>

#include <filesystem>
#include <functional>
#include <string>

namespace wren::testing {

// Points HOME, XDG_CONFIG_HOME and GIT_CONFIG_GLOBAL (and libgit2's search paths) at a fresh
// folder once per process, so the machine's git configuration never leaks into a test.
void isolate_git_config();
// Replaces the isolated global git configuration file's text.
void set_global_git_config(const std::string& text);

struct GitRun {
  int status = 0;
  std::string out;  // standard output and error
};
// Runs `git -C <dir> <args>` through the shell.
GitRun git(const std::filesystem::path& dir, const std::string& args);

// The text without its trailing line feeds (git's one-line answers).
std::string trimmed(std::string text);

// A commit id from its 40 hex digits.
git_oid parse_oid(const std::string& hex);

// Commits every tracked document of the repository's folder as `commit_all` stages it, stamped
// at `time` (Unix seconds, UTC); answers the commit's hex id.
std::string commit_at(git_repository* repo, const std::string& message, int64_t time);

// The message of the Generic WrenError `action` throws; a description of anything else.
std::string generic_message(const std::function<void()>& action);

}  // namespace wren::testing
