// A new random UUID in its standard text form, upper-case ("3F2504E0-4F89-41D3-9A0C-0305E82C3301").
#pragma once

#include <string>

namespace wren::app {

std::string randomUuid();

}  // namespace wren::app
