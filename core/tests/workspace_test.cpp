#include "workspace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "error.hpp"
#include "temp_dir.hpp"

namespace wren::workspace {
namespace {

namespace fs = std::filesystem;
using wren::testing::TempDir;

std::vector<std::string> names(const std::vector<WorkspaceNode>& nodes) {
  std::vector<std::string> out;
  for (const auto& n : nodes) out.push_back(n.name);
  return out;
}

const WorkspaceNode* child(const WorkspaceNode& node, std::string_view name) {
  for (const auto& c : node.children) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// A lister that fails for one folder, as an unreadable folder does.
FolderLister failing_at(std::string bad) {
  return [bad](const std::string& folder) {
    if (folder == bad) throw WrenError::io_errno(EACCES);
    return list_folder(folder);
  };
}

struct SampleFolder {
  TempDir dir;
  SampleFolder() {
    for (const char* f : {"Notes.MD", "Drawing.SVG", "readme.txt", "picture.png", ".private.md",
                          ".git/config.md", "z/a.md", "alpha.md", "Zeta.md", "a.md", "target/x.md",
                          "node_modules/y.md", "draw.svgz", "a/b.md", "page.markdown"}) {
      dir.write(f, "x");
    }
  }
};

TEST(WorkspaceTree, FilterSortAndPaths) {
  SampleFolder fx;
  auto tree = WorkspaceManager::build_tree(fx.dir.str());
  EXPECT_TRUE(tree.is_directory);
  EXPECT_EQ(tree.name, fx.dir.path().filename().string());
  EXPECT_EQ(tree.absolute_path, fx.dir.str());
  EXPECT_EQ(tree.relative_path, "");
  EXPECT_EQ(names(tree.children),
            (std::vector<std::string>{"a", "node_modules", "target", "z", "a.md", "alpha.md",
                                      "Drawing.SVG", "Notes.MD", "page.markdown", "Zeta.md"}));
  const WorkspaceNode* z = child(tree, "z");
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(z->children.size(), 1u);
  EXPECT_EQ(z->children[0].absolute_path, fx.dir.str() + "/z/a.md");
  EXPECT_EQ(z->children[0].relative_path, "z/a.md");
  EXPECT_FALSE(z->children[0].is_directory);
  EXPECT_TRUE(z->children[0].children.empty());

  // A root given with a trailing "/" is kept as given.
  auto slashed = WorkspaceManager::build_tree(fx.dir.str() + "/");
  EXPECT_EQ(child(slashed, "z")->absolute_path, fx.dir.str() + "/z");
  EXPECT_EQ(child(slashed, "z")->relative_path, "z");
}

TEST(WorkspaceTree, LinkCycleShownOnceAndDepthLimit) {
  TempDir dir;
  dir.write("sub/n.md", "x");
  fs::create_directory_symlink(dir.path(), dir.path() / "sub" / "up");
  auto tree = WorkspaceManager::build_tree(dir.str());
  const WorkspaceNode* up = child(*child(tree, "sub"), "up");
  ASSERT_NE(up, nullptr);
  EXPECT_TRUE(up->is_directory);
  EXPECT_TRUE(up->children.empty());

  TempDir deep;
  std::string relative;
  for (int i = 1; i <= 66; ++i) relative += "d/";
  deep.write(relative + "leaf.md", "x");
  auto deep_tree = WorkspaceManager::build_tree(deep.str());
  const WorkspaceNode* node = &deep_tree;
  for (int depth = 1; depth <= 65; ++depth) {
    ASSERT_EQ(node->children.size(), 1u) << depth;
    node = &node->children[0];
  }
  EXPECT_TRUE(node->is_directory);
  EXPECT_TRUE(node->children.empty());  // depth 65: listed, not expanded
}

TEST(WorkspaceTree, Errors) {
  TempDir dir;
  dir.write("file.md", "x");
  dir.write("locked/n.md", "x");
  for (const std::string& root : {dir.str() + "/missing", dir.str() + "/file.md"}) {
    try {
      WorkspaceManager::build_tree(root);
      ADD_FAILURE() << root;
    } catch (const WrenError& e) {
      ASSERT_TRUE(e.is<GenericError>());
      EXPECT_EQ(e.as<GenericError>().message, "Workspace path is not a directory: " + root);
    }
  }
  const std::string locked = dir.str() + "/locked";
  try {
    WorkspaceManager::build_tree(dir.str(), failing_at(locked));
    ADD_FAILURE();
  } catch (const WrenError& e) {
    ASSERT_TRUE(e.is<IoError>());
    EXPECT_EQ(e.as<IoError>().message,
              "Failed to read directory " + locked + ": Permission denied (os error 13)");
  }
  // The walk leaves the folder out instead.
  auto walk = find_markdown_files(dir.str(), failing_at(locked));
  EXPECT_EQ(walk.files, std::vector<std::string>{dir.str() + "/file.md"});
}

TEST(WorkspaceTree, NamesThatAreNotText) {
  TempDir dir;
  dir.write("\xff.md", "x");
  dir.write(".\xfe.md", "x");  // not text, so not hidden by the leading-dot test
  dir.write("\xfd/n.md", "x");
  auto tree = WorkspaceManager::build_tree(dir.str());
  ASSERT_EQ(tree.children.size(), 3u);
  EXPECT_TRUE(tree.children[0].is_directory);
  EXPECT_EQ(tree.children[0].name, "");
  EXPECT_EQ(tree.children[0].children[0].relative_path, "\ufffd/n.md");
  EXPECT_EQ(tree.children[0].children[0].absolute_path, dir.str() + "/\ufffd/n.md");
  EXPECT_EQ(tree.children[1].name, "");
  EXPECT_EQ(tree.children[2].name, "");

  // The walk lists such files but does not enter such folders.
  auto walk = find_markdown_files(dir.str());
  EXPECT_EQ(walk.files, (std::vector<std::string>{dir.str() + "/.\xfe.md", dir.str() + "/\xff.md"}));
}

TEST(WorkspaceSearch, NameThenRelativePath) {
  TempDir dir;
  for (const char* f : {"notes/alpha.md", "Zeta.md", "beta.svg", "b/alpha.md", "Alpha.md"}) dir.write(f, "x");
  auto tree = WorkspaceManager::build_tree(dir.str());
  auto all = WorkspaceManager::search(tree, "");
  // Sorted by lower-cased name alone; equal names keep the visiting order (folders first).
  std::vector<std::string> relative;
  for (const auto& n : all) relative.push_back(n.relative_path);
  EXPECT_EQ(relative, (std::vector<std::string>{"b/alpha.md", "notes/alpha.md", "Alpha.md",
                                                "beta.svg", "Zeta.md"}));
  auto by_path = WorkspaceManager::search(tree, "NOTES/a");
  ASSERT_EQ(by_path.size(), 1u);
  EXPECT_EQ(by_path[0].relative_path, "notes/alpha.md");
  EXPECT_TRUE(WorkspaceManager::search(tree, "notes").size() == 1u);
  EXPECT_TRUE(WorkspaceManager::search(tree, "zz").empty());
  EXPECT_TRUE(WorkspaceManager::search(tree, " ").empty());
}

TEST(MarkdownWalk, ListsHiddenFilesSkipsFoldersAndSorts) {
  SampleFolder fx;
  fx.dir.write(".hidden/inner.md", "x");
  fs::create_directory_symlink(fx.dir.path(), fx.dir.path() / "z" / "loop");
  auto walk = find_markdown_files(fx.dir.str());
  std::vector<std::string> relative;
  for (const auto& f : walk.files) relative.push_back(f.substr(fx.dir.str().size() + 1));
  EXPECT_EQ(relative, (std::vector<std::string>{".private.md", "Notes.MD", "Zeta.md", "a/b.md",
                                                "a.md", "alpha.md", "page.markdown", "z/a.md"}));
  EXPECT_FALSE(walk.truncated);

  auto tracked = collect_markdown_files(fx.dir.str(), [](std::string_view p) {
    return p.ends_with(".SVG");
  });
  EXPECT_EQ(tracked.files, std::vector<std::string>{fx.dir.str() + "/Drawing.SVG"});
}

// Names holding bytes below "/" ("-", ".", " ") sort differently by whole path than by
// component; the walk orders by component, each folder's notes where its name falls.
TEST(MarkdownWalk, OrdersByComponentWhateverTheNames) {
  TempDir dir;
  const std::vector<std::string> expected = {
      "a/a b.md", "a/a-b/x.md", "a/a-b.md", "a/a.b/y.md", "a/a.md", "a/ab.md", "a b.md", "a-b/z.md",
      "a-b.md", "a.b.md", "a.md", "b/c/d/e.md", "b/c.md", "b.md"};
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) dir.write(*it, "x");
  std::vector<std::string> relative;
  for (const auto& f : find_markdown_files(dir.str()).files) relative.push_back(f.substr(dir.str().size() + 1));
  EXPECT_EQ(relative, expected);
  EXPECT_TRUE(std::is_sorted(relative.begin(), relative.end(), path_less));
}

TEST(MarkdownWalk, FileCap) {
  TempDir dir;
  for (size_t count : {MAX_WALK_FILES, MAX_WALK_FILES + 1}) {
    FolderLister many = [&](const std::string& folder) {
      std::vector<FolderEntry> entries;
      if (folder != dir.str()) return entries;
      for (size_t i = 0; i < count; ++i) entries.push_back({"n" + std::to_string(i) + ".md", false});
      entries.push_back({"other.txt", false});
      return entries;
    };
    auto walk = find_markdown_files(dir.str(), many);
    EXPECT_EQ(walk.files.size(), MAX_WALK_FILES);
    EXPECT_EQ(walk.truncated, count > MAX_WALK_FILES);
  }
}

TEST(PathHelpers, StripRootAndOrder) {
  EXPECT_EQ(strip_root("/w/a/b.md", "/w"), "a/b.md");
  EXPECT_EQ(strip_root("/w/a/b.md", "/w/"), "a/b.md");
  EXPECT_EQ(strip_root("/w", "/w"), "");
  EXPECT_EQ(strip_root("/wx/a.md", "/w"), std::nullopt);
  EXPECT_EQ(strip_root("w/a.md", "/w"), std::nullopt);
  EXPECT_EQ(strip_root("/a.md", "/"), "a.md");
  EXPECT_TRUE(path_less("a/b.md", "a.md"));
  EXPECT_TRUE(path_less("a", "a/b"));
  EXPECT_FALSE(path_less("a.md", "a/b.md"));
  EXPECT_TRUE(path_less("B.md", "a.md"));
  EXPECT_EQ(file_stem("/w/Note.md"), "Note");
  EXPECT_EQ(file_stem("/w/.private.md"), ".private");
  EXPECT_EQ(file_stem("/w/.md"), ".md");
  EXPECT_EQ(file_stem("/w/\xff.md"), "");
}

}  // namespace
}  // namespace wren::workspace
