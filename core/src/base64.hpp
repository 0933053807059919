// Base64 of RFC 4648: the standard alphabet ("+", "/") with "=" padding, and the URL-safe
// alphabet ("-", "_") without padding, as tokens carry it.
#pragma once

#include <string>
#include <string_view>

namespace wren::base64 {

std::string encode(std::string_view bytes);
std::string encode_url_unpadded(std::string_view bytes);

}  // namespace wren::base64
