/*
 * Exercises the core facade and the free functions around it: creation, sessions and file claims,
 * the choice of an unlocked key, restore counting, preferences, recent lists, bibliography and
 * rendering. Many tests run on a core with a fake history, whose answers a test sets in maps and
 * whose lookups it counts; those that need the built-in services create a core with new_ instead.
 * Key choice is tested in two layers, first by id alone and then through the file and folder
 * lookups that get the id from the history. Tests often reach into the core's shared state through
 * app(), taking the lock of each field they touch.
 */
#include "lib.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "error.hpp"
#include "log.hpp"
#include "svg_block.hpp"
#include "services_support.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

using wren::testing::TempDir;
using wren::testing::with_history;
namespace fs = std::filesystem;

// Answers from two maps, one by file path and one by folder, and gives nothing for an entry that
// is absent. Tests may change the maps after the core is built, since both hold the same object.
class FakeHistory : public services::HistoryService {
 public:
  std::map<std::string, std::string> file_key_ids;
  std::map<std::string, std::string> folder_key_ids;
  bool status_fails = false;
  // Counts both kinds of key lookup, so that a zero proves the history was not asked at all.
  int lookups = 0;

  std::string commit_file(const std::string&, const std::string&,
                          const crypto::MasterKey*, const std::string&) override {
    return "0000000000000000000000000000000000000000";
  }
  std::optional<std::string> key_id_for_file(const std::string& path) override {
    ++lookups;
    auto entry = file_key_ids.find(path);
    if (entry == file_key_ids.end()) return std::nullopt;
    return entry->second;
  }
  std::optional<std::string> encryption_key_id(const std::string& folder) override {
    ++lookups;
    // Thrown after the count goes up, so a failing lookup is counted as well. It plays a shadow
    // repository that cannot be opened.
    if (status_fails) throw WrenError::generic("open shadow: broken");
    auto entry = folder_key_ids.find(folder);
    if (entry == folder_key_ids.end()) return std::nullopt;
    return entry->second;
  }
};

// The order of the members matters: the core's initializer uses the directory and the history, so
// both have to be declared above it.
struct CoreFixture {
  TempDir dir;
  std::shared_ptr<FakeHistory> history = std::make_shared<FakeHistory>();
  WrenCore core = WrenCore::with_services(dir.str(), with_history(history));
};

TEST(WrenCore, CreationLogsAndFormsThePaths) {
  TempDir dir;
  // Has to exist before the core does, because the line it looks for is logged during creation.
  log::Capture capture;
  WrenCore core = WrenCore::new_(dir.str());
  EXPECT_TRUE(capture.contains("info wrenfold_core: WrenCore initialized with data dir: " +
                               dir.str()));
  EXPECT_EQ(core.app().preferences.path, dir.str() + "/preferences.json");
  EXPECT_EQ(core.app().recent_files.path, dir.str() + "/recent_files.json");
  EXPECT_EQ(core.app().recent_workspaces.path, dir.str() + "/recent_workspaces.json");
  EXPECT_EQ(core.app().publishing_profiles.path, dir.str() + "/publishing_profiles.json");
  // A missing data directory does not stop creation; the chat store makes its folder there.
  WrenCore elsewhere = WrenCore::new_(dir.str() + "/missing/\xff");
  // The byte 0xFF is not valid UTF-8, so the path kept as text has the three bytes of the
  // replacement character U+FFFD in its place. The chat folder checked next is made under the raw
  // byte.
  EXPECT_EQ(elsewhere.app().preferences.path,
            dir.str() + "/missing/\xEF\xBF\xBD/preferences.json");
  EXPECT_TRUE(fs::is_directory(dir.path() / "missing" / "\xff" / "chats"));
}

