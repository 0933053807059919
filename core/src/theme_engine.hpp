// The theme engine: the built-in palettes, user themes in a themes folder, resolution with a
// fallback that never fails, and the share strings and readability checks of the theme editor.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hex_colour.hpp"
#include "preferences.hpp"
#include "theme.hpp"

namespace wren::theme {

// Labels of the seventeen colours, in field order.
extern const std::array<std::string_view, 17> COLOUR_LABELS;
// The seventeen colour fields in field order (the order of share strings too).
extern const std::array<std::string ThemeTokens::*, 17> SHARE_ORDER;
inline constexpr double CONTRAST_MINIMUM = 4.5;

struct ThemeListing {
  std::string name;
  bool is_builtin = false;
  bool is_dark = false;
  friend bool operator==(const ThemeListing&, const ThemeListing&) = default;
};

// The embedded TOML text of a built-in (exact name), for checks that it writes back unchanged.
std::optional<std::string_view> builtin_theme_text(std::string_view name);
std::optional<ThemeTokens> builtin_theme(std::string_view name);

ThemeTokens load_user_theme(const std::string& folder, const std::string& name);

std::string strip_unsafe_name_chars(std::string_view name);
std::string sanitize_theme_name(std::string_view name);
bool is_reserved_theme_name(std::string_view name);

// "#RRGGBB" in upper case, or "#RRGGBBAA" when the alpha is not FF.
std::string canonical_colour(const Rgba& colour);
std::string theme_to_share_string(const ThemeTokens& tokens);
ThemeTokens theme_from_share_string(std::string_view text, const std::string& name);
std::vector<std::string> theme_contrast_warnings(const ThemeTokens& tokens);

// Keeps no state: every call reads the folder afresh.
struct ThemeEngine {
  static std::vector<std::string> available_themes();
  static ThemeTokens resolve(const preferences::AppTheme& theme);
  static ThemeTokens resolve_named(std::string_view name, bool system_is_dark,
                                   const std::optional<std::string>& folder = std::nullopt);
  static std::vector<ThemeListing> list_themes(const std::optional<std::string>& folder = std::nullopt);
  static std::string save_user_theme(const std::string& folder, const ThemeTokens& tokens);
  static void delete_user_theme(const std::string& folder, std::string_view name);
  static bool user_theme_exists(const std::string& folder, std::string_view name);
};

}  // namespace wren::theme
