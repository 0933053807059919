// A workspace for sync benchmarks: 10 folders of 10 notes, each folder's history 100 commits
// long, written with git fast-import into the shadow repositories a core at `data` uses.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "git_service/git_service.hpp"

namespace wren::bench {

inline constexpr int kBulkFolders = 10;
inline constexpr int kBulkCommits = 100;
inline constexpr int kBulkNotes = 10;

// The folder is put in single quotes, so its path must not contain one. The arguments reach the
// shell as they are, which is what lets a caller redirect input with them. Any non-zero exit
// aborts the benchmark.
inline void runGit(const std::filesystem::path& dir, const std::string& args) {
  const std::string command = "git -C '" + dir.string() + "' " + args + " > /dev/null";
  if (std::system(command.c_str()) != 0) std::abort();
}

inline void buildHistory(const std::filesystem::path& workspace, const std::filesystem::path& data,
                         const std::filesystem::path& scratch) {
  namespace fs = std::filesystem;
  wren::git_service::GitService service(data);
  for (int f = 0; f < kBulkFolders; ++f) {
    const fs::path folder = workspace / ("folder-" + std::to_string(f));
    fs::create_directories(folder);
    for (int n = 0; n < kBulkNotes; ++n) std::ofstream(folder / ("note-" + std::to_string(n) + ".md")) << "on disk\n";
    service.open_shadow_repo(folder);
    const fs::path stream = scratch / "history.stream";
    {
      // The inner block closes the stream, so that everything is on disk before git reads it.
      std::ofstream out(stream, std::ios::binary);
      for (int c = 0; c < kBulkCommits; ++c) {
        // Times interleave the folders without a tie: commit 2 of folder 3 is at second 23 after
        // the base. The 9 is the byte length of the message "Auto-save" and must change with it.
        out << "commit refs/heads/main\ncommitter Bench <bench@example.org> " << 1'700'000'000 + c * kBulkFolders + f
            << " +0000\ndata 9\nAuto-save\n";
        const std::string text = "# Note\n\nversion " + std::to_string(c) + " of a note in folder " + std::to_string(f) + "\n";
        // Each commit rewrites one note in turn, so commit 37 writes note-7 and each note ends up
        // with 10 versions.
        out << "M 100644 inline note-" << c % kBulkNotes << ".md\ndata " << text.size() << "\n" << text << "\n";
      }
    }
    runGit(service.shadow_dir_for(folder), "fast-import --quiet < '" + stream.string() + "'");
    // Where HEAD is a symbolic ref to another branch, this moves that branch to the imported tip.
    runGit(service.shadow_dir_for(folder), "update-ref HEAD refs/heads/main");
  }
}

}  // namespace wren::bench
