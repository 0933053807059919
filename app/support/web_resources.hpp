// Where the web views find the staged page assets: the folder "web-assets" beside the build's
// executables (found relative to the running executable), its URL, and the pages' bridge scripts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace wren::app {

// Computed once; nothing when no staged folder is found.
const std::optional<std::filesystem::path>& webResourcesDirectory();
// "file:///…/web-assets/", or empty when the folder is absent.
const std::string& webResourcesBaseUrl();
// "<page>/bridge-webkit.js" of the folder as text, or nothing.
std::optional<std::string> loadBridgeScript(const std::string& page);

// The folder search itself, for tests: the first of `<exe dir>/web-assets`,
// `<exe dir>/../web-assets` and `<exe dir>/../share/wrenfold/web-assets` that exists.
std::optional<std::filesystem::path> findWebResources(const std::filesystem::path& executable);

}  // namespace wren::app
