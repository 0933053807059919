// The editor host's own copy of the text: the editor's keystrokes come back from the view model
// as text updates and must not overwrite what the user typed since; texts the view model
// replaces wholesale arrive through the generation counters instead.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/text_edit.hpp"

namespace wren::app {

// Extended grapheme clusters of a UTF-8 text.
size_t characterCount(std::string_view text);

class EditorTextBinding {
 public:
  using CharacterCounter = size_t (*)(std::string_view);
  explicit EditorTextBinding(CharacterCounter count = characterCount) : count_(count) {}

  // What the editor shows: the host's copy once synced, else the view model's text.
  const std::string& text(const std::string& viewModelText) const { return synced_ ? local_ : viewModelText; }
  bool synced() const { return synced_; }

  // An edit in the editor; `forward` passes it on to the view model afterwards.
  void editorWrote(const std::string& text, const std::function<void(const std::string&)>& forward);
  // Edits in the editor, applied to the host's copy and then passed on by `forward`; false when
  // they do not fit the copy or `forward` refuses them, and the editor's whole text must follow.
  bool editorEdited(const std::vector<TextEdit>& edits, const std::function<bool(const std::vector<TextEdit>&)>& forward);
  // A text sent on the view model's text-update subject: ignored once synced when its length in
  // characters is within 50 of the host's copy.
  void textUpdate(const std::string& text);
  // The document or external-edit generation changed: take the view model's text, whatever its size.
  void generationChanged(const std::string& viewModelText);

 private:
  CharacterCounter count_;
  std::string local_;
  bool synced_ = false;
};

}  // namespace wren::app
