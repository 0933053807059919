// Whole-file reads and writes. Every file is replaced atomically so a kill or a full disk never
// leaves half of it; documents keep their permission bits, links and hard links.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wren::file_io {

// Reads the whole file; throws WrenError::io with the system's text on failure.
std::string read_file(const std::string& path);

// Like read_file, but answers none when the file does not exist.
std::optional<std::string> read_file_if_exists(const std::string& path);

// Whether anything stands at the path, links followed (stat).
bool entry_exists(const std::string& path);

// Creates or truncates the file, writes every byte and fsyncs it.
void write_in_place(const std::string& path, std::string_view bytes);

// Which file a path named: its device and inode.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file's bytes and the identity of the file they came from, read through one descriptor
// (links followed); no identity and no bytes when nothing stands at the path.
struct FileView {
  std::optional<FileIdentity> identity;
  std::string bytes;
};
FileView read_view(const std::string& path);

// Replaces a document: a temporary file beside it (beside a link's target), fsync, rename over
// it, fsync of the folder; its permission bits are kept. A document with several hard links is
// written in place after its new length is reserved, so a full disk fails before a byte changes.
void write_document(const std::string& path, std::string_view bytes);
// The same, only over the file that `expected` names (none: only where nothing stands). Answers
// false, with the path left as another program made it, when another file stands there now.
bool write_document_over(const std::string& path, std::string_view bytes,
                         const std::optional<FileIdentity>& expected);

// Writes a temporary file in the same folder, fsyncs it and renames it over `path`.
void write_atomic(const std::string& path, std::string_view bytes);

// Creates the file only when nothing stands at `path`; answers false when something does.
bool write_exclusive(const std::string& path, std::string_view bytes);

}  // namespace wren::file_io
