// Changing what a shared, read-only value points to without disturbing those who still read it.
#pragma once

#include <memory>

namespace wren {

// What `held` points to, to be changed: itself when nothing but `held` shares it (no one else
// reads it, and only its owner, under its own lock, hands out more), else a copy.
template <class T>
std::shared_ptr<T> editable(const std::shared_ptr<const T>& held) {
  if (held.use_count() == 1) return std::const_pointer_cast<T>(held);
  return std::make_shared<T>(*held);
}

}  // namespace wren
