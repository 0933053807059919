// TEMPORARY until the shared record form lands.
#pragma once
#include "git_service/marker.hpp"
#include "error.hpp"
namespace wren::crypto::marker {
inline EncryptionMarker marker_from_toml(const std::string&) { throw WrenError::generic("todo"); }
inline std::string marker_to_toml(const EncryptionMarker&) { return ""; }
}
