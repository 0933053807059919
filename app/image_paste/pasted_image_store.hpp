// Pasted images on disk: "pasted-<seconds since 1970>.<ext>" in the folder, or the first free
// "-2" … "-99" after it, or a random UUID after it. Each name is taken by an exclusive create, so
// two windows pasting in the same second never write over each other's image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace wren::app {

// Creates `folder` (and any missing parents) and the image file in it; returns the file's name.
// Throws std::system_error naming the failing step.
std::string storePastedImage(const std::filesystem::path& folder, std::string_view extension, std::string_view bytes,
                             int64_t secondsSinceEpoch);

}  // namespace wren::app
