// The icon a sidebar row shows for a file, chosen on its lower-cased name.
#pragma once

#include <string_view>

namespace wren::app {

enum class FileIcon { readme, markdown, plain };

FileIcon fileIconFor(std::string_view fileName);
// The themed icon name the GTK rows draw for it.
const char* fileIconName(FileIcon icon);
// The style class that tints it: blue, cyan, or the secondary colour.
const char* fileIconTint(FileIcon icon);

}  // namespace wren::app
