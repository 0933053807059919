/*
 * Finds, checks, stores and exchanges themes. Built-in palettes are embedded TOML parsed on each
 * request; user themes are "<name>.toml" files in a folder the caller passes in. Names to be
 * saved, deleted or tested for existence are first sanitized and then checked as a file stem, so
 * the three agree on the file a name means. Resolution tries built-ins before the folder and ends
 * in Light or Dark when a user theme cannot be loaded. Share strings and contrast checks work on
 * the tokens alone and touch no files.
 */
#include "theme_engine.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "error.hpp"
#include "file_io.hpp"
#include "log.hpp"
#include "path_util.hpp"
#include "toml_form.hpp"
#include "unicode.hpp"

namespace wren::theme {

// Label i belongs to field i of SHARE_ORDER. Error messages pair them by index, so the two arrays
// must change together.
const std::array<std::string_view, 17> COLOUR_LABELS = {
    "Background Primary", "Background Secondary", "Background Tertiary", "Text Primary",
    "Text Secondary",     "Text Muted",           "Accent",              "Accent Hover",
    "Border",             "Divider",              "Error",               "Warning",
    "Success",            "Editor Background",    "Editor Line Highlight",
    "Editor Cursor",      "Editor Selection"};

// A colour's place here is its place in a share string, so reordering would load strings already
// handed out into the wrong fields. The name, is_dark and monaco_theme are absent because the
// import gets them in other ways.
const std::array<std::string ThemeTokens::*, 17> SHARE_ORDER = {
    &ThemeTokens::bg_primary,     &ThemeTokens::bg_secondary, &ThemeTokens::bg_tertiary,
    &ThemeTokens::text_primary,   &ThemeTokens::text_secondary, &ThemeTokens::text_muted,
    &ThemeTokens::accent,         &ThemeTokens::accent_hover, &ThemeTokens::border,
    &ThemeTokens::divider,        &ThemeTokens::error,        &ThemeTokens::warning,
    &ThemeTokens::success,        &ThemeTokens::editor_bg,    &ThemeTokens::editor_line_highlight,
    &ThemeTokens::editor_cursor,  &ThemeTokens::editor_selection};

namespace {

namespace fs = std::filesystem;

// The five built-in palettes, exactly as a user theme file of each would read.
constexpr std::array<std::string_view, 5> BUILTIN_TEXTS = {
    R"(name = "Light"
is_dark = false
bg_primary = "#ffffff"
bg_secondary = "#f5f5f7"
bg_tertiary = "#e8e8ed"
text_primary = "#1d1d1f"
text_secondary = "#424245"
text_muted = "#86868b"
accent = "#007aff"
accent_hover = "#005ecb"
border = "#d2d2d7"
divider = "#e5e5ea"
error = "#ff3b30"
warning = "#ff9500"
success = "#34c759"
editor_bg = "#ffffff"
editor_line_highlight = "#f0f0f5"
editor_cursor = "#007aff"
editor_selection = "#007aff33"
monaco_theme = "vs"
)",
    R"(name = "Dark"
is_dark = true
bg_primary = "#1c1c1e"
bg_secondary = "#2c2c2e"
bg_tertiary = "#3a3a3c"
text_primary = "#f5f5f7"
text_secondary = "#a1a1a6"
text_muted = "#636366"
accent = "#0a84ff"
accent_hover = "#409cff"
border = "#38383a"
divider = "#48484a"
error = "#ff453a"
warning = "#ff9f0a"
success = "#30d158"
editor_bg = "#1c1c1e"
editor_line_highlight = "#2c2c2e"
editor_cursor = "#0a84ff"
editor_selection = "#0a84ff33"
monaco_theme = "vs-dark"
)",
    R"(name = "Solarized"
is_dark = false
bg_primary = "#fdf6e3"
bg_secondary = "#eee8d5"
bg_tertiary = "#ddd6c1"
text_primary = "#586e75"
text_secondary = "#657b83"
text_muted = "#93a1a1"
accent = "#268bd2"
accent_hover = "#1a6fa0"
border = "#d3cbb7"
divider = "#eee8d5"
error = "#dc322f"
warning = "#b58900"
success = "#859900"
editor_bg = "#fdf6e3"
editor_line_highlight = "#eee8d5"
editor_cursor = "#268bd2"
editor_selection = "#268bd233"
monaco_theme = "vs"
)",
    R"(name = "Nord"
