// Hashing of values that agrees with their equality: fields combined in order, 0.0 and -0.0
// alike, optionals and sequences element by element.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace wrenfold_core::runtime {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

inline void hashCombine(size_t& seed, size_t value) noexcept {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
size_t hashOf(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value ? hashOf(*value) * 31 + 1 : 0;
  } else if constexpr (IsVector<T>::value) {
    size_t seed = value.size();
    for (const auto& item : value) hashCombine(seed, hashOf(item));
    return seed;
  } else if constexpr (std::is_floating_point_v<T>) {
    return value == 0 ? 0 : std::hash<T>{}(value);
  } else {
    return std::hash<T>{}(value);
  }
}

}  // namespace wrenfold_core::runtime
