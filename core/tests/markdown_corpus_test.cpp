// Replays the fuzz target's seed corpus, so every build (and the sanitizer build) runs it.
#include <gtest/gtest.h>

#include <filesystem>

#include "html_audit.hpp"
#include "temp_dir.hpp"

namespace wren::testing {
namespace {

TEST(MarkdownCorpus, EverySeedRendersWithinPolicy) {
  const std::filesystem::path dir = WREN_MARKDOWN_CORPUS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  std::size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(pipeline_violations(read_all(entry.path().string())), std::vector<std::string>{});
    ++seeds;
  }
  EXPECT_GE(seeds, 5u);
}

}  // namespace
}  // namespace wren::testing
