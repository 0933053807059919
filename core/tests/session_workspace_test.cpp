// A session's workspace calls over a real core: the root, the tree and searches, daily notes,
// and backlinks, tags and the graph, which read the open document's unsaved text.
#include <gtest/gtest.h>

#include <algorithm>

#include "git_fixture.hpp"
#include "lib.hpp"
#include "temp_dir.hpp"

namespace wren {
namespace {

using testing::generic_message;
using testing::TempDir;

// The core's data and the workspace live in separate temporary folders, so files the core stores
// for itself cannot turn up in trees or searches. The core comes after data because it is built
// from that path.
struct Workspace {
  TempDir data;
  TempDir work;
  WrenCore core = WrenCore::new_(data.str());
  std::string root = work.str();
};

// The folder check comes before any state is stored: the session's root, the saved preference and
// the recent list all stay empty.
TEST(SessionWorkspaceRoot, AFileIsRefusedAndChangesNothing) {
  Workspace w;
  const std::string file = w.work.write("note.md", "x");
  EXPECT_EQ(generic_message([&] { w.core.set_workspace_path(file); }), "Workspace path is not a directory: " + file);
  EXPECT_EQ(w.core.get_workspace_path(), std::nullopt);
  EXPECT_EQ(w.core.get_preferences().workspace_path, std::nullopt);
  EXPECT_TRUE(w.core.get_recent_workspaces().empty());
}

TEST(SessionWorkspaceRoot, SettingStoresThePreferenceAndRecentsAndLeavesOtherSessions) {
  Workspace w;
  auto other = w.core.new_session();
  w.work.file("one/x.md");  // makes the folder
  const std::string one = w.root + "/one";
  // Set before the main root on purpose. The preference then holds the later choice, the recent
  // list shows root ahead of one, and this session must keep its own folder.
  other->set_workspace_root(one);
  w.core.set_workspace_path(w.root);
  EXPECT_EQ(w.core.get_workspace_path(), w.root);
  EXPECT_EQ(other->get_workspace_root(), one);
  EXPECT_EQ(w.core.get_preferences().workspace_path, w.root);
  EXPECT_EQ(w.core.get_recent_workspaces(), (std::vector<std::string>{w.root, one}));
  EXPECT_EQ(w.core.new_session()->get_workspace_root(), w.root) << "a new window opens the last folder";
}

// Two wordings are in use: the tree and the name search point to set_workspace_root, while the
// content searches and daily notes give the short text.
TEST(SessionWorkspaceRoot, CallsThatNeedARootSaySoWithoutOne) {
  Workspace w;
  const std::string tree_message = "No workspace path set. Use set_workspace_root first.";
  EXPECT_EQ(generic_message([&] { w.core.get_workspace_tree(); }), tree_message);
  EXPECT_EQ(generic_message([&] { w.core.search_workspace("a"); }), tree_message);
  EXPECT_EQ(generic_message([&] { w.core.search_workspace_content("a"); }), "No workspace path set.");
  EXPECT_EQ(generic_message([&] { w.core.search_workspace_content_ranked("a", false); }), "No workspace path set.");
  EXPECT_EQ(generic_message([&] { w.core.open_or_create_daily_note("2025-06-01", "1 June", "9:00"); }),
            "No workspace path set.");
}

TEST(SessionWorkspace, TreeSearchesAndDailyNotesUseTheSessionsRoot) {
  Workspace w;
  w.work.write("notes/alpha.md", "# Alpha\nfind me here\n");
  w.work.write("Drawing.svg", "<svg/>");
  w.work.write("readme.txt", "find me");
  w.core.set_workspace_path(w.root);

  auto tree = w.core.get_workspace_tree();
  EXPECT_EQ(tree.absolute_path, w.root);
  // Two entries, not three: readme.txt is left out of the tree. The folder comes before the file,
  // although "Drawing.svg" would sort ahead of "notes" by name.
  ASSERT_EQ(tree.children.size(), 2u);
  EXPECT_EQ(tree.children[0].name, "notes");
  EXPECT_EQ(tree.children[1].name, "Drawing.svg");
  // The query contains a slash, so it can only match the relative path, not the bare file name.
  auto found = w.core.search_workspace("notes/a");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].relative_path, "notes/alpha.md");

  auto plain = w.core.search_workspace_content("FIND");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].line_number, 2u);
  auto ranked = w.core.search_workspace_content_ranked("alpha", true);
  ASSERT_EQ(ranked.files.size(), 1u);
  EXPECT_EQ(ranked.files[0].rank, 0u);

  // The first call creates the note, with a heading taken from the date and not from the display
  // text "1 June 2025". The second finds the file and reports that nothing was created.
  auto note = w.core.open_or_create_daily_note("2025-06-01", "1 June 2025", "09:00");
  EXPECT_EQ(note, (daily_notes::DailyNoteResult{w.root + "/Daily/2025-06-01.md", true}));
  EXPECT_EQ(testing::read_all(note.path), "# 2025-06-01");
  EXPECT_FALSE(w.core.open_or_create_daily_note("2025-06-01", "1 June 2025", "09:00").was_created);
}

TEST(SessionWorkspace, BacklinksTagsAndGraphReadTheUnsavedText) {
  Workspace w;
  const std::string target = w.work.write("Target.md", "# Target\n");
  const std::string linking = w.work.write("Linking.md", "nothing yet\n");
  w.core.set_workspace_path(w.root);
  w.core.open_file(linking);
  // Never saved, so the disk still says "nothing yet". Each link and tag found below can only come
  // from the session's text.
  w.core.set_content("see [[Target]] and [[Ghost]] #fresh\n");

  auto backlinks = w.core.get_backlinks(w.root, target);
  ASSERT_EQ(backlinks.size(), 1u);
  EXPECT_EQ(backlinks[0].source_path, linking);
  EXPECT_EQ(backlinks[0].context, "see [[Target]] and [[Ghost]] #fresh");

  auto tags = w.core.get_tag_index(w.root);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0], (tags::TagEntry{"fresh", 1, {linking}}));

  // A link with no matching note still gives an edge, ending in the link's own text "Ghost"
  // instead of a path. The three nodes are Linking, Target and Ghost.
  auto graph = w.core.get_graph_data(graph::GraphScope::Workspace);
  EXPECT_EQ(graph.edges, (std::vector<graph::GraphEdge>{{linking, target}, {linking, "Ghost"}}));
  EXPECT_EQ(graph.nodes.size(), 3u);
  // The open note links to both other nodes, so the local graph covers the whole workspace here.
  EXPECT_EQ(w.core.default_session()->get_graph_data(graph::GraphScope::Local), graph);

  // Dropping the document drops its unsaved text too, so backlinks are read from disk again and
  // find none.
  w.core.new_file();
  EXPECT_EQ(w.core.get_graph_data(graph::GraphScope::Workspace), graph::GraphData{})
      << "an untitled document has no graph";
  EXPECT_TRUE(w.core.get_backlinks(w.root, target).empty()) << "the file on disk holds no link";
}

}  // namespace
}  // namespace wren
