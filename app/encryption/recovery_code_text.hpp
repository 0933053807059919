// The words of the recovery code screens that are worked out without the toolkit: what a printed
// copy of the code says.
#pragma once

#include <string>

namespace wren::app {

// "Wrenfold recovery code:", an empty line, the code, an empty line, and the advice to keep it.
std::string recoveryCodePrintText(const std::string& code);

}  // namespace wren::app
