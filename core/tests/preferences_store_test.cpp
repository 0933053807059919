/*
 * Exercises the preferences kept in a file: loading, saving a whole record, and updates that read,
 * change and write back. Text that does not parse loads as the defaults, while a failed write is
 * thrown to the caller. Loading takes only the path, and the calls that write take the store. The
 * last two tests run threads against each other, checking that updates do not undo one another and
 * that a reader sees a complete record.
 */
#include "preferences/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "error.hpp"
#include "file_io.hpp"
#include "preferences/ai_presets.hpp"
#include "temp_dir.hpp"

namespace wren::preferences {
namespace {

using wren::testing::read_all;
using wren::testing::TempDir;
namespace fs = std::filesystem;

// `dir` comes first because the store's path is built from it. No preferences file exists until a
// test writes one.
struct PreferencesFixture {
  TempDir dir;
  PreferencesStore store{dir.str() + "/preferences.json"};
};

// The four fields set here all differ from the defaults, so a load that fell back to them cannot
// pass for this record.
UserPreferences sample() {
  UserPreferences prefs;
  prefs.selected_theme = AppTheme::named("Dark");
  prefs.editor_font_size = 17.5;
  prefs.workspace_path = "/home/u/notes";
  prefs.citation_style = "MLA";
  return prefs;
}

TEST(PreferencesStore, MissingOrUnreadableFileGivesTheDefaultsWithoutCreatingIt) {
  PreferencesFixture f;
  UserPreferences defaults = load_preferences(f.store.path);
  EXPECT_EQ(defaults, UserPreferences{});
  EXPECT_EQ(defaults.editor_font_size, 14.0);
  EXPECT_EQ(defaults.ai_config.provider, "quenlo");
  EXPECT_EQ(defaults.daily_notes.folder, "Daily");
  EXPECT_EQ(defaults.outside_change_merge, OutsideChangeMerge::Automatic);
  // Loading must not write the defaults out as a side effect.
  EXPECT_FALSE(fs::exists(f.store.path));

  const std::string bad_texts[] = {
      "not json",
      "",
      // Lacks only selected_theme: every other value in it is lost too.
      R"({"editor_font_size":20.0,"selected_syntax_theme":"Monokai",)"
      R"("ai_config":{"provider":"x","endpoint":"y","model":"z","api_key":null}})",
      std::string(R"({"selected_theme":"System","editor_font_size":14.0,)") +
          R"("selected_syntax_theme":"Default","ai_config":{"provider":"\xff","endpoint":"",)" +
          R"("model":""}})",
  };
  for (const auto& text : bad_texts) {
    SCOPED_TRACE(text);
    file_io::write_atomic(f.store.path, text);
    // A single fault loses the whole record: no readable value is kept from a file that fails to
    // parse.
    EXPECT_EQ(load_preferences(f.store.path), UserPreferences{});
  }

  fs::remove(f.store.path);
  fs::create_directory(f.store.path);  // unreadable as a file
  EXPECT_EQ(load_preferences(f.store.path), UserPreferences{});
}

TEST(PreferencesStore, SaveWritesTheFileFormWithoutTheKey) {
  PreferencesFixture f;
  UserPreferences prefs = sample();
  prefs.ai_config.api_key = "sk-secret";
  save_preferences(f.store, prefs);
  std::string text = read_all(f.store.path);
  EXPECT_EQ(text.find("sk-secret"), std::string::npos);
  EXPECT_NE(text.find(R"("api_key":null)"), std::string::npos);
  // The file holds exactly the converted text, with nothing added around it.
  EXPECT_EQ(text, preferences_to_json(prefs));

  UserPreferences back = load_preferences(f.store.path);
  EXPECT_FALSE(back.ai_config.api_key);
  // Putting the key back makes the records equal, which shows it was the only thing lost.
  back.ai_config.api_key = "sk-secret";
  EXPECT_EQ(back, prefs);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.dir.path()), fs::directory_iterator()), 1);
}

TEST(PreferencesStore, AnUnchangedSaveLeavesTheFileAlone) {
  PreferencesFixture f;
  save_preferences(f.store, sample());
  // A day in the past, so any rewrite shows in the file time however coarse the clock is.
  auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(f.store.path, old_time);
  struct stat before {};
  ASSERT_EQ(::stat(f.store.path.c_str(), &before), 0);

  save_preferences(f.store, sample());
  // The sample has no default profile, so there is nothing to clear and nothing to write.
  clear_default_publishing_profile(f.store, "not the default");
  EXPECT_EQ(fs::last_write_time(f.store.path), old_time);
  struct stat after {};
  ASSERT_EQ(::stat(f.store.path.c_str(), &after), 0);
  // Replacing the file by renaming another over it would change the inode, so this catches a
  // rewrite that the time alone might miss.
  EXPECT_EQ(after.st_ino, before.st_ino);

  UserPreferences changed = sample();
  changed.editor_font_size = 18.0;
  save_preferences(f.store, changed);
  EXPECT_NE(fs::last_write_time(f.store.path), old_time);
  EXPECT_EQ(load_preferences(f.store.path), changed);
}

