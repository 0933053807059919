// A workspace whose history gets encrypted: what each folder's history held before, and the
// checks that it was sealed whole, left alone, or still holds something readable.
#pragma once

#include <git2.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/key.hpp"
#include "workspace_fixture.hpp"

namespace wren::testing {

// The refusal of a history operation that needs the workspace's key when none was given.
inline constexpr std::string_view NO_KEY = "This workspace has encryption enabled but no key was provided";

// One commit as the history shows it: who, when, what, and the stored bytes of each file.
struct StoredVersion {
  std::string id;
  std::string message;
  std::string author;
  std::string committer;
  int64_t author_time = 0;
  int64_t committer_time = 0;
  std::map<std::string, std::string> files;
  std::vector<std::string> parents;
};

// A folder's commits from HEAD, parents before children.
std::vector<StoredVersion> stored_history(const std::filesystem::path& shadow_dir);

// Every reference, HEAD and reflog line, and every object id: equal before and after means
// nothing was written.
std::string repository_state(const std::filesystem::path& shadow_dir);

// Every object of the repository, loose or packed, inflated and put end to end: a text found
// in it is stored readable somewhere.
std::string inflated_objects(const std::filesystem::path& shadow_dir);

class EncryptionFixture : public WorkspaceFixture {
 protected:
  // Saves a note through the history as the session does, with the workspace root.
  std::string save(const std::string& relative, const std::string& content,
                   const crypto::MasterKey* key = nullptr) {
    write(relative, content);
    return service.commit_file(path(relative), "Auto-save", key, root.string());
  }
  // A sealed history is the old one with each blob sealed, plus the two marker commits.
  void expect_sealed_copy(const std::vector<StoredVersion>& before, const std::filesystem::path& shadow_dir,
                          const crypto::MasterKey& key) const;
};

}  // namespace wren::testing
