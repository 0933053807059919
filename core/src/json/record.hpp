// Record binding: each record is described once, as a list of fields, and that one
// description both reads and writes it.
//
//   WREN_JSON_RECORD(chat_history::ChatMessage, "ChatMessage",
//                    field("role", &T::role), field("content", &T::content));
//
// Reading accepts the record as an object (any key order, unknown keys skipped, a field given
// twice fails, a missing field fails unless it is optional or defaulted) or as an array of its
// field values in declaration order (defaulted fields may be left off the end). Defaults are
// the values a default-constructed record holds. Writing gives an object with every field in
// declaration order.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace wren::json {

// Specialise with `name` and `fields` (use WREN_JSON_RECORD).
template <class T> struct Record;
// Specialise with `name` and `names`, the variant names in declaration order (WREN_JSON_ENUM).
template <class T> struct Enum;
// How one type is read and written; specialise for hand-shaped forms.
template <class T> struct Codec;

namespace flag {
// A missing key keeps the default-constructed record's value.
inline constexpr unsigned defaulted = 1;
// Written as the type's empty value (null, ""), whatever the record holds.
inline constexpr unsigned write_blank = 2;
// Read whatever it holds and dropped.
inline constexpr unsigned ignore_value = 4;
// An absent optional leaves its key out instead of writing null.
inline constexpr unsigned omit_absent = 8;
// Set for every std::optional member: a missing key or null reads as absent. In the array form
// the value must still be there unless the field is also `defaulted`.
inline constexpr unsigned optional_key = 16;
// Either lets an object leave the key out.
inline constexpr unsigned may_be_missing = defaulted | optional_key;
}  // namespace flag

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};

template <class C, class M>
struct Field {
  using Member = M;
  std::string_view key;
  M C::*member;
  unsigned flags;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view key, M C::*member, unsigned flags = 0) {
  if constexpr (is_optional<M>::value) flags |= flag::optional_key;
  return Field<C, M>{key, member, flags};
}

template <class T> concept Described = requires { Record<T>::fields; };
template <class T> concept Enumerated = requires { Enum<T>::names; };

// "`A`", "`A` or `B`", "one of `A`, `B`, `C`": the list an unknown-variant message ends with.
std::string expected_variants(const std::string_view* names, size_t count);

// Reads one T from the whole text; throws WrenError (JsonError) with the reader's message.
template <class T>
T decode(std::string_view text) {
  Reader reader(text);
  T out{};
  Codec<T>::read(reader, out);
  reader.finish();
  return out;
}

template <class T>
std::string encode(const T& value, Style style = Style::Compact) {
  Writer writer(style);
  Codec<T>::write(writer, value);
  return writer.take();
}

// ---- scalars ---------------------------------------------------------------------------

template <> struct Codec<bool> {
  static void read(Reader& r, bool& out) {
    char c = r.peek_value();
    if (c != 't' && c != 'f') r.invalid_type("a boolean");
    out = r.read_bool();
  }
  static void write(Writer& w, bool v) { w.boolean(v); }
};

template <> struct Codec<std::string> {
  static void read(Reader& r, std::string& out) {
    if (r.peek_value() != '"') r.invalid_type("a string");
    // A string with escapes is unescaped straight into `out`; one without is a view to copy.
    std::string_view text = r.read_string(out);
    if (text.data() != out.data()) out.assign(text);
  }
  static void write(Writer& w, const std::string& v) { w.string(v); }
};

template <class U> constexpr std::string_view unsigned_name() {
  if constexpr (sizeof(U) == 1) return "u8";
  else if constexpr (sizeof(U) == 2) return "u16";
  else if constexpr (sizeof(U) == 4) return "u32";
  else return "u64";
}

template <class U>
  requires(std::is_integral_v<U> && std::is_unsigned_v<U> && !std::is_same_v<U, bool>)
struct Codec<U> {
  static void read(Reader& r, U& out) {
    out = static_cast<U>(r.read_unsigned(std::numeric_limits<U>::max(), unsigned_name<U>()));
  }
  static void write(Writer& w, U v) { w.unsigned_integer(v); }
};

template <class S>
  requires(std::is_integral_v<S> && std::is_signed_v<S>)
struct Codec<S> {
  static void read(Reader& r, S& out) {
    constexpr std::string_view name = sizeof(S) == 8 ? "i64" : sizeof(S) == 4 ? "i32" : "i16";
    out = static_cast<S>(r.read_signed(std::numeric_limits<S>::min(), std::numeric_limits<S>::max(), name));
  }
  static void write(Writer& w, S v) { w.integer(v); }
};

