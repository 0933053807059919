/*
 * Finds and sets members of a JSON value, and turns text into values and back. Reading goes
 * through one Builder per call, which calls itself for nested values and shares its arena, two
 * stacks and scratch string between all depths. Each container notes the stack height where it
 * began, takes what lies above that when it closes, and cuts the stack back. Writing visits the
 * held type and calls itself for the children, leaving separators to the Writer.
 */
#include "json/value.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "json/document_arena.hpp"

namespace wren::json {
namespace {

// Objects this large look keys up through a hash index while reading, so a huge object with
// repeated keys does not read in quadratic time.
constexpr size_t indexed_object_size = 32;

}  // namespace

const Value* Value::find(std::string_view key) const {
  const auto* object = get_if<Object>();
  if (!object) return nullptr;
  for (const auto& [k, v] : *object) {
    if (k == key) return &v;
  }
  return nullptr;
}

void Value::set(std::string_view key, Value value) {
  // Null turns into an empty object first; with a number, string or other non-object the std::get
  // below throws std::bad_variant_access.
  if (is_null()) data_ = Object{};
  auto& object = std::get<Object>(data_);
  for (auto& [k, v] : object) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  // The vector may reallocate here, so a pointer got earlier from find may no longer be valid.
  object.emplace_back(String(key), std::move(value));
}

// Builds values with one allocation per container, all from the document's arena: elements
// and members wait on shared stacks until their container closes, then move into a vector of
// exactly their size.
class Value::Builder {
 public:
  explicit Builder(Reader& reader)
      : reader_(reader), arena_(DocumentArena::create(reader.remaining())), alloc_(arena_) {}
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;
  // Also runs when a read throws. The two stacks are destroyed after this body, so values still on
  // them are released after the seal.
  ~Builder() { arena_->seal(); }

  void read(Value& out) {
    switch (reader_.peek_value()) {
      case '{':
        read_object(out);
        break;
      case '[': {
        // For [1,[2,3]] the outer array has base 0 and pushes 1; the inner has base 1, takes slots
        // 1 and 2, cuts back to 1, then lands in slot 1 itself.
        size_t base = elements_.size();
        reader_.begin_array();
        for (bool first = true; reader_.next_element(first); first = false) {
          // Read into a local, because nested arrays push onto elements_ and could move a slot
          // being filled.
          Value item;
          read(item);
          elements_.push_back(std::move(item));
        }
        out.data_ = Array(std::make_move_iterator(elements_.begin() + static_cast<ptrdiff_t>(base)),
                          std::make_move_iterator(elements_.end()), alloc_);
        elements_.resize(base);
        break;
      }
      case '"':
        // The text may lie in scratch_, which a later string or key can overwrite, so it is copied
        // at once.
        out.data_ = String(reader_.read_string(scratch_), alloc_);
        break;
      case 't': case 'f':
        out.data_ = reader_.read_bool();
        break;
      case 'n':
        reader_.read_null();
        out.data_ = nullptr;
        break;
      default:
        read_number(out);
    }
  }

 private:
  void read_object(Value& out) {
    size_t base = members_.size();
    std::unordered_map<std::string, size_t> index;
    reader_.begin_object();
    std::string_view key;
    for (bool first = true; reader_.next_member(first, key, scratch_); first = false) {
      // A key given twice keeps its last value, in the place of its first.
      String name(key, alloc_);
      size_t count = members_.size() - base;
      // The stack's end stands for a new key; a match gives the absolute slot of the first
      // occurrence instead.
      size_t at = members_.size();
      if (count < indexed_object_size) {
        for (size_t i = base; i < members_.size(); ++i) {
          if (members_[i].first == name) {
            at = i;
            break;
          }
        }
      } else {
        // Filled once, when 32 distinct keys are already held.
        if (index.empty()) {
          for (size_t i = base; i < members_.size(); ++i) index.emplace(std::string(members_[i].first), i);
        }
        // emplace leaves a known key alone and returns its slot; a new key is entered with the
        // slot it is about to get.
        at = index.emplace(std::string(name), members_.size()).first->second;
      }
      Value item;
      read(item);
      // Nested objects have cut members_ back to its size before read(item), so the comparison
      // still tells a new key from a repeated one.
      if (at == members_.size()) members_.emplace_back(std::move(name), std::move(item));
      else members_[at].second = std::move(item);
    }
    out.data_ = Object(std::make_move_iterator(members_.begin() + static_cast<ptrdiff_t>(base)),
                       std::make_move_iterator(members_.end()), alloc_);
    members_.resize(base);
  }

  void read_number(Value& out) {
    Number num = reader_.read_number();
    if (num.integral) {
      const char* b = num.text.data();
      const char* e = b + num.text.size();
      if (num.text[0] == '-') {
        int64_t v;
        if (std::from_chars(b, e, v).ec == std::errc()) {
          // "-0" is the zero "0" reads as, so it writes and reads back as the same value.
          if (v == 0) {
            out.data_ = uint64_t{0};
          } else {
            out.data_ = v;
          }
          return;
        }
      } else {
        // 18446744073709551615 still fits; one more is out of range, leaves ec set and falls
        // through to the float.
        uint64_t v;
        if (std::from_chars(b, e, v).ec == std::errc()) {
          out.data_ = v;
          return;
        }
      }
    }
    // Re-read the same text as a float (integers too large for 64 bits land here too).
    Reader again(num.text);
    out.data_ = again.read_double();
  }

  Reader& reader_;
  // Must stay declared before alloc_, which is initialised from it.
  DocumentArena* arena_;
  std::pmr::polymorphic_allocator<> alloc_;
  std::vector<Value> elements_;
  std::vector<Member> members_;
  std::string scratch_;
};

void Value::read(Reader& reader) {
  Builder builder(reader);
  builder.read(*this);
}

void Value::write(Writer& writer) const {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          writer.null();
        } else if constexpr (std::is_same_v<T, bool>) {
          writer.boolean(v);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          writer.integer(v);
        } else if constexpr (std::is_same_v<T, uint64_t>) {
          writer.unsigned_integer(v);
        } else if constexpr (std::is_same_v<T, double>) {
          writer.number(v);
        } else if constexpr (std::is_same_v<T, String>) {
          writer.string(v);
        } else if constexpr (std::is_same_v<T, Array>) {
          writer.begin_array();
          for (const auto& item : v) item.write(writer);
          writer.end_array();
        } else {
          writer.begin_object();
          if (writer.sort_keys()) {
            // Sorting pointers leaves the object's own order alone; nested objects are sorted by
            // their own write call.
            std::vector<const Member*> sorted;
            sorted.reserve(v.size());
            for (const auto& m : v) sorted.push_back(&m);
            std::sort(sorted.begin(), sorted.end(),
                      [](const Member* a, const Member* b) { return a->first < b->first; });
            for (const Member* m : sorted) {
              writer.key(m->first);
              m->second.write(writer);
            }
          } else {
            for (const auto& [k, item] : v) {
              writer.key(k);
              item.write(writer);
            }
          }
          writer.end_object();
        }
      },
      data_);
}

Value Value::parse(std::string_view text) {
  Reader reader(text);
  Value value;
  value.read(reader);
  reader.finish();
  return value;
}

std::string Value::dump(Style style, bool sort_keys) const {
  Writer writer(style, sort_keys);
  write(writer);
  return writer.take();
}

}  // namespace wren::json
