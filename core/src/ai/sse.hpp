// An incremental decoder of the HTML event-stream format: lines ended by CR, LF or CR LF (also
// when a chunk ends between the two), "data" fields joined with line feeds, a blank line ending
// the event, comments and data-less events producing nothing. The bytes must be UTF-8; a
// character split between chunks is fine. No line and no event's data may pass the decoder's
// cap, so a stream that never ends its event cannot take memory without bound.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wren::ai::sse {

inline constexpr size_t default_max_line = 16 * 1024 * 1024;

class Decoder {
 public:
  // `max_line` bounds one line and one event's data alike.
  explicit Decoder(size_t max_line = default_max_line) : max_line_(max_line) {}

  // Appends the data of every event the bytes complete to `events`. Answers the failure text
  // ("UTF8 error: ...", "Parse error: ...", "Event too long: ...") when the stream is broken;
  // the decoder is then spent.
  std::optional<std::string> feed(std::string_view bytes, std::vector<std::string>& events);
  // The end of the stream: an unfinished event is dropped; broken trailing bytes still fail.
  std::optional<std::string> finish();

 private:
  std::optional<std::string> take_line(std::string_view line, std::vector<std::string>& events);
  std::optional<std::string> field(std::string_view line);

  size_t max_line_;
  std::string pending_;     // the unfinished line
  std::string data_;        // the event's data so far, each line followed by a line feed
  bool skip_lf_ = false;    // the last line ended in CR; a following LF belongs to it
  bool first_line_ = true;  // a byte-order mark may open the stream
  size_t consumed_ = 0;     // bytes of the stream before `pending_`
  std::optional<std::string> failure_;
};

}  // namespace wren::ai::sse
