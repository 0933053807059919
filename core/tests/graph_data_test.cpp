/*
 * Builds link graphs from small folders of notes and compares nodes and edges, order included.
 * Notes become nodes, and so do link targets that match no note, marked as missing. The workspace
 * scope returns the whole graph, while the local scope keeps the neighbourhood of the open
 * document, whose unsaved text replaces its file. A further function first picks the folder to
 * scan from the document and the workspace root.
 */
#include "graph_data.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "temp_dir.hpp"

namespace wren::graph {
namespace {

using wren::testing::TempDir;

std::vector<std::string> ids(const GraphData& data) {
  std::vector<std::string> out;
  for (const auto& node : data.nodes) out.push_back(node.id);
  return out;
}

std::vector<std::string> edge_texts(const GraphData& data, const std::string& root) {
  // Only a leading root and its slash are cut, so "<root>/a.md" becomes "a.md" while the id of a
  // missing target such as "Ghost" stays whole.
  auto strip = [&](const std::string& id) { return id.starts_with(root + "/") ? id.substr(root.size() + 1) : id; };
  std::vector<std::string> out;
  for (const auto& edge : data.edges) out.push_back(strip(edge.source) + ">" + strip(edge.target));
  return out;
}

TEST(GraphData, NotesMissingTargetsAndEdges) {
  TempDir dir;
  const std::string root = dir.str();
  // [[b]] and [[B.md|again]] reach the same note and must give a single edge, and the link to
  // itself counts as one. "Ghost" and "ghost" match no note, so their spelling keeps them apart as
  // two nodes.
  dir.write("a.md", "# Alpha\n[[b]] and [[B.md|again]] and [[a]] and [[Ghost]] and [[zed]] and [[/0/q]]");
  dir.write("b.md", "[[Ghost]] [[ghost]]");
  dir.write("sub/c.md", "`[[b]]` in code");

  auto data = build_graph(root, GraphScope::Workspace, std::nullopt, "");
  EXPECT_FALSE(data.truncated);
  // Notes and missing nodes interleave by byte order.
  const std::vector<std::string> want_ids = {"/0/q", root + "/a.md", root + "/b.md", root + "/sub/c.md",
                                             "Ghost", "ghost", "zed"};
  EXPECT_EQ(ids(data), want_ids);
  EXPECT_EQ(data.nodes[1], (GraphNode{root + "/a.md", "Alpha", root + "/a.md", true}));
  EXPECT_EQ(data.nodes[4], (GraphNode{"Ghost", "Ghost", std::nullopt, false}));
  // Edges are ordered by full ids, not by the shortened text shown here: b.md comes before Ghost
  // because its id starts with '/', which sorts below 'G'.
  const std::vector<std::string> want_edges = {"a.md>/0/q", "a.md>a.md", "a.md>b.md", "a.md>Ghost", "a.md>zed",
                                               "b.md>Ghost", "b.md>ghost"};
  EXPECT_EQ(edge_texts(data, root), want_edges);
}

TEST(GraphData, OpenDocumentTextStandsInForItsFile) {
  TempDir dir;
  const std::string root = dir.str();
  dir.write("a.md", "[[old]]");
  dir.write("b.md", "");
  // The file on disk links to "old", so an edge to that name would mean the passed text was
  // ignored.
  auto data = build_graph(root, GraphScope::Workspace, root + "/a.md", "[[b]]");
  EXPECT_EQ(edge_texts(data, root), std::vector<std::string>{"a.md>b.md"});
}

TEST(GraphData, LocalScopeIsTwoLinksEitherWay) {
  TempDir dir;
  const std::string root = dir.str();
  dir.write("a.md", "[[b]]");
  dir.write("b.md", "[[c]]");
  dir.write("c.md", "[[d]]");
  dir.write("d.md", "");
  dir.write("in.md", "[[a]]");  // links towards the document count as well
  dir.write("far.md", "[[in]]");

  auto data = build_graph(root, GraphScope::Local, root + "/a.md", "[[b]]");
  // Counted from a.md, b and in are one link away, c and far are two, and d is three. Leaving out
  // d also removes the edge from c to it.
  const std::vector<std::string> want_ids = {root + "/a.md", root + "/b.md", root + "/c.md", root + "/far.md",
                                             root + "/in.md"};
  EXPECT_EQ(ids(data), want_ids);
  const std::vector<std::string> want_edges = {"a.md>b.md", "b.md>c.md", "far.md>in.md", "in.md>a.md"};
  EXPECT_EQ(edge_texts(data, root), want_edges);

  // The whole-workspace scope ignores the document.
  EXPECT_EQ(build_graph(root, GraphScope::Workspace, root + "/a.md", "[[b]]").nodes.size(), 6u);
}

TEST(GraphData, LocalScopeStopsAtSixtyNodes) {
  TempDir dir;
  const std::string root = dir.str();
  std::string hub;
  for (int i = 0; i < 100; ++i) {
    // Each of the 100 notes links to second.md, which puts it two links from the hub. Three-digit
    // names make byte order agree with number order.
    dir.write(fmt::format("n{:03}.md", i), "[[second]]");
    hub += fmt::format("[[n{:03}]] ", i);
  }
  dir.write("hub.md", hub);
  dir.write("second.md", "");

  auto data = build_graph(root, GraphScope::Local, root + "/hub.md", hub);
  ASSERT_EQ(data.nodes.size(), 60u);
  EXPECT_EQ(data.nodes.front().id, root + "/hub.md");
  // Sixty nodes are the hub plus the first 59 of its links, n000 to n058, which leaves 59 edges,
  // one from the hub to each.
  EXPECT_EQ(data.nodes.back().id, root + "/n058.md");
  // second.md is two links away but arrives after the cap.
  EXPECT_EQ(data.edges.size(), 59u);
  for (const auto& edge : data.edges) EXPECT_EQ(edge.source, root + "/hub.md");
}

TEST(GraphData, DocumentChoosesTheFolder) {
  TempDir dir;
  const std::string root = dir.str() + "/work";
  dir.write("work/in.md", "[[x]]");
  dir.write("elsewhere/note.md", "");
  dir.write("elsewhere/other.md", "");
  dir.write("workshop/note.md", "");

  // The root has a trailing slash here, which must not end up doubled in the ids.
  auto inside = build_document_graph(GraphScope::Workspace, root + "/in.md", "[[x]]", root + "/");
  EXPECT_EQ(ids(inside), (std::vector<std::string>{root + "/in.md", "x"}));

  // Outside the workspace (even when the root is a textual prefix), the document's own folder.
  auto outside = build_document_graph(GraphScope::Workspace, dir.str() + "/workshop/note.md", "", root);
  // "/workshop" starts with the text "/work", so the comparison has to end at a path separator.
  // Otherwise this note would be taken as part of the workspace.
  EXPECT_EQ(ids(outside), (std::vector<std::string>{dir.str() + "/workshop/note.md"}));
  auto no_root = build_document_graph(GraphScope::Workspace, dir.str() + "/elsewhere/note.md", "", std::nullopt);
  EXPECT_EQ(no_root.nodes.size(), 2u);

  // Without a document the graph is empty in both scopes, even though a root is given.
  for (auto scope : {GraphScope::Local, GraphScope::Workspace}) {
    EXPECT_EQ(build_document_graph(scope, std::nullopt, "[[x]]", root), GraphData{});
  }
}

TEST(GraphData, RetainKeepsOrder) {
  std::vector<GraphNode> nodes = {{"a", "a", "a", true}, {"b", "b", std::nullopt, false}, {"c", "c", "c", true}};
  std::vector<GraphEdge> edges = {{"a", "b"}, {"a", "c"}, {"c", "a"}, {"c", "c"}};
  // The ids are passed as c, a, yet the kept entries stay in their original order. An edge needs
  // both ends in the set, so a to b is dropped.
  retain_nodes_in_ids(nodes, {"c", "a"});
  retain_edges_within_ids(edges, {"c", "a"});
  EXPECT_EQ(nodes, (std::vector<GraphNode>{{"a", "a", "a", true}, {"c", "c", "c", true}}));
  EXPECT_EQ(edges, (std::vector<GraphEdge>{{"a", "c"}, {"c", "a"}, {"c", "c"}}));
}

}  // namespace
}  // namespace wren::graph
