// Standard base64 (RFC 4648 alphabet with "+" and "/", "=" padding).
#pragma once

#include <string>
#include <string_view>

namespace wren::base64 {

std::string encode(std::string_view bytes);

}  // namespace wren::base64
