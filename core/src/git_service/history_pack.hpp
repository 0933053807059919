// Folder sync between devices: this device's whole history as one pack with its refs sidecar,
// absorbing other devices' packs, and the registry of the devices absorbed so far.
#pragma once

#include <git2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git_service/encryption_marker.hpp"
#include "git_service/refs_sidecar.hpp"

namespace wren::history_pack {

// One installation. The nonce lets an export notice that a restored backup carries the id of
// another installation.
struct DeviceIdentity {
  std::string id;
  std::string label;
  std::string instance_nonce;
  bool operator==(const DeviceIdentity&) const = default;
};

struct HistoryExport {
  std::string pack;
  std::string refs;
  // The id both files are named after; differs from the identity's when it was reissued.
  std::string device_id;
  bool reissued_identity = false;
  bool operator==(const HistoryExport&) const = default;
};

struct ImportSummary {
  std::string device_id;
  std::string label;
  // Keys whose device ref appeared or moved, ascending; empty when nothing was new.
  std::vector<std::string> folders_updated;
  bool operator==(const ImportSummary&) const = default;
};

// One row of the Devices list, read from a sidecar.
struct DeviceSummary {
  std::string device_id;
  std::string label;
  int64_t exported_at = 0;
  uint32_t folder_count = 0;
  bool operator==(const DeviceSummary&) const = default;
};

inline constexpr std::string_view DEVICE_REF_PREFIX = "refs/wren/devices/";
inline constexpr size_t DEVICE_ID_BYTES = 16;

// 2n lower-case hex digits from the system random source; an unusable source is an
// unexpected failure.
std::string random_hex(size_t n);

// Whether `id` has the form of a device id this system makes: 32 lower-case hex digits. Ids
// read from other devices' files must have it before they name a ref.
bool is_device_id(std::string_view id);

// "refs/wren/devices/<id>/<folder key>".
std::string device_ref_name(std::string_view device_id, std::string_view folder_key);

// Every object reachable from the tips as one pack stream; none for no tips.
std::optional<std::string> build_pack(git_repository* repo, const std::vector<git_oid>& tips);
// Indexes the pack into the repository's object database; nothing is kept of a damaged one.
void absorb_pack(git_repository* repo, std::string_view pack);
// The greatest committer time among the tips that are commits; 0 when none is.
int64_t newest_commit_time(git_repository* repo, const std::vector<git_oid>& tips);

DeviceSummary describe_device(std::string_view sidecar_bytes);
std::string device_label_key(std::string_view device_id);
// The stored label, or "Device " and the id's first six characters when none is usable.
std::string device_label(git_repository* imported_repo, std::string_view device_id);
// The stored label alone; none when no usable one is stored.
std::optional<std::string> stored_device_label(git_repository* imported_repo, std::string_view device_id);

// The encryption marker that rules an imported commit of the folder: the marker at the tip of
// the first device ref of that folder whose history holds the commit, as HEAD's marker rules a
// folder's own history. None when no such tip carries a marker.
std::optional<crypto::marker::EncryptionMarker> marker_in_force(git_repository* imported_repo,
                                                                 std::string_view folder_key,
                                                                 const git_oid& commit);

}  // namespace wren::history_pack
