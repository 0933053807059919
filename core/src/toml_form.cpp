/*
 * Supplies the untemplated half of the TOML form: escaping for the writer, and typed lookups with
 * located errors for the reader. A Document parses the text once and owns the resulting table;
 * each get then looks up one key at the root. The outcome is threefold: true with a value, false
 * for an absent key, or a ReadError for a wrong type. Errors are worded by diagnostic, which
 * quotes the offending line from the text the Document holds.
 */
#include "toml_form.hpp"

#include <limits>

#include <fmt/format.h>
#include <toml++/toml.h>

namespace wren::toml_form {
namespace {

bool is_bare_key(std::string_view key) {
  // TOML has no empty bare key, so an empty one must be written as a quoted string.
  if (key.empty()) return false;
  for (char c : key) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string describe(const toml::node& node) {
  if (auto s = node.as_string()) return fmt::format("string \"{}\"", s->get());
  if (auto i = node.as_integer()) return fmt::format("integer `{}`", i->get());
  if (auto f = node.as_floating_point()) return fmt::format("floating point `{}`", f->get());
  if (auto b = node.as_boolean()) return fmt::format("boolean `{}`", b->get() ? "true" : "false");
  if (node.is_table()) return "map";
  if (node.is_array()) return "sequence";
  // Only the date, time and date-time nodes are left at this point, and they share one
  // description.
  return "date-time";
}

}  // namespace

void append_string(std::string& out, std::string_view value) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out += '"';
  for (char ch : value) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed; they would
    // then pass the test for control characters and break UTF-8 text.
    auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void append_key(std::string& out, std::string_view key) {
  if (is_bare_key(key)) out += key;
  else append_string(out, key);
}

// Line and column count from 1. The gutter is as wide as the line number, so the bars align, and
// the caret follows column - 1 spaces: column 5 puts four before it. A line past the end shows the
// last one.
std::string diagnostic(std::string_view text, size_t line, size_t column, std::string_view message) {
  // The offending line, without its line break.
  size_t start = 0;
  for (size_t n = 1; n < line; ++n) {
    size_t next = text.find('\n', start);
    if (next == std::string_view::npos) break;
    start = next + 1;
  }
  size_t end = text.find('\n', start);
  std::string_view shown = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  if (!shown.empty() && shown.back() == '\r') shown.remove_suffix(1);
  std::string number = std::to_string(line);
  std::string gutter(number.size(), ' ');
  return fmt::format("TOML parse error at line {}, column {}\n{} |\n{} | {}\n{} | {}^\n{}", line, column,
                     gutter, number, shown, gutter, std::string(column > 0 ? column - 1 : 0, ' '),
                     message);
}

Document::Document(std::string_view text) : text_(text), root_(nullptr) {
  try {
    root_ = new toml::table(toml::parse(text_));
  } catch (const toml::parse_error& e) {
    // In toml++ positions count from 1 and 0 means unknown, so 0 is replaced by the start of the
    // text.
    const auto& at = e.source().begin;
    throw ReadError(diagnostic(text_, at.line ? at.line : 1, at.column ? at.column : 1, e.description()));
  }
}

Document::~Document() { delete root_; }

void Document::fail_at(const toml::node& node, std::string_view message) const {
  const auto& at = node.source().begin;
  throw ReadError(diagnostic(text_, at.line ? at.line : 1, at.column ? at.column : 1, message));
}

// Does not return, since fail_at throws. The get overloads rely on this when they use the pointer
// after their null check.
void Document::invalid_type(const toml::node& node, std::string_view expected) const {
  fail_at(node, fmt::format("invalid type: {}, expected {}", describe(node), expected));
}

void Document::fail_missing(std::string_view key) const {
  // The root table is the record; its position is the start of the text.
  throw ReadError(diagnostic(text_, 1, 1, fmt::format("missing field `{}`", key)));
}

// An absent key leaves `out` untouched, so a default set by the caller survives.
bool Document::get(std::string_view key, std::string& out) const {
  const toml::node* node = root_->get(key);
  if (!node) return false;
  auto s = node->as_string();
  if (!s) invalid_type(*node, "a string");
  out = s->get();
  return true;
}

bool Document::get(std::string_view key, bool& out) const {
  const toml::node* node = root_->get(key);
  if (!node) return false;
  auto b = node->as_boolean();
  if (!b) invalid_type(*node, "a boolean");
  out = b->get();
  return true;
}

bool Document::get(std::string_view key, uint32_t& out) const {
  const toml::node* node = root_->get(key);
  if (!node) return false;
  auto i = node->as_integer();
  if (!i) invalid_type(*node, "u32");
  int64_t v = i->get();
  // The range is checked in 64 bits before the cast, which would otherwise turn 4294967296 into 0.
  if (v < 0 || v > int64_t{std::numeric_limits<uint32_t>::max()}) {
    fail_at(*node, fmt::format("invalid value: integer `{}`, expected u32", v));
  }
  out = static_cast<uint32_t>(v);
  return true;
}

bool Document::get(std::string_view key, int64_t& out) const {
  const toml::node* node = root_->get(key);
  if (!node) return false;
  auto i = node->as_integer();
  if (!i) invalid_type(*node, "i64");
  out = i->get();
  return true;
}

bool Document::get(std::string_view key, std::map<std::string, std::string>& out) const {
  const toml::node* node = root_->get(key);
  if (!node) return false;
  auto t = node->as_table();
  if (!t) invalid_type(*node, "a map");
  // Entries from before the call are dropped once the value is known to be a table. A non-string
  // value further on throws with the map partly filled.
  out.clear();
  for (const auto& [k, v] : *t) {
    auto s = v.as_string();
    if (!s) invalid_type(v, "a string");
    out.emplace(std::string(k.str()), s->get());
  }
  return true;
}

}  // namespace wren::toml_form
