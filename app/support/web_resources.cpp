/*
 * Finds the asset folder by probing places relative to the running executable, then derives the
 * base URL and the script paths from it. The folder and URL are function-local statics, so the
 * first answer, even a failed one, lasts for the process. Scripts are read again on each call.
 */
#include "support/web_resources.hpp"

#include <glib.h>

#include "support/atomic_file.hpp"

namespace wren::app {

namespace fs = std::filesystem;

std::optional<fs::path> findWebResources(const fs::path& executable) {
  const fs::path dir = executable.parent_path();
  for (const fs::path& candidate : {dir / "web-assets", dir / ".." / "web-assets",
                                    dir / ".." / "share" / "wrenfold" / "web-assets"}) {
    // With an error code, a candidate that cannot be examined counts as absent instead of
    // throwing.
    std::error_code error;
    if (fs::is_directory(candidate, error)) return fs::canonical(candidate, error);
  }
  return std::nullopt;
}

const std::optional<fs::path>& webResourcesDirectory() {
  static const std::optional<fs::path> folder = [] {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::nullopt : findWebResources(self);
  }();
  return folder;
}

const std::string& webResourcesBaseUrl() {
  static const std::string url = [] {
    const auto& folder = webResourcesDirectory();
    if (!folder) return std::string();
    gchar* uri = g_filename_to_uri(folder->c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    // Without the final slash, a relative "x.js" would resolve beside web-assets instead of inside
    // it.
    if (!text.empty() && !text.ends_with('/')) text += '/';
    return text;
  }();
  return url;
}

std::optional<std::string> loadBridgeScript(const std::string& page) {
  const auto& folder = webResourcesDirectory();
  if (!folder) return std::nullopt;
  auto text = readWholeFile(*folder / page / "bridge-webkit.js");
  // The explicit length makes a zero byte inside the file fail validation too.
  if (!text || !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) return std::nullopt;
  return text;
}

}  // namespace wren::app
