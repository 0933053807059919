/*
 * Loads, saves and compares documents, with the file's raw bytes as the reference throughout.
 * Content enters a DocumentState only as valid UTF-8, and a save updates path, dirty flag and kind
 * together after the write. A DiskBaseline keeps the hash of bytes seen earlier, so a later read
 * can show whether the file changed. The extension tests here also choose the document kind and
 * which files the history tracks.
 */
#include "document.hpp"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "error.hpp"
#include "file_io.hpp"
#include "path_util.hpp"

namespace wren::document {
namespace {

// Looks at the path in place: a walk asks this of every file it meets.
bool extension_is(std::string_view path, std::initializer_list<std::string_view> wanted) {
  const auto name = path_util::final_component_view(path);
  if (!name) return false;
  const size_t dot = name->rfind('.');
  // A leading dot marks a hidden name, not an extension: ".md" does not match, while "Notes.MD"
  // does.
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name->substr(dot + 1);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (auto w : wanted) {
    // Only the path's side is lowered, so the wanted extensions must be given in lower case.
    if (std::equal(ext.begin(), ext.end(), w.begin(), w.end(), [&](char a, char b) { return lower(a) == b; })) return true;
  }
  return false;
}

}  // namespace

DocumentKind kind_from_path(std::string_view path) {
  // Markdown is the fallback for any path that is not SVG, including one without an extension.
  return is_svg_path(path) ? DocumentKind::Svg : DocumentKind::Markdown;
}

DocumentState DocumentState::load_file(const std::string& path) {
  std::string bytes = file_io::read_file(path);
  if (!path_util::is_valid_utf8(bytes)) throw WrenError::io("stream did not contain valid UTF-8");
  return DocumentState{std::move(bytes), path, false, kind_from_path(path)};
}

void DocumentState::save_file(const std::string& path) {
  // A throw here skips the assignments below, so the document stays dirty under its old path.
  file_io::write_document(path, content);
  file_path = path;
  is_dirty = false;
  kind = kind_from_path(path);
}

bool DocumentState::save_file_over(const std::string& path,
                                   const std::optional<file_io::FileIdentity>& expected) {
  if (!file_io::write_document_over(path, content, expected)) return false;
  file_path = path;
  is_dirty = false;
  kind = kind_from_path(path);
  return true;
}

Sha256 sha256(std::string_view bytes) {
  Sha256 digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
    throw UnexpectedFailure("sha256: digest failed");
  }
  return digest;
}

std::string to_hex(const Sha256& digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (uint8_t b : digest) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) { return to_hex(sha256(bytes)); }

// The hash covers the raw bytes even when they are not UTF-8, so matches() works where `text` is
// none.
DiskBaseline::DiskBaseline(std::string path_in, std::string_view bytes)
    : path(std::move(path_in)), hash(sha256(bytes)) {
  if (path_util::is_valid_utf8(bytes)) text = std::string(bytes);
}

bool DiskBaseline::matches(std::string_view bytes) const { return sha256(bytes) == hash; }

bool disk_differs_from_baseline(const std::string& path, const DiskBaseline& baseline) {
  auto bytes = file_io::read_file_if_exists(path);
  // Deletion is not reported as a change; a caller that cares must test for it separately.
  if (!bytes) return false;
  return !baseline.matches(*bytes);
}

std::optional<std::pair<std::string, std::string>> read_text_limited(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  // Checked before reading, so an oversized file is never loaded. Exactly 52,428,800 bytes is
  // still accepted.
  if (static_cast<uint64_t>(info.st_size) > MAX_READ_BYTES) return std::nullopt;
  try {
    std::string bytes = file_io::read_file(path);
    if (!path_util::is_valid_utf8(bytes)) return std::nullopt;
    // Copied before `bytes` is moved into the pair; both halves hold the same bytes.
    std::string text = bytes;
    return std::make_pair(std::move(bytes), std::move(text));
  } catch (const WrenError&) {
    return std::nullopt;
  }
}

bool is_markdown_path(std::string_view path) { return extension_is(path, {"md", "markdown"}); }

bool is_svg_path(std::string_view path) { return extension_is(path, {"svg"}); }

bool is_hidden_name(std::string_view name) { return !name.empty() && name.front() == '.'; }

}  // namespace wren::document

namespace wren::git_service {
bool is_tracked_document_path(std::string_view path) {
  return document::is_markdown_path(path) || document::is_svg_path(path);
}
}  // namespace wren::git_service
