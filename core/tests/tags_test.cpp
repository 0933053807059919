/*
 * Checks how tags are pulled out of note text and how a folder of notes becomes a tag index. The
 * first two tests pass strings straight to the extractor and to the helper that adds one tag with
 * its parents. The last two write notes to a temporary folder, build the index over it and compare
 * entries, so order and counts are pinned too.
 */
#include "tags.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace wren::tags {
namespace {

using wren::testing::TempDir;
using Tags = std::vector<std::string>;

}  // namespace

// GoogleTest finds this printer by argument-dependent lookup, which does not see into an unnamed
// namespace, so that namespace is closed before it and reopened after.
void PrintTo(const TagEntry& e, std::ostream* os) {
  *os << e.tag << " (" << e.count << ")";
  for (const auto& p : e.paths) *os << " " << p;
}

namespace {

TEST(NoteTags, FrontMatterAndInline) {
  struct Case {
    const char* text;
    Tags want;
  };
  // Wanted tags stand in order of first appearance, front matter before body, each nested tag
  // followed by its parents from longest to shortest. Case is ignored for duplicates: #TAG/sub
  // adds no TAG because Tag is already there.
  const Case cases[] = {
      {"---\ntags: [Work, \"ideas\", '#plan']\n---\nbody\n", {"Work", "ideas", "plan"}},
      {"---\ntags: work, work/alpha\n---\n", {"work", "work/alpha"}},
      {"---\ntags: [ , ##deep, 9lives, ok]\n---\n", {"deep", "ok"}},
      {"---\ntags:\n  - listed\n  - items\n---\n", {}},
      {"---\nTags: wrong-key\n---\n", {}},
      {"---\ntags: b\n---\nand #a", {"b", "a"}},
      {"---\nnote: see #inside\n---\nbody #out", {"out"}},
      {"no closing ---\n#x", {"x"}},
      {"#project/alpha/beta", {"project/alpha/beta", "project/alpha", "project"}},
      {"C# page#section \\#escaped #123 #-x #_x é#word 本#word", {}},
      {"(#tag) a_#tag", {"tag"}},
      {"##tag, —#dash", {"tag", "dash"}},
      {"#work. #x-y_z/1!", {"work", "x-y_z/1", "x-y_z"}},
      {"#Tag and #tag and #TAG/sub", {"Tag", "TAG/sub"}},
      {"# Heading\n#\n", {}},
      {"`#code` ``#two`` and\n```\n#fenced\n```\n#after", {"after"}},
      {"an unclosed ` hides #everything", {}},
      {"#a/ #b//c", {"a/", "a", "b//c", "b/", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(note_tags(c.text), c.want);
  }
}

TEST(AddTagWithParents, ValidatesOnlyTheCandidate) {
  // The set holds lower-case keys while the list keeps the spelling given.
  std::unordered_set<std::string> seen{"project"};
  Tags list;
  add_tag_with_parents("/lead", seen, list);
  add_tag_with_parents("bad tag", seen, list);
  add_tag_with_parents("", seen, list);
  EXPECT_TRUE(list.empty());
  add_tag_with_parents("Project/Alpha", seen, list);
  EXPECT_EQ(list, Tags{"Project/Alpha"});
  EXPECT_TRUE(seen.contains("project/alpha"));
}

TEST(TagIndex, CountsNotesOnceUnderTheFirstSpelling) {
  TempDir dir;
  dir.write("a.md", "#Project/alpha and #project again");
  dir.write("b/c.md", "---\ntags: [project, solo]\n---\n#PROJECT");
  dir.write("b.md", "nothing here");
  dir.write("bad.md", "#hidden \xff");
  dir.write("live.md", "#stale");
  dir.write("skip.txt", "#txt");
  dir.write(".git/x.md", "#inside");

  // The second argument replaces the text of live.md, so #stale must not show up.
  auto index = build_tag_index(dir.str(), {dir.str() + "/live.md", "#fresh #project"});
  const std::string a = dir.str() + "/a.md";
  const std::string c = dir.str() + "/b/c.md";
  const std::string live = dir.str() + "/live.md";
  const std::vector<TagEntry> want = {
      {"Project", 3, {a, c, live}},  // the parent of a.md's first tag is met first
      {"fresh", 1, {live}},
      {"Project/alpha", 1, {a}},
      {"solo", 1, {c}},
  };
  EXPECT_EQ(index, want);
}

TEST(TagIndex, SortsByCountThenName) {
  TempDir dir;
  const char* notes[] = {"#gamma #top #Beta #alpha", "#alpha #Beta #gamma #top", "#top #gamma #alpha #Beta",
                         "#top", "#top #zeta"};
  // Beta sorting between alpha and gamma shows that ties ignore case.
  for (int i = 0; i < 5; ++i) dir.write("n" + std::to_string(i) + ".md", notes[i]);
  std::vector<std::pair<std::string, uint32_t>> got;
  for (const auto& entry : build_tag_index(dir.str())) got.emplace_back(entry.tag, entry.count);
  const std::vector<std::pair<std::string, uint32_t>> want = {
      {"top", 5}, {"alpha", 3}, {"Beta", 3}, {"gamma", 3}, {"zeta", 1}};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace wren::tags
