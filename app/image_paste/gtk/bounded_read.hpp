// Reads a stream to its end off the main loop's back, but never more than a limit: a source
// that offers more is cut short (one byte past the limit, so the reader can tell and refuse).
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

namespace wren::app {

// `done` gets the bytes read, or nothing when reading failed. Takes its own reference on `stream`.
void readAtMost(GInputStream* stream, size_t limit, std::function<void(std::optional<std::string>)> done);

}  // namespace wren::app
