#include "git_service/device_signature.hpp"

#include "error.hpp"
#include "path_util.hpp"

namespace wren::git_service {
namespace {

// What libgit2 trims from both ends of a signature's name.
bool is_crud(unsigned char c) {
  return c <= 32 || std::string_view(".,:;<>\"\\'").find(static_cast<char>(c)) != std::string_view::npos;
}

// A signature's name holds no angle brackets or control characters and is never empty, or the
// commit would fail; a label left empty by that is replaced by the id, so the device is still named.
std::string signature_name(const history_pack::DeviceIdentity& device) {
  std::string name;
  for (char c : device.label) {
    if (c != '<' && c != '>' && static_cast<unsigned char>(c) >= 32) name += c;
  }
  size_t first = 0;
  size_t end = name.size();
  while (first < end && is_crud(static_cast<unsigned char>(name[first]))) ++first;
  while (end > first && is_crud(static_cast<unsigned char>(name[end - 1]))) --end;
  return first == end ? device.id : name.substr(first, end - first);
}

// The device id a committer's e-mail names; none for a person's address.
std::optional<std::string_view> device_id_of(const git_signature* committer) {
  if (!committer || !committer->email) return std::nullopt;
  std::string_view email = committer->email;
  if (!email.ends_with(DEVICE_EMAIL_DOMAIN)) return std::nullopt;
  std::string_view id = email.substr(0, email.size() - DEVICE_EMAIL_DOMAIN.size());
  if (!history_pack::is_device_id(id)) return std::nullopt;
  return id;
}

}  // namespace

Signature committer_on(const git_signature* author, const std::optional<history_pack::DeviceIdentity>& device) {
  git_signature* raw = nullptr;
  if (device && history_pack::is_device_id(device->id)) {
    std::string email = device->id + std::string(DEVICE_EMAIL_DOMAIN);
    check(git_signature_new(&raw, signature_name(*device).c_str(), email.c_str(), author->when.time,
                            author->when.offset),
          "signature");
  } else {
    check(git_signature_dup(&raw, author), "signature");
  }
  return Signature(raw);
}

std::optional<std::string> maker_label(const git_commit* commit, const VersionSource& source) {
  const git_signature* committer = git_commit_committer(commit);
  std::optional<std::string_view> id = device_id_of(committer);
  if (!id) return source.listed_label;
  if (source.own_device_id && *id == *source.own_device_id) return std::nullopt;
  if (source.registry) {
    if (auto current = history_pack::stored_device_label(source.registry, *id)) return current;
  }
  if (!committer->name || !path_util::is_valid_utf8(committer->name)) return std::string(*id);
  return std::string(committer->name);
}

}  // namespace wren::git_service
