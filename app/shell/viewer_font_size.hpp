// The text size of the read-only comparison views (the merge window, the version diff): a user
// default of its own, apart from the editor's size in the preferences.
#pragma once

#include "support/user_defaults.hpp"

namespace wren::app {

inline double viewerFontSize(const UserDefaults& defaults) { return defaults.number("fontSize").value_or(14.0); }

}  // namespace wren::app
