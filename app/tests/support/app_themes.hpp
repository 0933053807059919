// The selectable themes as tests write them.
#pragma once

#include <string>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app::testing {

// The name is taken as given, with no check that such a theme exists.
inline wrenfold_core::AppTheme namedTheme(std::string name) {
  return wrenfold_core::AppTheme{wrenfold_core::AppTheme::Named{std::move(name)}};
}
// Being inline, these constants are one object each, however many test files include them.
inline const wrenfold_core::AppTheme kSystemTheme{wrenfold_core::AppTheme::System{}};
inline const wrenfold_core::AppTheme kLightTheme{wrenfold_core::AppTheme::Light{}};
inline const wrenfold_core::AppTheme kDarkTheme{wrenfold_core::AppTheme::Dark{}};

}  // namespace wren::app::testing
