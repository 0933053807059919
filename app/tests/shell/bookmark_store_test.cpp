/*
 * Saves bookmarks in a temporary folder, checks the exact JSON on disk and reads it back through a
 * second store, so that nothing held in memory passes for stored data. Access to a path starts
 * only once it has been saved. Malformed files and relative paths leave no bookmark behind, and
 * the environment variable wins over the folder passed in.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/bookmark_store.hpp"
#include "support/atomic_file.hpp"
#include "temp_dir.hpp"

namespace wren::app {
namespace {

TEST(BookmarkStore, StoresPathsAndReadsThemBack) {
  wren::testing::TempDir tmp;
  const std::string note = tmp.write("notes/a.md", "x");
  {
    BookmarkStore store(tmp.path());
    EXPECT_FALSE(store.startAccessing(note));
    store.saveBookmark(note);
    // Saving a path again must not add a second member; the exact comparison of the file below
    // would show it.
    store.saveBookmark(note);
    EXPECT_TRUE(store.hasBookmark(note));
  }
  auto text = readWholeFile(tmp.path() / "bookmarks.json");
  ASSERT_TRUE(text);
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(note.data()), note.size());
  EXPECT_EQ(*text, "{\"" + note + "\":\"" + encoded + "\"}") << "one member, the path as Base64";
  g_free(encoded);
  BookmarkStore reread(tmp.path());
  EXPECT_EQ(reread.startAccessing(note), note);
  EXPECT_EQ(reread.startAccessing(note), note);
  reread.stopAccessing(note);
  // Stopping a path that was never started must leave the other bookmarks usable.
  reread.stopAccessing("/never/started");
  EXPECT_EQ(reread.startAccessing(note), note);
}

TEST(BookmarkStore, MalformedFilesGiveAnEmptyStore) {
  wren::testing::TempDir tmp;
  for (const char* text : {"not json", "[1,2]", "{\"/a\": 5}", "{\"/a\": \"@@@\"}"}) {
    writeFileAtomically(tmp.path() / "bookmarks.json", text);
    BookmarkStore store(tmp.path());
    EXPECT_FALSE(store.hasBookmark("/a")) << text;
  }
  BookmarkStore store(tmp.path());
  store.saveBookmark("relative/path");
  EXPECT_FALSE(store.hasBookmark("relative/path"));
}

TEST(BookmarkStore, TheEnvironmentMovesTheFile) {
  wren::testing::TempDir tmp;
  ::setenv("WREN_BOOKMARK_DIR", tmp.str().c_str(), 1);
  EXPECT_EQ(BookmarkStore::chooseFolder("/elsewhere"), tmp.path());
  ::unsetenv("WREN_BOOKMARK_DIR");
  EXPECT_EQ(BookmarkStore::chooseFolder("/elsewhere"), "/elsewhere");
}

}  // namespace
}  // namespace wren::app