is_dark = true
bg_primary = "#2e3440"
bg_secondary = "#3b4252"
bg_tertiary = "#434c5e"
text_primary = "#eceff4"
text_secondary = "#d8dee9"
text_muted = "#4c566a"
accent = "#88c0d0"
accent_hover = "#8fbcbb"
border = "#4c566a"
divider = "#434c5e"
error = "#bf616a"
warning = "#ebcb8b"
success = "#a3be8c"
editor_bg = "#2e3440"
editor_line_highlight = "#3b4252"
editor_cursor = "#88c0d0"
editor_selection = "#88c0d033"
monaco_theme = "vs-dark"
)",
    R"(name = "Dracula"
is_dark = true
bg_primary = "#282a36"
bg_secondary = "#44475a"
bg_tertiary = "#6272a4"
text_primary = "#f8f8f2"
text_secondary = "#bd93f9"
text_muted = "#6272a4"
accent = "#bd93f9"
accent_hover = "#ff79c6"
border = "#44475a"
divider = "#6272a4"
error = "#ff5555"
warning = "#f1fa8c"
success = "#50fa7b"
editor_bg = "#282a36"
editor_line_highlight = "#44475a"
editor_cursor = "#f8f8f2"
editor_selection = "#44475a88"
monaco_theme = "vs-dark"
)",
};
// Entry i names the text at index i of BUILTIN_TEXTS. Lookups compare against this array and not
// against the name inside the text.
constexpr std::array<std::string_view, 5> BUILTIN_NAMES = {"Light", "Dark", "Solarized", "Nord",
                                                           "Dracula"};

// A parse error here lies in the embedded text and not in a user's file, so it becomes
// UnexpectedFailure instead of the WrenError that load_user_theme throws.
ThemeTokens parse_builtin(size_t index) {
  try {
    return tokens_from_toml(BUILTIN_TEXTS[index]);
  } catch (const toml_form::ReadError& e) {
    throw UnexpectedFailure(fmt::format("built-in theme {} failed to parse: {}", BUILTIN_NAMES[index], e.what()));
  }
}

// Meant for names this code supplies itself, so a miss throws, where builtin_theme returns nothing
// for the same miss.
ThemeTokens builtin_or_fail(std::string_view name) {
  for (size_t i = 0; i < BUILTIN_NAMES.size(); ++i) {
    if (BUILTIN_NAMES[i] == name) return parse_builtin(i);
  }
  throw UnexpectedFailure(fmt::format("no built-in theme {}", name));
}

ThemeTokens fallback(bool system_is_dark) { return builtin_or_fail(system_is_dark ? "Dark" : "Light"); }

// A theme name reaches the file system only as one plain component of the themes folder: no
// separator, no NUL, nothing hidden (which also rules out "." and ".."), never empty.
bool is_safe_file_stem(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  // The explicit length of 3 keeps the NUL in the searched set; a view built from the bare literal
  // would stop before it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string unsafe_name_message(std::string_view name) {
  return fmt::format(
      "“{}” can't be used as a theme name: it must be a plain file name, without “/” and not starting with a dot.",
      name);
}

// Checks nothing itself, so callers must run is_safe_file_stem first: joining an absolute name
// would replace the folder, and ".." parts would lead out of it.
std::string theme_path(const std::string& folder, std::string_view name) {
  return (fs::path(folder) / (std::string(name) + ".toml")).string();
}

// Covers the control ranges 0x00 to 0x1F and 0x7F to 0x9F as well as the listed punctuation. A dot
// is not covered, so a sanitized name can still start with one and needs the is_safe_file_stem
// check.
bool is_unsafe_char(char32_t c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  return std::u32string_view(U"\"*/:<>?\\|").find(c) != std::u32string_view::npos;
}

// The 1-based index and label of the first colour that does not parse, checked the way saves
// and share strings check them.
void check_colours(const ThemeTokens& tokens) {
  for (size_t i = 0; i < SHARE_ORDER.size(); ++i) {
    // Trimming serves the check alone: " #1c1c1e" passes and is saved with its space, which the
    // export and the contrast check trim again.
    const std::string& value = tokens.*SHARE_ORDER[i];
    if (!parse_hex_rgba(unicode::trim(value))) {
      throw WrenError::generic(fmt::format("Colour {} ({}) isn't a hex colour: {}.", i + 1, COLOUR_LABELS[i], value));
    }
  }
}

