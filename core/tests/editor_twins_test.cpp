// The editor page's own scripts answer these same cases (web/tests/editor_twins.test.js).
#include <gtest/gtest.h>

#include "active_block.hpp"
#include "file_io.hpp"
#include "json/value.hpp"
#include "svg_paste.hpp"

namespace wren {
namespace {

// Returns a copy of the group, since the parsed document ends with this function. The group has to
// be in the file and be an array.
json::Value::Array cases(std::string_view group) {
  const auto all = json::Value::parse(file_io::read_file(WREN_CASES_DIR "/editor_twins.json"));
  return *all.find(group)->get_if<json::Value::Array>();
}
std::string str(const json::Value& v, std::string_view key) { return std::string(*v.find(key)->get_if<json::Value::String>()); }
// A parsed integer may be held as unsigned or signed, so both forms are tried.
uint32_t num(const json::Value& v, std::string_view key) {
  const json::Value& n = *v.find(key);
  if (const auto* u = n.get_if<uint64_t>()) return static_cast<uint32_t>(*u);
  return static_cast<uint32_t>(*n.get_if<int64_t>());
}

TEST(EditorTwinCases, ActiveBlockAt) {
  const auto table = cases("activeBlockAt");
  for (const auto& c : table) {
    // Prints the whole case as JSON when a check fails, as the loop gives no other hint of which
    // one it was.
    SCOPED_TRACE(c.dump());
    const auto got = active_block::active_block_at(str(c, "text"), num(c, "line"), num(c, "column"));
    const auto& expect = *c.find("expect");
    // A null in the case file stands for "no block at this position", which is an empty optional
    // here.
    if (expect.is_null()) {
      EXPECT_EQ(got, std::nullopt);
    } else {
      // The outer parentheses keep the macro from taking the comma between the braces as one
      // between its own arguments.
      EXPECT_EQ(got, (active_block::ActiveBlockInfo{str(expect, "type"), str(expect, "content")}));
    }
  }
}

TEST(EditorTwinCases, IsInCodeBlock) {
  const auto table = cases("isInCodeBlock");
  for (const auto& c : table) {
    SCOPED_TRACE(c.dump());
    EXPECT_EQ(active_block::is_in_code_block(str(c, "text"), num(c, "start"), num(c, "end")),
              *c.find("expect")->get_if<bool>());
  }
}

TEST(EditorTwinCases, SvgPasteBlock) {
  const auto table = cases("svgPasteBlock");
  for (const auto& c : table) {
    SCOPED_TRACE(c.dump());
    // The same text can have different answers depending on atLineStart, so the case file gives it
    // explicitly.
    const auto got = svg_paste::svg_paste_block(str(c, "text"), *c.find("atLineStart")->get_if<bool>());
    const auto& expect = *c.find("expect");
    if (expect.is_null()) {
      EXPECT_EQ(got, std::nullopt);
    } else {
      EXPECT_EQ(got, std::string(*expect.get_if<json::Value::String>()));
    }
  }
}

}  // namespace
}  // namespace wren
