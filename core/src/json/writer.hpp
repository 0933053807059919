// The JSON writer: compact (no white space) or pretty (two-space indent), with the core's one
// escaping rule and number forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wren::json {

enum class Style { Compact, Pretty };

class Writer {
 public:
  // `sort_keys` orders the members of generic values (json::Value) by key bytes; records keep
  // their declaration order.
  explicit Writer(Style style = Style::Compact, bool sort_keys = false)
      : style_(style), sort_keys_(sort_keys) {}

  void null();
  void boolean(bool value);
  void integer(int64_t value);
  void unsigned_integer(uint64_t value);
  // Shortest form that reads back to the same value, with ".0" on whole values; a non-finite
  // value has no JSON form and throws WrenError (JsonError).
  void number(double value);
  void string(std::string_view value);

  void begin_object();
  void key(std::string_view name);
  void end_object();
  void begin_array();
  void end_array();

  bool sort_keys() const { return sort_keys_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_indent();

  Style style_;
  bool sort_keys_;
  bool after_key_ = false;
  std::string out_;
  // Per open container: whether it has an element yet.
  std::vector<bool> non_empty_;
};

// Appends `value` as a JSON string literal.
void append_string(std::string& out, std::string_view value);
// Appends the number form of `value` (finite).
void append_double(std::string& out, double value);

}  // namespace wren::json
