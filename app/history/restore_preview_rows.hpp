// What the restore preview sheet says, worked out without the toolkit: its count lines and one
// row per file that the restore touches.
#pragma once

#include <string>
#include <vector>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

struct RestorePreviewLine {
  std::string text;
  std::string icon;
  bool accent = false;
};

// Overwrite and recreate always; "left alone" only when some file is.
std::vector<RestorePreviewLine> restorePreviewCounts(const wrenfold_core::RestorePreview& preview);

struct RestorePreviewFile {
  std::string path;
  std::string action;
};
// Every entry the restore changes something for, in the preview's order.
std::vector<RestorePreviewFile> restorePreviewFiles(const wrenfold_core::RestorePreview& preview);

// "1 file changed", "0 files changed", "25 files changed".
std::string filesChangedText(uint32_t count);

}  // namespace wren::app
