// A generic JSON value, for data whose shape no record fixes (page data, skipped members).
#pragma once

#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace wren::json {

// A parsed document keeps its strings, arrays and objects in one arena (document_arena.hpp);
// values built in code, and copies, use the ordinary heap.
class Value {
 public:
  using String = std::pmr::string;
  using Array = std::pmr::vector<Value>;
  using Member = std::pair<String, Value>;
  // Members in the order they were added; a key appears once.
  using Object = std::pmr::vector<Member>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : data_(v) {}
  Value(int v) : data_(static_cast<int64_t>(v)) {}
  Value(int64_t v) : data_(v) {}
  Value(uint64_t v) : data_(v) {}
  Value(double v) : data_(v) {}
  Value(String v) : data_(std::move(v)) {}
  Value(const std::string& v) : data_(String(v)) {}
  Value(std::string_view v) : data_(String(v)) {}
  Value(const char* v) : data_(String(v)) {}
  Value(Array v) : data_(std::move(v)) {}
  Value(Object v) : data_(std::move(v)) {}

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(data_); }
  template <class T> bool is() const { return std::holds_alternative<T>(data_); }
  template <class T> const T* get_if() const { return std::get_if<T>(&data_); }
  template <class T> T* get_if() { return std::get_if<T>(&data_); }

  // The member's value, or nullptr when this is no object or has no such key.
  const Value* find(std::string_view key) const;
  // Sets a member, replacing one of the same key; this must be an object (or null, which
  // becomes one).
  void set(std::string_view key, Value value);

  // Reads exactly one value (white space around it only); throws WrenError (JsonError).
  static Value parse(std::string_view text);
  // Writes the value; `sort_keys` orders object members by key bytes.
  std::string dump(Style style = Style::Compact, bool sort_keys = false) const;

  void read(Reader& reader);
  void write(Writer& writer) const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  class Builder;
  std::variant<std::nullptr_t, bool, int64_t, uint64_t, double, String, Array, Object> data_;
};

}  // namespace wren::json
