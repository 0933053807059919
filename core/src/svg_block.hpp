// SVG drawings, fenced in a note or open as a whole document: one validator, the picture element
// that shows a valid drawing, and the sentence that explains a rejected one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace wren::svg_block {

inline constexpr std::size_t MAX_SVG_BYTES = 0x100000;
inline constexpr std::string_view SVG_NAMESPACE = "http://www.w3.org/2000/svg";

struct ValidSvg {
  std::string text;                  // trimmed, with an xmlns on the root when it had none
  std::optional<std::string> title;  // white-space-collapsed text of the root's first title child

  std::string alt() const;
  std::string data_url() const;
  std::string upload_name() const;

  bool operator==(const ValidSvg&) const = default;
};

struct SvgRejection {
  enum class Kind { TooLarge, Invalid };
  Kind kind;
  std::string reason;  // only for Invalid

  static SvgRejection too_large() { return {Kind::TooLarge, {}}; }
  static SvgRejection invalid(std::string reason) { return {Kind::Invalid, std::move(reason)}; }
  bool operator==(const SvgRejection&) const = default;
};

using ValidationResult = std::variant<ValidSvg, SvgRejection>;

ValidationResult validate(std::string_view source);

std::string rejection_message(const SvgRejection& rejection);

std::string html_escape(std::string_view text);

std::string img_tag(std::string_view src, std::string_view alt);

// The preview body of an open SVG document; not sanitised afterwards.
std::string render_svg_document(std::string_view text);

}  // namespace wren::svg_block
