// Names that arrive from other devices through a synced folder (device ids in file names and in
// refs files) are outside input: they may only ever name one visible file of their own folder.
#pragma once

#include <string_view>

namespace wren::app {

// One path component, not hidden, not "." or "..", no separator, no NUL or control character.
bool isSafeSyncedName(std::string_view name);

}  // namespace wren::app
