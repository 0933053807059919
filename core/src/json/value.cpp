#include "json/value.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>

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

void Value::set(std::string key, Value value) {
  if (is_null()) data_ = Object{};
  auto& object = std::get<Object>(data_);
  for (auto& [k, v] : object) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  object.emplace_back(std::move(key), std::move(value));
}

void Value::read(Reader& reader) {
  std::string scratch;
  switch (reader.peek_value()) {
    case '{': {
      Object object;
      std::unordered_map<std::string, size_t> index;
      reader.begin_object();
      std::string_view key;
      for (bool first = true; reader.next_member(first, key, scratch); first = false) {
        // A key given twice keeps its last value, in the place of its first.
        size_t at = object.size();
        if (object.size() < indexed_object_size) {
          for (size_t i = 0; i < object.size(); ++i) {
            if (object[i].first == key) {
              at = i;
              break;
            }
          }
        } else {
          if (index.empty()) {
            for (size_t i = 0; i < object.size(); ++i) index.emplace(object[i].first, i);
          }
          auto [it, inserted] = index.emplace(std::string(key), object.size());
          at = it->second;
        }
        if (at == object.size()) {
          object.emplace_back(std::string(key), Value());
        }
        object[at].second.read(reader);
      }
      data_ = std::move(object);
      break;
    }
    case '[': {
      Array array;
      reader.begin_array();
      for (bool first = true; reader.next_element(first); first = false) {
        array.emplace_back().read(reader);
      }
      data_ = std::move(array);
      break;
    }
    case '"':
      data_ = std::string(reader.read_string(scratch));
      break;
    case 't': case 'f':
      data_ = reader.read_bool();
      break;
    case 'n':
      reader.read_null();
      data_ = nullptr;
      break;
    default: {
      Number num = reader.read_number();
      if (num.integral) {
        const char* b = num.text.data();
        const char* e = b + num.text.size();
        if (num.text[0] == '-') {
          int64_t v;
          if (std::from_chars(b, e, v).ec == std::errc()) {
            data_ = v;
            break;
          }
        } else {
          uint64_t v;
          if (std::from_chars(b, e, v).ec == std::errc()) {
            data_ = v;
            break;
          }
        }
      }
      // Re-read the same text as a float (integers too large for 64 bits land here too).
      Reader again(num.text);
      data_ = again.read_double();
    }
  }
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
        } else if constexpr (std::is_same_v<T, std::string>) {
          writer.string(v);
        } else if constexpr (std::is_same_v<T, Array>) {
          writer.begin_array();
          for (const auto& item : v) item.write(writer);
          writer.end_array();
        } else {
          writer.begin_object();
          if (writer.sort_keys()) {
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
