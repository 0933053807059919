/*
 * Checks two lookups on a list of commits ordered newest first: the hash of the next older entry,
 * and the base that unsaved text is compared with. The histories are made up in memory, so no
 * repository is needed.
 */
#include "timeline.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace wren::timeline {
namespace {

std::vector<git_service::CommitInfo> entries(std::initializer_list<const char*> hashes) {
  std::vector<git_service::CommitInfo> out;
  for (const char* hash : hashes) out.push_back({hash, "Auto-save", "Ada", "ada@example.org", 0, std::nullopt});
  return out;
}

TEST(Timeline, ParentHashAndUnsavedBase) {
  const auto three = entries({"c3", "c2", "c1"});
  // The largest index guards the step to index + 1: if that wrapped to 0, the lookup would wrongly
  // yield c3.
  const uint32_t largest = std::numeric_limits<uint32_t>::max();
  struct ParentCase {
    std::vector<git_service::CommitInfo> history;
    uint32_t index;
    std::optional<std::string> parent;
  } parents[] = {
      {three, 0, "c2"},     {three, 1, "c1"},     {three, 2, std::nullopt},
      {three, 7, std::nullopt}, {three, largest, std::nullopt}, {{}, 0, std::nullopt},
      {{}, largest, std::nullopt},
  };
  for (const auto& c : parents) {
    SCOPED_TRACE(::testing::Message() << c.history.size() << " entries, index " << c.index);
    EXPECT_EQ(timeline_parent_hash(c.history, c.index), c.parent);
  }

  struct BaseCase {
    std::vector<git_service::CommitInfo> history;
    std::optional<std::string> path;
    // The newest commit wins whether or not a path is given. Without history the path comes back
    // untouched, neither trimmed nor required to exist.
    UnsavedBaseSource base;
  } bases[] = {
      {three, "/notes/a.md", UnsavedBaseSource::commit("c3")},
      {three, std::nullopt, UnsavedBaseSource::commit("c3")},
      {{}, " /no such/a.md ", UnsavedBaseSource::disk_file(" /no such/a.md ")},
      {{}, std::nullopt, UnsavedBaseSource::empty()},
  };
  for (const auto& c : bases) {
    SCOPED_TRACE(::testing::Message() << c.history.size() << " entries, path " << c.path.value_or("none"));
    EXPECT_EQ(timeline_unsaved_base(c.history, c.path), c.base);
  }
}

}  // namespace
}  // namespace wren::timeline
