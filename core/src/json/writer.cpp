/*
 * Builds JSON text one token per call. Each value and key first passes through before_value, which
 * writes the comma, line break and indent that the stack of open containers calls for, so callers
 * supply only content. In return they must pair each begin with its end and give a key before each
 * member's value, since nothing here checks the order.
 */
#include "json/writer.hpp"

#include <charconv>
#include <cmath>

#include "error.hpp"

namespace wren::json {
namespace {

// 0: as it stands; otherwise the short escape letter, or 'u' for \u00xx.
struct EscapeTable {
  char escape[256];
  constexpr EscapeTable() : escape() {
    // Runs first, so the short letters below replace the 'u' of control characters that have one;
    // entries left untouched stay 0.
    for (int c = 0; c < 0x20; ++c) escape[c] = 'u';
    escape['"'] = '"';
    escape['\\'] = '\\';
    escape['\b'] = 'b';
    escape['\f'] = 'f';
    escape['\n'] = 'n';
    escape['\r'] = 'r';
    escape['\t'] = 't';
  }
};
constexpr EscapeTable escape_table;

}  // namespace

void append_string(std::string& out, std::string_view value) {
  out += '"';
  const char* run = value.data();
  const char* end = run + value.size();
  for (const char* p = run; p < end; ++p) {
    char e = escape_table.escape[static_cast<unsigned char>(*p)];
    // Plain bytes, including those from 0x80 up, wait in the run and are copied together.
    if (e == 0) continue;
    out.append(run, p);
    out += '\\';
    out += e;
    if (e == 'u') {
      static constexpr char hex[] = "0123456789abcdef";
      auto c = static_cast<unsigned char>(*p);
      out += "00";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
    run = p + 1;
  }
  out.append(run, end);
  out += '"';
}

void append_double(std::string& out, double value) {
  char buffer[32];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string_view text(buffer, static_cast<size_t>(ptr - buffer));
  size_t e = text.find('e');
  if (e == std::string_view::npos) {
    out += text;
    if (text.find('.') == std::string_view::npos) out += ".0";
    return;
  }
  // "1e+21" is written "1e21" and "1e-07" "1e-7".
  out += text.substr(0, e + 1);
  std::string_view exponent = text.substr(e + 1);
  if (!exponent.empty() && exponent[0] == '+') exponent.remove_prefix(1);
  if (!exponent.empty() && exponent[0] == '-') {
    out += '-';
    exponent.remove_prefix(1);
  }
  while (exponent.size() > 1 && exponent[0] == '0') exponent.remove_prefix(1);
  out += exponent;
}

void Writer::newline_indent() {
  out_ += '\n';
  out_.append(non_empty_.size() * 2, ' ');
}

void Writer::before_value() {
  // key has already written the comma and indent for this member.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (non_empty_.empty()) return;
  if (non_empty_.back()) out_ += ',';
  non_empty_.back() = true;
  if (style_ == Style::Pretty) newline_indent();
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::integer(int64_t value) {
  before_value();
  char buffer[24];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, ptr);
}

void Writer::unsigned_integer(uint64_t value) {
  before_value();
  char buffer[24];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, ptr);
}

void Writer::number(double value) {
  // Checked before before_value, so a throw leaves the output and the comma state untouched.
  if (!std::isfinite(value)) throw WrenError::json("a non-finite number has no JSON form");
  before_value();
  append_double(out_, value);
}

void Writer::string(std::string_view value) {
  before_value();
  append_string(out_, value);
}

void Writer::open(char bracket) {
  // Must come before the push, so that the comma is decided by the parent container.
  before_value();
  out_ += bracket;
  non_empty_.push_back(false);
}

void Writer::close(char bracket) {
  bool had = non_empty_.back();
  non_empty_.pop_back();
  // The pop has already happened, so the bracket lines up with the parent's level; an empty
  // container stays [] on one line.
  if (had && style_ == Style::Pretty) newline_indent();
  out_ += bracket;
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view name) {
  before_value();
  append_string(out_, name);
  out_ += style_ == Style::Pretty ? ": " : ":";
  after_key_ = true;
}

}  // namespace wren::json