TEST(WrenCore, SessionIdsCountFromTheDefaultSession) {
  CoreFixture f;
  EXPECT_EQ(f.core.default_session()->id(), 1u);
  auto second = f.core.new_session();
  auto third = f.core.new_session();
  EXPECT_EQ(second->id(), 2u);
  EXPECT_EQ(third->id(), 3u);
  // This was the last owner of session 2; the core's own list does not keep a session alive.
  second.reset();
  // Ids are never reused, and an ended session leaves the live list.
  EXPECT_EQ(f.core.new_session()->id(), 4u);
  std::vector<uint64_t> live;
  for (const auto& session : f.core.app().live_sessions()) live.push_back(session->id());
  // Session 4 was a temporary that ended with its statement, and session 2 was reset, which leaves
  // 1 and 3. The size check below shows that the ended entries are removed from the map and not
  // merely skipped.
  EXPECT_EQ(live, (std::vector<uint64_t>{1, 3}));
  EXPECT_EQ(f.core.app().sessions.lock()->size(), 2u);

  // A session is a fresh, empty one sharing the core's state.
  EXPECT_EQ(*third->document.lock(), DocumentState{});
  EXPECT_FALSE(*third->baseline.lock());
  EXPECT_FALSE(third->cancel_flag->load());
  EXPECT_EQ(third->generation->load(), 0u);
  // Compares addresses: the session has to refer to the core's own state, not to a copy.
  EXPECT_EQ(&third->app(), &f.core.app());
}

// Four threads make 50 sessions each, which with the default session gives 201. A duplicate id
// would shrink the set, and a gap would push the largest id above 201.
TEST(WrenCore, SessionIdsAreUniqueAcrossThreads) {
  CoreFixture f;
  std::vector<std::shared_ptr<session::DocumentSession>> made[4];
  std::vector<std::thread> threads;
  for (auto& list : made) {
    // Each thread appends to its own vector, so the lists need no lock; they are read after all
    // the joins.
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) list.push_back(f.core.new_session());
    });
  }
  for (auto& t : threads) t.join();
  std::set<uint64_t> ids{1};
  for (auto& list : made) {
    for (auto& session : list) ids.insert(session->id());
  }
  EXPECT_EQ(ids.size(), 201u);
  EXPECT_EQ(*ids.rbegin(), 201u);
  EXPECT_EQ(f.core.app().live_sessions().size(), 201u);
}

TEST(WrenCore, ClaimDocumentAsksWithoutRecording) {
  CoreFixture f;
  std::string file = f.dir.write("notes/a.md", "# A\n");
  fs::create_directory_symlink(f.dir.path() / "notes", f.dir.path() / "link");
  auto first = f.core.new_session();
  auto second = f.core.new_session();
  auto& registry = f.core.app().registry;
  // Recorded directly in the registry, because claim_document answers the question without making
  // an entry.
  document_registry::claim_exclusive(registry, document_registry::path_key(file), first->id());

  using document_registry::AlreadyOpen;
  using document_registry::Claimed;
  using document_registry::DocumentClaim;
  // The holder asking about its own file is told it may have it, not that the file is already
  // open.
  EXPECT_EQ(f.core.claim_document(file, *first), DocumentClaim(Claimed{}));
  // The same note spelled directly, through the symlink, and through the symlink and back up. All
  // three have to resolve to one key, or two sessions could edit one file.
  for (const std::string& other_spelling :
       {file, f.dir.str() + "/link/a.md", f.dir.str() + "/link/../notes/a.md"}) {
    SCOPED_TRACE(other_spelling);
    EXPECT_EQ(f.core.claim_document(other_spelling, *second),
              DocumentClaim(AlreadyOpen{first->id()}));
  }
  std::string free_file = f.dir.write("notes/b.md", "");
  EXPECT_EQ(f.core.claim_document(free_file, *second), DocumentClaim(Claimed{}));
  // The positive answer above left no holder, so a caller cannot take the answer itself for a
  // reservation.
  EXPECT_EQ(document_registry::holder_of(registry, document_registry::path_key(free_file)),
            std::nullopt);

  // Ending the holder frees its file for everybody.
  first.reset();
  EXPECT_EQ(f.core.claim_document(file, *second), DocumentClaim(Claimed{}));
  // The first session's entry went when it ended, and the question just asked added none.
  EXPECT_TRUE(registry.lock()->empty());
}

TEST(WrenCore, ReleasingASessionCancelsItsStream) {
  CoreFixture f;
  auto session = f.core.new_session();
  // A shared copy of the flag, as a running stream would hold, so it can still be read after the
  // session is gone.
  auto flag = session->cancel_flag;
  auto other_flag = f.core.default_session()->cancel_flag;
  session.reset();
  EXPECT_TRUE(flag->load());
  EXPECT_FALSE(other_flag->load());
}

