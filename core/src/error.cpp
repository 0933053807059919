/*
 * Turns an error case into its display text once, while the WrenError is built, so what() can
 * later hand out a pointer without allocating. I/O failures arrive as an errno or an error_code
 * and go through os_error_text where the number is an errno.
 */
#include "error.hpp"

#include <cstring>

#include "path_util.hpp"

namespace wren {
namespace {

// Needs an overload for each alternative of WrenErrorCase; std::visit does not compile without
// one.
struct DisplayText {
  std::string operator()(const IoError& e) const { return "IO error: " + e.message; }
  std::string operator()(const JsonError& e) const { return "Serialization error: " + e.message; }
  std::string operator()(const GenericError& e) const { return "Error: " + e.message; }
  std::string operator()(const SyncFailed& e) const { return "Sync failed: " + e.message; }
  std::string operator()(const FileChangedOnDisk& e) const {
    auto name = path_util::final_component(e.path);
    std::string shown = name ? path_util::lossy_utf8(*name) : path_util::lossy_utf8(e.path);
    return "\"" + shown +
           "\" changed on disk since it was opened. Reload it, or keep your version and save again.";
  }
  std::string operator()(const NothingToMerge&) const {
    return "There's nothing to merge: the file on disk matches your last save.";
  }
  std::string operator()(const AlreadyOpen&) const {
    return "That file is already open in another window.";
  }
};

}  // namespace

// value_ is declared before display_, so it is filled first; the visit must read the member
// because the parameter has been moved from.
WrenError::WrenError(WrenErrorCase value)
    : value_(std::move(value)), display_(std::visit(DisplayText{}, value_)) {}

std::string os_error_text(int errno_value) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in the buffer.
  const char* text = strerror_r(errno_value, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(errno_value) + ")";
}

WrenError WrenError::io(const std::error_code& code) {
  // The number is an errno in these two categories; for another category strerror_r would describe
  // an unrelated error, so its own message is used.
  if (code.category() == std::system_category() || code.category() == std::generic_category()) {
    return io_errno(code.value());
  }
  return io(code.message());
}

WrenError WrenError::io_errno(int errno_value) { return io(os_error_text(errno_value)); }

}  // namespace wren
