/*
 * Checks a feedback draft, builds its JSON body and posts it. wire_body trims and cleans the draft
 * first, and both validation and sending work from its output, so the text that was checked is the
 * text that goes out. first_problem then applies the rules one by one and the first failure
 * becomes the user's message. Link detection lower-cases a copy of the body for matching but
 * reports byte positions in the trimmed original. send_feedback validates again by itself, so a
 * caller need not have done so.
 */
#include "feedback.hpp"

#include <array>

#include <fmt/format.h>

#include "error.hpp"
#include "json/record.hpp"
#include "service_post.hpp"
#include "unicode.hpp"

namespace wren::feedback {
namespace {

constexpr size_t wire_byte_limit = 16384;
// The two character minimums are compared with count_characters results, so they are in UTF-16
// code units, while wire_byte_limit is in bytes of encoded JSON.
constexpr uint32_t minimum_characters = 4;
constexpr size_t link_limit = 3;
constexpr uint32_t minimum_characters_beside_links = 20;

// What goes over the wire for a draft.
struct WireRecord {
  std::string source = "app";
  std::string body;
  std::optional<std::string> contact;
  std::optional<std::string> app_version;
  std::optional<std::string> platform;
};

bool is_ascii_word_byte(char c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The end of the white space run starting at `i` (`i` itself when there is none).
size_t skip_white_space(std::string_view text, size_t i) {
  while (i < text.size()) {
    size_t next = i;
    // decode advances `next` past the character; `i` follows only once that character proves to be
    // white space, so it never stops beyond the run.
    if (!unicode::is_white_space(unicode::decode(text, next))) break;
    i = next;
  }
  return i;
}

// The first white space character at or after `i`, or the end.
size_t find_white_space(std::string_view text, size_t i) {
  while (i < text.size()) {
    // ASCII is settled without decoding: the space and the range from tab to carriage return.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      char c = text[i];
      if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return i;
      ++i;
      continue;
    }
    size_t next = i;
    if (unicode::is_white_space(unicode::decode(text, next))) return i;
    i = next;
  }
  return i;
}

// Expects lower-cased text, since the tags are compared as written here.
bool has_link_markup(std::string_view lowered) {
  for (std::string_view tag : {"[url=", "[url]", "[/url]"}) {
    if (lowered.find(tag) != std::string_view::npos) return true;
  }
  for (size_t at = lowered.find("<a"); at != std::string_view::npos; at = lowered.find("<a", at + 1)) {
    size_t after = skip_white_space(lowered, at + 2);
    // At least one white space character must follow "<a", so "<a  href=" matches while "<ahref="
    // and "<abbr" do not.
    if (after > at + 2 && lowered.substr(after).starts_with("href=")) return true;
  }
  return false;
}

bool starts_link(std::string_view text) {
  return text.starts_with("https://") || text.starts_with("http://") || text.starts_with("www.");
}

// Positions found in `scanned` are used in `trimmed` as they are: both have the same length.
std::vector<LinkSpan> find_links_in(std::string_view trimmed, std::string_view scanned) {
  std::vector<LinkSpan> links;
  size_t last_end = 0;
  for (size_t p = 0; p < scanned.size();) {
    const size_t here = p;
    if (static_cast<unsigned char>(scanned[p]) < 0x80) ++p;
    else unicode::decode(scanned, p);
    if (here < last_end || (scanned[here] != 'h' && scanned[here] != 'w')) continue;
    if (!starts_link(scanned.substr(here))) continue;
    if (here > 0 && is_ascii_word_byte(trimmed[here - 1])) continue;
    // Lower-casing can move character boundaries; a start inside a character is no link.
    if (is_continuation_byte(trimmed[here])) continue;
    const size_t end = find_white_space(trimmed, here);
    links.push_back({here, end});
    last_end = end;
  }
  return links;
}

// Lower-casing can change the byte length: the Kelvin sign takes three bytes, "k" takes one.
// Positions would then no longer fit the trimmed text, so with unequal lengths the trimmed text
// itself is scanned.
std::vector<LinkSpan> find_links_lowered(std::string_view trimmed, std::string_view lowered) {
  return find_links_in(trimmed, lowered.size() == trimmed.size() ? lowered : trimmed);
}

uint32_t characters_beside_links(std::string_view trimmed, const std::vector<LinkSpan>& links) {
  std::string rest;
  size_t from = 0;
  for (size_t k = 0; k < links.size(); ++k) {
    rest.append(trimmed.substr(from, links[k].start - from));
    // The space stands in for the link, so the words on either side do not run together.
    rest += ' ';
    from = links[k].end;
  }
  rest.append(trimmed.substr(from));
  return count_characters(unicode::trim(rest));
}

// Stops at the first letter of any script. "1234 !!" is long enough for the minimum length but
// holds no letter, so it is refused.
bool has_letter(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
      ++i;
      continue;
    }
    if (unicode::is_alphabetic(unicode::decode(text, i))) return true;
  }
  return false;
}

