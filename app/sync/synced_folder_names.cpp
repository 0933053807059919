/*
 * Checks a name byte by byte, so the limit of 255 counts bytes, not characters.
 */
#include "sync/synced_folder_names.hpp"

namespace wren::app {

bool isSafeSyncedName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '.') return false;
  for (const char c : name) {
    // Without the cast, UTF-8 bytes would be negative where char is signed and count as control
    // characters.
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace wren::app
