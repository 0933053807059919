// Which files a followed link may hand to their default application: none that can run code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wren::app {

inline constexpr std::string_view kLaunchRefused = "This file can run a program, so it is not opened from a link.";

// Why `path` must not be launched (an executable, a launcher such as a ".desktop" file, a
// script), or nothing when opening it in its default application is safe. A file that cannot be
// examined is refused too.
std::optional<std::string> launchRefusal(const std::string& path);

}  // namespace wren::app
