// Debug renderings of values: `wrenfold_core.Type(label: value, ...)`, strings quoted and
// escaped. Fields holding secrets are written as <redacted>, never as their value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/hashing.hpp"

namespace wrenfold_core::runtime {

// Between double quotes, with \ " ' escaped and newline, return, tab and NUL as \n \r \t \0.
void appendQuoted(std::string& out, std::string_view text);
void appendNumber(std::string& out, double value);

template <class T>
void appendDebug(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    appendQuoted(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<T>) {
    appendNumber(out, value);
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(value);
  } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
    out += std::to_string(value.size()) + " bytes";
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      appendDebug(out, *value);
    } else {
      out += "nil";
    }
  } else if constexpr (IsVector<T>::value) {
    out += '[';
    for (size_t i = 0; i < value.size(); ++i) {
      if (i != 0) out += ", ";
      appendDebug(out, value[i]);
    }
    out += ']';
  } else {
    out += debugString(value);  // a record or enum of the interface, found by its namespace
  }
}

// Builds `head(label: value, ...)`, or `head` alone when no field is added.
class DebugFields {
 public:
  explicit DebugFields(std::string_view head) : text_(head) {}

  template <class T>
  DebugFields& field(std::string_view label, const T& value) {
    startField(label);
    appendDebug(text_, value);
    return *this;
  }
  DebugFields& redacted(std::string_view label) {
    startField(label);
    text_ += "<redacted>";
    return *this;
  }
  std::string finish() {
    if (any_) text_ += ')';
    return std::move(text_);
  }

 private:
  void startField(std::string_view label) {
    text_ += any_ ? ", " : "(";
    any_ = true;
    text_ += label;
    text_ += ": ";
  }

  std::string text_;
  bool any_ = false;
};

}  // namespace wrenfold_core::runtime
