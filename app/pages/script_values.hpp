// How host scripts carry values into a page: a document-sized text as a one-element JSON array
// read at [0], a short text between single quotes, numbers as decimals ("14.0"), booleans.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wren::app {

// A JSON string literal; U+2028 and U+2029 are escaped so no engine reads them as line ends.
std::string jsonString(std::string_view text);
// `[<jsonString>]`: the script takes element [0].
std::string jsonArrayOfOne(std::string_view text);
// Between single quotes: backslash, single quote, line feed and carriage return escaped.
std::string quotedShortText(std::string_view text);
// A double as the page expects it ("14.0", "16.5"); nothing for a non-finite value, which must
// never reach a page.
std::optional<std::string> scriptNumber(double value);

}  // namespace wren::app
