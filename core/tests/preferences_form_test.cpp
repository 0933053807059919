/*
 * Fixes the JSON form of the user preferences: the exact bytes written for the default record, the
 * shapes accepted on reading and the messages for refused text. Everything goes through
 * `preferences_to_json` and `preferences_from_json` in memory, with no file involved. Many inputs
 * start from one minimal valid fragment and add or replace a single member, so the outcome depends
 * on that member.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "error.hpp"
#include "preferences.hpp"

namespace {

using namespace wren::preferences;
using wren::WrenError;

// The braces are left off so that more members can be appended. `selected_theme` must stay first,
// because tests replace it by cutting at the first comma.
const std::string required =
    R"("selected_theme":"System","editor_font_size":14,"selected_syntax_theme":"Default",)"
    R"("ai_config":{"provider":"p","endpoint":"e","model":"m"})";

// `extra` must be empty or begin with its own comma.
std::string with(const std::string& extra) { return "{" + required + extra + "}"; }

TEST(PreferencesFile, DefaultRecordGoldenBytes) {
  const std::string expected =
      R"({"selected_theme":"System","editor_font_size":14.0,"selected_syntax_theme":"Default",)"
      R"("ai_config":{"provider":"quenlo","endpoint":"http://127.0.0.1:8181/v1/chat/completions",)"
      R"("model":"Llama-3.2-3B-Instruct-Q8_0","api_key":null},"workspace_path":null,)"
      R"("telemetry_prompt_enabled":false,"telemetry_endpoint":"","feedback_endpoint":")" +
      default_feedback_endpoint() +
      R"(","daily_notes":{"folder":"Daily","template_path":"daily-template.md"},)"
      R"("bibliography_path":null,"citation_style":null,"outside_change_merge":"Automatic",)"
      R"("default_publishing_profile_id":null})";
  // Compares whole text, so key order, the `14.0` spelling and the explicit nulls are all part of
  // the form.
  EXPECT_EQ(preferences_to_json(UserPreferences{}), expected);
  EXPECT_EQ(preferences_from_json(expected), UserPreferences{});
  EXPECT_EQ(default_feedback_endpoint().rfind("https://", 0), 0u);
  // Nine is the length of "/feedback".
  EXPECT_EQ(default_feedback_endpoint().substr(default_feedback_endpoint().size() - 9), "/feedback");
}

TEST(PreferencesFile, ApiKeyIsNeverWritten) {
  UserPreferences p;
  p.ai_config.api_key = "sk-secret";
  std::string text = preferences_to_json(p);
  EXPECT_EQ(text.find("sk-secret"), std::string::npos);
  EXPECT_NE(text.find(R"("api_key":null)"), std::string::npos);
  // The written null reads back as no key at all, not as an empty one.
  EXPECT_FALSE(preferences_from_json(text).ai_config.api_key);

  UserPreferences read = preferences_from_json(
      "{" + std::string(R"("selected_theme":"System","editor_font_size":14,"selected_syntax_theme":"Default",)") +
      R"("ai_config":{"provider":"p","endpoint":"e","model":"m","api_key":"k"}})");
  // Only writing drops the key; one already present in the text is still read.
  EXPECT_EQ(read.ai_config.api_key, "k");
}

TEST(PreferencesFile, OnlyTheFourRequiredKeysTakeEveryDefault) {
  UserPreferences p = preferences_from_json(with(""));
  UserPreferences expected;
  expected.ai_config = AiConfig{"p", "e", "m", std::nullopt};
  EXPECT_EQ(p, expected);
  EXPECT_EQ(p.feedback_endpoint, default_feedback_endpoint());
  EXPECT_EQ(p.editor_font_size, 16.0 - 2.0);
  // For an optional setting an explicit null means the same as leaving it out.
  EXPECT_EQ(preferences_from_json(with(R"(,"workspace_path":null)")), p);
  // The text gave the integer 14, yet the size is held as a double and is written with its
  // decimal.
  EXPECT_NE(preferences_to_json(p).find(R"("editor_font_size":14.0)"), std::string::npos);

  // The array forms: records as their values in declaration order.
  UserPreferences arr = preferences_from_json(
      R"([{"Named":"Nord"},16,"Monokai",["p","e","m",null],"/w",true,"t","f",["Notes"]])");
  EXPECT_EQ(arr.selected_theme, AppTheme::named("Nord"));
  EXPECT_EQ(arr.editor_font_size, 16.0);
  EXPECT_EQ(arr.selected_syntax_theme, SyntaxTheme::Monokai);
  EXPECT_EQ(arr.workspace_path, "/w");
  EXPECT_TRUE(arr.telemetry_prompt_enabled);
  EXPECT_EQ(arr.daily_notes.folder, "Notes");
  // Values missing at the end of an array take their defaults, both inside `["Notes"]` and after
  // it in the outer record.
  EXPECT_EQ(arr.daily_notes.template_path, "daily-template.md");
  EXPECT_EQ(arr.outside_change_merge, OutsideChangeMerge::Automatic);
}

// Only the exact strings "System", "Light" and "Dark" mean the built-in themes. Any other string
// is a custom name, so "dark" is one, and so is "Dark" when wrapped in `Named`. Unknown keys
// beside `Named` are ignored.
TEST(PreferencesFile, ThemeValues) {
  struct Case {
    std::string json;
    AppTheme theme;
  };
  const std::vector<Case> cases = {
      {R"("System")", AppTheme::system()},
      {R"("Light")", AppTheme::light()},
      {R"("Dark")", AppTheme::dark()},
      {R"("dark")", AppTheme::named("dark")},
      {R"("")", AppTheme::named("")},
      {R"("Named")", AppTheme::named("Named")},
      {R"({"Named":"Dark"})", AppTheme::named("Dark")},
      {R"({"other":[1],"Named":"Nord"})", AppTheme::named("Nord")},
      {R"(["Nord"])", AppTheme::named("Nord")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The cut keeps the comma before the second member, so the new theme value fits in front of
    // it.
    UserPreferences p = preferences_from_json("{\"selected_theme\":" + c.json + required.substr(required.find(',')) + "}");
    EXPECT_EQ(p.selected_theme, c.theme);
    EXPECT_EQ(preferences_from_json(preferences_to_json(p)).selected_theme, c.theme);
  }
  UserPreferences named;
  named.selected_theme = AppTheme::named("Dark");
  // A custom theme called "Dark" has to be written as an object, since the bare string would read
  // back as the built-in one.
  EXPECT_NE(preferences_to_json(named).find(R"("selected_theme":{"Named":"Dark"})"), std::string::npos);
}

TEST(PreferencesFile, RefusedFiles) {
  // Returns the parser's message, or a marker when the text was accepted, so one helper serves
  // both exact and any-error checks.
  auto fails = [](const std::string& text) {
    try {
      preferences_from_json(text);
    } catch (const WrenError& e) {
      return e.as<wren::JsonError>().message;
    }
    return std::string("<no error>");
  };
  auto theme = [&](const std::string& value) {
    return "{\"selected_theme\":" + value + required.substr(required.find(',')) + "}";
  };
  // The column is that of the brace closing the record that lacks the field. Here it is the outer
  // brace at 113; in the next case it is the inner one at 123, with the outer at 124.
  EXPECT_EQ(fails(R"({"editor_font_size":14,"selected_syntax_theme":"Default","ai_config":{"provider":"p","endpoint":"e","model":"m"}})"),
            "missing field `selected_theme` at line 1 column 113");
  EXPECT_EQ(fails(R"({"selected_theme":"System","editor_font_size":14,"selected_syntax_theme":"Default","ai_config":{"provider":"p","model":"m"}})"),
            "missing field `endpoint` at line 1 column 123");
  // `with` repeats or adds a member, while `theme` swaps the first one. The two array texts fail
  // for missing values: the first has no `ai_config`, and in the second that array stops before
  // its key, which must be present as null in the array form though the object form may omit it.
  for (const std::string& bad : std::vector<std::string>{
           with(R"(,"selected_syntax_theme":"Default")"),
           with(R"(,"outside_change_merge":{"Review":true})"),
           with(R"(,"outside_change_merge":{"Review":null,"Automatic":null})"),
           with(R"(,"outside_change_merge":"review")"),
           with(R"(,"telemetry_prompt_enabled":null)"),
           with(R"(,"workspace_path":5)"),
           theme("null"), theme("1"), theme("{}"), theme(R"({"Named":"a","Named":"b"})"),
           theme(R"({"Named":1})"), theme(R"(["a","b"])"), theme("[]"),
           R"(["System",14,"Default"])",
           R"(["System",14,"Default",["p","e","m"]])",
       }) {
    SCOPED_TRACE(bad);
    EXPECT_NE(fails(bad), "<no error>");
  }
  EXPECT_EQ(fails(with(R"(,"selected_syntax_theme":"Default")")).rfind("duplicate field `selected_syntax_theme` at line 1 column ", 0), 0u);
  std::string unknown = fails(R"({"selected_theme":"System","editor_font_size":14,"selected_syntax_theme":"monokai","ai_config":{"provider":"p","endpoint":"e","model":"m"}})");
  // Column 82 is the closing quote of the refused value. Variant names are case-sensitive.
  EXPECT_EQ(unknown, "unknown variant `monokai`, expected one of `Default`, `Solarized`, `Monokai` at line 1 column 82");

  // A variant without data may also be written as an object, but only with null as its value;
  // `true` was refused above.
  UserPreferences review = preferences_from_json(with(R"(,"outside_change_merge":{"Review":null})"));
  EXPECT_EQ(review.outside_change_merge, OutsideChangeMerge::Review);
}

// JSON has no spelling for infinity or NaN, so writing throws instead of producing text that could
// not be read back.
TEST(PreferencesFile, NonFiniteFontSizeIsRefused) {
  UserPreferences p;
  p.editor_font_size = std::numeric_limits<double>::infinity();
  EXPECT_THROW(preferences_to_json(p), WrenError);
  p.editor_font_size = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(preferences_to_json(p), WrenError);
}

}  // namespace
