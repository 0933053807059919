/*
 * Pins the built-in themes, the lookup that turns a chosen name into colour tokens, and the
 * saving, listing and deleting of user themes as TOML files in a folder. A table of expected
 * values and a helper that renames Nord supply the data. Tests that touch the disk work in a
 * temporary folder and read results back through the engine or the file system. Where a theme is
 * skipped or replaced by a fallback, the log is captured, because that shows as a warning and not
 * as an exception. The last test runs the strict and the lenient hex reader on the same inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "hex_colour.hpp"
#include "log.hpp"
#include "support/temp_dir.hpp"
#include "theme_engine.hpp"

namespace {

namespace fs = std::filesystem;
using wren::WrenError;
using wren::preferences::AppTheme;
using wren::testing::TempDir;
using namespace wren::theme;

struct Expected {
  const char* name;
  bool dark;
  std::vector<const char*> colours;  // the seventeen, in field order
  const char* monaco;
};

// The table is a local static, built on the first call, so the returned reference stays valid. Its
// row order must match the theme listing, which the first test compares index by index.
const std::vector<Expected>& expected_builtins() {
  static const std::vector<Expected> table = {
      {"Light", false, {"#ffffff", "#f5f5f7", "#e8e8ed", "#1d1d1f", "#424245", "#86868b", "#007aff", "#005ecb", "#d2d2d7", "#e5e5ea", "#ff3b30", "#ff9500", "#34c759", "#ffffff", "#f0f0f5", "#007aff", "#007aff33"}, "vs"},
      {"Dark", true, {"#1c1c1e", "#2c2c2e", "#3a3a3c", "#f5f5f7", "#a1a1a6", "#636366", "#0a84ff", "#409cff", "#38383a", "#48484a", "#ff453a", "#ff9f0a", "#30d158", "#1c1c1e", "#2c2c2e", "#0a84ff", "#0a84ff33"}, "vs-dark"},
      {"Solarized", false, {"#fdf6e3", "#eee8d5", "#ddd6c1", "#586e75", "#657b83", "#93a1a1", "#268bd2", "#1a6fa0", "#d3cbb7", "#eee8d5", "#dc322f", "#b58900", "#859900", "#fdf6e3", "#eee8d5", "#268bd2", "#268bd233"}, "vs"},
      {"Nord", true, {"#2e3440", "#3b4252", "#434c5e", "#eceff4", "#d8dee9", "#4c566a", "#88c0d0", "#8fbcbb", "#4c566a", "#434c5e", "#bf616a", "#ebcb8b", "#a3be8c", "#2e3440", "#3b4252", "#88c0d0", "#88c0d033"}, "vs-dark"},
      {"Dracula", true, {"#282a36", "#44475a", "#6272a4", "#f8f8f2", "#bd93f9", "#6272a4", "#bd93f9", "#ff79c6", "#44475a", "#6272a4", "#ff5555", "#f1fa8c", "#50fa7b", "#282a36", "#44475a", "#f8f8f2", "#44475a88"}, "vs-dark"},
  };
  return table;
}

ThemeTokens expected_tokens(const Expected& e) {
  ThemeTokens t;
  t.name = e.name;
  t.is_dark = e.dark;
  // SHARE_ORDER holds member pointers, so a colour's position in the row decides which field it
  // fills. A row with fewer colours than SHARE_ORDER has entries would be read past its end.
  for (size_t i = 0; i < SHARE_ORDER.size(); ++i) t.*SHARE_ORDER[i] = e.colours[i];
  t.monaco_theme = e.monaco;
  return t;
}

// Nord is dark, so a theme made here is dark as well unless the test changes the flag, which tells
// it apart from a fallback to Light.
ThemeTokens user_theme(std::string name) {
  ThemeTokens t = *builtin_theme("Nord");
  t.name = std::move(name);
  return t;
}

// Returns the message of the GenericError that the call throws. Another kind of WrenError fails
// the test but still yields its display text, so the caller's comparison shows what arrived. A
// call that throws nothing fails too and yields an empty string.
std::string generic_message(const std::function<void()>& call) {
  try {
    call();
  } catch (const WrenError& e) {
    EXPECT_TRUE(e.is<wren::GenericError>()) << e.display();
    return e.is<wren::GenericError>() ? e.as<wren::GenericError>().message : e.display();
  }
  ADD_FAILURE() << "no error";
  return {};
}

bool any_line(const wren::log::Capture& capture, const std::function<bool(const std::string&)>& pred) {
  const auto lines = capture.lines();
  return std::any_of(lines.begin(), lines.end(), pred);
}

TEST(ThemeEngine, BuiltinsHoldTheirTokensAndWriteBackByteForByte) {
  EXPECT_EQ(ThemeEngine::available_themes(),
            (std::vector<std::string>{"Light", "Dark", "Solarized", "Nord", "Dracula"}));
  for (const auto& e : expected_builtins()) {
    SCOPED_TRACE(e.name);
    auto tokens = builtin_theme(e.name);
    ASSERT_TRUE(tokens);
    EXPECT_EQ(*tokens, expected_tokens(e));
    // The writer has to reproduce the built-in's own text exactly, which fixes field order,
    // spacing and quoting.
    EXPECT_EQ(tokens_to_toml(*tokens), *builtin_theme_text(e.name));
  }
  // Built-in names are matched with case, unlike the reserved-name check used when saving.
  EXPECT_FALSE(builtin_theme("dracula"));
  auto listing = ThemeEngine::list_themes();
  ASSERT_EQ(listing.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(listing[i], (ThemeListing{expected_builtins()[i].name, true, expected_builtins()[i].dark}));
  }
}

TEST(ThemeEngine, ResolveChoosesBuiltinsAndFallsBackByTheDarkFlag) {
  TempDir dir;
  const std::string folder = dir.str();
  ThemeEngine::save_user_theme(folder, user_theme("Mine"));
  EXPECT_EQ(ThemeEngine::resolve(AppTheme::dark()).name, "Dark");
  // This overload takes no dark flag, so the system choice comes out as Light.
  EXPECT_EQ(ThemeEngine::resolve(AppTheme::system()).name, "Light");
  EXPECT_EQ(ThemeEngine::resolve(AppTheme::named("Nord")).name, "Nord");
  EXPECT_EQ(ThemeEngine::resolve(AppTheme::named("Mine")).name, "Light");  // user themes not consulted

  EXPECT_EQ(ThemeEngine::resolve_named("System", true, folder).name, "Dark");
  EXPECT_EQ(ThemeEngine::resolve_named("System", false, folder).name, "Light");
  EXPECT_EQ(ThemeEngine::resolve_named("Mine", false, folder), user_theme("Mine"));
  EXPECT_EQ(ThemeEngine::resolve_named("Mine", false), *builtin_theme("Light"));  // no folder

  wren::log::Capture capture;
  // The lower-case name does not match the built-in Dracula. It is tried as a user theme, that
  // fails with a warning, and the dark flag then picks Dark. The capture must already exist when
  // this call logs.
  EXPECT_EQ(ThemeEngine::resolve_named("dracula", true, folder).name, "Dark");
  EXPECT_EQ(ThemeEngine::resolve_named("system", false, folder).name, "Light");
  EXPECT_TRUE(any_line(capture, [](const std::string& l) {
    return l.starts_with("warning wrenfold_core::theme: falling back from user theme dracula: ");
  }));
  // A stored name that differs from the stem: resolving the stored name looks for its own file.
  dir.write("stem.toml", tokens_to_toml(user_theme("Stored")));
  EXPECT_EQ(ThemeEngine::resolve_named("stem", false, folder).name, "Stored");
  EXPECT_EQ(ThemeEngine::resolve_named("Stored", false, folder).name, "Light");
}

TEST(ThemeEngine, UserThemeSavedListedResolvedAndDeleted) {
  TempDir dir;
  const std::string folder = (dir.path() / "data" / "themes").string();  // created by the save
  EXPECT_FALSE(ThemeEngine::user_theme_exists(folder, "Ocean"));
  ThemeTokens ocean = user_theme("  Ocean  ");
  ocean.accent = " #ABC ";  // stored exactly as given
  // The name is trimmed before it becomes the file stem, and the cleaned form is both returned and
  // stored inside the file.
  EXPECT_EQ(ThemeEngine::save_user_theme(folder, ocean), "Ocean");
  EXPECT_TRUE(ThemeEngine::user_theme_exists(folder, "Ocean"));
  ThemeTokens stored = ThemeEngine::resolve_named("Ocean", false, folder);
  EXPECT_EQ(stored.name, "Ocean");
  EXPECT_EQ(stored.accent, " #ABC ");

  // The name still has its blanks, but it cleans to Ocean again and so reaches the same file. The
  // later lookup passes true as the dark flag: a fallback would give the dark built-in, so reading
  // false proves that the value came from the file.
  ocean.is_dark = false;
  ThemeEngine::save_user_theme(folder, ocean);  // overwrites
  EXPECT_FALSE(ThemeEngine::resolve_named("Ocean", true, folder).is_dark);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"Ocean.toml"});  // no temporary file left

  auto listing = ThemeEngine::list_themes(folder);
  // The five built-ins come first and the saved theme last; its first false marks it as not built
  // in.
  ASSERT_EQ(listing.size(), 6u);
  EXPECT_EQ(listing.back(), (ThemeListing{"Ocean", false, false}));

  ThemeEngine::delete_user_theme(folder, "Ocean");
  EXPECT_FALSE(ThemeEngine::user_theme_exists(folder, "Ocean"));
  EXPECT_EQ(ThemeEngine::list_themes(folder).size(), 5u);
  ThemeEngine::delete_user_theme(folder, "Ocean");  // already gone: fine
}

TEST(ThemeEngine, ListingSkipsMalformedCollidingAndForeignFiles) {
  TempDir dir;
  std::string text = tokens_to_toml(user_theme("Broken"));
  // Cutting the text where monaco_theme begins leaves well-formed TOML that lacks one required
  // field.
  dir.write("broken.toml", text.substr(0, text.find("monaco_theme")));
  // The listing compares names with built-ins exactly: Dark is dropped with a warning, while dark
  // is listed as a user theme. Saving is stricter and refuses both spellings.
  dir.write("Dark.toml", tokens_to_toml(user_theme("Dark")));
  dir.write("dark.toml", tokens_to_toml(user_theme("dark")));
  // The extension is matched with case, so this file gets no entry, just like the text file and
  // the directory below.
  dir.write("upper.TOML", tokens_to_toml(user_theme("upper")));
  dir.write("notes.txt", "x");
  fs::create_directory(dir.path() / "folder.toml");
  wren::log::Capture capture;
  auto listing = ThemeEngine::list_themes(dir.str());
  ASSERT_EQ(listing.size(), 6u);
  EXPECT_EQ(listing.back(), (ThemeListing{"dark", false, true}));
  EXPECT_TRUE(capture.contains("warning wrenfold_core::theme: user theme Dark collides with a built-in name and is ignored"));
  EXPECT_TRUE(any_line(capture, [](const std::string& l) {
    return l.starts_with("warning wrenfold_core::theme: skipping malformed user theme broken: Error: invalid theme file ") &&
           l.find("missing field `monaco_theme`") != std::string::npos;
  }));
  EXPECT_FALSE(ThemeEngine::user_theme_exists(dir.str(), "folder"));  // a directory is no theme
  // A folder that does not exist counts as one without themes and raises no error.
  EXPECT_EQ(ThemeEngine::list_themes(dir.str() + "/missing").size(), 5u);
}

TEST(ThemeEngine, SaveCleansNamesAndRefusesReservedUnsafeAndNonHex) {
  TempDir dir;
  const std::string folder = dir.str();
  // Slash and colon are removed, not replaced, and the outer blanks are trimmed.
  EXPECT_EQ(ThemeEngine::save_user_theme(folder, user_theme("  My/Theme:1  ")), "MyTheme1");
  EXPECT_TRUE(fs::exists(dir.path() / "MyTheme1.toml"));
  EXPECT_EQ(sanitize_theme_name(std::string(70, 'a')), std::string(64, 'a'));
  // The literal is split after \x7F because a hex escape swallows every hex digit that follows,
  // and the letter a is one. Control bytes and the listed punctuation go, while the two-byte é
  // stays whole.
  EXPECT_EQ(sanitize_theme_name("é\x01\x7F" "a\"*<>?\\|b"), "éab");
  EXPECT_TRUE(is_reserved_theme_name("NORD"));
  EXPECT_FALSE(is_reserved_theme_name("Nord2"));

  struct Case {
    std::string name;
    std::string message;
  };
  const std::vector<Case> refused = {
      {"dark", "“dark” is a built-in theme name; choose another."},
      {" System ", "“System” is a built-in theme name; choose another."},
      {"???", "Give the theme a name."},
      {"..", "“..” can't be used as a theme name: it must be a plain file name, without “/” and not starting with a dot."},
      {".hidden", "“.hidden” can't be used as a theme name: it must be a plain file name, without “/” and not starting with a dot."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(generic_message([&] { ThemeEngine::save_user_theme(folder, user_theme(c.name)); }), c.message);
  }
  ThemeTokens blue = user_theme("Blue");
  // The number in the message is the position in SHARE_ORDER counted from 1, and bg_tertiary is
  // third.
  blue.bg_tertiary = "blue";
  EXPECT_EQ(generic_message([&] { ThemeEngine::save_user_theme(folder, blue); }),
            "Colour 3 (Background Tertiary) isn't a hex colour: blue.");
  blue.bg_tertiary = "#abcd";
  EXPECT_EQ(generic_message([&] { ThemeEngine::save_user_theme(folder, blue); }),
            "Colour 3 (Background Tertiary) isn't a hex colour: #abcd.");
  // A refused save must leave no file behind. The odd name below is what ".." would become with
  // .toml appended.
  EXPECT_FALSE(fs::exists(dir.path() / "Blue.toml"));
  EXPECT_FALSE(fs::exists(dir.path() / "...toml"));
}

TEST(ThemeEngine, NamesNeverLeaveTheThemesFolder) {
  TempDir dir;
  const std::string folder = (dir.path() / "themes").string();
  fs::create_directory(folder);
  // This is a readable theme one level above the themes folder, so a name that climbed out would
  // load it and the test would notice.
  dir.write("outside.toml", tokens_to_toml(user_theme("Outside")));
  // The file does exist inside the folder, so refusing the name .hidden comes from its leading dot
  // and not from a missing file.
  dir.write("themes/.hidden.toml", tokens_to_toml(user_theme("Hidden")));
  for (std::string name : {"../outside", "/etc/passwd", "..", ".hidden", ""}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(load_user_theme(folder, name), WrenError);
    EXPECT_EQ(ThemeEngine::resolve_named(name, true, folder).name, "Dark");
  }
  EXPECT_EQ(ThemeEngine::list_themes(folder).size(), 5u);
  // Cleaning drops the "/" of a delete: "../outside" becomes "..outside", a hidden name.
  EXPECT_THROW(ThemeEngine::delete_user_theme(folder, "../outside"), WrenError);
  EXPECT_THROW(ThemeEngine::delete_user_theme(folder, ".."), WrenError);
  EXPECT_TRUE(fs::exists(dir.path() / "outside.toml"));
  EXPECT_EQ(generic_message([&] { ThemeEngine::delete_user_theme(folder, "Solarized"); }),
            "A built-in theme can't be deleted.");
  // This name cleans to nothing, and deleting an empty name gives the same sentence as deleting a
  // built-in.
  EXPECT_EQ(generic_message([&] { ThemeEngine::delete_user_theme(folder, " / "); }),
            "A built-in theme can't be deleted.");
  EXPECT_FALSE(ThemeEngine::user_theme_exists(folder, ""));
  EXPECT_FALSE(ThemeEngine::user_theme_exists(folder, ".."));
  // The existence check cleans its argument, so a/b asks for ab.toml. It does not parse the file
  // either, as this text is no theme.
  dir.write("themes/ab.toml", "anything");
  EXPECT_TRUE(ThemeEngine::user_theme_exists(folder, "a/b"));
}

// The strict reader takes at most one leading # and gives no value for what it can't read. The
// lenient one also trims blanks, drops repeated # signs and answers opaque grey where the rest is
// unreadable. Both double each digit of a three-digit colour, so #ABC becomes AA, BB, CC with
// alpha FF.
TEST(HexColour, StrictAndLenientReaders) {
  struct Case {
    const char* text;
    std::optional<Rgba> strict;
    Rgba lenient;
  };
  const Rgba grey{0x80, 0x80, 0x80, 0xFF};
  const std::vector<Case> cases = {
      {"#ABC", Rgba{0xAA, 0xBB, 0xCC, 0xFF}, {0xAA, 0xBB, 0xCC, 0xFF}},
      {"aabbcc44", Rgba{0xAA, 0xBB, 0xCC, 0x44}, {0xAA, 0xBB, 0xCC, 0x44}},
      {"#0a84ff", Rgba{0x0A, 0x84, 0xFF, 0xFF}, {0x0A, 0x84, 0xFF, 0xFF}},
      {" ##AABBCC ", std::nullopt, {0xAA, 0xBB, 0xCC, 0xFF}},
      {"##fff", std::nullopt, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"#abcd", std::nullopt, grey},
      {"#12345", std::nullopt, grey},
      {"#GGGGGG", std::nullopt, grey},
      {"", std::nullopt, grey},
      {"#", std::nullopt, grey},
      {"123456789", std::nullopt, grey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_hex_rgba(c.text), c.strict);
    EXPECT_EQ(wren::highlight::parse_hex_colour(c.text), c.lenient);
  }
}

}  // namespace
