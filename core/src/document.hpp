// One open document, its kind, and the small layer of file access around it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "file_io.hpp"

namespace wren {

namespace document {

// Wire order: Markdown = 0, Svg = 1.
enum class DocumentKind : uint8_t { Markdown, Svg };

DocumentKind kind_from_path(std::string_view path);

struct DocumentState {
  std::string content;
  std::optional<std::string> file_path;
  bool is_dirty = false;
  DocumentKind kind = DocumentKind::Markdown;

  static DocumentState load_file(const std::string& path);
  // Replaces the file with `content` (file_io::write_document); the record changes only when
  // the write succeeded.
  void save_file(const std::string& path);
  // The same, only over the file `expected` names; false (record unchanged) when another file
  // stands at the path now.
  bool save_file_over(const std::string& path, const std::optional<file_io::FileIdentity>& expected);

  bool operator==(const DocumentState&) const = default;
};

using Sha256 = std::array<uint8_t, 32>;

Sha256 sha256(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);
std::string to_hex(const Sha256& digest);

struct DiskBaseline {
  std::string path;
  std::optional<std::string> text;  // the bytes as text, when they are valid UTF-8
  Sha256 hash{};

  DiskBaseline(std::string path, std::string_view bytes);
  bool matches(std::string_view bytes) const;
};

// Whether the file now differs from the baseline; a missing file counts as no difference.
bool disk_differs_from_baseline(const std::string& path, const DiskBaseline& baseline);

inline constexpr uint64_t MAX_READ_BYTES = 50ull * 1024 * 1024;

// (raw bytes, text) of a file of at most MAX_READ_BYTES holding valid UTF-8; none otherwise.
std::optional<std::pair<std::string, std::string>> read_text_limited(const std::string& path);

bool is_markdown_path(std::string_view path);
bool is_svg_path(std::string_view path);
bool is_hidden_name(std::string_view name);

}  // namespace document

namespace git_service {
// The files the history stages: Markdown and SVG documents.
bool is_tracked_document_path(std::string_view path);
}  // namespace git_service

using document::DocumentKind;
using document::DocumentState;
using document::DiskBaseline;

}  // namespace wren
