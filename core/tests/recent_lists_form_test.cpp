/*
 * Pins the JSON text of the recent files list, the recent workspaces list and the path index, and
 * which inputs their readers take or refuse. It works on strings alone, with no file access. The
 * files list and the index can be read as an object by field name or as an array by position, so
 * both shapes appear below.
 */
#include <gtest/gtest.h>

#include <string>

#include "error.hpp"
#include "file_log_path_index.hpp"
#include "recent_files.hpp"
#include "recent_workspaces.hpp"

namespace {

using namespace wren::recent_files;
using namespace wren::recent_workspaces;
using namespace wren::file_log_path_index;
using wren::WrenError;

TEST(RecentListsForm, ClearedListsGoldenBytes) {
  EXPECT_EQ(recent_files_to_json({}), "{\"files\":[]}");
  EXPECT_EQ(recent_workspaces_to_json({}), "{\"workspaces\":[]}");
  EXPECT_EQ(recent_files_to_json({{"/a/b.md", "/c \"q\".md"}}), R"({"files":["/a/b.md","/c \"q\".md"]})");
  EXPECT_EQ(recent_workspaces_from_json(recent_workspaces_to_json({{"/w"}})).workspaces,
            std::vector<std::string>{"/w"});
}

TEST(RecentListsForm, Reading) {
  EXPECT_EQ(recent_files_from_json(R"( {"other":{"x":[1]},"files":["/a","/b"]})").files,
            (std::vector<std::string>{"/a", "/b"}));
  // The outer array is the record by position and the inner one its files field.
  EXPECT_EQ(recent_files_from_json(R"([["/a"]])").files, std::vector<std::string>{"/a"});
  EXPECT_EQ(recent_files_from_json("{\"files\":[]}\n").files.size(), 0u);
  for (const char* bad : {"{}", R"({"files":[],"files":[]})", R"({"files":["/a",]})",
                          R"({"files":["/a")", R"({"files":[1]})", R"({"files":"/a"})", "{\"files\":[]}x",
                          "[]", R"([["/a"],1])", "\"s\"", "null", "true", "3"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(recent_files_from_json(bad), WrenError);
  }
  try {
    recent_workspaces_from_json("{}");
    FAIL();
  } catch (const WrenError& e) {
    // Column 2 is the closing brace, where the missing field is noticed.
    EXPECT_EQ(e.as<wren::JsonError>().message, "missing field `workspaces` at line 1 column 2");
  }
}

TEST(PathIndexForm, WritesAndReads) {
  PathIndex index;
  EXPECT_EQ(path_index_to_json(index), R"({"last_head":null,"paths":{}})");
  index.last_head = "abc";
  index.paths["notes/a.md"] = {"c1", "c2"};
  index.paths["b.md"] = {};
  std::string text = path_index_to_json(index);
  // Paths come out sorted, so b.md precedes notes/a.md although it was added later.
  EXPECT_EQ(text, R"({"last_head":"abc","paths":{"b.md":[],"notes/a.md":["c1","c2"]}})");
  EXPECT_EQ(path_index_from_json(text), index);

  EXPECT_EQ(path_index_from_json(R"({"paths":{}})"), PathIndex{});
  EXPECT_EQ(path_index_from_json(R"({"last_head":null,"paths":{}})"), PathIndex{});
  // A repeated path is not an error, unlike a repeated files field above: the last list wins.
  EXPECT_EQ(path_index_from_json(R"({"paths":{"a":["1"],"a":["2"]}})").paths.at("a"),
            std::vector<std::string>{"2"});
  // The byte \xc3 followed by ( is not valid UTF-8, and the positional form needs exactly two
  // values.
  for (const char* bad : {R"({"last_head":"x"})", R"({"paths":{"a":[1]}})", R"({"paths":[]})",
                          "{\"paths\":{\"\xc3(\":[]}}", R"([null])", R"([null,{},1])"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(path_index_from_json(bad), WrenError);
  }
  EXPECT_EQ(path_index_from_json(R"([null,{}])"), PathIndex{});
}

}  // namespace
