// The parts features leave with their owner (a window, or the app), found by their type: a
// feature finds another's model here (parts.find<FolderSyncModel>()), and tests reach the
// features the same way. Parts go newest first, so a part goes before the parts it was built on.
#pragma once

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace wren::app {

class Parts {
 public:
  Parts() = default;
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;
  ~Parts() { clear(); }

  // One part per type: a second of the same type is not found.
  template <class T>
  T& add(std::shared_ptr<T> part) {
    T& added = *part;
    parts_.emplace_back(std::type_index(typeid(T)), std::move(part));
    return added;
  }

  // Null when no feature added one.
  template <class T>
  std::shared_ptr<T> share() const {
    for (const auto& [type, part] : parts_) {
      if (type == std::type_index(typeid(T))) return std::static_pointer_cast<T>(part);
    }
    return nullptr;
  }
  template <class T>
  T* find() const {
    return share<T>().get();
  }

  void clear() {
    while (!parts_.empty()) parts_.pop_back();
  }

 private:
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> parts_;
};

}  // namespace wren::app