template <> struct Codec<double> {
  static void read(Reader& r, double& out) {
    char c = r.peek_value();
    if (c != '-' && (c < '0' || c > '9')) r.invalid_type("f64");
    out = r.read_double();
  }
  static void write(Writer& w, double v) { w.number(v); }
};

template <> struct Codec<Value> {
  static void read(Reader& r, Value& out) { out.read(r); }
  static void write(Writer& w, const Value& v) { v.write(w); }
};

// ---- containers ------------------------------------------------------------------------

// Missing and null both mean absent.
template <class T> struct Codec<std::optional<T>> {
  static void read(Reader& r, std::optional<T>& out) {
    if (r.peek_value() == 'n') {
      r.read_null();
      out.reset();
      return;
    }
    Codec<T>::read(r, out.emplace());
  }
  static void write(Writer& w, const std::optional<T>& v) {
    if (v) Codec<T>::write(w, *v);
    else w.null();
  }
};

template <class T> struct Codec<std::vector<T>> {
  static void read(Reader& r, std::vector<T>& out) {
    out.clear();
    if (r.peek_value() != '[') r.invalid_type("a sequence");
    r.begin_array();
    for (bool first = true; r.next_element(first); first = false) {
      // Short lists are the common ones: room for a few at once, not one, two, then four.
      if (first) out.reserve(4);
      Codec<T>::read(r, out.emplace_back());
    }
  }
  static void write(Writer& w, const std::vector<T>& v) {
    w.begin_array();
    for (const auto& item : v) Codec<T>::write(w, item);
    w.end_array();
  }
};

// A key given twice keeps its last value.
template <class T> struct Codec<std::map<std::string, T>> {
  static void read(Reader& r, std::map<std::string, T>& out) {
    out.clear();
    if (r.peek_value() != '{') r.invalid_type("a map");
    r.begin_object();
    std::string scratch;
    std::string_view key;
    for (bool first = true; r.next_member(first, key, scratch); first = false) {
      T value{};
      std::string name(key);
      Codec<T>::read(r, value);
      out.insert_or_assign(std::move(name), std::move(value));
    }
  }
  static void write(Writer& w, const std::map<std::string, T>& v) {
    w.begin_object();
    for (const auto& [k, item] : v) {
      w.key(k);
      Codec<T>::write(w, item);
    }
    w.end_object();
  }
};

// ---- unit enums: "Name", or {"Name": null} --------------------------------------------

template <Enumerated E> struct Codec<E> {
  static constexpr const auto& names = Enum<E>::names;
  static constexpr size_t count = std::size(Enum<E>::names);

  static E variant(Reader& r, std::string_view name) {
    for (size_t i = 0; i < count; ++i) {
      if (names[i] == name) return static_cast<E>(i);
    }
    r.fail(fmt::format("unknown variant `{}`, expected {}", name, expected_variants(names, count)));
  }

  static void read(Reader& r, E& out) {
    std::string scratch;
    char c = r.peek_value();
    if (c == '"') {
      out = variant(r, r.read_string(scratch));
      return;
    }
    if (c != '{') r.invalid_type(fmt::format("enum {}", Enum<E>::name));
    r.begin_object();
    std::string_view key;
    if (!r.next_member(true, key, scratch)) r.fail(fmt::format("invalid type: empty map, expected enum {}", Enum<E>::name));
    out = variant(r, key);
    if (r.peek_value() != 'n') r.invalid_type("unit variant");
    r.read_null();
    if (r.next_member(false, key, scratch)) r.fail(fmt::format("invalid type: map with more than one key, expected enum {}", Enum<E>::name));
  }
  static void write(Writer& w, E v) { w.string(names[static_cast<size_t>(v)]); }
};

// ---- records ---------------------------------------------------------------------------