// Undoes the sRGB gamma to get linear light from 0 to 1, as the WCAG contrast formula requires.
// Bytes up to 10 take the straight-line branch; 128 gives about 0.216, not 0.5.
double channel(uint8_t byte) {
  double c = byte / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored, so a translucent
// colour counts as opaque.
double luminance(const Rgba& c) {
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

}  // namespace

// Returns a view of static text without parsing it, so it stays valid and also serves list_themes
// as a cheap test for a built-in name.
std::optional<std::string_view> builtin_theme_text(std::string_view name) {
  for (size_t i = 0; i < BUILTIN_NAMES.size(); ++i) {
    if (BUILTIN_NAMES[i] == name) return BUILTIN_TEXTS[i];
  }
  return std::nullopt;
}

// The match is case-sensitive: "dark" finds nothing here, although is_reserved_theme_name still
// refuses it as the name of a user theme.
std::optional<ThemeTokens> builtin_theme(std::string_view name) {
  for (size_t i = 0; i < BUILTIN_NAMES.size(); ++i) {
    if (BUILTIN_NAMES[i] == name) return parse_builtin(i);
  }
  return std::nullopt;
}

// The name is checked before a path is built from it. An unsafe name, invalid UTF-8 and bad TOML
// all surface as WrenError, which is what resolve_named and list_themes catch.
ThemeTokens load_user_theme(const std::string& folder, const std::string& name) {
  if (!is_safe_file_stem(name)) throw WrenError::generic(unsafe_name_message(name));
  const std::string path = theme_path(folder, name);
  std::string text = file_io::read_file(path);
  if (!path_util::is_valid_utf8(text)) throw WrenError::io("stream did not contain valid UTF-8");
  try {
    return tokens_from_toml(text);
  } catch (const toml_form::ReadError& e) {
    throw WrenError::generic(fmt::format("invalid theme file {}: {}", path, e.what()));
  }
}

// Goes by whole decoded characters but copies the original bytes, so what is kept is not
// re-encoded: "a:b?" becomes "ab".
std::string strip_unsafe_name_chars(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    size_t start = i;
    char32_t c = unicode::decode(name, i);
    if (!is_unsafe_char(c)) out.append(name.substr(start, i - start));
  }
  return out;
}

// Stripping comes before trimming because it can expose a space: "<> Ocean" becomes " Ocean" and
// then "Ocean". The result may be empty, which callers must handle.
std::string sanitize_theme_name(std::string_view name) {
  std::string stripped = strip_unsafe_name_chars(name);
  std::string_view trimmed = unicode::trim(stripped);
  // Trimmed again because the cut can leave a space at the end: with 63 letters, a space and more
  // text, the first 64 characters end in that space.
  return std::string(unicode::trim(unicode::first_chars(trimmed, 64)));
}

// "System" is no palette, but resolve_named gives it a meaning of its own, so a user theme with
// that name could not be reached through it.
bool is_reserved_theme_name(std::string_view name) {
  std::string lowered = path_util::ascii_lower(name);
  if (lowered == "system") return true;
  for (auto builtin : BUILTIN_NAMES) {
    if (lowered == path_util::ascii_lower(builtin)) return true;
  }
  return false;
}

// For example, red 0, green 122, blue 255 with alpha 51 gives "#007AFF33"; with alpha 255 it gives
// "#007AFF".
std::string canonical_colour(const Rgba& c) {
  if (c.a == 0xFF) return fmt::format("#{:02X}{:02X}{:02X}", c.r, c.g, c.b);
  return fmt::format("#{:02X}{:02X}{:02X}{:02X}", c.r, c.g, c.b, c.a);
}

// The result is the mode followed by the seventeen colours, joined by commas. The name is not
// carried, which is why the import takes one as a parameter.
std::string theme_to_share_string(const ThemeTokens& tokens) {
  std::string out = tokens.is_dark ? "dark" : "light";
  for (auto field : SHARE_ORDER) {
    const std::string& value = tokens.*field;
    out += ',';
    // A hand-edited value that is not hex travels as it is rather than failing the export.
    auto colour = parse_hex_rgba(unicode::trim(value));
    out += colour ? canonical_colour(*colour) : value;
  }
  return out;
}

