/*
 * Turns commit history into pack streams and back, and finds what other devices' history says
 * about a folder. build_pack serialises everything reachable from a set of tips; absorb_pack feeds
 * such a stream into a repository's object database but creates no ref, so pointing refs at the
 * new tips is left to its caller. Those refs have the shape device_ref_name gives, which
 * marker_in_force takes apart again to find a folder's tips. The functions share no state beyond
 * the repository passed in. Packing and absorbing throw on failure, while the label lookups and
 * newest_commit_time treat a failed lookup as no answer.
 */
#include "git_service/history_pack.hpp"

#include <openssl/rand.h>

#include <memory>

#include "error.hpp"
#include "git_service/handles.hpp"
#include "git_service/marker.hpp"
#include "unicode.hpp"

namespace wren::history_pack {
namespace {

using git_service::check;

// The writer carries its free function as a member of the object, so GitHandle, which needs the
// function at compile time, cannot own it.
struct WritepackFree {
  void operator()(git_odb_writepack* writer) const { writer->free(writer); }
};
using Writepack = std::unique_ptr<git_odb_writepack, WritepackFree>;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Reads the thread's last libgit2 error, so it has to run before another libgit2 call can replace
// that text.
void generic_git_failure() { throw WrenError::generic(git_service::last_git_error()); }

// Like git_service::check, but the message is libgit2's alone, with no step in front. Zero and
// positive codes pass.
void check_plain(int rc) {
  if (rc < 0) generic_git_failure();
}

// The object count in a pack's header is the sender's word, and the indexer sizes its tables by
// it before reading a single object: a count the pack's bytes cannot hold (every entry takes two
// bytes at the least) is refused first, so a few crafted bytes cannot claim gigabytes.
void check_object_count(std::string_view pack) {
  // A 40-byte pack leaves 40 - 12 - 20 = 8 bytes for entries, room for four at most, so a claimed
  // count of 5 is refused.
  constexpr size_t header = 12, trailer = 20, smallest_entry = 2;
  if (pack.size() < header) return;  // the indexer refuses a truncated header itself
  uint32_t count = 0;
  // The count is big-endian: 00 00 01 02 reads as 258. Without the cast a byte of 0x80 or more
  // could sign-extend and set the higher bits.
  for (size_t i = 8; i < 12; ++i) count = (count << 8) | static_cast<unsigned char>(pack[i]);
  // Sizes are unsigned, so a pack of 12 to 31 bytes would wrap to a huge room without this test.
  // With room 0, a count other than 0 is refused.
  const size_t room = pack.size() > header + trailer ? pack.size() - header - trailer : 0;
  if (count > room / smallest_entry) {
    throw WrenError::generic("This history file is incomplete or damaged: it claims more objects than it holds");
  }
}

}  // namespace

std::string random_hex(size_t n) {
  std::string bytes(n, '\0');
  if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1) {
    throw UnexpectedFailure("system randomness must be available");
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (char byte : bytes) {
    // Where char is signed, a byte from 0x80 up would give a negative index. 0xA7 becomes
    // digits[10] and digits[7], "a7".
    auto value = static_cast<unsigned char>(byte);
    out += digits[value >> 4];
    out += digits[value & 0xF];
  }
  return out;
}

// Upper case is refused, so an id has one spelling, and so is '/', which keeps the id a single
// segment of the ref name.
bool is_device_id(std::string_view id) {
  if (id.size() != 2 * DEVICE_ID_BYTES) return false;
  for (char c : id) {
    if (!is_lower_hex(c)) return false;
  }
  return true;
}

// Checks neither part. The id must hold no '/', because marker_in_force takes the first slash
// after the prefix as the end of the id.
std::string device_ref_name(std::string_view device_id, std::string_view folder_key) {
  std::string name(DEVICE_REF_PREFIX);
  name += device_id;
  name += '/';
  name += folder_key;
  return name;
}

std::optional<std::string> build_pack(git_repository* repo, const std::vector<git_oid>& tips) {
  if (tips.empty()) return std::nullopt;
  git_revwalk* raw_walk = nullptr;
  check_plain(git_revwalk_new(&raw_walk, repo));
  git_service::RevWalk walk(raw_walk);
  // A tip that is missing or does not lead to a commit fails the whole pack instead of being left
  // out.
  for (const git_oid& tip : tips) check_plain(git_revwalk_push(walk.get(), &tip));

  git_packbuilder* raw_builder = nullptr;
  check_plain(git_packbuilder_new(&raw_builder, repo));
  git_service::PackBuilder builder(raw_builder);
  // Inserts the walked commits together with the trees and blobs they refer to.
  check_plain(git_packbuilder_insert_walk(builder.get(), walk.get()));

  git_buf buffer = GIT_BUF_INIT;
  // No handle owns the buffer, so both the failing and the succeeding path dispose of it by hand.
  if (git_packbuilder_write_buf(&buffer, builder.get()) < 0) {
    git_buf_dispose(&buffer);
    generic_git_failure();
  }
  // The length is given explicitly because pack data contains zero bytes.
  std::string pack(buffer.ptr, buffer.size);
  git_buf_dispose(&buffer);
  return pack;
}

void absorb_pack(git_repository* repo, std::string_view pack) {
  if (pack.empty()) throw WrenError::generic("History file is empty");
  check_object_count(pack);
  git_odb* raw_odb = nullptr;
  check_plain(git_repository_odb(&raw_odb, repo));
  git_service::Odb odb(raw_odb);
  git_odb_writepack* raw_writer = nullptr;
  check_plain(git_odb_write_pack(&raw_writer, odb.get(), nullptr, nullptr));
  // Until commit succeeds the pack lives only in a temporary file, which free removes: a
  // damaged pack leaves the object database as it was.
  Writepack writer(raw_writer);
  git_indexer_progress progress{};
  // A pack that is cut short can get through append, which accepts partial data; commit is where
  // it is found incomplete. Both calls share one progress record, which carries the object counts
  // from the first to the second.
  check(writer->append(writer.get(), pack.data(), pack.size(), &progress),
        "Could not read this device's history file");
  check(writer->commit(writer.get(), &progress), "This history file is incomplete or damaged");
}

int64_t newest_commit_time(git_repository* repo, const std::vector<git_oid>& tips) {
  int64_t newest = 0;
  bool any = false;
  for (const git_oid& tip : tips) {
    git_commit* raw = nullptr;
    if (git_commit_lookup(&raw, repo, &tip) < 0) continue;
    git_service::Commit commit(raw);
    int64_t time = git_commit_time(commit.get());
    // The flag lets the first commit found set the value even when its time is before 1970: times
    // -50 and -20 give -20, where a plain maximum starting at 0 would give 0.
    if (!any || time > newest) newest = time;
    any = true;
  }
  return newest;
}

DeviceSummary describe_device(std::string_view sidecar_bytes) {
  RefsSidecar sidecar = RefsSidecar::from_bytes(sidecar_bytes);
  return DeviceSummary{sidecar.device_id, sidecar.label, sidecar.exported_at,
                       static_cast<uint32_t>(sidecar.refs.size())};
}

// Git reads the text between the first and last dot as the subsection, so each device gets its own
// section with a label entry in it.
std::string device_label_key(std::string_view device_id) {
  return "wren.device-" + std::string(device_id) + ".label";
}

std::optional<std::string> stored_device_label(git_repository* imported_repo, std::string_view device_id) {
  git_config* raw = nullptr;
  if (git_repository_config(&raw, imported_repo) != 0) return std::nullopt;
  git_service::Config config(raw);
  git_buf value = GIT_BUF_INIT;
  std::string stored;
  // A live config does not lend out its strings, so the value is copied through a buffer. The
  // outcome is kept in a flag so that the buffer is disposed of whether or not the key was there.
  bool found = git_config_get_string_buf(&value, config.get(), device_label_key(device_id).c_str()) == 0;
  if (found) stored.assign(value.ptr, value.size);
  git_buf_dispose(&value);
  // A label of nothing but white space counts as none; any other is returned untrimmed.
  if (!found || unicode::trim(stored).empty()) return std::nullopt;
  return stored;
}

std::string device_label(git_repository* imported_repo, std::string_view device_id) {
  if (auto stored = stored_device_label(imported_repo, device_id)) return *stored;
  return "Device " + std::string(unicode::first_chars(device_id, 6));
}

std::optional<crypto::marker::EncryptionMarker> marker_in_force(git_repository* imported_repo,
                                                                 std::string_view folder_key,
                                                                 const git_oid& commit) {
  // The leading slash makes the comparison cover the whole key: key "ab" gives "/ab", which does
  // not match a ref ending in "/xab".
  std::string suffix = "/";
  suffix += folder_key;
  git_reference_iterator* raw_iterator = nullptr;
  check_plain(git_reference_iterator_glob_new(&raw_iterator, imported_repo,
                                              (std::string(DEVICE_REF_PREFIX) + "*").c_str()));
  std::unique_ptr<git_reference_iterator, decltype(&git_reference_iterator_free)> iterator(
      raw_iterator, git_reference_iterator_free);
  git_reference* raw_ref = nullptr;
  while (git_reference_next(&raw_ref, iterator.get()) == 0) {
    git_service::Reference ref(raw_ref);
    std::string_view name = git_reference_name(ref.get());
    std::string_view device_and_key = name.substr(DEVICE_REF_PREFIX.size());
    size_t slash = device_and_key.find('/');
    if (slash == std::string_view::npos || device_and_key.substr(slash) != suffix) continue;
    const git_oid* tip = git_reference_target(ref.get());
    // libgit2 does not count a commit as its own descendant, hence the separate equality test. A
    // symbolic ref has no target, and an error from the graph query is not 1, so both skip the
    // ref.
    if (!tip || (!git_oid_equal(tip, &commit) && git_graph_descendant_of(imported_repo, tip, &commit) != 1)) {
      continue;
    }
    git_commit* raw_commit = nullptr;
    check_plain(git_commit_lookup(&raw_commit, imported_repo, tip));
    git_service::Commit tip_commit(raw_commit);
    return crypto::marker::read_marker_at(imported_repo, tip_commit.get());
  }
  return std::nullopt;
}

}  // namespace wren::history_pack
