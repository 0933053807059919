/*
 * Reads an assistant reply as plain text and pulls out the changes it asks for. Tagged constructs
 * go through find_tag_content, while search/replace blocks are cut at their opening markers and
 * handed one by one to apply_block, which tries an exact match before the looser apply_by_lines.
 * The display function walks the same markers and tags but removes them, leaving placeholders
 * where a reply holds nothing else or is still arriving. Malformed input gives an unapplied or
 * empty result instead of an error.
 */
#include "ai/edit_protocol.hpp"

#include <optional>
#include <vector>

#include "error.hpp"
#include "json/value.hpp"
#include "path_util.hpp"
#include "unicode.hpp"

namespace wren::ai::edit_protocol {
namespace {

constexpr std::string_view open_marker = "<<<<";
constexpr std::string_view middle_marker = "====";
constexpr std::string_view close_marker = ">>>>";
constexpr std::string_view applying_placeholder = "*(Applying changes...)*";
constexpr std::string_view applied_placeholder = "*(Applied changes)*";

// UTF-8 continuation bytes have the form 10xxxxxx, so a byte of another form starts a character.
// The end of the text counts as a boundary.
bool is_char_boundary(std::string_view text, size_t offset) {
  return offset >= text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

// Built by appending: GCC 12 at -O3 misreads `"<" + std::string(tag)` as an overlapping copy.
std::string tag_text(std::string_view opening, std::string_view tag) {
  std::string text(opening);
  text.append(tag);
  text.push_back('>');
  return text;
}

// The trimmed text between the first opening tag and the closing tag after it.
std::optional<std::string> find_tag_content(std::string_view text, std::string_view tag,
                                            bool ignore_case) {
  std::string open = tag_text("<", tag);
  std::string close = tag_text("</", tag);
  std::string lowered;
  std::string_view searched = text;
  if (ignore_case) {
    lowered = unicode::lower(text);
    // Offsets found in the lowered copy are used on the original text. Lowering can change a
    // character's byte length, and then they would no longer line up, so the search gives up.
    if (lowered.size() != text.size()) return std::nullopt;
    searched = lowered;
  }
  size_t start = searched.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  size_t content_start = start + open.size();
  size_t end = searched.find(close, content_start);
  if (end == std::string_view::npos) return std::nullopt;
  // Equal total lengths do not prove that each offset matches, as one character may shrink while
  // another grows. This keeps the cut from splitting a character.
  if (!is_char_boundary(text, content_start) || !is_char_boundary(text, end)) return std::nullopt;
  return std::string(unicode::trim(text.substr(content_start, end - content_start)));
}

// The text without its opening-to-closing tag spans, searched through ASCII lower case.
std::string strip_tag_spans(std::string_view text, std::string_view tag, bool drop_unterminated) {
  std::string open = tag_text("<", tag);
  std::string close = tag_text("</", tag);
  // ASCII folding keeps byte positions, so offsets found in folded hold for text too.
  std::string folded = path_util::ascii_lower(text);
  std::string out;
  size_t at = 0;
  for (;;) {
    size_t start = folded.find(open, at);
    if (start == std::string::npos) {
      out.append(text.substr(at));
      return out;
    }
    out.append(text.substr(at, start - at));
    size_t end = folded.find(close, start + open.size());
    if (end == std::string::npos) {
      // An opening tag with no closing tag hides the rest of the text or leaves it readable, as
      // the caller chooses.
      if (!drop_unterminated) out.append(text.substr(start));
      return out;
    }
    at = end + close.size();
  }
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  for (;;) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(at));
      return lines;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
}

std::string without_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// Replaces the first window of lines that equal the search lines once both are trimmed.
bool apply_by_lines(std::string& working, std::string_view search, std::string_view replacement) {
  std::vector<std::string_view> pattern = split_lines(search);
  for (auto& line : pattern) line = unicode::trim(line);
  std::vector<std::string_view> lines = split_lines(working);
  if (pattern.size() > lines.size()) return false;
  for (size_t start = 0; start + pattern.size() <= lines.size(); ++start) {
    bool matches = true;
    for (size_t k = 0; k < pattern.size() && matches; ++k) {
      matches = unicode::trim(lines[start + k]) == pattern[k];
    }
    if (!matches) continue;
    // The matched window gives way to the replacement's lines. With lines "a", "  x", "y " and the
    // search "x", "y", the window starts at index 1 and "a" alone is kept in front. An empty
    // replacement still splits into one empty line, so a blank line remains there.
    std::vector<std::string_view> result(lines.begin(), lines.begin() + static_cast<long>(start));
    for (auto line : split_lines(replacement)) result.push_back(line);
    result.insert(result.end(), lines.begin() + static_cast<long>(start + pattern.size()),
                  lines.end());
    std::string joined;
    for (size_t i = 0; i < result.size(); ++i) {
      if (i > 0) joined.push_back('\n');
      joined.append(result[i]);
    }
    // The views in lines and result point into working, so it may be overwritten only after joined
    // is complete.
    working = std::move(joined);
    return true;
  }
  return false;
}

// One block's piece of the message (the text after its "<<<<"); answers whether it applied.
bool apply_block(std::string& working, std::string_view piece) {
  size_t close = piece.find(close_marker);
  size_t middle = piece.find(middle_marker);
  // The middle marker must end before the closing one begins. In "\na\n====\nb\n>>>>" they stand
  // at 3 and 10, so the search is "a" and the replacement is cut from 7 up to 10.
  if (close == std::string_view::npos || middle == std::string_view::npos ||
      middle + middle_marker.size() > close) {
    return false;
  }
  std::string_view search = unicode::trim(piece.substr(0, middle));
  size_t replacement_start = middle + middle_marker.size();
  std::string_view replacement =
      unicode::trim(piece.substr(replacement_start, close - replacement_start));
  // With nothing to search for, the replacement fills a blank document or is added after a line
  // feed at the end of any other.
  if (search.empty()) {
    if (unicode::trim(working).empty()) {
      working = std::string(replacement);
    } else {
      working.push_back('\n');
      working.append(replacement);
    }
    return true;
  }
  // Only the first exact occurrence is replaced. Line matching is the fallback for text that
  // differs in indentation or trailing space.
  size_t found = working.find(search);
  if (found != std::string::npos) {
    working.replace(found, search.size(), replacement);
    return true;
  }
  return apply_by_lines(working, search, replacement);
}

}  // namespace

EditApplication parse_tool_call_block(std::string_view message_content) {
  auto content = find_tag_content(message_content, "tool_call", false);
  if (!content) return {};
  json::Value value;
  try {
    value = json::Value::parse(*content);
  } catch (const WrenError&) {
    return {};
  }
  const json::Value* arguments = value.find("arguments");
  const json::Value* new_content = arguments ? arguments->find("new_content") : nullptr;
  const auto* text = new_content ? new_content->get_if<json::Value::String>() : nullptr;
  if (!text) return {};
  // An empty new_content string still counts as applied, so a reply can clear the document.
  return {std::string(*text), true};
}

std::string parse_mode_switch_block(std::string_view message_content) {
  auto content = find_tag_content(message_content, "switch_mode", true);
  // A mode name is a single line; a span with a line feed left after trimming is taken as no
  // switch.
  if (!content || content->find('\n') != std::string::npos) return {};
  return unicode::upper(*content);
}

EditApplication apply_search_replace_blocks(std::string_view text,
                                            std::string_view message_content) {
  std::string working = without_crlf(text);
  bool applied = false;
  size_t at = message_content.find(open_marker);
  while (at != std::string_view::npos) {
    size_t piece_start = at + open_marker.size();
    // A piece ends at the next opening marker, so a block without its closing marker cannot
    // swallow the one behind it.
    size_t next = message_content.find(open_marker, piece_start);
    std::string_view piece = message_content.substr(
        piece_start, next == std::string_view::npos ? std::string_view::npos : next - piece_start);
    // The call stands left of the ||, since the other order would skip the remaining blocks once
    // one had applied. Later blocks see the text as earlier ones left it.
    applied = apply_block(working, piece) || applied;
    at = next;
  }
  return {std::move(working), applied};
}

std::string display_text_for_assistant_message(std::string_view message_content) {
  // Noted before the blocks are erased, because afterwards a reply made only of edits looks the
  // same as an empty one.
  bool carried_edits = message_content.find(open_marker) != std::string_view::npos;
  std::string text(message_content);
  for (;;) {
    size_t open = text.find(open_marker);
    if (open == std::string::npos) break;
    size_t middle = text.find(middle_marker, open + open_marker.size());
    if (middle == std::string::npos) break;
    size_t close = text.find(close_marker, middle + middle_marker.size());
    if (close == std::string::npos) break;
    text.erase(open, close + close_marker.size() - open);
  }
  size_t unfinished = text.find(open_marker);
  if (unfinished != std::string::npos) {
    // Everything from an incomplete block to the end is hidden while it streams in: "Hi <<<<a=="
    // shows "Hi", a line feed and the applying placeholder.
    text.replace(unfinished, std::string::npos, "\n" + std::string(applying_placeholder));
  }
  // An unfinished tool call is hidden to the end so that its raw JSON does not show, whereas an
  // unclosed mode switch stays visible.
  text = strip_tag_spans(text, "tool_call", true);
  text = strip_tag_spans(text, "switch_mode", false);
  std::string trimmed(unicode::trim(text));
  if (carried_edits && trimmed.empty()) return std::string(applied_placeholder);
  return trimmed;
}

}  // namespace wren::ai::edit_protocol
