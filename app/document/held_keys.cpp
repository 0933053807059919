#include "document/held_keys.hpp"

namespace wren::app {

void HeldKeys::backspace() {
  // Back to the first byte of the last UTF-8 character.
  while (!held_.empty()) {
    const auto byte = static_cast<unsigned char>(held_.back());
    held_.pop_back();
    if ((byte & 0xC0) != 0x80) break;
  }
}

std::string HeldKeys::take() {
  std::string held;
  held.swap(held_);
  return held;
}

}  // namespace wren::app
