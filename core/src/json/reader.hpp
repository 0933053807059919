// The strict JSON reader every record of the core is read with: a pull cursor over the text
// that validates as it goes and reports faults with their line and column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wren::json {

// Arrays and objects may nest this deep and no deeper.
inline constexpr int max_depth = 128;

// A number as it stands in the text, grammar already checked.
struct Number {
  std::string_view text;
  bool integral;  // no fraction and no exponent
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Skips white space and answers the first character of the next value without consuming it;
  // fails at the end of the text or at a character that starts no value.
  char peek_value();

  bool read_bool();
  void read_null();
  // The string's content; a view into the text when it holds no escapes, else into `scratch`.
  std::string_view read_string(std::string& scratch);
  Number read_number();
  double read_double();
  uint64_t read_unsigned(uint64_t max, std::string_view type_name);
  int64_t read_signed(int64_t min, int64_t max, std::string_view type_name);

  // Containers: call begin_* at '{' or '['; then next_* until it answers false (the closing
  // bracket consumed). next_member leaves the reader at the member's value.
  void begin_object();
  bool next_member(bool first, std::string_view& key, std::string& scratch);
  void begin_array();
  bool next_element(bool first);

  // Skips one value of any shape (still fully checked).
  void skip_value();
  // Only white space may follow the value.
  void finish();

  // Fails with `message` and the position of the last consumed character.
  [[noreturn]] void fail(std::string_view message) const { fail_at(pos_, message); }
  [[noreturn]] void fail_at(size_t consumed, std::string_view message) const;
  // "invalid type: <what the next value is>, expected <expected>".
  [[noreturn]] void invalid_type(std::string_view expected);

  size_t position() const { return pos_; }
  size_t remaining() const { return text_.size() - pos_; }

 private:
  void skip_ws();
  void enter();
  void leave() { --depth_; }
  void read_escape(std::string& out);
  // An upper bound of the unescaped length of the string whose content runs from `from`.
  size_t raw_length(size_t from) const;
  unsigned read_hex4();

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// " at line L column C" for the point after `consumed` bytes of `text`.
std::string position_suffix(std::string_view text, size_t consumed);

}  // namespace wren::json
