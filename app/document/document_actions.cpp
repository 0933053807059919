#include "document/document_actions.hpp"

namespace wren::app {

std::vector<ActionRow> documentActionRows() {
  return {
      {"win.new", "New", "file.new", {"<Control>n"}},
      {"win.open", "Open\u2026", "file.open", {"<Control>o"}},
      {"win.open-workspace", "Open Folder\u2026", "file.open", {"<Shift><Control>o"}},
      {"win.save", "Save", "file.save", {"<Control>s"}},
      {"win.save-as", "Save As\u2026", "file.save", {"<Shift><Control>s"}},
      // Wraps the selection in (prefix, suffix); the Format menu's items are rows of it.
      {"win.format", "", "", {}, "(ss)"},
  };
}

}  // namespace wren::app