ThemeTokens theme_from_share_string(std::string_view text, const std::string& name) {
  // The limit is in bytes and leaves ample room: "light" with seventeen colours written as
  // ",#RRGGBBAA" takes 175.
  if (text.size() > 1024) throw WrenError::generic("That's too long to be a theme string.");
  std::vector<std::string_view> items;
  size_t item_start = 0;
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t c = unicode::decode(text, i);
    // Commas and white space separate alike and empty items are dropped, so "dark,
    // #1c1c1e,,#2c2c2e" gives three items and a string broken over several lines still reads.
    if (c == U',' || unicode::is_white_space(c)) {
      if (start > item_start) items.push_back(text.substr(item_start, start - item_start));
      item_start = i;
    }
  }
  // The last item has no separator after it, so the loop has not stored it.
  if (text.size() > item_start) items.push_back(text.substr(item_start));

  ThemeTokens tokens;
  std::string mode = items.empty() ? std::string() : path_util::ascii_lower(items.front());
  if (mode == "dark") tokens.is_dark = true;
  else if (mode == "light") tokens.is_dark = false;
  else throw WrenError::generic("A theme string starts with dark or light.");

  // An empty list has already failed the mode check, so the subtraction cannot wrap.
  const size_t count = items.size() - 1;
  if (count != SHARE_ORDER.size()) {
    throw WrenError::generic(fmt::format(
        "A theme string has {} colours after dark or light; this one has {}.", SHARE_ORDER.size(), count));
  }
  for (size_t i = 0; i < SHARE_ORDER.size(); ++i) {
    // Item 0 is the mode, so colour i sits at i + 1. Unlike the export, the import refuses a value
    // that is not hex.
    auto colour = parse_hex_rgba(items[i + 1]);
    if (!colour) {
      throw WrenError::generic(
          fmt::format("Colour {} ({}) isn't a hex colour: {}.", i + 1, COLOUR_LABELS[i], items[i + 1]));
    }
    tokens.*SHARE_ORDER[i] = canonical_colour(*colour);
  }
  tokens.name = name;
  // The string does not carry this value, so it follows from the mode, using the same two values
  // as the built-in palettes.
  tokens.monaco_theme = tokens.is_dark ? "vs-dark" : "vs";
  return tokens;
}

std::vector<std::string> theme_contrast_warnings(const ThemeTokens& tokens) {
  std::vector<std::string> warnings;
  auto text = parse_hex_rgba(unicode::trim(tokens.text_primary));
  // Without a readable text colour there is nothing to compare, so the result is empty rather than
  // an error.
  if (!text) return warnings;
  const double text_l = luminance(*text);
  const std::pair<const std::string*, std::string_view> surfaces[] = {
      {&tokens.bg_primary, "background"}, {&tokens.editor_bg, "editor background"}};
  for (const auto& [value, label] : surfaces) {
    auto surface = parse_hex_rgba(unicode::trim(*value));
    if (!surface) continue;
    const double surface_l = luminance(*surface);
    // The WCAG ratio puts the lighter colour on top, so the order of the pair does not matter. It
    // runs from 1 for equal colours to 21 for white on black, 1.05 / 0.05; the 0.05 also prevents
    // division by zero.
    const double ratio = (std::max(text_l, surface_l) + 0.05) / (std::min(text_l, surface_l) + 0.05);
    if (ratio < CONTRAST_MINIMUM) {
      // Cut, not rounded: 4.478 must read 4.47 so a failing pair never shows as 4.50.
      const long hundredths = static_cast<long>(std::floor(ratio * 100));
      // The two-digit padding matters: a ratio of 4.05 gives 405 and prints as "4.05", where an
      // unpadded remainder would read "4.5".
      warnings.push_back(fmt::format(
          "Primary text on the {} has a contrast of {}.{:02}:1; 4.5:1 or more is easier to read.", label,
          hundredths / 100, hundredths % 100));
    }
  }
  return warnings;
}

std::vector<std::string> ThemeEngine::available_themes() {
  return {BUILTIN_NAMES.begin(), BUILTIN_NAMES.end()};
}

// Has neither a folder nor the system's setting, so System gives Light, as does a name that is not
// built in. resolve_named handles both cases.
ThemeTokens ThemeEngine::resolve(const preferences::AppTheme& theme) {
  using Kind = preferences::AppTheme::Kind;
  switch (theme.kind) {
    case Kind::Dark: return builtin_or_fail("Dark");
    case Kind::Named:
      if (auto builtin = builtin_theme(theme.name)) return *builtin;
      return builtin_or_fail("Light");
    case Kind::System:
    case Kind::Light: break;
  }
  return builtin_or_fail("Light");
}

