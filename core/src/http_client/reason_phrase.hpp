// The standard reason phrases of HTTP status codes, for the status texts shown to users.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wren::http_client {

// "Too Many Requests" for 429; none for a code without a standard phrase.
std::optional<std::string_view> reason_phrase(int status);

// The code, a space and its phrase, or "<unknown status code>": "413 Payload Too Large".
std::string status_text(int status);

}  // namespace wren::http_client
