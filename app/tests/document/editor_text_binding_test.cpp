#include <gtest/gtest.h>

#include "document/editor_text_binding.hpp"

namespace wren::app {
namespace {

TEST(EditorTextBinding, FiftyCharacterRule) {
  const std::string base(100, 'a');
  struct Case {
    std::string update;
    bool replaces;
  } cases[] = {
      {base + std::string(50, 'b'), false},
      {base.substr(0, 50), false},
      {base + std::string(51, 'b'), true},
      {base.substr(0, 49), true},
      {std::string(100, 'z'), false},
      // 51 emoji flags are 51 characters, though many more bytes.
      {base + [] {
         std::string flags;
         for (int i = 0; i < 50; ++i) flags += "\U0001F1E9\U0001F1EA";
         return flags;
       }(),
       false},
  };
  for (const auto& c : cases) {
    EditorTextBinding binding;
    binding.editorWrote(base, nullptr);
    binding.textUpdate(c.update);
    EXPECT_EQ(binding.text("") == c.update, c.replaces) << c.update.size();
  }
}

TEST(EditorTextBinding, UnsyncedShowsTheViewModelAndGenerationsAlwaysReplace) {
  EditorTextBinding binding;
  EXPECT_EQ(binding.text("from the model"), "from the model");
  std::string forwarded;
  binding.editorWrote("typed", [&](const std::string& t) { forwarded = t; });
  EXPECT_EQ(forwarded, "typed");
  binding.generationChanged("reloaded");
  EXPECT_EQ(binding.text("ignored"), "reloaded");

  EditorTextBinding fresh;
  fresh.textUpdate("x");
  EXPECT_EQ(fresh.text("model"), "x") << "an unsynced host takes any update";
  EXPECT_EQ(characterCount("e\u0301\U0001F1E9\U0001F1EA"), 2u);
}

size_t countedBytes = 0;
size_t countingCounter(std::string_view text) {
  countedBytes += text.size();
  return characterCount(text);
}

// Each keystroke's text comes back from the view model as an update equal to the host's copy;
// counting the characters of both on every key stalled typing in a large note.
TEST(EditorTextBinding, TheEditorsOwnTextComingBackIsNotCounted) {
  EditorTextBinding binding(countingCounter);
  const std::string note(1 << 20, 'x');
  countedBytes = 0;
  binding.editorWrote(note, [&](const std::string& text) { binding.textUpdate(text); });
  EXPECT_EQ(countedBytes, 0u);
  EXPECT_EQ(binding.text(""), note);
  binding.textUpdate(note + "y");
  EXPECT_GT(countedBytes, 0u) << "a different text is still judged by the 50-character rule";
  EXPECT_EQ(binding.text(""), note);
}

}  // namespace
}  // namespace wren::app