ThemeTokens ThemeEngine::resolve_named(std::string_view name, bool system_is_dark,
                                       const std::optional<std::string>& folder) {
  if (name == "System") return fallback(system_is_dark);
  // Built-ins are tried before the folder, so a user file cannot replace one.
  if (auto builtin = builtin_theme(name)) return *builtin;
  if (folder) {
    try {
      return load_user_theme(*folder, std::string(name));
    } catch (const WrenError& e) {
      log::logger("theme")->warn("falling back from user theme {}: {}", name, e.display());
    }
  }
  return fallback(system_is_dark);
}

std::vector<ThemeListing> ThemeEngine::list_themes(const std::optional<std::string>& folder) {
  std::vector<ThemeListing> listing;
  for (size_t i = 0; i < BUILTIN_NAMES.size(); ++i) {
    listing.push_back({std::string(BUILTIN_NAMES[i]), true, parse_builtin(i).is_dark});
  }
  if (!folder) return listing;
  std::error_code ec;
  fs::directory_iterator it(*folder, ec);
  // A folder that is missing or unreadable gives the built-ins alone, not an error.
  if (ec) return listing;
  std::vector<ThemeListing> users;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string file_name = it->path().filename().string();
    auto ext = path_util::extension(file_name);
    if (!ext || *ext != "toml" || !path_util::is_valid_utf8(file_name)) continue;
    // Drops the five characters of ".toml": "ocean.toml" becomes "ocean".
    const std::string stem = file_name.substr(0, file_name.size() - 5);
    ThemeTokens tokens;
    try {
      // The whole file has to be read because the listing shows the name and dark flag stored
      // inside it. One bad file is logged and skipped, so it cannot hide the others.
      tokens = load_user_theme(*folder, stem);
    } catch (const WrenError& e) {
      log::logger("theme")->warn("skipping malformed user theme {}: {}", stem, e.display());
      continue;
    }
    // resolve_named would return the built-in for this name, so listing the file would offer a
    // theme that cannot be chosen.
    if (builtin_theme_text(stem)) {
      log::logger("theme")->warn("user theme {} collides with a built-in name and is ignored", stem);
      continue;
    }
    users.push_back({tokens.name, false, tokens.is_dark});
  }
  // The directory order is arbitrary; sorted, the list reads the same on every call.
  std::sort(users.begin(), users.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  listing.insert(listing.end(), users.begin(), users.end());
  return listing;
}

// Every check runs before the disk is touched, so a refused theme leaves no folder or file behind.
// The returned name can differ from tokens.name, and callers should use it from then on. An
// existing theme of that name is not reported; user_theme_exists answers that beforehand.
std::string ThemeEngine::save_user_theme(const std::string& folder, const ThemeTokens& tokens) {
  const std::string name = sanitize_theme_name(tokens.name);
  if (name.empty()) throw WrenError::generic("Give the theme a name.");
  if (is_reserved_theme_name(name)) {
    throw WrenError::generic(fmt::format("“{}” is a built-in theme name; choose another.", name));
  }
  if (!is_safe_file_stem(name)) throw WrenError::generic(unsafe_name_message(name));
  check_colours(tokens);
  ThemeTokens stored = tokens;
  // The name in the file has to match the file's stem, because list_themes shows the first and
  // load_user_theme looks up the second.
  stored.name = name;
  const std::string text = tokens_to_toml(stored);
  std::error_code ec;
  fs::create_directories(folder, ec);
  // A folder that already exists sets no error, so this reports real failures only.
  if (ec) throw WrenError::io(ec);
  file_io::write_atomic(theme_path(folder, name), text);
  return name;
}

void ThemeEngine::delete_user_theme(const std::string& folder, std::string_view name) {
  // Cleans the name as saving does, so the name first typed finds its file: "My:Theme" was stored
  // as "MyTheme".
  const std::string clean = sanitize_theme_name(name);
  if (clean.empty() || is_reserved_theme_name(clean)) {
    throw WrenError::generic("A built-in theme can't be deleted.");
  }
  if (!is_safe_file_stem(clean)) throw WrenError::generic(unsafe_name_message(clean));
  // A file that is already gone counts as deleted, so repeating the call does no harm.
  if (::unlink(theme_path(folder, clean).c_str()) != 0 && errno != ENOENT) throw WrenError::io_errno(errno);
}

// Answers false for an unusable or empty name and for file system errors, where saving or deleting
// would throw.
bool ThemeEngine::user_theme_exists(const std::string& folder, std::string_view name) {
  const std::string clean = sanitize_theme_name(name);
  if (!is_safe_file_stem(clean)) return false;
  std::error_code ec;
  return fs::is_regular_file(theme_path(folder, clean), ec);
}

}  // namespace wren::theme
