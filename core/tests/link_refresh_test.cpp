#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "link_refresh.hpp"
#include "path_util.hpp"
#include "workspace.hpp"
#include "temp_dir.hpp"

namespace wren::graph {
namespace {

namespace fs = std::filesystem;
using wren::testing::TempDir;

constexpr int64_t kSecond = 1'000'000'000;

// Sets a file's modification time; its change time moves to now as a side effect.
void set_modified(const std::string& path, int64_t ns) {
  const timespec times[2] = {{ns / kSecond, ns % kSecond}, {ns / kSecond, ns % kSecond}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

int64_t modified_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mtim.tv_sec * kSecond + info.st_mtim.tv_nsec;
}

// The tag index from reading every note afresh.
std::vector<tags::TagEntry> fresh_tag_index(const std::string& root, const LiveDocument& live) {
  tags::TagIndexBuilder builder;
  for (const auto& path : workspace::find_markdown_files(root).files) {
    if (path_util::is_valid_utf8(path)) builder.add(path, tags::note_tags(note_text(path, live)));
  }
  return std::move(builder).finish();
}

// Every answer of the refresh against a fresh full read of the same disk.
void expect_same_as_fresh_read(LinkRefresh& refresh, const std::string& root, const LiveDocument& live,
                               const std::vector<std::string>& targets) {
  const WorkspaceScan scan = refresh.refresh(root, live);
  const WorkspaceIndex fresh = index_workspace(root, live);
  const ResolvedLinks fresh_links = resolve_all_links(fresh);
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    EXPECT_EQ(backlinks_in(*scan.index, *scan.resolved, target), backlinks_in(fresh, fresh_links, target));
  }
  EXPECT_EQ(tag_index_in(scan), fresh_tag_index(root, live));
  EXPECT_EQ(*scan.tag_index, fresh_tag_index(root, live));
  EXPECT_EQ(*scan.graph, graph_of(fresh, fresh_links, GraphScope::Workspace, std::nullopt));
  std::vector<std::string> documents = targets;
  if (live.path) documents.push_back(*live.path);
  for (const auto& document : documents) {
    SCOPED_TRACE(document);
    EXPECT_EQ(local_graph(*scan.graph, document), graph_of(fresh, fresh_links, GraphScope::Local, document));
    for (auto scope : {GraphScope::Workspace, GraphScope::Local}) {
      EXPECT_EQ(graph_of(*scan.index, *scan.resolved, scope, document), graph_of(fresh, fresh_links, scope, document));
    }
  }
}

class NoteMaker {
 public:
  explicit NoteMaker(unsigned seed) : rng_(seed) {}

  std::string name() { return fmt::format("n{}", pick(12)); }
  // Folders d1 and d1-x make the walk's order differ from the byte order of the paths.
  std::string relative() {
    return fmt::format("{}{}.md", pick(3) == 0 ? "" : fmt::format("d{}{}/", pick(3), pick(4) == 0 ? "-x" : ""), name());
  }

  std::string text() {
    std::string out;
    if (pick(3) == 0) out += fmt::format("---\ntitle: T{}\ntags: [t{}, x/y{}]\n---\n", pick(9), pick(5), pick(3));
    if (pick(2) == 0) out += fmt::format("# Head {}\n", pick(9));
    for (int line = 0, lines = 1 + pick(5); line < lines; ++line) {
      switch (pick(5)) {
        case 0: out += fmt::format("see [[{}]] and [[d{}/{}|label]]\n", name(), pick(3), name()); break;
        case 1: out += fmt::format("#tag{} #Tag{}/sub and `[[{}]]`\n", pick(4), pick(4), name()); break;
        case 2: out += fmt::format("[[missing{}]] #{}\n", pick(3), name()); break;
        default: out += "plain words here\n";
      }
    }
    return out;
  }

