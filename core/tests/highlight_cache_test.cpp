/*
 * Highlighting results are saved to disk and read back by a key made from the text and the theme,
 * which also names the file. Saves go through a session or straight through the store function; a
 * load that finds no usable file for its key is a plain miss. The tests cover the key, the round
 * trip, rejected files, eviction and folders that cannot be written.
 */
#include "highlight_cache.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "highlight/highlight_session.hpp"
#include "temp_dir.hpp"
#include "theme_engine.hpp"

namespace wren::highlight_cache {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using theme::ThemeTokens;

// Returned by value, so a test can change one field of its copy and compare it with an untouched
// theme.
ThemeTokens light() { return *theme::builtin_theme("Light"); }
ThemeTokens dark() { return *theme::builtin_theme("Dark"); }

// Sorted because a directory iterator gives entries in no particular order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The names are pinned because a change in the hash would leave every saved file unreachable. The
// number is padded to 16 hex digits, so 0x12 gets 14 leading zeros.
TEST(HighlightCache, FingerprintNamesTheFile) {
  EXPECT_EQ(cache_file_name(fingerprint("abc", light())), "4c2275e3fb09e825.json");
  EXPECT_EQ(cache_file_name(fingerprint("", light())), "868070f39baf91fb.json");
  EXPECT_EQ(cache_file_name(fingerprint("abc", dark())), "f5ef2147bd6df149.json");
  EXPECT_EQ(cache_file_name(0x12), "0000000000000012.json");

  auto upper = light();
  upper.bg_primary = "#FFFFFF";
  EXPECT_NE(fingerprint("abc", upper), fingerprint("abc", light()));
  // Nothing separates the pieces, but the dark flag byte sits between name and colours.
  auto flipped = light();
  flipped.is_dark = true;
  EXPECT_NE(fingerprint("abc", flipped), fingerprint("abc", light()));
  auto renamed = light();
  renamed.monaco_theme = "vs-dark";
  EXPECT_NE(fingerprint("abc", renamed), fingerprint("abc", light()));
}

TEST(HighlightCache, ASavedSessionIsAHitForTheSameTextAndTheme) {
  TempDir dir;
  // Neither of these two levels exists yet, so the save has to create both.
  const std::string folder = (dir.path() / "nested" / cache_folder_name).string();
  const std::string text = "# Heading\nsome `code` here\n";
  EXPECT_FALSE(load_highlight_cache(folder, text, light())) << "a missing folder is a miss";

  auto session = highlight::HighlightSession::new_(light());
  // Nothing may be pending here, since the comparison below expects the saved file to cover the
  // whole text.
  ASSERT_FALSE(session->set_text(text).pending_from_line);
  session->save_highlight_cache(folder);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{cache_file_name(fingerprint(text, light()))});

  auto hit = load_highlight_cache(folder, text, light());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->styles, session->style_table());
  EXPECT_EQ(hit->lines, session->spans_for_lines(0, 3));
  EXPECT_EQ(hit->lines.size(), 3u) << "every line, the empty last one too";
  const std::string bytes = testing::read_all(folder + "/" + cache_file_name(fingerprint(text, light())));
  EXPECT_EQ(bytes.find_first_of(" \n"), std::string::npos) << "compact JSON";

  EXPECT_FALSE(load_highlight_cache(folder, text + "x", light()));
  EXPECT_FALSE(load_highlight_cache(folder, text, dark()));

  // After a theme change the save goes under the new theme with the new styles.
  session->set_theme(dark());
  session->save_highlight_cache(folder);
  auto dark_hit = load_highlight_cache(folder, text, dark());
  ASSERT_TRUE(dark_hit);
  EXPECT_EQ(dark_hit->styles, session->style_table());
  EXPECT_NE(dark_hit->styles, hit->styles);
}

TEST(HighlightCache, VersionGateAndDamagedFiles) {
  TempDir dir;
  const std::string text = "abc";
  const std::string path = dir.str() + "/" + cache_file_name(fingerprint(text, light()));
  // One line of three units, drawn with the only row of the style table, fits the text abc.
  CacheFile file{CACHE_FORMAT_VERSION, {{"#1d1d1fff", false, false, false}}, {{0, 0, {{0, 3, 0}}}}};

  store_highlight_cache(dir.str(), text, light(), file);
  EXPECT_TRUE(load_highlight_cache(dir.str(), text, light()));

  // Each file is written under the very name the load looks for, so only the version can cause the
  // miss.
  for (uint32_t other : {1u, 3u}) {
    CacheFile old = file;
    old.version = other;
    dir.write(fs::path(path).filename().string(), cache_file_to_json(old));
    EXPECT_FALSE(load_highlight_cache(dir.str(), text, light())) << other;
  }
  std::string without = cache_file_to_json(file);
  // Cuts everything up to the first comma and puts the brace back, which removes the version only
  // while it is the first field written.
  without.replace(0, without.find(",") + 1, "{");
  dir.write(fs::path(path).filename().string(), without);
  EXPECT_FALSE(load_highlight_cache(dir.str(), text, light())) << "no version";

  const std::string whole = cache_file_to_json(file);
  dir.write(fs::path(path).filename().string(), whole.substr(0, whole.size() / 2));
  EXPECT_FALSE(load_highlight_cache(dir.str(), text, light())) << "truncated";
  // A store replaces the damaged file under the same name, so the next load is a hit again.
  store_highlight_cache(dir.str(), text, light(), file);
  auto again = load_highlight_cache(dir.str(), text, light());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->lines, file.lines);
}

TEST(HighlightCache, EvictionKeepsThe32Newest) {
  TempDir dir;
  dir.write("notes.txt", "kept");
  dir.write("stale.json.tmp", "kept");
  // An hour back keeps all the stamped times in the past. A file just stored is then the newest
  // until it is stamped, so eviction cannot remove it before last_write_time needs it.
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
  std::vector<std::string> saved;
  for (int i = 0; i < 40; ++i) {
    const std::string text = "text " + std::to_string(i);
    store_highlight_cache(dir.str(), text, light(), CacheFile{});
    saved.push_back(cache_file_name(fingerprint(text, light())));
    // Explicit times, so the order does not hang on the clock's resolution.
    fs::last_write_time(dir.path() / saved.back(), base + std::chrono::seconds(i));
  }
  // Of 40 saves the 8 oldest are gone. The two files with other endings neither count towards the
  // 32 nor get removed.
  std::vector<std::string> expected(saved.begin() + 8, saved.end());
  expected.push_back("notes.txt");
  expected.push_back("stale.json.tmp");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir.path()), expected);
}

// Saving is best effort: a folder path that is a file, or lies below one, makes the save do
// nothing instead of throwing, and the load is a miss.
TEST(HighlightCache, AFolderThatIsAFileTakesNothing) {
  TempDir dir;
  const std::string blocker = dir.write("cache", "a file");
  auto session = highlight::HighlightSession::new_(light());
  session->set_text("abc");
  EXPECT_NO_THROW(session->save_highlight_cache(blocker));
  EXPECT_NO_THROW(session->save_highlight_cache(blocker + "/below"));
  EXPECT_EQ(testing::read_all(blocker), "a file");
  EXPECT_FALSE(load_highlight_cache(blocker, "abc", light()));
}

}  // namespace
}  // namespace wren::highlight_cache
