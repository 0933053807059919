/*
 * Pairs a failure case with a text and turns a case into its name. The public constructor takes a
 * fixed sentence from describe, while corePanic keeps the message it is given; both end in the
 * private constructor, so what() and errorDescription() read the same stored string. caseName
 * works from the case alone and ignores that string.
 */
#include "runtime/binding_error.hpp"

#include <utility>

namespace wrenfold_core {
namespace {

const char* describe(BindingInternalError::Case which) {
  using Case = BindingInternalError::Case;
  switch (which) {
    case Case::bufferOverflow: return "Reading the requested value would read past the end of the buffer";
    case Case::incompleteData: return "The buffer still has data after lifting its containing value";
    case Case::unexpectedOptionalTag: return "Unexpected optional tag; should be 0 or 1";
    case Case::unexpectedEnumCase: return "Raw enum value doesn't match any cases";
    case Case::unexpectedNullPointer: return "Raw pointer value was null";
    case Case::unexpectedCallStatusCode: return "The call status held a code other than 0 to 3";
    case Case::unexpectedCallError: return "CALL_ERROR but no errorClass specified";
    case Case::unexpectedStaleHandle: return "The object in the handle map has been dropped already";
    case Case::corePanic: return "The core panicked";
  }
  // Reached only by a value that matches no enumerator, since each one returns above.
  return "";
}

}  // namespace

BindingInternalError::BindingInternalError(Case which) : BindingInternalError(which, describe(which)) {}

BindingInternalError::BindingInternalError(Case which, std::string description)
    : which_(which), description_(std::move(description)) {}

// The given message replaces the fixed sentence, so which() still says corePanic while what()
// carries the message.
BindingInternalError BindingInternalError::corePanic(std::string message) {
  return BindingInternalError(Case::corePanic, std::move(message));
}

// The views point at string literals, so they stay valid after the exception is destroyed.
std::string_view BindingInternalError::caseName() const noexcept {
  switch (which_) {
    case Case::bufferOverflow: return "bufferOverflow";
    case Case::incompleteData: return "incompleteData";
    case Case::unexpectedOptionalTag: return "unexpectedOptionalTag";
    case Case::unexpectedEnumCase: return "unexpectedEnumCase";
    case Case::unexpectedNullPointer: return "unexpectedNullPointer";
    case Case::unexpectedCallStatusCode: return "unexpectedCallStatusCode";
    case Case::unexpectedCallError: return "unexpectedCallError";
    case Case::unexpectedStaleHandle: return "unexpectedStaleHandle";
    case Case::corePanic: return "corePanic";
  }
  return "";
}

}  // namespace wrenfold_core
