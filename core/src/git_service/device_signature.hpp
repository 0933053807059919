// Which device made a version. A commit names the device that recorded it as its committer,
// "<label> <<device id>@device.wrenfold.invalid>", while its author stays the person, so the
// device travels with the commit itself: through a git remote, through the shared folder, and
// through sealing, which keeps both signatures.
#pragma once

#include <git2.h>

#include <optional>
#include <string>

#include "git_service/handles.hpp"
#include "git_service/history_pack.hpp"

namespace wren::git_service {

inline constexpr std::string_view DEVICE_EMAIL_DOMAIN = "@device.wrenfold.invalid";

// The committer of a commit `author` makes on `device`: the device at the author's time, or the
// author again while this device is not known (or its id is not one devices are given).
Signature committer_on(const git_signature* author, const std::optional<history_pack::DeviceIdentity>& device);

// Where a listed version came from, as far as the listing knows: this device's id (none while
// it is not known), the label of the device whose history listed it (none for this device's
// own history), and the workspace's imported history, whose labels are what devices are called
// now (none without one).
struct VersionSource {
  std::optional<std::string> own_device_id;
  std::optional<std::string> listed_label;
  git_repository* registry = nullptr;
};

// The label of the device that made the commit, none for this device: the device its committer
// names (as it is called now when the registry knows it, else as the commit says), and for a
// commit that names none, the device whose history listed it.
std::optional<std::string> maker_label(const git_commit* commit, const VersionSource& source);

}  // namespace wren::git_service
