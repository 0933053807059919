// HTML export from a window: the text on screen is what is exported, a file already at the
// chosen path is replaced whole with nothing left beside it, the title is escaped, and a path
// that cannot be written raises an alert instead of reporting success.
#include <gtest/gtest.h>

#include <filesystem>

#include "view_model_fixture.hpp"

namespace wren::app {
namespace {

using wren::testing::read_all;

class HtmlExportTest : public ::testing::Test, public testing::ViewModelFixture {};

TEST_F(HtmlExportTest, TheTextOnScreenReplacesTheFileWholeUnderAnEscapedTitle) {
  const std::string note = notes.write("a<b>&c.md", "# Hi\n\nsaved");
  auto model = makeModel();
  model->openPath(note);
  settle();
  model->editorTextDidChange("# Hi\n\ntyped, not yet saved");
  const std::string out = notes.write("out.html", "an older export that is much longer than nothing");
  bool written = false;
  model->exportHtml(out, [&](bool ok) { written = ok; });
  settle();
  ASSERT_TRUE(written);
  const std::string html = read_all(out);
  EXPECT_NE(html.find("typed, not yet saved"), std::string::npos);
  EXPECT_EQ(html.find("an older export"), std::string::npos);
  EXPECT_NE(html.find("a&lt;b&gt;&amp;c"), std::string::npos) << html.substr(0, 400);
  EXPECT_EQ(html.find("<title>a<b>"), std::string::npos);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(notes.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a<b>&c.md", "out.html"}));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(HtmlExportTest, APathThatCannotBeWrittenRaisesAnAlert) {
  auto model = makeModel();
  model->editorTextDidChange("text");
  bool answered = false, written = true;
  model->exportHtml(notes.str() + "/no such folder/out.html", [&](bool ok) {
    answered = true;
    written = ok;
  });
  settle();
  ASSERT_TRUE(answered);
  EXPECT_FALSE(written);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(alerts[0].starts_with("Export Failed: ")) << alerts[0];
}

}  // namespace
}  // namespace wren::app
