/*
 * Checks which diagram, math block or inline formula is active at a cursor position, and whether a
 * range of lines touches fenced code. Each test keeps a small text and compares the answers for
 * many positions in it, with lines and columns counted from 1.
 */
#include "active_block.hpp"

#include <gtest/gtest.h>

namespace wren::active_block {
namespace {

TEST(ActiveBlockAt, BlocksAndInlineMath) {
  const std::string text =
      "intro\n"              // 1
      "```mermaid\n"         // 2
      "graph TD\n"           // 3
      "$$ inside\n"          // 4
      "```\n"                // 5
      "a $x$ b $y$ \\$z$\n"  // 6
      "```python\n"          // 7
      "$$\n"                 // 8
      "e=mc^2\r\n"           // 9
      "$$\n"                 // 10
      "  $$x^2$$  \n"        // 11
      "$$\n"                 // 12
      "$$\n"                 // 13
      "\u00e9$\u00e9$";      // 14
  struct Case {
    uint32_t line, column;
    std::optional<ActiveBlockInfo> expected;
  };
  const ActiveBlockInfo mermaid{"mermaid", "graph TD\n$$ inside"};
  const Case cases[] = {
      {0, 1, std::nullopt},
      {15, 1, std::nullopt},
      {1, 1, std::nullopt},
      {2, 1, mermaid},
      {4, 1, mermaid},
      {5, 3, mermaid},
      {6, 2, std::nullopt},
      {6, 3, ActiveBlockInfo{"inline-math", "x"}},
      {6, 5, ActiveBlockInfo{"inline-math", "x"}},
      {6, 7, std::nullopt},
      {6, 9, ActiveBlockInfo{"inline-math", "y"}},
      {6, 11, ActiveBlockInfo{"inline-math", "y"}},
      {6, 14, std::nullopt},
      {7, 1, std::nullopt},
      {9, 1, ActiveBlockInfo{"math", "e=mc^2\r"}},
      {10, 1, ActiveBlockInfo{"math", "e=mc^2\r"}},
      {11, 1, ActiveBlockInfo{"math", "  $$x^2$$  "}},
      {12, 1, ActiveBlockInfo{"math", ""}},
      {14, 2, ActiveBlockInfo{"inline-math", "\u00e9"}},
      {14, 4, ActiveBlockInfo{"inline-math", "\u00e9"}},
      {14, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.line << ":" << c.column);
    EXPECT_EQ(active_block_at(text, c.line, c.column), c.expected);
  }
}

TEST(ActiveBlockAt, UnclosedBlockRunsToTheEnd) {
  const std::string text = "a\nb\n```mermaid\nc\nd\ne\nf\ng\nh\ni";
  for (uint32_t line = 3; line <= 10; ++line) {
    EXPECT_EQ(active_block_at(text, line, 1), (ActiveBlockInfo{"mermaid", "c\nd\ne\nf\ng\nh\ni"}));
  }
  EXPECT_EQ(active_block_at(text, 2, 1), std::nullopt);
  EXPECT_EQ(active_block_at("$$\nx", 1, 1), (ActiveBlockInfo{"math", "x"}));
  EXPECT_EQ(active_block_at("a\n", 2, 1), std::nullopt);
}

TEST(IsInCodeBlock, FenceParityAndSelection) {
  const std::string text =
      "text\n"   // 1
      "```\n"    // 2
      "code\n"   // 3
      "~~~\n"    // 4
      "after\n"  // 5
      "  ```js\n"  // 6
      "x";       // 7
  struct Case {
    uint32_t start, end;
    bool expected;
  };
  const Case cases[] = {
      {1, 1, false}, {2, 2, true},  {3, 3, true},   {4, 4, true},  {5, 5, false},
      {1, 2, true},  {5, 6, true},  {7, 7, true},   {5, 4, false}, {1, 0, false},
      {0, 0, false}, {5, 100, true}, {100, 100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << "-" << c.end);
    EXPECT_EQ(is_in_code_block(text, c.start, c.end), c.expected);
  }
}

}  // namespace
}  // namespace wren::active_block
