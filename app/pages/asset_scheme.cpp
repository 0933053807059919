/*
 * Turns a request's scheme and path into a MIME type and the bytes of a file. serveSchemeRequest
 * picks the root folder, resolveInsideRoot decodes and checks the path, and only then is the file
 * read. Each failing step ends the request with nothing.
 */
#include "pages/asset_scheme.hpp"

#include <glib.h>

#include <array>
#include <utility>

#include "support/atomic_file.hpp"

namespace wren::app {

namespace fs = std::filesystem;

std::optional<std::string> percentDecode(std::string_view text) {
  // GLib needs a terminated string, which a string_view does not promise.
  std::string in(text);
  gchar* decoded = g_uri_unescape_string(in.c_str(), nullptr);
  if (!decoded) return std::nullopt;
  std::string out(decoded);
  g_free(decoded);
  return out;
}

namespace {

// The slash added to the root keeps a sibling out: "/notes-old/a.png" starts with "/notes" but not
// with "/notes/".
bool isInside(const fs::path& candidate, const fs::path& root) {
  const std::string c = candidate.string();
  std::string r = root.string();
  if (c == r) return true;
  if (!r.ends_with('/')) r += '/';
  return c.starts_with(r);
}

}  // namespace

std::optional<fs::path> resolveInsideRoot(const fs::path& root, std::string_view urlPath) {
  auto decoded = percentDecode(urlPath);
  // Checks run on the decoded text, so "/%2e%2e/x" is refused as "/../x". A bare "/" is too short
  // to name a file.
  if (!decoded || decoded->size() < 2 || (*decoded)[0] != '/') return std::nullopt;
  std::string_view rest = std::string_view(*decoded).substr(1);
  // `<=` gives a trailing slash one more, empty component: "/a/" is refused.
  for (size_t start = 0; start <= rest.size();) {
    size_t end = std::min(rest.find('/', start), rest.size());
    std::string_view component = rest.substr(start, end - start);
    if (component.empty() || component.front() == '.') return std::nullopt;
    start = end + 1;
  }
  std::error_code error;
  const fs::path realRoot = fs::canonical(root, error);
  if (error) return std::nullopt;
  const fs::path joined = fs::path(realRoot.string() + "/" + std::string(rest));
  // canonical fails for a path that does not exist, and resolves symbolic links so that isInside
  // compares real locations.
  const fs::path real = fs::canonical(joined, error);
  if (error || !isInside(real, realRoot)) return std::nullopt;
  return real;
}

std::string mimeTypeForPath(const fs::path& path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes = {{
      {"png", "image/png"},        {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},        {"svg", "image/svg+xml"},   {"webp", "image/webp"},
      {"bmp", "image/bmp"},        {"avif", "image/avif"},     {"js", "text/javascript"},
      {"mjs", "text/javascript"},  {"css", "text/css"},        {"json", "application/json"},
      {"woff", "font/woff"},       {"woff2", "font/woff2"},    {"ttf", "font/ttf"},
      {"html", "text/html"},
  }};
  // "A.PNG" gives ".PNG", then "png"; a name without an extension matches no entry and takes the
  // fallback type.
  std::string extension = path.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  for (char& c : extension) c = g_ascii_tolower(c);
  for (const auto& [ext, type] : kTypes) {
    if (ext == extension) return std::string(type);
  }
  return "application/octet-stream";
}

std::optional<SchemeResponse> serveSchemeRequest(std::string_view scheme, std::string_view urlPath,
                                                 const std::optional<fs::path>& webResources,
                                                 const std::optional<fs::path>& documentFolder) {
  const auto& root = scheme == kBundleScheme ? webResources : documentFolder;
  if (!root) return std::nullopt;
  auto file = resolveInsideRoot(*root, urlPath);
  // A folder inside the root resolves too, so the file type is checked before reading.
  if (!file || !fs::is_regular_file(*file)) return std::nullopt;
  auto bytes = readWholeFile(*file);
  if (!bytes) return std::nullopt;
  return SchemeResponse{mimeTypeForPath(*file), std::move(*bytes)};
}

}  // namespace wren::app