template <Described T> struct Codec<T> {
  static constexpr const auto& fields = Record<T>::fields;
  static constexpr size_t count = std::tuple_size_v<std::decay_t<decltype(Record<T>::fields)>>;
  static_assert(count <= 64, "a record has at most 64 fields");
  using Indices = std::make_index_sequence<count>;

  static void read(Reader& r, T& out) {
    out = T{};
    char c = r.peek_value();
    if (c == '{') {
      read_object(r, out, Indices{});
    } else if (c == '[') {
      read_array(r, out, Indices{});
    } else {
      r.invalid_type(fmt::format("struct {}", Record<T>::name));
    }
  }

  static void write(Writer& w, const T& v) { write_all(w, v, Indices{}); }

 private:
  template <size_t I> static void read_field(Reader& r, T& out) {
    const auto& f = std::get<I>(fields);
    using M = typename std::decay_t<decltype(f)>::Member;
    if (f.flags & flag::ignore_value) r.skip_value();
    else Codec<M>::read(r, out.*(f.member));
  }

  template <size_t... I> static void read_object(Reader& r, T& out, std::index_sequence<I...>) {
    r.begin_object();
    uint64_t seen = 0;
    std::string scratch;
    std::string_view key;
    size_t expected = 0;  // members mostly come in declaration order: that field is tried first
    for (bool first = true; r.next_member(first, key, scratch); first = false) {
      auto take = [&]<size_t J>(std::integral_constant<size_t, J>) {
        if (std::get<J>(fields).key != key) return false;
        claim(r, seen, J, std::get<J>(fields).key);
        read_field<J>(r, out);
        expected = J + 1;
        return true;
      };
      bool matched = ((I == expected && take(std::integral_constant<size_t, I>{})) || ...) ||
                     ((I != expected && take(std::integral_constant<size_t, I>{})) || ...);
      if (!matched) r.skip_value();
    }
    // The first missing field in declaration order is the one named.
    (void)((!(seen & (uint64_t{1} << I)) && !(std::get<I>(fields).flags & flag::may_be_missing) &&
            (r.fail(fmt::format("missing field `{}`", std::get<I>(fields).key)), true)) ||
           ...);
  }

  static void claim(Reader& r, uint64_t& seen, size_t index, std::string_view key) {
    uint64_t bit = uint64_t{1} << index;
    if (seen & bit) r.fail(fmt::format("duplicate field `{}`", key));
    seen |= bit;
  }

  template <size_t... I> static void read_array(Reader& r, T& out, std::index_sequence<I...>) {
    r.begin_array();
    size_t read = 0;
    bool open = true;
    (void)((element<I>(r, out, read, open)) && ...);
    if (open && r.next_element(read == 0)) r.fail("invalid length, expected fewer elements in array");
  }

  // Reads field I from the array; answers false once the array has ended.
  template <size_t I> static bool element(Reader& r, T& out, size_t& read, bool& open) {
    if (!r.next_element(read == 0)) {
      open = false;
      // Every field from here on must have a default.
      if (!all_defaulted_from(I, Indices{})) {
        r.fail(fmt::format("invalid length {}, expected struct {} with {} elements", read,
                           Record<T>::name, required_prefix()));
      }
      return false;
    }
    read_field<I>(r, out);
    ++read;
    return true;
  }

  template <size_t... J>
  static bool all_defaulted_from(size_t from, std::index_sequence<J...>) {
    return ((J < from || (std::get<J>(fields).flags & flag::defaulted)) && ...);
  }

  // How many leading fields an array must hold: up to the last one without a default.
  static constexpr size_t required_prefix() { return prefix(Indices{}); }
  template <size_t... J> static constexpr size_t prefix(std::index_sequence<J...>) {
    size_t n = 0;
    ((n = (std::get<J>(fields).flags & flag::defaulted) ? n : J + 1), ...);
    return n;
  }

  template <size_t... I> static void write_all(Writer& w, const T& v, std::index_sequence<I...>) {
    w.begin_object();
    (write_field<I>(w, v), ...);
    w.end_object();
  }

  template <size_t I> static void write_field(Writer& w, const T& v) {
    const auto& f = std::get<I>(fields);
    using M = typename std::decay_t<decltype(f)>::Member;
    if constexpr (is_optional<M>::value) {
      if ((f.flags & flag::omit_absent) && !(v.*(f.member)).has_value()) return;
    }
    w.key(f.key);
    if (f.flags & flag::write_blank) Codec<M>::write(w, M{});
    else Codec<M>::write(w, v.*(f.member));
  }
};

}  // namespace wren::json

// Declares the JSON form of a record; `T` names the record inside the field list.
#define WREN_JSON_RECORD(Type, Name, ...)                               \
  template <> struct wren::json::Record<Type> {                         \
    using T = Type;                                                     \
    static constexpr std::string_view name = Name;                      \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__);        \
  }

// Declares the variant names of a unit enum, in declaration order.
#define WREN_JSON_ENUM(Type, Name, ...)                                 \
  template <> struct wren::json::Enum<Type> {                           \
    static constexpr std::string_view name = Name;                      \
    static constexpr std::string_view names[] = {__VA_ARGS__};          \
  }
