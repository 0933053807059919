// The highlighting results the core hands to callers and keeps in the highlight cache. Every
// offset and length is in UTF-16 code units.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wren::highlight {

struct HlStyle {
  std::string fg_hex;  // "#rrggbbaa"
  bool bold = false;
  bool italic = false;
  bool monospace = false;

  friend bool operator==(const HlStyle&, const HlStyle&) = default;
};

struct HlSpan {
  uint32_t start_utf16 = 0;  // from the start of its line
  uint32_t len_utf16 = 0;
  uint16_t style_id = 0;  // index into the style table

  friend bool operator==(const HlSpan&, const HlSpan&) = default;
};

struct HlLine {
  uint32_t line = 0;
  uint64_t line_start_utf16 = 0;
  std::vector<HlSpan> spans;

  friend bool operator==(const HlLine&, const HlLine&) = default;
};

struct HlUpdate {
  std::vector<HlLine> lines;  // the lines (re)highlighted by the call
  int32_t line_delta = 0;
  std::optional<uint32_t> pending_from_line;  // none once the whole text is highlighted

  friend bool operator==(const HlUpdate&, const HlUpdate&) = default;
};

}  // namespace wren::highlight
