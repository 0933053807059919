// Credentials a request carried, blanked out of every text about that request (its error
// message, its log lines) before the text leaves the client: providers sometimes quote the key
// they were sent in their error bodies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wren::ai {

inline constexpr std::string_view redacted_mark = "[redacted]";

// `text` with every occurrence of each non-empty credential replaced by "[redacted]".
std::string redact_credentials(std::string text, const std::vector<std::string>& credentials);

}  // namespace wren::ai