// Measures the cleaned value, so surrounding white space does not count against a limit. The table
// order decides which field is reported when several are too long.
std::optional<std::string> optional_field_problem(const FeedbackDraft& draft) {
  struct Limit {
    const char* name;
    const std::optional<std::string> FeedbackDraft::*field;
    uint32_t limit;
  };
  static constexpr std::array<Limit, 3> limits = {{{"app_version", &FeedbackDraft::app_version, 64},
                                                   {"platform", &FeedbackDraft::platform, 64},
                                                   {"contact", &FeedbackDraft::contact, 200}}};
  for (const Limit& limit : limits) {
    auto cleaned = clean_optional_field(draft.*limit.field);
    if (cleaned && count_characters(*cleaned) > limit.limit) {
      return fmt::format("{} must be a string of at most {} characters", limit.name, limit.limit);
    }
  }
  return std::nullopt;
}

// The order of the checks decides which message the user sees when several apply. The size checks
// come first and spare an oversized draft the lower-casing and scanning below.
std::optional<std::string> first_problem(const FeedbackDraft& draft, const WireBody& wire,
                                         uint32_t count) {
  // Measures the whole encoded JSON, not just the body: 8000 characters of three bytes each meet
  // the character limit but take at least 24000 bytes and fail here.
  if (wire.text.size() > wire_byte_limit) return fmt::format("feedback exceeds {} bytes", wire_byte_limit);
  if (count < minimum_characters) return "please write a little more than that";
  if (count > character_limit) {
    return fmt::format("feedback must be {} characters or fewer; that was {}", character_limit, count);
  }
  const std::string lowered = unicode::lower(wire.trimmed_body);
  if (has_link_markup(lowered)) {
    return "that looks like link markup rather than a message \u2014 please write it in plain text";
  }
  // Reuses the lower-cased text from the markup check; find_links would compute it again.
  const auto links = find_links_lowered(wire.trimmed_body, lowered);
  if (links.size() > link_limit) return fmt::format("please include at most {} links", link_limit);
  // Without the test for links, a short plain message such as "Nice app", 8 characters, would fail
  // the minimum of 20.
  if (!links.empty() &&
      characters_beside_links(wire.trimmed_body, links) < minimum_characters_beside_links) {
    return "please say something about the link you are sending, not just the link";
  }
  if (!has_letter(wire.trimmed_body)) return "please write your feedback in words";
  return optional_field_problem(draft);
}

}  // namespace
}  // namespace wren::feedback

WREN_JSON_RECORD(wren::feedback::WireRecord, "WireBody", field("source", &T::source),
                 field("body", &T::body), field("contact", &T::contact, flag::omit_absent),
                 field("app_version", &T::app_version, flag::omit_absent),
                 field("platform", &T::platform, flag::omit_absent));
