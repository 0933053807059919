#include "ai/sse.hpp"

#include <fmt/format.h>

#include "path_util.hpp"

namespace wren::ai::sse {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The offset of the first byte that starts no valid UTF-8 sequence.
size_t first_invalid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t valid_prefix = 0;
    std::string_view rest = text.substr(i, 4);
    for (size_t length = 1; length <= rest.size(); ++length) {
      if (path_util::is_valid_utf8(rest.substr(0, length))) {
        valid_prefix = length;
        break;
      }
    }
    if (valid_prefix == 0) return i;
    i += valid_prefix;
  }
  return text.size();
}

}  // namespace

std::optional<std::string> Decoder::feed(std::string_view bytes, std::vector<std::string>& events) {
  if (failure_) return failure_;
  size_t at = 0;
  if (skip_lf_ && !bytes.empty()) {
    skip_lf_ = false;
    if (bytes.front() == '\n') {
      at = 1;
      ++consumed_;
    }
  }
  while (at < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    std::string_view piece = bytes.substr(at, end == std::string_view::npos ? end : end - at);
    if (pending_.size() + piece.size() > max_line_) {
      return failure_ = std::string("Parse error: line too long");
    }
    if (end == std::string_view::npos) {
      pending_.append(piece);
      break;
    }
    std::optional<std::string> failure;
    if (pending_.empty()) {
      failure = take_line(piece, events);
    } else {
      pending_.append(piece);
      std::string line = std::move(pending_);
      pending_.clear();
      failure = take_line(line, events);
    }
    if (failure) return failure_ = failure;
    size_t line_end = end + 1;
    if (bytes[end] == '\r') {
      if (line_end == bytes.size()) {
        skip_lf_ = true;
      } else if (bytes[line_end] == '\n') {
        ++line_end;
      }
    }
    consumed_ += line_end - end;
    at = line_end;
  }
  return std::nullopt;
}

std::optional<std::string> Decoder::finish() {
  if (failure_) return failure_;
  size_t invalid = first_invalid_utf8(pending_);
  if (invalid < pending_.size()) {
    return failure_ = fmt::format("UTF8 error: invalid UTF-8 at byte {} of the stream",
                                  consumed_ + invalid);
  }
  pending_.clear();
  data_.clear();
  return std::nullopt;
}

std::optional<std::string> Decoder::take_line(std::string_view line,
                                              std::vector<std::string>& events) {
  if (!path_util::is_valid_utf8(line)) {
    return fmt::format("UTF8 error: invalid UTF-8 at byte {} of the stream",
                       consumed_ + first_invalid_utf8(line));
  }
  consumed_ += line.size();
  if (first_line_) {
    first_line_ = false;
    if (line.starts_with(byte_order_mark)) line.remove_prefix(byte_order_mark.size());
  }
  if (line.empty()) {
    if (!data_.empty()) {
      data_.pop_back();  // the line feed after the last data line
      events.push_back(std::move(data_));
      data_.clear();
    }
    return std::nullopt;
  }
  return field(line);
}

std::optional<std::string> Decoder::field(std::string_view line) {
  if (line.front() == ':') return std::nullopt;  // a comment
  size_t colon = line.find(':');
  std::string_view name = line.substr(0, colon);
  std::string_view value;
  if (colon != std::string_view::npos) {
    value = line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
  }
  // Event names, ids and retry times mean nothing to this client.
  if (name != "data") return std::nullopt;
  if (data_.size() + value.size() > max_line_) {
    return fmt::format("Event too long: one event's data passed {} bytes", max_line_);
  }
  data_.append(value);
  data_.push_back('\n');
  return std::nullopt;
}

}  // namespace wren::ai::sse
