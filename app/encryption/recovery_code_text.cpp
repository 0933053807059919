/*
 * Frames a recovery code with fixed text, adding the code unchanged and unchecked.
 */
#include "encryption/recovery_code_text.hpp"

namespace wren::app {

std::string recoveryCodePrintText(const std::string& code) {
  return "Wrenfold recovery code:\n\n" + code + "\n\nKeep this somewhere safe and offline.";
}

}  // namespace wren::app
