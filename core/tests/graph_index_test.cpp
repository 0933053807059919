/*
 * Indexes folders of notes and checks how wiki links are resolved and turned into backlinks. The
 * index holds the notes in walk order, with lookup keys by file stem and by relative path that
 * give positions in that list. Link resolution searches those keys, and the backlink search
 * reports the notes that point at a target, with line text and number. Unsaved text can stand in
 * for a file both when indexing and when searching.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "graph.hpp"
#include "temp_dir.hpp"

namespace wren::graph {
namespace {

using wren::testing::TempDir;

// Takes the folder relative to the temporary root, empty meaning the root itself, and cuts the
// root from the result, so the cases can use short paths. The extension is removed first because
// the link is matched without it.
std::optional<std::string> resolve_from(const TempDir& dir, const WorkspaceIndex& index,
                                        std::string_view link, std::string_view from_folder) {
  std::string folder = from_folder.empty() ? dir.str() : dir.str() + "/" + std::string(from_folder);
  auto resolved = resolve_link(strip_markdown_extension(link), folder, index);
  if (!resolved) return std::nullopt;
  return resolved->substr(dir.str().size() + 1);
}

TEST(ResolveLink, RelativePathBeforeStemAndSameFolderFirst) {
  TempDir dir;
  for (const char* f : {"Note.md", "sub/Note.md", "a/Other.md", "b/Other.md", "c/Index.md",
                        "deep/x/Thing.markdown"}) {
    dir.write(f, "");
  }
  auto index = index_workspace(dir.str());
  struct Case {
    const char* link;
    const char* from;
    std::optional<std::string> resolved;
  };
  // Case, outer spaces, a leading slash and backslashes make no difference. A link with a folder
  // part is tried as a path from the root; if that finds nothing, its last part is looked up as a
  // stem. Among equal stems the linking note's own folder wins, then the first in walk order:
  // "Other" gives b/Other.md from b, but a/Other.md from c.
  const Case cases[] = {
      {"Note", "", "Note.md"},
      {"Note.md", "", "Note.md"},
      {"note.MARKDOWN", "", "Note.md"},
      {" Note ", "", "Note.md"},
      {"Note", "sub", "sub/Note.md"},
      {"sub/Note", "", "sub/Note.md"},
      {"/sub/note.md", "c", "sub/Note.md"},
      {"sub\\Note", "", "sub/Note.md"},
      {"other/Note", "sub", "sub/Note.md"},  // no such folder: the stem, same folder first
      {"other/Note", "c", "Note.md"},
      {"Other", "b", "b/Other.md"},
      {"Other", "c", "a/Other.md"},
      {"deep/x/thing", "", "deep/x/Thing.markdown"},
      {"Missing", "", std::nullopt},
      // Targets are only looked up among the walk's notes, never joined onto a folder.
      {"../Note", "sub", "sub/Note.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(resolve_from(dir, index, c.link, c.from), c.resolved);
  }
}

TEST(IndexWorkspace, TitlesLinksAndLiveText) {
  TempDir dir;
  dir.write("Plan.md", "---\ntitle: Project Plan\n---\n# Intro\nSee [[Other]] and `[[code]]`\n[[]]\n");
  dir.write("sub/Other.md", "# Other heading\n");
  dir.write("bad.md", "\xff\xfe");
  dir.write("\xff.md", "[[Other]]");  // a path that is not text is walked, not indexed
  auto index = index_workspace(dir.str());
  // Four files are walked but three become notes, since the file whose name is not valid text is
  // left out. Positions in the two lists can therefore differ.
  EXPECT_EQ(index.files.size(), 4u);
  EXPECT_FALSE(index.truncated);
  ASSERT_EQ(index.notes.size(), 3u);
  EXPECT_EQ(index.notes[0].path, dir.str() + "/Plan.md");
  EXPECT_EQ(index.notes[0].title(), "Project Plan");
  EXPECT_EQ(index.notes[0].folder, dir.str());
  EXPECT_EQ(index.notes[0].links(),
            (std::vector<WikiLink>{{"Other", "See [[Other]] and `[[code]]`", 5}}));
  EXPECT_EQ(index.notes[1].title(), "bad");  // unreadable as text: still indexed by its stem
  EXPECT_TRUE(index.notes[1].links().empty());
  EXPECT_EQ(index.notes[2].folder, dir.str() + "/sub");
  // Byte order puts 'P' before 'b' before 's', so sub/Other.md is at position 2. A stem maps to a
  // list because several folders may hold the same file name; a relative path maps to one note.
  EXPECT_EQ(index.keys->by_stem.at("other"), std::vector<uint32_t>{2});
  EXPECT_EQ(index.keys->by_relative_path.at("sub/other"), 2u);

  auto live = index_workspace(dir.str(), {dir.str() + "/sub/Other.md", "# Live\n[[Plan]]"});
  EXPECT_EQ(live.notes[2].title(), "Live");
  EXPECT_EQ(live.notes[2].links().size(), 1u);
}

TEST(FindBacklinks, FromOtherNotesSorted) {
  TempDir dir;
  const std::string target = dir.str() + "/Target.md";
  dir.write("Target.md", "# Target\nself [[Target]]\n");
  dir.write("b.md", "# B\none [[Target]]\n\n  two [[target.md|again]] end  \n");
  dir.write("a.md", "no title here\n[[Target#Part]]");
  dir.write("c.md", "`[[Target]]` in code, [[Elsewhere]]");
  auto backlinks = find_backlinks(dir.str(), target);
  EXPECT_EQ(backlinks, (std::vector<Backlink>{
                           {dir.str() + "/a.md", "a", "[[Target#Part]]", 2},
                           {dir.str() + "/b.md", "B", "one [[Target]]", 2},
                           {dir.str() + "/b.md", "B", "two [[target.md|again]] end", 4},
                       }));

  // The open document's unsaved text replaces its file.
  auto live = find_backlinks(dir.str(), target, {dir.str() + "/c.md", "# Live C\n[[Target]]"});
  // The three links on disk plus the one in c.md's unsaved text make four. Results are sorted by
  // path, so c.md comes last, at index 3.
  ASSERT_EQ(live.size(), 4u);
  EXPECT_EQ(live[3], (Backlink{dir.str() + "/c.md", "Live C", "[[Target]]", 2}));
  // Live text for the target itself never makes it its own backlink.
  EXPECT_EQ(find_backlinks(dir.str(), target, {target, "[[Target]]"}).size(), 3u);
  EXPECT_TRUE(find_backlinks(dir.str(), dir.str() + "/none.md").empty());
}

TEST(FindBacklinks, LargeWorkspaceKeepsWalkOrder) {
  // Enough notes that the reading is split into several chunks.
  TempDir dir;
  const std::string target = dir.str() + "/Target.md";
  dir.write("Target.md", "# Target\n");
  std::vector<Backlink> expected;
  for (int i = 0; i < 1200; ++i) {
    std::string name = "n" + std::to_string(i) + ".md";
    // Multiples of 7 below 1200 give 172 linking notes, spread over the whole range so that each
    // part of the reading contributes some.
    bool links = i % 7 == 0;
    dir.write(name, links ? "# N" + std::to_string(i) + "\n[[Target]]\n" : "plain\n");
    if (links) expected.push_back({dir.str() + "/" + name, "N" + std::to_string(i), "[[Target]]", 2});
  }
  // The loop produces number order, but results come in byte order of the path, where n14.md
  // precedes n7.md.
  std::sort(expected.begin(), expected.end(),
            [](const Backlink& a, const Backlink& b) { return a.source_path < b.source_path; });
  EXPECT_EQ(find_backlinks(dir.str(), target), expected);

  auto index = index_workspace(dir.str());
  // Equal sizes must hold before the loop, which uses one index for both lists. A chunk put back
  // in the wrong place would then show up as a mismatched path.
  ASSERT_EQ(index.notes.size(), index.files.size());
  for (size_t i = 0; i < index.files.size(); ++i) ASSERT_EQ(index.notes[i].path, index.files[i]);
}

}  // namespace
}  // namespace wren::graph
