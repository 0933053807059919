/*
 * Holds the settings as text in a map that is loaded once by the constructor, so reads never touch
 * the file. The typed getters parse that text and the setters format it. Each change passes
 * through store, which rewrites the whole file from the map.
 */
#include "support/user_defaults.hpp"

#include <glib.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "support/atomic_file.hpp"

namespace wren::app {

namespace {

constexpr const char* kGroup = "defaults";

// Key-file keys may not hold "=", brackets, line breaks or outer spaces; keys such as
// "wren.foldersync.enabled./some path" are stored with those bytes percent-encoded.
std::string encodeKey(const std::string& key) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : key) {
    // The percent sign is encoded as well, so decoding is unambiguous: "a=b" becomes "a%3Db",
    // while a key that really is "a%3Db" becomes "a%253Db". Bytes outside ASCII are encoded one by
    // one.
    bool plain = c > 0x20 && c < 0x7f && c != '=' && c != '[' && c != ']' && c != '%' && c != '#';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string decodeKey(const std::string& key) {
  std::string out;
  for (size_t i = 0; i < key.size(); ++i) {
    // Without two hex digits after it, a percent sign is kept literally, so "50%" decodes to
    // itself.
    if (key[i] == '%' && i + 2 < key.size()) {
      int hi = g_ascii_xdigit_value(key[i + 1]);
      int lo = g_ascii_xdigit_value(key[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += key[i];
  }
  return out;
}

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path path) : path_(std::move(path)) {
  KeyFile file(g_key_file_new(), g_key_file_free);
  if (!g_key_file_load_from_file(file.get(), path_.c_str(), G_KEY_FILE_NONE, nullptr)) return;
  gsize count = 0;
  gchar** keys = g_key_file_get_keys(file.get(), kGroup, &count, nullptr);
  // The key list is null when the file has no such group.
  for (gsize i = 0; keys && i < count; ++i) {
    gchar* value = g_key_file_get_string(file.get(), kGroup, keys[i], nullptr);
    if (value) values_[decodeKey(keys[i])] = value;
    g_free(value);
  }
  g_strfreev(keys);
}

std::filesystem::path UserDefaults::standardPath() {
  return std::filesystem::path(g_get_user_config_dir()) / "wrenfold" / "defaults.ini";
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<double> UserDefaults::number(const std::string& key) const {
  auto text = string(key);
  if (!text) return std::nullopt;
  char* end = nullptr;
  // The ASCII functions here and in setNumber use a decimal point in every locale, so 1.5 reads
  // back after the user changes language.
  double value = g_ascii_strtod(text->c_str(), &end);
  // The whole text must be one finite number: "" consumes nothing, "12px" stops at the p and "inf"
  // is not finite, so all three read as unset.
  if (end == text->c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const {
  auto text = string(key);
  // An empty optional equals neither literal, so a missing key gives nothing, as does other text
  // such as "1".
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

void UserDefaults::setString(const std::string& key, const std::string& value) { store(key, value); }

void UserDefaults::setNumber(const std::string& key, double value) {
  if (!std::isfinite(value)) throw std::invalid_argument("user default " + key + ": not a finite number");
  char buffer[G_ASCII_DTOSTR_BUF_SIZE];
  store(key, g_ascii_dtostr(buffer, sizeof buffer, value));
}

void UserDefaults::setBoolean(const std::string& key, bool value) { store(key, value ? "true" : "false"); }

void UserDefaults::remove(const std::string& key) { store(key, std::nullopt); }

// No value means remove. The change is made on a copy that replaces values_ only after the write,
// so an exception on the way leaves memory as it was.
void UserDefaults::store(const std::string& key, std::optional<std::string> value) {
  auto next = values_;
  if (value) {
    next[key] = *value;
  } else if (next.erase(key) == 0) {
    // Removing a key that is not stored skips the write.
    return;
  }
  // Starts from an empty key file, so comments, other groups and entries that could not be loaded
  // do not survive a write.
  KeyFile file(g_key_file_new(), g_key_file_free);
  for (const auto& [k, v] : next) g_key_file_set_string(file.get(), kGroup, encodeKey(k).c_str(), v.c_str());
  gsize length = 0;
  std::unique_ptr<gchar, decltype(&g_free)> text(g_key_file_to_data(file.get(), &length, nullptr), g_free);
  std::filesystem::create_directories(path_.parent_path());
  writeFileAtomically(path_, std::string_view(text.get(), length));
  values_ = std::move(next);
}

}  // namespace wren::app