// An id that is unlocked selects its own key. Failing that, a sole unlocked key is used whatever
// id was asked for; with several unlocked there is no guess and the result is empty.
TEST(UnlockedKeys, WhichKeyIsUsed) {
  CoreFixture f;
  auto& app = f.core.app();
  auto a = crypto::MasterKey::generate();
  auto b = crypto::MasterKey::generate();
  // Turns a key into its bytes for comparison and keeps "no key" as an empty value.
  auto bytes_of = [](const std::optional<crypto::MasterKey>& key) {
    return key ? std::optional(key->bytes()) : std::nullopt;
  };

  EXPECT_FALSE(unlocked_key_for(app, std::nullopt));
  EXPECT_FALSE(unlocked_key_for(app, a.key_id()));

  app.unlocked_keys.lock()->emplace(a.key_id(), a.to_recovery_code());
  EXPECT_EQ(bytes_of(unlocked_key_for(app, std::nullopt)), a.bytes());
  EXPECT_EQ(bytes_of(unlocked_key_for(app, std::string("another id"))), a.bytes());

  app.unlocked_keys.lock()->emplace(b.key_id(), b.to_recovery_code());
  EXPECT_FALSE(unlocked_key_for(app, std::nullopt));
  EXPECT_FALSE(unlocked_key_for(app, std::string("another id")));
  EXPECT_EQ(bytes_of(unlocked_key_for(app, b.key_id())), b.bytes());
  EXPECT_EQ(bytes_of(unlocked_key_for(app, a.key_id())), a.bytes());

  // An entry whose code cannot be parsed counts as no key instead of throwing, and the other
  // unlocked key is not used in its place.
  app.unlocked_keys.lock()->at(b.key_id()) = "not a recovery code";
  EXPECT_FALSE(unlocked_key_for(app, b.key_id()));
}

TEST(UnlockedKeys, FileAndFolderKeysAskTheHistoryOnlyWhenNeeded) {
  CoreFixture f;
  auto& app = f.core.app();
  auto a = crypto::MasterKey::generate();
  auto b = crypto::MasterKey::generate();
  f.history->file_key_ids["/n/a.md"] = "recorded elsewhere";
  f.history->folder_key_ids["/n"] = b.key_id();

  EXPECT_FALSE(key_for_file(app, "/n/a.md"));
  app.unlocked_keys.lock()->emplace(a.key_id(), a.to_recovery_code());
  // One key: used whatever the history recorded, without asking it.
  EXPECT_EQ(key_for_file(app, "/n/a.md")->bytes(), a.bytes());
  EXPECT_EQ(key_for_folder(app, "/elsewhere")->bytes(), a.bytes());
  // The count also covers the first call, made with no key unlocked: with zero or one key the
  // history's answer could not change the result.
  EXPECT_EQ(f.history->lookups, 0);

  app.unlocked_keys.lock()->emplace(b.key_id(), b.to_recovery_code());
  // With two keys the recorded id decides. This file's id matches neither key and the next file
  // has none recorded, so both come back empty.
  EXPECT_FALSE(key_for_file(app, "/n/a.md"));
  EXPECT_FALSE(key_for_file(app, "/n/unrecorded.md"));
  f.history->file_key_ids["/n/a.md"] = a.key_id();
  EXPECT_EQ(key_for_file(app, "/n/a.md")->bytes(), a.bytes());
  EXPECT_EQ(key_for_folder(app, "/n")->bytes(), b.bytes());
  EXPECT_FALSE(key_for_folder(app, "/other"));
  // The same folder gave b's key a moment ago; a failing lookup is now treated as no recorded id,
  // and with two keys unlocked that means none.
  f.history->status_fails = true;
  EXPECT_FALSE(key_for_folder(app, "/n"));
}