  // The same text with one character changed: the size stays.
  static std::string same_size_variant(std::string text) {
    for (char& c : text) {
      if (c >= '0' && c <= '8') {
        ++c;
        return text;
      }
    }
    return text.empty() ? text : (text[0] = text[0] == 'a' ? 'b' : 'a', text);
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  std::mt19937 rng_;
};

std::vector<std::string> notes_under(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Outside edits of every kind between refreshes. Each change is stamped a second after the
// last, as a later edit would be, on the note and on the folders above it, and the clock runs
// an hour ahead so that every note and folder counts as settled and is reused when its stamp
// has not moved.
TEST(LinkRefresh, EqualsAFreshReadAfterRandomOutsideChanges) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    TempDir dir;
    const std::string root = dir.str();
    NoteMaker maker(seed);
    int64_t stamp = 1'600'000'000 * kSecond;
    auto stamp_folders_above = [&](std::string path) {
      while (path.size() > root.size()) {
        path.resize(path.rfind('/'));
        set_modified(path, stamp += kSecond);
      }
    };
    auto write = [&](const std::string& path, const std::string& text) {
      dir.write(path.substr(root.size() + 1), text);
      set_modified(path, stamp += kSecond);
      stamp_folders_above(path);
    };
    for (int i = 0; i < 20; ++i) write(root + "/" + maker.relative(), maker.text());

    LinkRefresh refresh([] { return wall_clock_ns() + 3600 * kSecond; });
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(round);
      auto notes = notes_under(root);
      const std::string some = notes.empty() ? root + "/n0.md" : notes[maker.pick(static_cast<int>(notes.size()))];
      switch (maker.pick(7)) {
        case 0: write(some, maker.text()); break;
        case 1: write(some, NoteMaker::same_size_variant(testing::read_all(some))); break;
        case 2: {  // same size and the old modification time put back: only the change time moves
          const int64_t before = modified_of(some);
          dir.write(some.substr(root.size() + 1), NoteMaker::same_size_variant(testing::read_all(some)));
          set_modified(some, before);
          break;
        }
        case 3: {  // renamed, possibly over another note
          const std::string to = dir.file(maker.relative());
          if (fs::exists(some)) fs::rename(some, to);
          stamp_folders_above(some);
          stamp_folders_above(to);
          break;
        }
        case 4:
          fs::remove(some);
          stamp_folders_above(some);
          break;
        case 5: write(root + "/" + maker.relative(), maker.text()); break;
        default: break;  // nothing changed
      }
      LiveDocument live;
      std::string live_text = maker.text();
      if (maker.pick(3) == 0) live = {some, live_text};
      std::vector<std::string> targets(notes.begin(), notes.begin() + std::min<size_t>(notes.size(), 6));
      targets.push_back(some);
      expect_same_as_fresh_read(refresh, root, live, targets);
    }
  }
}

TEST(LinkRefresh, ReadsOnlyWhatChanged) {
  TempDir dir;
  const std::string root = dir.str();
  for (int i = 0; i < 5; ++i) dir.write(fmt::format("n{}.md", i), fmt::format("# N{}\n[[n{}]] #t{}\n", i, (i + 1) % 5, i));
  LinkRefresh refresh([] { return wall_clock_ns() + 3600 * kSecond; });
  EXPECT_EQ(refresh.refresh(root).notes_read, 5u);
  EXPECT_EQ(refresh.refresh(root).notes_read, 0u);
  dir.write("n2.md", "# Changed\n");
  set_modified(root + "/n2.md", 1'600'000'000 * kSecond);
  auto scan = refresh.refresh(root);
  EXPECT_EQ(scan.notes_read, 1u);
  EXPECT_EQ(scan.index->notes[2].title(), "Changed");
  // The open document is taken from memory and never read.
  const auto live = refresh.refresh(root, {root + "/n3.md", "# Live"});
  EXPECT_EQ(live.notes_read, 0u);
  EXPECT_EQ(live.index->notes[3].title(), "Live");
  EXPECT_TRUE((*live.resolved)[3].empty());
  // A scan still held keeps what it saw.
  EXPECT_EQ(scan.index->notes[3].title(), "N3");
  EXPECT_EQ((*scan.resolved)[3].size(), 1u);
  auto title_in = [&](const GraphData& graph) {
    for (const auto& node : graph.nodes) {
      if (node.id == root + "/n3.md") return node.title;
    }
    return std::string("(none)");
  };
  EXPECT_EQ(title_in(*scan.graph), "N3");
  EXPECT_EQ(title_in(*live.graph), "Live");
  EXPECT_EQ(scan.graph->edges.size(), 4u);
  EXPECT_EQ(live.graph->edges.size(), 3u);
}

// While the notes stay as they were, the refresh hands out the answers it made before.
TEST(LinkRefresh, KeepsItsAnswersWhileNothingChanged) {
  TempDir dir;
  const std::string root = dir.str();
  for (int i = 0; i < 3; ++i) dir.write(fmt::format("n{}.md", i), fmt::format("[[n{}]] #t{}\n", (i + 1) % 3, i));
  LinkRefresh refresh([] { return wall_clock_ns() + 3600 * kSecond; });
  const LiveDocument live{root + "/n0.md", "[[n1]] #t0\nmore words"};
  const auto first = refresh.refresh(root, live);
  const auto second = refresh.refresh(root, {live.path, "[[n1]] #t0\nother words"});
  EXPECT_EQ(first.graph, second.graph);
  EXPECT_EQ(first.tag_index, second.tag_index);
  const auto edited = refresh.refresh(root, {live.path, "[[n2]] #t0"});
  EXPECT_NE(edited.graph, second.graph);
  EXPECT_EQ(edited.tag_index, second.tag_index);
}

// A note written moments before a refresh may be written again within the same tick of the
// file system's clock, leaving its stamp as it was; it is read again until it has settled.
TEST(LinkRefresh, ReadsRecentlyWrittenNotesAgainUntilTheySettle) {
  TempDir dir;
  const std::string root = dir.str();
  dir.write("a.md", "# One\n");
  int64_t now = wall_clock_ns();
  LinkRefresh refresh([&] { return now; });
  EXPECT_EQ(refresh.refresh(root).notes_read, 1u);
  EXPECT_EQ(refresh.refresh(root).notes_read, 1u);
  now += 3 * kSecond;
  EXPECT_EQ(refresh.refresh(root).notes_read, 1u);
  EXPECT_EQ(refresh.refresh(root).notes_read, 0u);
}

// The workspace calls answer from the shared refresh, yet see every outside change at once:
// a rewrite that keeps the size and the modification time, a deletion, a new note.
TEST(LinkRefresh, WorkspaceCallsSeeOutsideChanges) {
  TempDir dir;
  const std::string root = dir.str();
  const std::string target = root + "/target.md";
  dir.write("target.md", "# Target\n");
  dir.write("a.md", "[[target]] #one\n");
  const int64_t old_time = modified_of(root + "/a.md") - 60 * kSecond;
  set_modified(root + "/a.md", old_time);
  EXPECT_EQ(find_backlinks(root, target).size(), 1u);
  EXPECT_EQ(tags::build_tag_index(root).size(), 1u);

  dir.write("a.md", "[[nobody]] #two\n");  // same size
  set_modified(root + "/a.md", old_time);
  EXPECT_TRUE(find_backlinks(root, target).empty());
  const auto tags_now = tags::build_tag_index(root);
  ASSERT_EQ(tags_now.size(), 1u);
  EXPECT_EQ(tags_now[0].tag, "two");

  dir.write("b.md", "[[target]]\n");
  fs::remove(root + "/a.md");
  const auto backlinks = find_backlinks(root, target);
  ASSERT_EQ(backlinks.size(), 1u);
  EXPECT_EQ(backlinks[0].source_path, root + "/b.md");
  EXPECT_TRUE(tags::build_tag_index(root).empty());
  const auto graph = build_graph(root, GraphScope::Workspace, target, "# Target\n[[b]]");
  EXPECT_EQ(graph.nodes.size(), 2u);
  EXPECT_EQ(graph.edges.size(), 2u);  // the live text links b, and b links back
}

}  // namespace
}  // namespace wren::graph
