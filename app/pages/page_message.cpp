#include "pages/page_message.hpp"

namespace wren::app {

bool isObject(JSCValue* value) {
  return value && jsc_value_is_object(value) && !jsc_value_is_array(value) && !jsc_value_is_function(value);
}

std::optional<std::string> stringValue(JSCValue* value) {
  if (!value || !jsc_value_is_string(value)) return std::nullopt;
  // As bytes, so a text holding U+0000 is not cut short.
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data ? data : "", size);
  g_bytes_unref(bytes);
  return out;
}

namespace {

// The field `name` of an object body (a new reference, released by the caller), or null.
JSCValue* fieldOf(JSCValue* body, const char* name) {
  if (!isObject(body) || !jsc_value_object_has_property(body, name)) return nullptr;
  return jsc_value_object_get_property(body, name);
}

}  // namespace

std::optional<std::string> stringField(JSCValue* body, const char* name) {
  JSCValue* field = fieldOf(body, name);
  if (!field) return std::nullopt;
  auto text = stringValue(field);
  g_object_unref(field);
  return text;
}

std::optional<double> numberField(JSCValue* body, const char* name) {
  JSCValue* field = fieldOf(body, name);
  if (!field) return std::nullopt;
  std::optional<double> number;
  if (jsc_value_is_number(field)) number = jsc_value_to_double(field);
  g_object_unref(field);
  return number;
}

JSCValue* objectField(JSCValue* body, const char* name) {
  JSCValue* field = fieldOf(body, name);
  if (!field || isObject(field)) return field;
  g_object_unref(field);
  return nullptr;
}

JSCValue* arrayField(JSCValue* body, const char* name) {
  JSCValue* field = fieldOf(body, name);
  if (!field || jsc_value_is_array(field)) return field;
  g_object_unref(field);
  return nullptr;
}

std::optional<std::string> decodeBase64Strict(std::string_view text) {
  auto sextet = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return std::nullopt;
      v[k] = sextet(c);
      if (v[k] < 0) return std::nullopt;
    }
    uint32_t group = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>(group >> 16);
    if (padding < 2) out += static_cast<char>((group >> 8) & 0xff);
    if (padding < 1) out += static_cast<char>(group & 0xff);
  }
  return out;
}

}  // namespace wren::app