TEST(UnlockedKeys, APoisonedMapIsAnUnexpectedFailure) {
  CoreFixture f;
  auto& app = f.core.app();
  // The exception unwinds while the map is locked, which marks it as poisoned. Later locks then
  // fail instead of handing out data that may be half changed.
  EXPECT_THROW(
      {
        auto keys = app.unlocked_keys.lock();
        throw WrenError::generic("fails while held");
      },
      WrenError);
  EXPECT_THROW(unlocked_key_for(app, std::nullopt), UnexpectedFailure);
}

TEST(WrenCore, WithoutAHistoryServiceKeyLookupsFailUnexpectedly) {
  TempDir dir;
  WrenCore core = WrenCore::with_services(dir.str(), {});
  // Two keys are needed here: a single one would be used without asking the history, and the
  // absent service would go unnoticed.
  auto a = crypto::MasterKey::generate();
  auto b = crypto::MasterKey::generate();
  core.app().unlocked_keys.lock()->emplace(a.key_id(), a.to_recovery_code());
  core.app().unlocked_keys.lock()->emplace(b.key_id(), b.to_recovery_code());
  EXPECT_THROW(key_for_file(core.app(), "/n/a.md"), UnexpectedFailure);
}

// Restores are counted, not flagged, so the end of an inner one does not hide an outer one still
// running: the count goes 1, 2, 1, 0.
TEST(WrenCore, RestoreGuardCountsRunningRestores) {
  CoreFixture f;
  auto& app = f.core.app();
  EXPECT_FALSE(app.restore_in_progress());
  {
    RestoreGuard outer(app);
    {
      RestoreGuard inner(app);
      EXPECT_EQ(app.restores_in_progress.load(), 2u);
    }
    EXPECT_TRUE(app.restore_in_progress());
  }
  // The guard's destructor runs during unwinding, so a restore that throws still lowers the count.
  EXPECT_THROW(
      {
        RestoreGuard failing(app);
        throw WrenError::generic("restore failed");
      },
      WrenError);
  EXPECT_FALSE(app.restore_in_progress());
}

TEST(CanonicalOrGivenPath, ResolvesWhatExists) {
  TempDir dir;
  std::string file = dir.write("a/b.md", "");
  fs::create_directory_symlink(dir.path() / "a", dir.path() / "l");
  EXPECT_EQ(canonical_or_given_path(dir.str() + "/l/../a/./b.md"), file);
  EXPECT_EQ(canonical_or_given_path(dir.str() + "/l/b.md"), file);
  // Resolution is all or nothing: when the file is missing, the path comes back as given, with
  // even the existing link left in it.
  EXPECT_EQ(canonical_or_given_path(dir.str() + "/l/missing.md"), dir.str() + "/l/missing.md");
}

TEST(WrenCore, ANewSessionStartsInTheLastWorkspace) {
  CoreFixture f;
  EXPECT_FALSE(*f.core.default_session()->workspace_root.lock());
  EXPECT_FALSE(*f.core.new_session()->workspace_root.lock());

  preferences::UserPreferences prefs;
  prefs.workspace_path = "/home/u/notes";
  f.core.save_preferences(prefs);
  // The saved workspace is read when a session is made, so it reaches this session and not the
  // earlier ones.
  auto later = f.core.new_session();
  EXPECT_EQ(*later->workspace_root.lock(), "/home/u/notes");
  // Sessions made earlier keep their own roots.
  EXPECT_FALSE(*f.core.default_session()->workspace_root.lock());
}

TEST(WrenCore, PreferencesThroughTheFacade) {
  CoreFixture f;
  EXPECT_EQ(f.core.get_preferences(), preferences::UserPreferences{});
  // Reading gives the defaults without creating the file.
  EXPECT_FALSE(fs::exists(f.core.app().preferences.path));

  preferences::UserPreferences prefs;
  prefs.ai_config.api_key = "sk-live";
  prefs.editor_font_size = 16.0;
  f.core.save_preferences(prefs);
  preferences::UserPreferences back = f.core.get_preferences();
  // The key that was saved does not come back through the facade, while the font size beside it
  // does.
  EXPECT_FALSE(back.ai_config.api_key);
  EXPECT_EQ(back.editor_font_size, 16.0);
}

