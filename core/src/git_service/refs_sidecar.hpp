// The per-device refs sidecar: the index of one device's published history pack, as TOML.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace wren::history_pack {

struct RefsSidecar {
  uint32_t format = 1;
  std::string device_id;
  std::string label;
  std::string instance_nonce;
  int64_t exported_at = 0;
  // Folder key to head commit id, kept (and written) in ascending key order.
  std::map<std::string, std::string> refs;

  // Five "key = value" lines, a blank line, then the [refs] section.
  std::string to_bytes() const;
  // Throws WrenError::Generic: not UTF-8, not readable as the form, or from a newer format.
  static RefsSidecar from_bytes(std::string_view bytes);

  friend bool operator==(const RefsSidecar&, const RefsSidecar&) = default;
};

// The TOML form alone; throws toml_form::ReadError with the reader's diagnostic.
std::string refs_sidecar_to_toml(const RefsSidecar& sidecar);
RefsSidecar refs_sidecar_from_toml(std::string_view text);

}  // namespace wren::history_pack
