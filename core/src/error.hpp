// The one error of fallible core calls, and the classification of failed syncs.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <system_error>
#include <variant>

namespace wren {

// Wire order matters: the interface carries these by position.
enum class SyncError : uint8_t {
  Network,
  AuthFailed,
  NotFastForward,
  RemoteNotFound,
  TlsCertificate,
  UnrelatedHistory,
  Other,
};

struct IoError { std::string message; };
struct JsonError { std::string message; };
struct GenericError { std::string message; };
struct SyncFailed { SyncError kind; std::string message; };
struct FileChangedOnDisk { std::string path; };
struct NothingToMerge {};
struct AlreadyOpen { uint64_t session_id; };

using WrenErrorCase = std::variant<IoError, JsonError, GenericError, SyncFailed,
                                   FileChangedOnDisk, NothingToMerge, AlreadyOpen>;

class WrenError : public std::exception {
 public:
  explicit WrenError(WrenErrorCase value);

  static WrenError io(std::string message) { return WrenError(IoError{std::move(message)}); }
  // "<description> (os error N)", as the platform's I/O errors display.
  static WrenError io(const std::error_code& code);
  static WrenError io_errno(int errno_value);
  static WrenError json(std::string message) { return WrenError(JsonError{std::move(message)}); }
  static WrenError generic(std::string message) { return WrenError(GenericError{std::move(message)}); }
  static WrenError sync(SyncError kind, std::string message) {
    return WrenError(SyncFailed{kind, std::move(message)});
  }
  static WrenError file_changed_on_disk(std::string path) {
    return WrenError(FileChangedOnDisk{std::move(path)});
  }
  static WrenError nothing_to_merge() { return WrenError(NothingToMerge{}); }
  static WrenError already_open(uint64_t session_id) { return WrenError(AlreadyOpen{session_id}); }

  const WrenErrorCase& value() const noexcept { return value_; }
  template <class T> bool is() const noexcept { return std::holds_alternative<T>(value_); }
  template <class T> const T& as() const { return std::get<T>(value_); }

  // The display text used in logs and messages.
  const std::string& display() const noexcept { return display_; }
  const char* what() const noexcept override { return display_.c_str(); }

 private:
  WrenErrorCase value_;
  std::string display_;
};

// The I/O error text for an errno value: "<description> (os error N)".
std::string os_error_text(int errno_value);

// A failure that is no declared error (a poisoned lock, an internal contradiction):
// the export layer reports it as an unexpected failure, never as a WrenError.
class UnexpectedFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace wren
