/*
 * Turns a restore preview into the texts of its sheet: count lines from the preview's own totals,
 * and file rows from its entries.
 */
#include "history/restore_preview_rows.hpp"

namespace wren::app {

namespace core = wrenfold_core;

std::vector<RestorePreviewLine> restorePreviewCounts(const core::RestorePreview& preview) {
  // These two lines appear even at zero, as in "0 file(s) will be recreated", so the list is never
  // empty.
  std::vector<RestorePreviewLine> lines{
      {std::to_string(preview.overwriteCount) + " file(s) will be overwritten", "view-refresh-symbolic", false},
      {std::to_string(preview.recreateCount) + " file(s) will be recreated", "edit-undo-symbolic", false}};
  if (preview.leftAloneCount != 0) {
    // The only line marked as accent, and it always comes last.
    lines.push_back({std::to_string(preview.leftAloneCount) + " file(s) added since this point will be left alone",
                     "security-high-symbolic", true});
  }
  return lines;
}

std::vector<RestorePreviewFile> restorePreviewFiles(const core::RestorePreview& preview) {
  std::vector<RestorePreviewFile> files;
  for (const auto& entry : preview.entries) {
    switch (entry.action) {
      case core::RestoreAction::willOverwrite: files.push_back({entry.path, "Overwrite"}); break;
      case core::RestoreAction::willRecreate: files.push_back({entry.path, "Recreate"}); break;
      case core::RestoreAction::willBeLeftAlone: files.push_back({entry.path, "Left alone"}); break;
      // Unchanged files get no row, so there can be fewer rows than entries. With no default case,
      // an action added to the enum would also give none until it is handled here.
      case core::RestoreAction::unchanged: break;
    }
  }
  return files;
}

std::string filesChangedText(uint32_t count) {
  return count == 1 ? "1 file changed" : std::to_string(count) + " files changed";
}

}  // namespace wren::app
