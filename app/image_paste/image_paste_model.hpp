// A window's image paste: the bytes of a pasted or dropped image stored beside the note, in its
// "assets" folder, under a fresh name, and a Markdown link to it put at the cursor. An untitled
// note has no folder yet, so it is saved first; bytes that are no known image, or too many to be
// one, are refused.
#pragma once

#include <sigc++/sigc++.h>

#include <cstdint>
#include <functional>
#include <string>

#include "document/editor_view_model.hpp"

namespace wren::app {

// Beyond this a paste is refused before a byte is written: no note needs a bigger picture, and a
// clipboard owner may offer any amount.
inline constexpr size_t kLargestPastedImage = 64u << 20;

class ImagePasteModel {
 public:
  using Clock = std::function<int64_t()>;  // seconds since 1970
  // `document` outlives this model (both belong to one window).
  explicit ImagePasteModel(EditorViewModel& document, Clock clock = systemSeconds);

  // Stores the image and asks for its link; a refusal or failure raises the window's alert.
  // Whether an image was stored.
  bool pasteImage(std::string_view bytes);
  // The pasted image's bytes could not be had; `description` says why.
  void clipboardUnreadable(const std::string& description);

  // Text to put around the editor's selection: the image's link as the prefix, no suffix.
  sigc::signal<void(const std::string& prefix, const std::string& suffix)> insert;

  static int64_t systemSeconds();

 private:
  void refuse(const std::string& title, const std::string& message);

  EditorViewModel& document_;
  Clock clock_;
};

}  // namespace wren::app
