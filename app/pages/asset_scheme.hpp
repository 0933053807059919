// The "wren-asset" and "wren-bundle" schemes: a request path resolved inside one folder, and
// the MIME type of the file served.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wren::app {

inline constexpr std::string_view kAssetScheme = "wren-asset";
inline constexpr std::string_view kBundleScheme = "wren-bundle";

// The file a request path names inside `root`, or nothing. The path (as the URL carries it,
// "/assets/a.png") is percent-decoded once; it must start with one "/", and no component may be
// empty, ".", ".." or hidden. The remainder is joined to the root as text and its real path
// (symbolic links resolved) must lie inside the root's real path.
std::optional<std::filesystem::path> resolveInsideRoot(const std::filesystem::path& root, std::string_view urlPath);

std::string mimeTypeForPath(const std::filesystem::path& path);

struct SchemeResponse {
  std::string mimeType;
  std::string bytes;
};

// A whole request: the root chosen by scheme (bundle → web resources, else the document folder),
// then resolution and reading. Nothing means the request fails.
std::optional<SchemeResponse> serveSchemeRequest(std::string_view scheme, std::string_view urlPath,
                                                 const std::optional<std::filesystem::path>& webResources,
                                                 const std::optional<std::filesystem::path>& documentFolder);

// Percent-decodes once; nothing for a broken escape or a decoded NUL.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace wren::app
