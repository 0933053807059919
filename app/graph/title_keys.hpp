// Locale-free sort keys for titles: compared byte by byte, UTF-8 after canonical composition
// orders by Unicode scalar values, so a precomposed and a decomposed accent sort as one.
#pragma once

#include <string>
#include <string_view>

namespace wren::app {

// The text in canonical composed form (NFC).
std::string canonicalKey(std::string_view text);
// The whole text lower-cased by the full Unicode mapping, then composed.
std::string lowerCanonicalKey(std::string_view text);

}  // namespace wren::app
