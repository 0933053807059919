// A workspace with history in several folders, saved through the real core, and the checks that
// its history was sealed whole: no stored object holds an old text, and every version still reads
// through the file timeline.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app::testing {

namespace fs = std::filesystem;

// Every text a version held starts with this, so a stored copy of any of them is found.
inline constexpr std::string_view kPlainMark = "plain-text-of-";

struct EncryptionWorkspace {
  // `folders` are made under `root` ("" is the root itself); each gets `notes` notes saved
  // `saves` times.
  EncryptionWorkspace(wrenfold_core::WrenCore& core, fs::path rootPath, std::vector<std::string> folderNames,
                      int notes, int saves)
      : root(std::move(rootPath)) {
    fs::create_directories(root);
    const auto session = core.newSession();
    session->setWorkspaceRoot(root.string());
    for (const auto& folder : folderNames) {
      fs::create_directories(root / folder);
      for (int note = 0; note < notes; ++note) {
        const fs::path path = root / folder / ("note" + std::to_string(note) + ".md");
        std::FILE* made = std::fopen(path.c_str(), "w");
        std::fclose(made);
        for (int save = 0; save < saves; ++save) saveVersion(*session, path.string());
      }
    }
  }

  // One more version of the note at `path`, saved through `core`.
  void saveVersion(wrenfold_core::WrenCore& core, const std::string& path) {
    const auto session = core.newSession();
    session->setWorkspaceRoot(root.string());
    saveVersion(*session, path);
  }

  void saveVersion(wrenfold_core::DocumentSession& session, const std::string& path) {
    session.openFile(path);
    const std::string text = std::string(kPlainMark) + path + " #" + std::to_string(versions[path].size()) + "\n";
    session.setContent(text);
    session.saveFile();
    versions[path].push_back(text);
  }

  size_t versionCount() const {
    size_t count = 0;
    for (const auto& [path, texts] : versions) count += texts.size();
    return count;
  }

  std::map<std::string, std::vector<std::string>> readTimelines(wrenfold_core::WrenCore& core) const;

  fs::path root;
  std::map<std::string, std::vector<std::string>> versions;  // per note, oldest first
};

// Each note's versions under `root`, oldest first, read back through a fresh session of `core`.
inline std::map<std::string, std::vector<std::string>> readTimelines(wrenfold_core::WrenCore& core,
                                                                     const fs::path& root) {
  std::map<std::string, std::vector<std::string>> read;
  const auto session = core.newSession();
  session->setWorkspaceRoot(root.string());
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".md") continue;
    const std::string path = entry.path().string();
    session->openFile(path);
    auto& texts = read[path];
    for (const auto& commit : session->getGitHistory().commits) {
      texts.insert(texts.begin(), session->getGitContentAtCommit(commit.hash));
    }
  }
  return read;
}

inline std::map<std::string, std::vector<std::string>> EncryptionWorkspace::readTimelines(
    wrenfold_core::WrenCore& core) const {
  return testing::readTimelines(core, root);
}

// Every object of every history repository under the core's data folder, as git prints them.
inline std::string allStoredObjects(const fs::path& coreData) {
  std::string objects;
  for (const auto& entry : fs::recursive_directory_iterator(coreData)) {
    if (entry.path().filename() != "objects" || !entry.is_directory()) continue;
    const std::string command =
        "git --git-dir='" + entry.path().parent_path().string() + "' cat-file --batch-all-objects --batch 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) continue;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) objects.append(buffer, got);
    ::pclose(pipe);
  }
  return objects;
}

}  // namespace wren::app::testing
