/*
 * Records which session holds which document, as a map from path key to session id. Callers turn a
 * path into a key with path_key, so that different spellings of one file meet in one entry, then
 * claim or release that key. Each operation takes the registry's lock itself, so none may be
 * called while the lock is held.
 */
#include "document_registry.hpp"

#include <filesystem>
#include <system_error>

#include "path_util.hpp"

namespace wren::document_registry {
namespace {

namespace fs = std::filesystem;

// Resolves symbolic links and dot steps; it fails when the path does not exist, which path_key
// handles.
std::optional<std::string> canonical_text(const std::string& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return path_util::lossy_utf8(resolved.native());
}

// The folder part of a path whose final component is `name`: what stands before that component
// ("" for a bare name, "/" for a file in the root).
std::string parent_of(std::string_view path) {
  // Trailing separators and "." steps do not change which file a path names.
  while (!path.empty()) {
    // "/a/b/./" shrinks to "/a/b/.", then "/a/b", whose parent is "/a".
    if (path.back() == '/' && path.size() > 1) {
      path.remove_suffix(1);
    } else if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
      path.remove_suffix(2);
    } else {
      break;
    }
  }
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return parent.empty() ? "/" : std::string(parent);
}

}  // namespace

// A file not yet on disk is keyed by its resolved folder plus its name, giving the key it will
// have once created as a regular file. If the folder cannot be resolved either, the path is used
// as given.
std::string path_key(const std::string& path) {
  if (auto whole = canonical_text(path)) return *whole;
  auto name = path_util::final_component(path);
  if (name) {
    std::string parent = parent_of(path);
    if (auto folder = canonical_text(parent.empty() ? "." : parent)) {
      return path_util::lossy_utf8((fs::path(*folder) / *name).native());
    }
  }
  return path;
}

ClaimAnswer claim(Registry& registry, const std::string& key, uint64_t session_id) {
  auto map = registry.lock();
  // An existing entry is left as it is, so the first session keeps the key. The answers are: newly
  // taken, already ours, or the other holder's id.
  auto [entry, inserted] = map->try_emplace(key, session_id);
  if (inserted) return ClaimAnswer{std::nullopt, true};
  if (entry->second == session_id) return ClaimAnswer{std::nullopt, false};
  return ClaimAnswer{entry->second, false};
}

void release_others(Registry& registry, const std::string& key, uint64_t session_id) {
  auto map = registry.lock();
  std::erase_if(*map, [&](const auto& entry) {
    return entry.second == session_id && entry.first != key;
  });
}

void release_if_held(Registry& registry, const std::string& key, uint64_t session_id) {
  auto map = registry.lock();
  auto entry = map->find(key);
  // The session is compared so that a late release cannot drop a claim another session has since
  // made.
  if (entry != map->end() && entry->second == session_id) map->erase(entry);
}

void release_session(Registry& registry, uint64_t session_id) {
  auto map = registry.lock();
  std::erase_if(*map, [&](const auto& entry) { return entry.second == session_id; });
}

std::optional<uint64_t> holder_of(Registry& registry, const std::string& key) {
  auto map = registry.lock();
  auto entry = map->find(key);
  if (entry == map->end()) return std::nullopt;
  return entry->second;
}

ClaimAnswer claim_exclusive(Registry& registry, const std::string& key, uint64_t session_id) {
  ClaimAnswer answer = claim(registry, key, session_id);
  // Old keys are given up only after the new claim succeeds; a refused session keeps what it held.
  // The two steps lock separately, so others may briefly see both keys held.
  if (answer.claimed()) release_others(registry, key, session_id);
  return answer;
}

}  // namespace wren::document_registry
