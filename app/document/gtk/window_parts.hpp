// The parts a window's features leave with it, found by their type: a feature finds another's
// model here (parts.find<FolderSyncModel>()), and tests reach a window's features the same way.
// Parts go newest first, so a part goes before the parts it was built on.
#pragma once

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace wren::app {

class WindowParts {
 public:
  WindowParts() = default;
  WindowParts(const WindowParts&) = delete;
  WindowParts& operator=(const WindowParts&) = delete;
  ~WindowParts() { clear(); }

  // One part per type: a second of the same type is not found.
  template <class T>
  T& add(std::shared_ptr<T> part) {
    T& added = *part;
    parts_.emplace_back(std::type_index(typeid(T)), std::move(part));
    return added;
  }

  // Null when no feature of the window added one.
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
