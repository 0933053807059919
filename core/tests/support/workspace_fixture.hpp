// A workspace folder with its own data directory and history service, for tests of the
// workspace-wide history; commits are stamped at chosen times.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "git_fixture.hpp"
#include "git_service/git_service.hpp"
#include "temp_dir.hpp"

namespace wren::testing {

class WorkspaceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    set_global_git_config("");
    root = std::filesystem::canonical(work.path()) / "ws";
    std::filesystem::create_directories(root);
  }
  std::filesystem::path folder_path(const std::string& folder) const { return folder.empty() ? root : root / folder; }
  std::string path(const std::string& relative) const { return (root / relative).string(); }
  void write(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << content;
  }
  // Commits the folder (relative to the root) as it is on disk; answers the commit's hex id.
  std::string commit(const std::string& folder, int64_t time, const std::string& message = "Auto-save") const {
    return commit_at(service.open_shadow_repo(folder_path(folder)).get(), message, time);
  }
  std::filesystem::path shadow(const std::string& folder = "") const {
    return service.shadow_dir_for(folder_path(folder));
  }
  std::string head(const std::string& folder = "") const { return trimmed(git(shadow(folder), "rev-parse HEAD").out); }

  TempDir data;
  TempDir work;
  std::filesystem::path root;
  git_service::GitService service{data.path()};
};

}  // namespace wren::testing
