// Which image a run of bytes is, told from its first bytes alone (never from a name or a MIME
// type a clipboard owner claims).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wren::app {

// "png", "jpg", "gif", "webp" or "svg"; nothing for anything else.
std::optional<std::string> imageFileExtension(std::string_view bytes);

// An SVG document: after an optional byte-order mark, XML declaration, comments and document type,
// within the first 1,024 bytes, the root element is <svg.
bool isSvgData(std::string_view bytes);

}  // namespace wren::app