TEST(WrenCore, RecentListsThroughTheFacade) {
  CoreFixture f;
  recent_files::add_recent_file(f.core.app().recent_files, "/n/a.md");
  recent_workspaces::add_recent_workspace(f.core.app().recent_workspaces, "/n");
  EXPECT_EQ(f.core.get_recent_files(), std::vector<std::string>{"/n/a.md"});
  EXPECT_EQ(f.core.get_recent_workspaces(), std::vector<std::string>{"/n"});
  f.core.clear_recent_files();
  EXPECT_TRUE(f.core.get_recent_files().empty());
  EXPECT_EQ(f.core.get_recent_workspaces(), std::vector<std::string>{"/n"});
  f.core.clear_recent_workspaces();
  EXPECT_TRUE(f.core.get_recent_workspaces().empty());
}

TEST(WrenCore, CreationLoadsTheConfiguredBibliographyWhenItCan) {
  TempDir dir;
  preferences::PreferencesStore store{dir.str() + "/preferences.json"};
  // Builds a new core on each call because the bibliography is loaded during creation, and returns
  // a copy, since that core ends with the statement.
  auto loaded = [&] { return *WrenCore::new_(dir.str()).app().bibliography.lock(); };
  EXPECT_FALSE(loaded());

  preferences::UserPreferences prefs;
  prefs.bibliography_path = dir.str() + "/refs.bib";
  preferences::save_preferences(store, prefs);
  EXPECT_FALSE(loaded());  // a missing file: silently none
  dir.write("refs.bib", "@book{knuth, title={TAOCP}, author={Knuth, Donald}, year={1968}}\n");
  auto bibliography = loaded();
  ASSERT_TRUE(bibliography);
  EXPECT_TRUE(bibliography->contains("knuth"));
  // The preferences are read, never rewritten.
  EXPECT_EQ(preferences::load_preferences(store.path), prefs);
}

TEST(WrenCore, CitationStyleAndContext) {
  CoreFixture f;
  auto& app = f.core.app();
  EXPECT_EQ(current_citation_style(app), citations::CslStyle::Apa);
  // Stored names have to match exactly: "mla" differs from "MLA" only in case and still falls back
  // to APA, as does the unknown "Nature".
  for (const auto& [stored, expected] :
       std::vector<std::pair<std::string, citations::CslStyle>>{
           {"MLA", citations::CslStyle::Mla},
           {"Chicago (author-date)", citations::CslStyle::ChicagoAuthorDate},
           {"mla", citations::CslStyle::Apa},
           {"Nature", citations::CslStyle::Apa}}) {
    SCOPED_TRACE(stored);
    preferences::update_preferences(
        app.preferences, [&](preferences::UserPreferences& p) { p.citation_style = stored; });
    EXPECT_EQ(current_citation_style(app), expected);
  }

  EXPECT_FALSE(citation_context(app).bibliography);
  *app.bibliography.lock() = citations::Bibliography::from_biblatex("@book{a, title={A}}\n");
  CitationContext context = citation_context(app);
  ASSERT_TRUE(context.bibliography);
  EXPECT_TRUE(context.bibliography->contains("a"));
  // "Nature" is the last style stored by the loop, so this is again the fallback.
  EXPECT_EQ(context.style, citations::CslStyle::Apa);
}

TEST(WrenCore, TheBuiltInRendererRendersMarkdownAndSvg) {
  TempDir dir;
  WrenCore core = WrenCore::new_(dir.str());
  ASSERT_TRUE(core.app().services.renderer);
  auto& renderer = *core.app().services.renderer;
  std::string html = renderer.markdown_to_html("# Hello [@knuth]\n",
                                               markdown_pipeline::RenderTarget::Preview, nullptr,
                                               std::nullopt);
  EXPECT_NE(html.find("<h1"), std::string::npos);
  // No bibliography is passed, so the citation marker stays in the output as written.
  EXPECT_NE(html.find("[@knuth]"), std::string::npos);
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"></svg>)";
  EXPECT_EQ(renderer.render_svg_document(svg), svg_block::render_svg_document(svg));
}

TEST(WrenCore, PresetsComeFromThePreferencesModule) {
  CoreFixture f;
  EXPECT_EQ(f.core.ai_provider_presets(), preferences::ai_provider_presets());
}

}  // namespace
}  // namespace wren
