// What an alert says about a failure of the core: the error's own sentence, never the reflected
// form of its value (type, case, payload), which goes to the log instead.
#pragma once

#include <string>

#include "wrenfold_core/wrenfold_core.hpp"

namespace wren::app {

// "stream did not contain valid UTF-8", "“a.md” changed on disk since it was opened. …"
std::string errorSentence(const wrenfold_core::WrenError& error);

}  // namespace wren::app