WREN_JSON_RECORD(wren::feedback::FeedbackOk, "FeedbackOk", field("feedback_id", &T::feedback_id),
                 field("duplicate", &T::duplicate, flag::defaulted));
WREN_JSON_RECORD(wren::feedback::FeedbackError, "FeedbackError", field("error", &T::error));

namespace wren::feedback {

uint32_t count_characters(std::string_view text) {
  uint32_t count = 0;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      ++count;
      continue;
    }
    // decode also moves `i` past the character, which is what carries the loop over non-ASCII
    // text.
    count += unicode::decode(text, i) > 0xFFFF ? 2 : 1;
  }
  return count;
}

std::optional<std::string> clean_optional_field(const std::optional<std::string>& field) {
  if (!field) return std::nullopt;
  std::string text = *field;
  for (char& c : text) {
    // Replaced one for one, so "\r\n" inside the text becomes two spaces; trimming afterwards
    // removes those at the ends.
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::string trimmed(unicode::trim(text));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

WireBody wire_body(const FeedbackDraft& draft) {
  WireRecord wire;
  wire.body = std::string(unicode::trim(draft.body));
  wire.contact = clean_optional_field(draft.contact);
  wire.app_version = clean_optional_field(draft.app_version);
  wire.platform = clean_optional_field(draft.platform);
  // Must run before the return moves wire.body out, or the encoded body could be empty.
  std::string text = json::encode(wire);
  return {std::move(text), std::move(wire.body)};
}

std::vector<LinkSpan> find_links(std::string_view trimmed_body) {
  return find_links_lowered(trimmed_body, unicode::lower(trimmed_body));
}

// The count is filled in whether or not the draft passes, so it can be shown beside a refusal too.
FeedbackValidation validate_feedback(const FeedbackDraft& draft) {
  const WireBody wire = wire_body(draft);
  FeedbackValidation result;
  result.character_count = count_characters(wire.trimmed_body);
  result.message = first_problem(draft, wire, result.character_count);
  result.can_send = !result.message;
  return result;
}

FeedbackSubmitResult send_feedback(const std::string& endpoint, const FeedbackDraft& draft,
                                   std::chrono::milliseconds timeout) {
  const auto refused = [](std::string message) {
    return FeedbackSubmitResult{false, false, std::nullopt, std::move(message)};
  };
  const std::string target(unicode::trim(endpoint));
  if (target.empty()) return refused("No feedback endpoint configured.");
  FeedbackValidation validation = validate_feedback(draft);
  // Dereferencing is allowed because can_send is false only when a message is set.
  if (!validation.can_send) return refused(*validation.message);

  // Built anew from the unchanged draft, which gives the same text that validation measured.
  auto answer = service_post::post_json(target, "Wrenfold-Feedback/1.0", wire_body(draft).text, timeout);
  if (answer.error_message) return refused(*answer.error_message);
  if (service_post::is_success(answer.status)) {
    // Assigned only when decoding succeeds; after a throw it keeps its defaults, no id and no
    // duplicate.
    FeedbackOk ok;
    try {
      ok = read_feedback_ok_json(answer.body);
    } catch (const WrenError&) {
      // An accepted submission is a success whatever the answer says.
    }
    return {true, ok.duplicate, ok.feedback_id, std::nullopt};
  }
  // The service's own wording is preferred. An unreadable answer, or a missing or blank error
  // text, falls through to the status message.
  try {
    auto error = read_feedback_error_json(answer.body).error;
    if (error && !unicode::trim(*error).empty()) return refused(*error);
  } catch (const WrenError&) {
  }
  return refused(fmt::format("Server returned HTTP {}", answer.status));
}

FeedbackOk read_feedback_ok_json(std::string_view text) { return json::decode<FeedbackOk>(text); }

FeedbackError read_feedback_error_json(std::string_view text) {
  return json::decode<FeedbackError>(text);
}

}  // namespace wren::feedback
