// TOML forms of records, from the same field descriptions as their JSON forms
// (json/record.hpp). Parsing is toml++'s; the writer is ours, because the bytes must follow
// declaration order: plain keys one per line, then each map field as a table section.
//
// Supported member types: std::string, bool, uint32_t, int64_t and std::map<std::string,
// std::string> (written as a table).
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "json/record.hpp"

namespace toml {
inline namespace v3 {
class table;
class node;
}  // namespace v3
}  // namespace toml

namespace wren::toml_form {

// A text that does not read as the record. The message is the diagnostic: "TOML parse error at
// line L, column C", the offending line with a caret under the fault, then the reason (such as
// "missing field `name`").
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Appends `value` as a TOML basic string.
void append_string(std::string& out, std::string_view value);
// Appends `key` bare when it is made only of ASCII letters, digits, "-" and "_", else quoted.
void append_key(std::string& out, std::string_view key);

// The parsed document and the source text, for reading fields with positioned diagnostics.
class Document {
 public:
  explicit Document(std::string_view text);  // throws ReadError on a syntax fault
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Each answers false when the key is absent and throws ReadError on a value of another type.
  bool get(std::string_view key, std::string& out) const;
  bool get(std::string_view key, bool& out) const;
  bool get(std::string_view key, uint32_t& out) const;
  bool get(std::string_view key, int64_t& out) const;
  bool get(std::string_view key, std::map<std::string, std::string>& out) const;

  [[noreturn]] void fail_missing(std::string_view key) const;

 private:
  [[noreturn]] void fail_at(const toml::node& node, std::string_view message) const;
  [[noreturn]] void invalid_type(const toml::node& node, std::string_view expected) const;

  std::string text_;
  toml::table* root_;
};

// Diagnostic text for a fault at a 1-based line and column of `text`.
std::string diagnostic(std::string_view text, size_t line, size_t column, std::string_view message);

template <class T> struct is_table : std::false_type {};
template <> struct is_table<std::map<std::string, std::string>> : std::true_type {};

template <class M> void append_value(std::string& out, const M& value) {
  if constexpr (std::is_same_v<M, std::string>) append_string(out, value);
  else if constexpr (std::is_same_v<M, bool>) out += value ? "true" : "false";
  else out += std::to_string(value);
}

template <json::Described T>
std::string encode(const T& record) {
  constexpr const auto& fields = json::Record<T>::fields;
  std::string out;
  auto plain = [&](const auto& f) {
    using M = typename std::decay_t<decltype(f)>::Member;
    if constexpr (!is_table<M>::value) {
      append_key(out, f.key);
      out += " = ";
      append_value(out, record.*(f.member));
      out += '\n';
    }
  };
  auto table = [&](const auto& f) {
    using M = typename std::decay_t<decltype(f)>::Member;
    if constexpr (is_table<M>::value) {
      out += "\n[";
      append_key(out, f.key);
      out += "]\n";
      for (const auto& [key, value] : record.*(f.member)) {
        append_key(out, key);
        out += " = ";
        append_string(out, value);
        out += '\n';
      }
    }
  };
  std::apply([&](const auto&... f) { (plain(f), ...); }, fields);
  std::apply([&](const auto&... f) { (table(f), ...); }, fields);
  return out;
}

// Reads the record from the root table: keys matched exactly, unknown keys skipped, the first
// missing field in declaration order named, defaulted fields left at their defaults.
template <json::Described T>
T decode(std::string_view text) {
  Document doc(text);
  T record{};
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& field) {
          if (!doc.get(field.key, record.*(field.member)) && !(field.flags & json::flag::may_be_missing)) {
            doc.fail_missing(field.key);
          }
        };
        (one(f), ...);
      },
      json::Record<T>::fields);
  return record;
}

}  // namespace wren::toml_form
