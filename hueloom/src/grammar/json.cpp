/*
 * Turns JSON text into a tree of Value nodes and answers simple lookups on that tree. A
 * recursive-descent reader picks each form from its next byte, calls itself for members and
 * elements, and decodes quoted text to UTF-8. All steps share one cursor that only moves forward,
 * so they must run in text order. A syntax error throws ParseError, so a caller gets the whole
 * document or nothing. The lookups instead answer null, an empty view or false when the kind does
 * not fit.
 */
#include "hueloom/json.hpp"

#include <cstdlib>

namespace hueloom::json {

Value::Value() = default;
Value::~Value() = default;
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;

// Scans in stored order, so the first of duplicate keys wins. The pointer refers into this value's
// own members and is good only while they stay unchanged.
const Value* Value::find(std::string_view key) const {
    if (kind != Kind::Object) return nullptr;
    for (const auto& [k, v] : object)
        if (k == key) return &v;
    return nullptr;
}

// A missing member, a non-string and an empty string all give an empty view. Otherwise the view
// borrows the member's text.
std::string_view Value::str(std::string_view key) const {
    const Value* v = find(key);
    return v && v->is_string() ? std::string_view(v->string) : std::string_view();
}

bool Value::truthy() const {
    // Strings, arrays and objects count as false even when they hold something.
    return (kind == Kind::Bool && boolean) || (kind == Kind::Number && number != 0);
}

namespace {

class Reader {
public:
    explicit Reader(std::string_view t) : text_(t) {}

    Value document() {
        Value v = value(0);
        skip_ws();
        if (pos_ != text_.size()) fail("trailing characters");
        return v;
    }

private:
    std::string_view text_;
    // Never passes text_.size(), which keeps the substr calls from throwing out_of_range.
    size_t pos_ = 0;

    [[noreturn]] void fail(const char* what) {
        throw ParseError(std::string(what) + " at byte " + std::to_string(pos_));
    }
    void skip_ws() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
            ++pos_;
    }
    bool eat(char c) {
        skip_ws();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!eat(c)) fail("unexpected character");
    }
    bool literal(std::string_view word) {
        // substr clamps at the end of the text, so a cut-off word such as "tru" just compares
        // unequal and the cursor stays put.
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    Value value(int depth) {
        // Bounds the recursion, and so the stack: the outermost value has depth 0, depth 200 is
        // still read and 201 fails.
        if (depth > 200) fail("nesting too deep");
        skip_ws();
        if (pos_ >= text_.size()) fail("unexpected end");
        Value v;
        char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            v.kind = Value::Kind::Object;
            // Tested first because the loop below demands a key on each pass, which also makes
            // "{"a":1,}" fail.
            if (eat('}')) return v;
            do {
                // string() does not skip whitespace itself.
                skip_ws();
                std::string key = string();
                expect(':');
                v.object.emplace_back(std::move(key), value(depth + 1));
            } while (eat(','));
            expect('}');
        } else if (c == '[') {
            ++pos_;
            v.kind = Value::Kind::Array;
            if (eat(']')) return v;
            do v.array.push_back(value(depth + 1));
            while (eat(','));
            expect(']');
        } else if (c == '"') {
            v.kind = Value::Kind::String;
            v.string = string();
        } else if (literal("true")) {
            v.kind = Value::Kind::Bool;
            v.boolean = true;
        } else if (literal("false")) {
            // Here and for null, the remaining fields keep the defaults that Value starts with.
            v.kind = Value::Kind::Bool;
        } else if (literal("null")) {
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t start = pos_;
            ++pos_;
            while (pos_ < text_.size() && std::string_view("0123456789.eE+-").find(text_[pos_]) != std::string_view::npos)
                ++pos_;
            v.kind = Value::Kind::Number;
            // The copy supplies the terminating zero that strtod needs and a string_view lacks.
            v.number = std::strtod(std::string(text_.substr(start, pos_ - start)).c_str(), nullptr);
        } else {
            fail("unexpected character");
        }
        return v;
    }

    unsigned hex4() {
        if (pos_ + 4 > text_.size()) fail("short escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= unsigned(c - 'A' + 10);
            else fail("bad escape");
        }
        return v;
    }

    // Picks the shortest form: 0xE9 gives the bytes C3 A9.
    static void put_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // The cursor must be on the opening quote and ends past the closing one. Unescaped bytes are
    // copied unchanged.
    std::string string() {
        if (pos_ >= text_.size() || text_[pos_] != '"') fail("expected string");
        ++pos_;
        std::string out;
        while (true) {
            if (pos_ >= text_.size()) fail("unterminated string");
            char c = text_[pos_++];
            if (c == '"') break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) fail("unterminated string");
            char e = text_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = hex4();
                    if (cp >= 0xD800 && cp < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
                        pos_ += 2;
                        unsigned lo = hex4();
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                        // = 0x1F600.
                        if (lo >= 0xDC00 && lo < 0xE000) cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        else fail("bad surrogate pair");
                    }
                    put_utf8(out, cp);
                    break;
                }
                default: fail("bad escape");
            }
        }
        return out;
    }
};

}  // namespace

Value parse(std::string_view text) { return Reader(text).document(); }

}  // namespace hueloom::json
