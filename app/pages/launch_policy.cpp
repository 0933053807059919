#include "pages/launch_policy.hpp"

#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

namespace wren::app {

namespace {

// Kinds of file that run something when their default application opens them.
constexpr std::array kRunnableExtensions = {
    "desktop", "sh",  "bash", "zsh", "csh",  "ksh",   "fish",     "command", "py",  "pyw", "pl",
    "rb",      "php", "js",   "mjs", "jar",  "exe",   "msi",      "bat",     "cmd", "com", "ps1",
    "vbs",     "run", "bin",  "deb", "rpm",  "snap",  "appimage", "flatpakref", "flatpak", "so", "elf",
};
constexpr std::array kRunnableTypes = {
    "application/x-executable", "application/x-sharedlib",  "application/x-desktop",
    "application/x-shellscript", "application/x-ms-dos-executable", "application/x-msdownload",
    "application/vnd.microsoft.portable-executable", "application/x-perl", "application/x-python",
    "text/x-python", "application/x-ruby", "application/javascript", "application/x-java-archive",
};

std::string lowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return extension;
}

bool runnableContentType(const std::string& path, const std::string& head) {
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(head.data()), head.size(), &uncertain);
  const bool runnable = std::any_of(kRunnableTypes.begin(), kRunnableTypes.end(),
                                    [&](const char* runnableType) { return g_content_type_is_a(type, runnableType); });
  g_free(type);
  return runnable;
}

}  // namespace

std::optional<std::string> launchRefusal(const std::string& path) {
  const std::string refused(kLaunchRefused);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return refused;
  if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return refused;
  const std::string extension = lowerExtension(path);
  if (std::find(kRunnableExtensions.begin(), kRunnableExtensions.end(), extension) != kRunnableExtensions.end()) {
    return refused;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return refused;
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  if (head.starts_with("#!") || head.starts_with("\x7f" "ELF") || head.starts_with("MZ")) return refused;
  if (runnableContentType(path, head)) return refused;
  return std::nullopt;
}

}  // namespace wren::app
