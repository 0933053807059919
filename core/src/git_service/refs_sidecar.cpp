/*
 * Converts a sidecar to TOML and back through the single field list below, with from_bytes adding
 * the checks and user-facing errors that the bare TOML functions leave out.
 */
#include "git_service/refs_sidecar.hpp"

#include "error.hpp"
#include "path_util.hpp"
#include "toml_form.hpp"

WREN_JSON_RECORD(wren::history_pack::RefsSidecar, "RefsSidecar", field("format", &T::format),
                 field("device_id", &T::device_id), field("label", &T::label),
                 field("instance_nonce", &T::instance_nonce),
                 field("exported_at", &T::exported_at), field("refs", &T::refs));

namespace wren::history_pack {

std::string refs_sidecar_to_toml(const RefsSidecar& sidecar) { return toml_form::encode(sidecar); }

RefsSidecar refs_sidecar_from_toml(std::string_view text) {
  return toml_form::decode<RefsSidecar>(text);
}

std::string RefsSidecar::to_bytes() const { return refs_sidecar_to_toml(*this); }

RefsSidecar RefsSidecar::from_bytes(std::string_view bytes) {
  if (!path_util::is_valid_utf8(bytes)) {
    throw WrenError::generic("This device's history index is not readable text");
  }
  RefsSidecar sidecar;
  try {
    sidecar = refs_sidecar_from_toml(bytes);
  } catch (const toml_form::ReadError& e) {
    throw WrenError::generic(std::string("Could not read this device's history index: ") + e.what());
  }
  // Checked only after decoding, because both the format number and the label quoted in the
  // message come from the decoded record. Format 1 passes and 2 is refused, even if all its fields
  // could be read.
  if (sidecar.format > 1) {
    throw WrenError::generic("\"" + sidecar.label +
                             "\" wrote its history with a newer version of Wrenfold. Update this "
                             "device to read it.");
  }
  return sidecar;
}

}  // namespace wren::history_pack
