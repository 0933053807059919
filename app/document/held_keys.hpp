// Keys typed into a window that shows while its editor is still loading. Held in order and typed
// into the editor once it is ready, so none is lost; or, where the editor will show the note's
// text exactly as it stands, typed straight into that text, so that a save needs no wait.
#pragma once

#include <string>
#include <string_view>

namespace wren::app {

class HeldKeys {
 public:
  // A key's text: a character, "\n" for Enter, "\t" for Tab.
  void type(std::string_view text) { held_ += text; }
  // Removes the last held character; with none held the editor has nothing to remove either
  // (its caret starts at the note's beginning).
  void backspace();
  bool empty() const { return held_.empty(); }
  std::string take();

 private:
  std::string held_;
};

// Keys typed into the note's text ahead of its editor, at the caret the editor starts with (the
// note's beginning): the text then holds them as typed, with the caret after them.
class TypedAhead {
 public:
  // Whether the editor will show `note` exactly as it stands, so that what is typed into it here
  // is what the editor shows: it turns carriage returns into its own line ends and drops a
  // leading byte-order mark.
  static bool editorShowsExactly(std::string_view note);

  // `note` begins with the keys typed so far; it comes back with `text` typed after them.
  std::string type(const std::string& note, std::string_view text);
  // `note` with the last character typed ahead removed (none typed: nothing to remove).
  std::string backspace(const std::string& note);
  // What has been typed so far, which the note's text begins with.
  const std::string& typed() const { return typed_; }
  std::string take();
  void clear() { typed_.clear(); }

 private:
  std::string typed_;
};

}  // namespace wren::app
