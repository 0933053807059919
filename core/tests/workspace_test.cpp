/*
 * Checks the nested folder tree, the search over a built tree and the flat walk that lists
 * document paths, using temporary folders with links, hidden names and names that are not UTF-8.
 * Tree and walk follow different rules: the tree puts folders first, sorts by lower-cased name and
 * fails on an unreadable folder, while the walk sorts by path component and leaves that folder
 * out. Both take a replaceable folder lister, which lets a test make one folder fail or invent
 * thousands of files. One test rebuilds the tree with fresh look-ups and requires an equal result,
 * so a change of the tree's rules has to be made there too.
 */
#include "workspace.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "document.hpp"
#include "error.hpp"
#include "path_util.hpp"
#include "temp_dir.hpp"
#include "unicode.hpp"

namespace wren::workspace {
namespace {

namespace fs = std::filesystem;
using wren::testing::TempDir;

std::vector<std::string> names(const std::vector<WorkspaceNode>& nodes) {
  std::vector<std::string> out;
  for (const auto& n : nodes) out.push_back(n.name);
  return out;
}

// Looks at direct children only and compares the exact name. The pointer leads into the given
// node, so that node must outlive it. The result is null when there is no such child.
const WorkspaceNode* child(const WorkspaceNode& node, std::string_view name) {
  for (const auto& c : node.children) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// A lister that fails for one folder, as an unreadable folder does.
FolderLister failing_at(std::string bad) {
  // The path is captured by value because the lister is used after this function returns. It is
  // compared as text, so it must be spelled as the code under test spells it.
  return [bad](const std::string& folder) {
    if (folder == bad) throw WrenError::io_errno(EACCES);
    return list_folder(folder);
  };
}

struct SampleFolder {
  TempDir dir;
  SampleFolder() {
    // The names cover upper-case extensions, types that are not documents, an extension that
    // merely starts like a tracked one (svgz), hidden names and folders that the walk skips.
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
  // Folders come first, then files, each by lower-cased name: "a.md" is before "alpha.md" because
  // "." sorts below "l", and "Zeta.md" is last despite its capital. node_modules and target stay
  // in the tree, unlike in the walk.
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
  // The root's own slash is used as the separator, so the path has no double slash.
  EXPECT_EQ(child(slashed, "z")->absolute_path, fx.dir.str() + "/z");
  EXPECT_EQ(child(slashed, "z")->relative_path, "z");
}

TEST(WorkspaceTree, LinkCycleShownOnceAndDepthLimit) {
  TempDir dir;
  dir.write("sub/n.md", "x");
  // The link leads back to the root, which has been visited by then. It is shown as a folder
  // without children, which ends the cycle.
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
  // The root has depth 0, so 65 steps lead to the folder at depth 65. The 66th folder and its leaf
  // exist on disk but do not appear.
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
  // A missing path and a path to a file are refused with the same message, which repeats the root
  // as it was given.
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
    // One unreadable folder below the root fails the whole tree, and the message names that folder
    // and not the root.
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

TEST(WorkspaceTree, AFolderOfTheTreeIsListedAsTheWholeTreeListsIt) {
  SampleFolder fx;
  fx.dir.write("a/deeper/c.md", "x");
  const auto tree = WorkspaceManager::build_tree(fx.dir.str());
  for (const char* relative : {"", "a", "a/deeper"}) {
    const WorkspaceNode* expected = &tree;
    std::string_view rest = relative;
    // next_component takes one name off the front of rest and gives an empty one at the end. For
    // "a/deeper" this goes down twice, and for "" it stays at the root.
    for (auto part = next_component(rest); !part.empty(); part = next_component(rest)) expected = child(*expected, part);
    ASSERT_TRUE(expected) << relative;
    const std::string folder = *relative ? join_path(fx.dir.str(), relative) : fx.dir.str();
    // Equality includes the paths, so those in the subtree remain relative to the workspace root:
    // "a/deeper/c.md", not "c.md".
    EXPECT_EQ(WorkspaceManager::build_subtree(fx.dir.str(), folder, true), *expected) << relative;
    // Its own entries alone: the same names in the same order, folders without children.
    WorkspaceNode shallow = *expected;
    for (auto& entry : shallow.children) entry.children.clear();
    EXPECT_EQ(WorkspaceManager::build_subtree(fx.dir.str(), folder, false), shallow) << relative;
  }
}

TEST(WorkspaceTree, AFolderOutsideTheTreeIsRefused) {
  SampleFolder fx;
  fx.dir.write("a/.hidden/n.md", "x");
  fx.dir.write("a/deeper/c.md", "x");
  const std::string root = fx.dir.str() + "/a";
  // z exists beside this root, so the paths with ".." are refused for leaving the tree and not for
  // being absent. The others are a hidden folder, the parent of the root, a file and a missing
  // name.
  for (const std::string& folder : {root + "/../z", root + "/.hidden", root + "/deeper/../../z", fx.dir.str(),
                                    root + "/b.md", root + "/gone"}) {
    try {
      WorkspaceManager::build_subtree(root, folder, false);
      ADD_FAILURE() << folder;
    } catch (const WrenError& e) {
      EXPECT_TRUE(e.is<GenericError>()) << folder;
    }
  }
}

TEST(WorkspaceTree, NamesThatAreNotText) {
  TempDir dir;
  dir.write("\xff.md", "x");
  dir.write(".\xfe.md", "x");  // not text, so not hidden by the leading-dot test
  dir.write("\xfd/n.md", "x");
  auto tree = WorkspaceManager::build_tree(dir.str());
  ASSERT_EQ(tree.children.size(), 3u);
  EXPECT_TRUE(tree.children[0].is_directory);
  // A name that is not UTF-8 becomes empty, while the paths show the replacement character in its
  // place.
  EXPECT_EQ(tree.children[0].name, "");
  EXPECT_EQ(tree.children[0].children[0].relative_path, "\ufffd/n.md");
  EXPECT_EQ(tree.children[0].children[0].absolute_path, dir.str() + "/\ufffd/n.md");
  EXPECT_EQ(tree.children[1].name, "");
  EXPECT_EQ(tree.children[2].name, "");

  // The walk lists such files but does not enter such folders.
  auto walk = find_markdown_files(dir.str());
  // The walk returns the raw bytes, with which the files can still be opened. The bytes are
  // compared as unsigned values, so "." comes before \xff.
  EXPECT_EQ(walk.files, (std::vector<std::string>{dir.str() + "/.\xfe.md", dir.str() + "/\xff.md"}));
}

TEST(WorkspaceSearch, NameThenRelativePath) {
  TempDir dir;
  for (const char* f : {"notes/alpha.md", "Zeta.md", "beta.svg", "b/alpha.md", "Alpha.md"}) dir.write(f, "x");
  auto tree = WorkspaceManager::build_tree(dir.str());
  // An empty query returns each file of the tree and no folders.
  auto all = WorkspaceManager::search(tree, "");
  // Sorted by lower-cased name alone; equal names keep the visiting order (folders first).
  std::vector<std::string> relative;
  for (const auto& n : all) relative.push_back(n.relative_path);
  EXPECT_EQ(relative, (std::vector<std::string>{"b/alpha.md", "notes/alpha.md", "Alpha.md",
                                                "beta.svg", "Zeta.md"}));
  // The query is lower-cased, and it matches through the relative path, since no file name
  // contains a slash.
  auto by_path = WorkspaceManager::search(tree, "NOTES/a");
  ASSERT_EQ(by_path.size(), 1u);
  EXPECT_EQ(by_path[0].relative_path, "notes/alpha.md");
  EXPECT_TRUE(WorkspaceManager::search(tree, "notes").size() == 1u);
  EXPECT_TRUE(WorkspaceManager::search(tree, "zz").empty());
  // A space is searched for as it is and not trimmed to the empty query, which would return
  // everything.
  EXPECT_TRUE(WorkspaceManager::search(tree, " ").empty());
}

// The tree as its rules read with a fresh look-up of every entry and every path spelled out
// from scratch: the tree taken from the folder listings must equal it.
WorkspaceNode looked_up_node(const std::string& path, const std::string& root, size_t depth,
                             std::set<std::string>& visited) {
  WorkspaceNode node;
  auto name = path_util::final_component(path);
  // The name stays empty when it is not valid UTF-8, as the tree requires.
  if (name && path_util::is_valid_utf8(*name)) node.name = *name;
  node.absolute_path = path_util::lossy_utf8(path);
  node.relative_path = path_util::lossy_utf8(strip_root(path, root).value_or(""));
  std::error_code ec;
  // This follows links, so a link to a folder is a folder. A broken link gives false and is
  // treated as a file.
  node.is_directory = fs::is_directory(path, ec);
  // A folder beyond the limit is still listed, because its node is returned before its entries are
  // read.
  if (!node.is_directory || depth > MAX_TREE_DEPTH) return node;
  std::error_code resolve_error;
  auto canonical = fs::canonical(path, resolve_error);
  // The resolved path identifies a folder however it is reached. A second visit, by a link or a
  // cycle, returns the node without children.
  if (resolve_error || !visited.insert(canonical.string()).second) return node;
  std::vector<std::pair<std::string, WorkspaceNode>> children;
  for (const auto& entry : list_folder(path)) {
    // The hidden test applies only to names that are text, so ".\xfe.md" is kept.
    if (path_util::is_valid_utf8(entry.name) && document::is_hidden_name(entry.name)) continue;
    const std::string child = join_path(path, entry.name);
    if (!fs::is_directory(child, ec) && !git_service::is_tracked_document_path(entry.name)) continue;
    // Children are built in listing order, before the sort. When two entries lead to the same
    // folder, the one listed first gets its contents, so sorting earlier could move them to the
    // other.
    children.emplace_back(unicode::lower(path_util::lossy_utf8(entry.name)),
                          looked_up_node(child, root, depth + 1, visited));
  }
  // Different unreadable names can give the same lossy key. The stable sort then keeps them in
  // listing order.
  std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
    if (a.second.is_directory != b.second.is_directory) return a.second.is_directory;
    return a.first < b.first;
  });
  for (auto& [key, child] : children) node.children.push_back(std::move(child));
  return node;
}

// Every file node of the tree, visited as the search visits them.
void files_of(const WorkspaceNode& node, std::vector<const WorkspaceNode*>& out) {
  // The pointers lead into the tree, so it has to stay alive and unchanged while they are used.
  if (!node.is_directory) out.push_back(&node);
  for (const auto& child : node.children) files_of(child, out);
}

TEST(WorkspaceTree, ListingsGiveTheTreeOfFreshLookUps) {
  TempDir dir;
  for (const char* f : {"\u00c4rger.md", "\u00c9COLE/\u03a9mega.md", "\u00c9COLE/sub/deep.MD", "\xff.md",
                        "\xfd/n.md", "caf\xc3/x.md", ".hidden/x.md", ".top.md", "KELVIN\u212a.md",
                        "\u0130stanbul.md", "a.md", "B.svg", "note.txt", "node_modules/y.md", "folder.md/inner.md"}) {
    dir.write(f, "x");
  }
  fs::create_directory_symlink(dir.path() / "\u00c9COLE", dir.path() / "linked");
  fs::create_directory_symlink(dir.path(), dir.path() / "\u00c9COLE" / "up");
  fs::create_directory_symlink(dir.path() / ".hidden", dir.path() / "shown");
  fs::create_symlink(dir.path() / "a.md", dir.path() / "alias.md");
  fs::create_symlink(dir.path() / "missing.md", dir.path() / "gone.md");
  // This broken link is neither a folder nor a document by its name, so it is left out, while
  // gone.md above is kept as a file.
  fs::create_symlink(dir.path() / "missing", dir.path() / "gone-folder");
  fs::create_directory_symlink(dir.path() / "\u00c9COLE" / "sub", dir.path() / "sublink.md");

  // The same folder in three spellings: the paths of the nodes are built from the root as given,
  // so each spelling needs its own expected tree.
  for (const std::string& root : {dir.str(), dir.str() + "/", dir.str() + "/./"}) {
    SCOPED_TRACE(root);
    // A new set for each root, since folders remembered from the previous round would appear
    // without children.
    std::set<std::string> visited;
    const WorkspaceNode expected = looked_up_node(root, root, 0, visited);
    const WorkspaceNode tree = WorkspaceManager::build_tree(root);
    EXPECT_EQ(tree, expected);

    // The links to folders are folders; the one to a file and the broken one are files.
    const WorkspaceNode* linked = child(tree, "linked");
    ASSERT_NE(linked, nullptr);
    EXPECT_TRUE(linked->is_directory);
    EXPECT_TRUE(child(tree, "shown")->is_directory);  // a link to a hidden folder
    EXPECT_FALSE(child(tree, "alias.md")->is_directory);
    EXPECT_FALSE(child(tree, "gone.md")->is_directory);
    EXPECT_TRUE(child(tree, "sublink.md")->is_directory);
    EXPECT_EQ(child(tree, ".top.md"), nullptr);

    // The search over the tree keeps the plain rule: lower-cased name, else lower-cased path.
    std::vector<const WorkspaceNode*> files;
    files_of(tree, files);
    // "kelvink" matches only if the Kelvin sign is lower-cased to "k". The replacement character
    // is found through paths alone, because the names that hold it are empty.
    for (const char* query : {"", "a", "\u00e4", "\u00c4RGER", "\u00e9cole/\u03c9", "linked/", "k", "kelvink",
                              "i", "i\u0307", "\u0130", "\ufffd", "caf\ufffd", ".md", "sub/", "zz", " "}) {
      SCOPED_TRACE(query);
      const std::string q = unicode::lower(query);
      std::vector<std::pair<std::string, const WorkspaceNode*>> matching;
      for (const WorkspaceNode* file : files) {
        if (unicode::lower(file->name).find(q) != std::string::npos ||
            unicode::lower(file->relative_path).find(q) != std::string::npos) {
          matching.emplace_back(unicode::lower(file->name), file);
        }
      }
      // Files with equal names keep the order in which the tree was visited, so the sort must be
      // stable and must not compare paths.
      std::stable_sort(matching.begin(), matching.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<WorkspaceNode> wanted;
      for (const auto& [key, file] : matching) wanted.push_back(*file);
      EXPECT_EQ(WorkspaceManager::search(tree, query), wanted);
    }
  }
}

TEST(MarkdownWalk, ListsHiddenFilesSkipsFoldersAndSorts) {
  SampleFolder fx;
  fx.dir.write(".hidden/inner.md", "x");
  // The link leads back to the root. Following it again would list the files a second time under
  // z/loop.
  fs::create_directory_symlink(fx.dir.path(), fx.dir.path() / "z" / "loop");
  auto walk = find_markdown_files(fx.dir.str());
  std::vector<std::string> relative;
  for (const auto& f : walk.files) relative.push_back(f.substr(fx.dir.str().size() + 1));
  // Hidden files are listed, but hidden folders, node_modules and target are not entered. Capitals
  // come first because bytes are compared, and "a/b.md" precedes "a.md" because the component "a"
  // is shorter.
  EXPECT_EQ(relative, (std::vector<std::string>{".private.md", "Notes.MD", "Zeta.md", "a/b.md",
                                                "a.md", "alpha.md", "page.markdown", "z/a.md"}));
  EXPECT_FALSE(walk.truncated);

  // The given test decides which files are kept. It respects case, and it replaces the markdown
  // rule, so no note is in the result.
  auto tracked = collect_markdown_files(fx.dir.str(), [](std::string_view p) {
    return p.ends_with(".SVG");
  });
  EXPECT_EQ(tracked.files, std::vector<std::string>{fx.dir.str() + "/Drawing.SVG"});
}

// Names holding bytes below "/" ("-", ".", " ") sort differently by whole path than by
// component; the walk orders by component, each folder's notes where its name falls.
TEST(MarkdownWalk, OrdersByComponentWhateverTheNames) {
  TempDir dir;
  // By whole path "a-b/z.md" would come before "a/a.md", because "-" is below "/". By component
  // "a" is a prefix of "a-b" and comes first.
  const std::vector<std::string> expected = {
      "a/a b.md", "a/a-b/x.md", "a/a-b.md", "a/a.b/y.md", "a/a.md", "a/ab.md", "a b.md", "a-b/z.md",
      "a-b.md", "a.b.md", "a.md", "b/c/d/e.md", "b/c.md", "b.md"};
  // Written in reverse, so files returned in the order of creation would not pass by chance.
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) dir.write(*it, "x");
  std::vector<std::string> relative;
  for (const auto& f : find_markdown_files(dir.str()).files) relative.push_back(f.substr(dir.str().size() + 1));
  EXPECT_EQ(relative, expected);
  EXPECT_TRUE(std::is_sorted(relative.begin(), relative.end(), path_less));
}

TEST(MarkdownWalk, FileCap) {
  TempDir dir;
  // Tests both sides of the limit: exactly full is not truncated, and one more file is.
  for (size_t count : {MAX_WALK_FILES, MAX_WALK_FILES + 1}) {
    FolderLister many = [&](const std::string& folder) {
      std::vector<FolderEntry> entries;
      if (folder != dir.str()) return entries;
      for (size_t i = 0; i < count; ++i) entries.push_back({"n" + std::to_string(i) + ".md", false});
      // A file that is not a document must not count towards the cap, or the exactly full case
      // would be reported as truncated.
      entries.push_back({"other.txt", false});
      return entries;
    };
    auto walk = find_markdown_files(dir.str(), many);
    EXPECT_EQ(walk.files.size(), MAX_WALK_FILES);
    EXPECT_EQ(walk.truncated, count > MAX_WALK_FILES);
  }
}

// Folders are listed ahead on several threads; the walk still keeps the files one reader
// going down its stack would keep, and follows a folder reached twice by the path it meets
// first: here the link "zlink" to f050, the last entry of the root.
TEST(MarkdownWalk, ManyFoldersCappedAsOneReaderWould) {
  TempDir dir;
  for (int f = 0; f < 100; ++f) fs::create_directories(dir.path() / fmt::format("f{:03}", f));
  fs::create_directory_symlink(dir.path() / "f050", dir.path() / "zlink");
  // With this number, 99 folders give 19,899 files and leave room for 101 more, so the cap falls
  // inside the last folder and not between two.
  constexpr int kFilesPerFolder = 201;
  // The real listing supplies the folders and the link, and the notes are added in memory. The
  // lister changes no shared state, because several threads may call it at once.
  const FolderLister fabricated = [&](const std::string& folder) {
    std::vector<FolderEntry> entries = list_folder(folder);
    // The result depends on the order of entries, and the order on disk is arbitrary. Sorting puts
    // zlink last, so it is the first taken from the stack.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (folder != dir.str()) {
      for (int n = 0; n < kFilesPerFolder; ++n) entries.push_back({fmt::format("n{:03}.md", n), false});
    }
    return entries;
  };
  const auto walk = find_markdown_files(dir.str(), fabricated);
  EXPECT_TRUE(walk.truncated);
  ASSERT_EQ(walk.files.size(), MAX_WALK_FILES);
  EXPECT_TRUE(std::is_sorted(walk.files.begin(), walk.files.end(), path_less));
  auto count_in = [&](std::string_view folder) {
    return std::count_if(walk.files.begin(), walk.files.end(), [&](const std::string& f) {
      return f.starts_with(dir.str() + "/" + std::string(folder) + "/");
    });
  };
  EXPECT_EQ(count_in("zlink"), kFilesPerFolder);
  // The folder was already visited through zlink, so its own name contributes nothing.
  EXPECT_EQ(count_in("f050"), 0);
  EXPECT_EQ(count_in("f001"), kFilesPerFolder);
  // Visited last, f000 fills the cap with its first files: 99 folders of 201 came before.
  ASSERT_EQ(count_in("f000"), 101);
  // The last folder visited is the first in the result, because the files are sorted after the cap
  // has chosen them.
  EXPECT_EQ(walk.files.front(), dir.str() + "/f000/n000.md");
  EXPECT_EQ(walk.files[100], dir.str() + "/f000/n100.md");
}

TEST(MarkdownWalk, DepthLimit) {
  TempDir dir;
  std::string folder;
  // in.md lies in a folder at exactly the allowed depth and is kept. out.md lies one folder deeper
  // and is left out.
  for (size_t i = 0; i < MAX_TREE_DEPTH; ++i) folder += "d/";
  dir.write(folder + "in.md", "x");
  dir.write(folder + "d/out.md", "x");
  dir.write("top.md", "x");
  EXPECT_EQ(find_markdown_files(dir.str()).files,
            (std::vector<std::string>{dir.str() + "/" + folder + "in.md", dir.str() + "/top.md"}));
}

TEST(PathHelpers, StripRootAndOrder) {
  EXPECT_EQ(strip_root("/w/a/b.md", "/w"), "a/b.md");
  EXPECT_EQ(strip_root("/w/a/b.md", "/w/"), "a/b.md");
  // The root itself gives an empty path, which differs from nullopt for a path outside the root.
  EXPECT_EQ(strip_root("/w", "/w"), "");
  // The root has to match whole components, so "/wx" is not inside "/w".
  EXPECT_EQ(strip_root("/wx/a.md", "/w"), std::nullopt);
  EXPECT_EQ(strip_root("w/a.md", "/w"), std::nullopt);
  EXPECT_EQ(strip_root("/a.md", "/"), "a.md");
  EXPECT_TRUE(path_less("a/b.md", "a.md"));
  EXPECT_TRUE(path_less("a", "a/b"));
  EXPECT_FALSE(path_less("a.md", "a/b.md"));
  // Names are compared by byte without regard to letter case rules, so a capital "B" precedes "a".
  // The tree's order is different.
  EXPECT_TRUE(path_less("B.md", "a.md"));
  EXPECT_EQ(file_stem("/w/Note.md"), "Note");
  // A leading dot does not start an extension: ".private.md" loses only ".md", and ".md" alone
  // stays whole.
  EXPECT_EQ(file_stem("/w/.private.md"), ".private");
  EXPECT_EQ(file_stem("/w/.md"), ".md");
  EXPECT_EQ(file_stem("/w/\xff.md"), "");
}

}  // namespace
}  // namespace wren::workspace
