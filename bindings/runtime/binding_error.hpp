// The bindings' own failure: a lift that found bytes it cannot accept, a call status the
// bindings do not expect, or the core's report of an unexpected failure.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace wrenfold_core {

class BindingInternalError : public std::exception {
 public:
  enum class Case {
    bufferOverflow,
    incompleteData,
    unexpectedOptionalTag,
    unexpectedEnumCase,
    unexpectedNullPointer,
    unexpectedCallStatusCode,
    unexpectedCallError,
    unexpectedStaleHandle,
    corePanic,
  };

  explicit BindingInternalError(Case which);
  static BindingInternalError corePanic(std::string message);

  Case which() const noexcept { return which_; }
  // The case's own name, the text a failing callback entry hands back to the core.
  std::string_view caseName() const noexcept;
  const std::string& errorDescription() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  BindingInternalError(Case which, std::string description);

  Case which_;
  std::string description_;
};

}  // namespace wrenfold_core
