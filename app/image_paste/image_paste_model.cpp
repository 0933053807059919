/*
 * Turns pasted bytes into a stored file and a Markdown link. pasteImage checks the document path,
 * then the size, then the format; a failed check raises an alert through refuse and returns false
 * before the disk is touched. The link is emitted after the store has returned a name, so it does
 * not point at a file that failed to be written.
 */
#include "image_paste/image_paste_model.hpp"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "image_paste/image_kind.hpp"
#include "image_paste/pasted_image_store.hpp"
#include "support/logger.hpp"

namespace wren::app {

ImagePasteModel::ImagePasteModel(EditorViewModel& document, Clock clock)
    : document_(document), clock_(std::move(clock)) {}

int64_t ImagePasteModel::systemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool ImagePasteModel::pasteImage(std::string_view bytes) {
  const auto& path = document_.documentPath();
  if (!path) {
    refuse("Save First", "Save the document before pasting images.");
    return false;
  }
  // The limit itself passes: 64u << 20 is 67,108,864 bytes, and one byte more is refused.
  if (bytes.size() > kLargestPastedImage) {
    refuse("Image Paste Failed", "The image is larger than 64 MB, the most Wrenfold pastes.");
    return false;
  }
  const auto extension = imageFileExtension(bytes);
  if (!extension) {
    refuse("Image Paste Failed", "Wrenfold can paste PNG, JPEG, GIF, WebP and SVG images.");
    return false;
  }
  std::string name;
  try {
    // At second 1700000000 a first PNG comes back as pasted-1700000000.png, which makes the link
    // ![](assets/pasted-1700000000.png).
    name = storePastedImage(std::filesystem::path(*path).parent_path() / "assets", *extension, bytes, clock_());
  } catch (const std::system_error& error) {
    Log::editor.error("Failed to store a pasted image: " + std::string(error.what()));
    refuse("Image Paste Failed", error.what());
    return false;
  }
  // Relative to the note's folder, so the link survives moving the folder whole.
  insert.emit("![](assets/" + name + ")", "");
  return true;
}

void ImagePasteModel::clipboardUnreadable(const std::string& description) {
  refuse("Image Paste Failed", description);
}

void ImagePasteModel::refuse(const std::string& title, const std::string& message) {
  document_.alert.emit(title, message);
}

}  // namespace wren::app
