// The table through which the core refers to the app's callback objects. Handles are odd
// numbers from 1 up; the lock is held for the map access alone.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "runtime/binding_error.hpp"

namespace wrenfold_core::runtime {

template <class T>
class HandleMap {
 public:
  uint64_t insert(std::shared_ptr<T> object) {
    std::lock_guard guard(lock_);
    return insertLocked(std::move(object));
  }

  std::shared_ptr<T> get(uint64_t handle) {
    std::lock_guard guard(lock_);
    return find(handle)->second;
  }

  uint64_t clone(uint64_t handle) {
    std::lock_guard guard(lock_);
    return insertLocked(find(handle)->second);
  }

  // The map's reference, for the caller to drop once the lock is released.
  std::shared_ptr<T> remove(uint64_t handle) {
    std::lock_guard guard(lock_);
    auto entry = find(handle);
    std::shared_ptr<T> object = std::move(entry->second);
    map_.erase(entry);
    return object;
  }

  size_t size() {
    std::lock_guard guard(lock_);
    return map_.size();
  }

 private:
  using Map = std::unordered_map<uint64_t, std::shared_ptr<T>>;

  uint64_t insertLocked(std::shared_ptr<T> object) {
    const uint64_t handle = current_;
    current_ += 2;
    map_.emplace(handle, std::move(object));
    return handle;
  }

  typename Map::iterator find(uint64_t handle) {
    auto entry = map_.find(handle);
    if (entry == map_.end()) throw BindingInternalError(BindingInternalError::Case::unexpectedStaleHandle);
    return entry;
  }

  std::mutex lock_;
  Map map_;
  uint64_t current_ = 1;
};

}  // namespace wrenfold_core::runtime
