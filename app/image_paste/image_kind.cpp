/*
 * Picks an image's file extension from its leading bytes alone. Binary formats are matched by
 * signature; SVG, being text, is recognised by stepping over what may precede its root element.
 */
#include "image_paste/image_kind.hpp"

#include <glib.h>

namespace wren::app {

namespace {

constexpr size_t kSvgSniffLength = 1024;

std::string_view trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The text after the first `end`, trimmed; nothing when `end` is missing.
std::optional<std::string_view> after(std::string_view text, std::string_view end) {
  const size_t at = text.find(end);
  if (at == std::string_view::npos) return std::nullopt;
  return trimmed(text.substr(at + end.size()));
}

// The first bytes as UTF-8, each invalid sequence replaced.
std::string validPrefix(std::string_view bytes) {
  // The cut may split a character, which is then replaced; the markup looked for is ASCII and
  // unaffected.
  const std::string_view head = bytes.substr(0, kSvgSniffLength);
  gchar* valid = g_utf8_make_valid(head.data(), static_cast<gssize>(head.size()));
  std::string text(valid);
  g_free(valid);
  return text;
}

}  // namespace

bool isSvgData(std::string_view bytes) {
  const std::string decoded = validPrefix(bytes);
  std::string_view text = decoded;
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  // Must go before trimming, which does not count the byte order mark as space.
  if (text.starts_with(bom)) text.remove_prefix(bom.size());
  text = trimmed(text);
  if (text.starts_with("<?xml")) {
    const auto rest = after(text, "?>");
    if (!rest) return false;
    text = *rest;
  }
  // Each round removes one comment or doctype, so several may follow one another. One whose end
  // lies beyond the first 1024 bytes makes the answer false.
  while (text.starts_with("<!--") || text.starts_with("<!DOCTYPE")) {
    const auto rest = after(text, text.starts_with("<!--") ? "-->" : ">");
    if (!rest) return false;
    text = *rest;
  }
  return text.starts_with("<svg");
}

std::optional<std::string> imageFileExtension(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG")) return "png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "jpg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "gif";
  // Twelve bytes are needed: RIFF at 0 to 3 and WEBP at 8 to 11; the four between are not checked.
  if (bytes.size() > 11 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") return "webp";
  if (isSvgData(bytes)) return "svg";
  return std::nullopt;
}

}  // namespace wren::app
