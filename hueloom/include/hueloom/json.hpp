// A small JSON reader for grammar files: enough for the grammar set and for tests.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hueloom::json {

struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Value {
    // Declared here, defaulted in json.cpp: clang 14 otherwise instantiates the constexpr
    // destructor of `object` while Value is still incomplete.
    Value();
    ~Value();
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;

    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Value> array;
    std::vector<std::pair<std::string, Value>> object;

    bool is_object() const { return kind == Kind::Object; }
    bool is_array() const { return kind == Kind::Array; }
    bool is_string() const { return kind == Kind::String; }
    // Member lookup; nullptr when absent or when this is no object.
    const Value* find(std::string_view key) const;
    // The string of a member, or empty when absent or not a string.
    std::string_view str(std::string_view key) const;
    // true for `true` and for non-zero numbers (grammars write both).
    bool truthy() const;
};

// Throws ParseError on malformed input.
Value parse(std::string_view text);

}  // namespace hueloom::json