TEST(PreferencesStore, UpdateStartsFromTheDefaultsWhenTheFileDoesNotRead) {
  PreferencesFixture f;
  file_io::write_atomic(f.store.path, "{broken");
  // The callback receives the defaults here, and the write then replaces the broken text with a
  // complete record.
  update_preferences(f.store, [](UserPreferences& prefs) { prefs.citation_style = "IEEE"; });
  UserPreferences expected;
  expected.citation_style = "IEEE";
  EXPECT_EQ(load_preferences(f.store.path), expected);
  EXPECT_EQ(read_all(f.store.path), preferences_to_json(expected));
}

TEST(PreferencesStore, ClearDefaultProfileOnlyWhenItNamesTheDeletedOne) {
  PreferencesFixture f;
  UserPreferences prefs = sample();
  prefs.default_publishing_profile_id = "blog-1";
  save_preferences(f.store, prefs);
  // Ids must match in full and in case: "blog-10" merely begins with the stored id, and "Blog-1"
  // differs in one capital.
  clear_default_publishing_profile(f.store, "blog-10");
  clear_default_publishing_profile(f.store, "Blog-1");
  EXPECT_EQ(load_preferences(f.store.path).default_publishing_profile_id, "blog-1");
  clear_default_publishing_profile(f.store, "blog-1");
  EXPECT_FALSE(load_preferences(f.store.path).default_publishing_profile_id);
}

TEST(PreferencesStore, FailuresAreReportedAndTheLockCarriesOn) {
  PreferencesFixture f;
  save_preferences(f.store, sample());
  UserPreferences bad = sample();
  bad.editor_font_size = std::nan("");
  try {
    save_preferences(f.store, bad);
    FAIL() << "a non-finite font size was written";
  } catch (const WrenError& e) {
    EXPECT_TRUE(e.is<JsonError>());
  }
  // The bad record fails while being turned into text, so the file keeps its earlier content.
  EXPECT_EQ(load_preferences(f.store.path), sample());

  // An exception from the callback reaches the caller and must release the update lock on its way.
  EXPECT_THROW(update_preferences(f.store,
                                  [](UserPreferences&) { throw WrenError::generic("change"); }),
               WrenError);
  // Saving does not create missing parent folders; the failure arrives as an I/O error.
  PreferencesStore nowhere{f.dir.str() + "/missing/preferences.json"};
  try {
    save_preferences(nowhere, sample());
    FAIL() << "a write into a missing folder succeeded";
  } catch (const WrenError& e) {
    EXPECT_TRUE(e.is<IoError>());
  }
  // Both failures left the update lock usable.
  update_preferences(f.store, [](UserPreferences& prefs) { prefs.citation_style = "APA"; });
  EXPECT_EQ(load_preferences(f.store.path).citation_style, "APA");
}

// Each thread changes its own field, but every write stores the whole record. If reading and
// writing were not one locked step, a thread could write back an old value of the other's field.
TEST(PreferencesStore, ConcurrentUpdatesOfDifferentSettingsBothLand) {
  PreferencesFixture f;
  constexpr int rounds = 60;
  std::thread styles([&] {
    for (int i = 0; i < rounds; ++i) {
      update_preferences(f.store,
                         [&](UserPreferences& p) { p.citation_style = std::to_string(i); });
    }
  });
  std::thread folders([&] {
    for (int i = 0; i < rounds; ++i) {
      update_preferences(f.store,
                         [&](UserPreferences& p) { p.workspace_path = std::to_string(i); });
    }
  });
  styles.join();
  folders.join();
  UserPreferences last = load_preferences(f.store.path);
  // Both fields must end at "59", the value of the last of 60 rounds.
  EXPECT_EQ(last.citation_style, std::to_string(rounds - 1));
  EXPECT_EQ(last.workspace_path, std::to_string(rounds - 1));
}

TEST(PreferencesStore, AReaderRacingAWriterNeverSeesTheDefaults) {
  PreferencesFixture f;
  UserPreferences first = sample();
  UserPreferences second = sample();
  // A long value makes each write span more than one write call's worth of time.
  second.workspace_path = std::string(200000, 'w');
  // Written before the thread starts, so the reader never meets a missing file, which would load
  // as the defaults.
  save_preferences(f.store, first);

  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Starts with `second` because the file already holds `first`. Each save then differs from the
    // one before, as an unchanged save would leave the file alone and test nothing.
    for (int i = 0; i < 150; ++i) save_preferences(f.store, i % 2 ? first : second);
    done = true;
  });
  int reads = 0, torn = 0;
  while (!done) {
    UserPreferences seen = load_preferences(f.store.path);
    // A partly written file would fail to parse and load as the defaults, which match neither
    // record.
    if (seen != first && seen != second) ++torn;
    ++reads;
  }
  writer.join();
  // Without at least one read during the writes, a count of zero torn reads would prove nothing.
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace wren::preferences
