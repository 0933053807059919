/*
 * Turns a workspace-relative folder into a single name without slashes and back, and builds paths
 * inside a repository. Encoding works byte by byte on the slash-trimmed text. Decoding undoes the
 * escapes first and checks the result afterwards, so an escaped slash or dot is judged exactly
 * like a plain one. The functions share no state.
 */
#include "git_service/folder_key.hpp"

#include <algorithm>

#include "path_util.hpp"

namespace wren::git_service {
namespace {

constexpr std::string_view ROOT_KEY = "_root";

bool is_plain_byte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string slashed(const std::filesystem::path& path) {
  std::string text = path_util::lossy_utf8(path.native());
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

std::string folder_key(const std::filesystem::path& relative_folder) {
  std::string text = slashed(relative_folder);
  size_t first = text.find_first_not_of('/');
  // An empty path, or one of slashes alone, leaves nothing to encode and means the root.
  if (first == std::string::npos) return std::string(ROOT_KEY);
  size_t last = text.find_last_not_of('/');
  std::string_view trimmed = std::string_view(text).substr(first, last - first + 1);
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string key;
  for (char ch : trimmed) {
    // Unsigned, because a negative char would make the shift below index before the digit table.
    // "/" (0x2F) becomes "%2F".
    auto c = static_cast<unsigned char>(ch);
    // A leading "_" is escaped so that "_root" names the workspace root alone.
    if (is_plain_byte(c) && !(key.empty() && c == '_')) {
      key += ch;
    } else {
      key += '%';
      key += digits[c >> 4];
      key += digits[c & 0xF];
    }
  }
  return key;
}

std::optional<std::filesystem::path> folder_from_key(std::string_view key) {
  if (key == ROOT_KEY) return std::filesystem::path();
  std::string decoded;
  for (size_t i = 0; i < key.size(); ++i) {
    if (key[i] != '%') {
      decoded += key[i];
      continue;
    }
    // An escape needs three bytes: "a%2" has two left at the "%" and is refused.
    if (key.size() - i < 3) return std::nullopt;
    int high = hex_value(key[i + 1]);
    int low = hex_value(key[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (!path_util::is_valid_utf8(decoded)) return std::nullopt;
  if (decoded.find('\\') != std::string::npos) return std::nullopt;
  // Appending an absolute path to a root with std::filesystem would discard the root.
  if (!decoded.empty() && decoded[0] == '/') return std::nullopt;
  if (decoded.size() >= 2 && decoded[1] == ':' &&
      ((decoded[0] >= 'A' && decoded[0] <= 'Z') || (decoded[0] >= 'a' && decoded[0] <= 'z'))) {
    return std::nullopt;
  }
  // Ordinary names only: no "..", and no hidden component such as ".git" (a lone leading "."
  // is the current folder and harmless).
  size_t start = 0;
  bool first = true;
  // With <=, the empty segment after a trailing slash is visited too; start then passes the size
  // and the loop ends.
  while (start <= decoded.size()) {
    size_t slash = decoded.find('/', start);
    if (slash == std::string::npos) slash = decoded.size();
    std::string_view segment = std::string_view(decoded).substr(start, slash - start);
    if (segment == "..") return std::nullopt;
    if (!segment.empty() && segment[0] == '.' && !(first && segment == ".")) return std::nullopt;
    // Empty segments leave the flag set, so "./a" passes while "a/." is refused.
    if (!segment.empty()) first = false;
    start = slash + 1;
  }
  return std::filesystem::path(decoded);
}

std::string join_repo_path(const std::filesystem::path& prefix, std::string_view name) {
  if (prefix.empty()) return std::string(name);
  return slashed(prefix) + "/" + std::string(name);
}

}  // namespace wren::git_service
