/*
 * Pins the JSON forms of chat sessions, publishing profiles, error reports, feedback, highlight
 * caches and model lists. Written text is compared byte for byte, so key order, spacing and null
 * handling are part of the contract. The readers follow much the same rules: unknown keys are
 * skipped, while missing required fields, wrong types and trailing text are refused. Refusal means
 * a WrenError, except in the highlight cache, where it is an empty optional. Each section opens
 * its namespaces with using directives that stay in force for the sections after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/model_listing.hpp"
#include "chat_history.hpp"
#include "error.hpp"
#include "error_report.hpp"
#include "feedback.hpp"
#include "highlight_cache.hpp"
#include "publishing/mod.hpp"

namespace {

using wren::WrenError;

// Returns the message of the JsonError that run throws, or "<no error>" when run returns normally.
// Exceptions other than WrenError are not caught here and fail the calling test.
std::string json_error(const std::function<void()>& run) {
  try {
    run();
  } catch (const WrenError& e) {
    return e.as<wren::JsonError>().message;
  }
  return "<no error>";
}

// ---- chat sessions ---------------------------------------------------------------------

using namespace wren::chat_history;

TEST(ChatSessionFile, TwoMessagesGoldenBytes) {
  ChatSession s{"0d5c-uuid", "Notes \"q\"", 1700000000,
                {{Role::User, "Hi\tthere, caf\xc3\xa9 \\"}, {Role::Assistant, "**Hello**\n"}}};
  // Two-space indent and no newline at the end. The accented letter stays as its two UTF-8 bytes,
  // while tab, newline, quote and backslash are escaped.
  const std::string expected =
      "{\n"
      "  \"id\": \"0d5c-uuid\",\n"
      "  \"name\": \"Notes \\\"q\\\"\",\n"
      "  \"updated_at\": 1700000000,\n"
      "  \"messages\": [\n"
      "    {\n"
      "      \"role\": \"User\",\n"
      "      \"content\": \"Hi\\tthere, caf\xc3\xa9 \\\\\"\n"
      "    },\n"
      "    {\n"
      "      \"role\": \"Assistant\",\n"
      "      \"content\": \"**Hello**\\n\"\n"
      "    }\n"
      "  ]\n"
      "}";
  EXPECT_EQ(chat_session_to_json(s), expected);
  EXPECT_EQ(chat_session_from_json(expected), s);
  EXPECT_EQ(chat_session_from_json(expected + "\n"), s);

  ChatSession empty{"e", "", 0, {}};
  EXPECT_EQ(chat_session_to_json(empty),
            "{\n  \"id\": \"e\",\n  \"name\": \"\",\n  \"updated_at\": 0,\n  \"messages\": []\n}");
  EXPECT_EQ(chat_session_from_json(chat_session_to_json(empty)), empty);
}

TEST(ChatSessionFile, RefusedFiles) {
  auto read = [](const std::string& text) { return json_error([&] { chat_session_from_json(text); }); };
  // The columns show where reading stopped. Here 62 is the closing quote of "user", so a bad value
  // is refused on the spot; a missing field is noticed at the closing brace of its object, column
  // 35 in the next text.
  EXPECT_EQ(read(R"({"id":"a","name":"n","updated_at":1,"messages":[{"role":"user","content":"x"}]})"),
            "unknown variant `user`, expected one of `System`, `User`, `Assistant` at line 1 column 62");
  EXPECT_EQ(read(R"({"id":"a","name":"n","messages":[]})"), "missing field `updated_at` at line 1 column 35");
  EXPECT_EQ(read(R"({"id":"a","messages":[]})"), "missing field `name` at line 1 column 24");
  EXPECT_EQ(read(R"({"id":"a","id":"b"})"), "duplicate field `id` at line 1 column 15");
  EXPECT_EQ(read(R"("text")"), "invalid type: string \"text\", expected struct ChatSession at line 1 column 6");
  EXPECT_EQ(read(R"({"id":"a","name":"n","updated_at":1,"messages":[{"role":"User"}]})"),
            "missing field `content` at line 1 column 63");
  // For these two the wording is left open and the refusal alone is checked: trailing text, and a
  // negative number in an unsigned field.
  EXPECT_NE(read(R"({"id":"a","name":"n","updated_at":1,"messages":[]} x)"), "<no error>");
  EXPECT_NE(read(R"({"id":"a","name":"n","updated_at":-1,"messages":[]})"), "<no error>");

  // Unknown keys x and k are skipped, the time takes the largest unsigned 64-bit value, and a role
  // may also be written as an object with the variant name as key and null as value.
  ChatSession extra = chat_session_from_json(
      R"({"x":1,"id":"a","name":"n","updated_at":18446744073709551615,"messages":[{"role":{"System":null},"content":"c","k":[]}]})");
  EXPECT_EQ(extra.updated_at, 18446744073709551615u);
  EXPECT_EQ(extra.messages.at(0).role, Role::System);
}

// ---- publishing profiles ---------------------------------------------------------------

using namespace wren::publishing;

TEST(PublishingProfilesFile, WritesKeyAsEmptyString) {
  EXPECT_EQ(write_publishing_profiles_json({}), "[]");
  EXPECT_TRUE(read_publishing_profiles_json("[]").empty());
  // The key is set in memory but has to come out as an empty string; the field itself stays in the
  // file.
  PublishingProfile p{"p1", "Blog", PublishingPlatform::Ghost, "https://blog.example", "id:secret", true};
  const std::string expected =
      "[\n"
      "  {\n"
      "    \"id\": \"p1\",\n"
      "    \"name\": \"Blog\",\n"
      "    \"platform\": \"Ghost\",\n"
      "    \"site_url\": \"https://blog.example\",\n"
      "    \"api_key\": \"\",\n"
      "    \"publish_as_draft\": true\n"
      "  }\n"
      "]";
  EXPECT_EQ(write_publishing_profiles_json({p}), expected);
  PublishingProfile without_key = p;
  without_key.api_key.clear();
  EXPECT_EQ(read_publishing_profiles_json(expected), std::vector{without_key});
}

TEST(PublishingProfilesFile, ReadsBothFileForms) {
  // One value for four spellings: with a key, without one but with an unknown field and the
  // platform as an object, by position in an array, and with a null key among loose spacing.
  PublishingProfile expected{"p1", "Blog", PublishingPlatform::Ghost, "https://b", "", false};
  // Older files carry the key, newer ones may leave it out; either way it is dropped.
  for (const char* text : {
           R"([{"id":"p1","name":"Blog","platform":"Ghost","site_url":"https://b","api_key":"k:s","publish_as_draft":false}])",
           R"([{"publish_as_draft":false,"site_url":"https://b","platform":{"Ghost":null},"name":"Blog","id":"p1","other":1}])",
           R"([["p1","Blog","Ghost","https://b","k:s",false]])",
           R"( [ { "id" : "p1", "name":"Blog","platform":"Ghost","site_url":"https://b","api_key":null,"publish_as_draft":false } ] )",
       }) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_publishing_profiles_json(text), std::vector{expected});
  }
  // Refused in turn: no site_url, wrong case in the platform, a trailing comma, a repeated id, and
  // an object where the list should be.
  for (const char* bad : {
           R"([{"id":"p1","name":"Blog","platform":"Ghost","publish_as_draft":false}])",
           R"([{"id":"p1","name":"Blog","platform":"ghost","site_url":"u","publish_as_draft":false}])",
           R"([{"id":"p1","name":"Blog","platform":"Ghost","site_url":"u","publish_as_draft":false},])",
           R"([{"id":"p1","id":"p2","name":"Blog","platform":"Ghost","site_url":"u","publish_as_draft":false}])",
           R"({"id":"p1"})",
       }) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(read_publishing_profiles_json(bad), WrenError);
  }
  // Column 20 is the closing quote of "ghost". The entry also lacks its other fields, but the bad
  // value is met first.
  EXPECT_EQ(json_error([] { read_publishing_profiles_json(R"([{"platform":"ghost"}])"); }),
            "unknown variant `ghost`, expected `Ghost` at line 1 column 20");
}

// ---- error reports and feedback --------------------------------------------------------

using namespace wren::error_report;
using namespace wren::feedback;

TEST(ErrorReportForm, WritesEveryKeyAndReadsByTheRules) {
  ErrorReport r{"wren-1700000000123", 1700000000, "IoError", "disk full", std::nullopt,
                "1.2.0", "Debian 12", std::nullopt, "core"};
  const std::string expected =
      R"({"report_id":"wren-1700000000123","timestamp_unix":1700000000,"error_type":"IoError",)"
      R"("error_message":"disk full","stack_trace":null,"app_version":"1.2.0","os_info":"Debian 12",)"
      R"("user_description":null,"component":"core"})";
  EXPECT_EQ(write_error_report_json(r), expected);
  EXPECT_EQ(read_error_report_json(expected), r);
  // The same report in another key order, without the two optional keys, with an unknown one and
  // with whitespace after the end.
  EXPECT_EQ(read_error_report_json(
                R"({"component":"core","os_info":"Debian 12","app_version":"1.2.0","error_message":"disk full",)"
                R"("error_type":"IoError","timestamp_unix":1700000000,"report_id":"wren-1700000000123","x":[]} )"
                "\r\n\t"),
            r);

  // The comma in the search matters: the same digits occur in report_id, where 123 follows them,
  // so just the timestamp matches. Ten characters are replaced, which leaves the comma in place.
  auto with_timestamp = [&](const std::string& value) {
    std::string text = expected;
    text.replace(text.find("1700000000,"), 10, value);
    return text;
  };
  // A timestamp must be a plain unsigned integer, so 1e3 is refused although its value is whole.
  // The last text lacks component and the two optional keys; component alone is what makes it
  // fail.
  for (const std::string& bad : std::vector<std::string>{with_timestamp("1.0"), with_timestamp("1e3"), with_timestamp("\"1\""),
                                 with_timestamp("-1"), expected + "x",
                                 R"({"report_id":"a","report_id":"b"})",
                                 std::string(R"({"report_id":"w","timestamp_unix":1,"error_type":"t","error_message":"m","app_version":"v","os_info":"o"})")}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(read_error_report_json(bad), WrenError);
  }
}

TEST(FeedbackForms, WireBodyCleansAndOmits) {
  struct Case {
    FeedbackDraft draft;
    std::string body;
  };
  // The body is trimmed at both ends, U+3000 included, and keeps its inner line break. In the
  // other fields a CR or LF turns into a space, so CR LF between a and b leaves two spaces, and a
  // field that is blank after trimming is left out.
  const std::vector<Case> cases = {
      {{"\n\n  Line one\nline two \u3000\n", std::nullopt, std::nullopt, std::nullopt},
       R"({"source":"app","body":"Line one\nline two"})"},
      {{"b", " \r\n  ", "", std::string("1.0")}, R"({"source":"app","body":"b","platform":"1.0"})"},
      {{"b", std::string("a\r\nb"), std::string(" 2.1 "), std::string("Linux\n6")},
       R"({"source":"app","body":"b","contact":"a  b","app_version":"2.1","platform":"Linux 6"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wire_body(c.draft).text, c.body);
  }
}

TEST(FeedbackForms, Answers) {
  EXPECT_EQ(read_feedback_ok_json(R"({"feedback_id":"f-1","status":"stored"})"), (FeedbackOk{"f-1", false}));
  // The id may be null or absent, but duplicate, when present, must be a real boolean; absent
  // means false.
  EXPECT_EQ(read_feedback_ok_json(R"({"feedback_id":null,"duplicate":true})"), (FeedbackOk{std::nullopt, true}));
  EXPECT_EQ(read_feedback_ok_json("{}"), (FeedbackOk{}));
  EXPECT_THROW(read_feedback_ok_json(R"({"duplicate":null})"), WrenError);
  EXPECT_THROW(read_feedback_ok_json(R"({"duplicate":1})"), WrenError);
  EXPECT_THROW(read_feedback_ok_json("<html></html>"), WrenError);
  EXPECT_EQ(read_feedback_error_json(R"({"error":"too many requests"})").error, "too many requests");
  EXPECT_EQ(read_feedback_error_json(R"({"code":429})").error, std::nullopt);
  EXPECT_THROW(read_feedback_error_json(R"({"error":"a","error":"b"})"), WrenError);
}

// ---- highlight cache -------------------------------------------------------------------

using namespace wren::highlight_cache;

// Builds a cache text with one style and one line. The arguments are pasted in as raw JSON, so a
// test can pass values a CacheFile could not hold; style_extra goes behind the last style field
// and must bring its own leading comma.
std::string cache_text(const std::string& version, const std::string& style_extra = "",
                       const std::string& span = R"({"start_utf16":0,"len_utf16":3,"style_id":1})",
                       const std::string& line_start = "18446744073709551615") {
  return R"({"version":)" + version + R"(,"styles":[{"fg_hex":"#112233ff","bold":true,"italic":false,"monospace":false)" +
         style_extra + R"(}],"lines":[{"line":0,"line_start_utf16":)" + line_start + R"(,"spans":[)" + span + "]}]}";
}

TEST(HighlightCacheFile, VersionGateAndReadingRules) {
  CacheFile file{2,
                 {{"#112233ff", true, false, false}},
                 {{0, 18446744073709551615u, {{0, 3, 1}}}, {1, 4, {}}}};
  std::string text = cache_file_to_json(file);
  EXPECT_EQ(text,
            R"({"version":2,"styles":[{"fg_hex":"#112233ff","bold":true,"italic":false,"monospace":false}],)"
            R"("lines":[{"line":0,"line_start_utf16":18446744073709551615,"spans":[{"start_utf16":0,"len_utf16":3,"style_id":1}]},)"
            R"({"line":1,"line_start_utf16":4,"spans":[]}]})");
  auto hit = cached_highlight_from_bytes(text);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->styles, file.styles);
  EXPECT_EQ(hit->lines, file.lines);

  EXPECT_TRUE(cached_highlight_from_bytes(cache_text("2")));
  EXPECT_TRUE(cached_highlight_from_bytes(cache_text("2", R"(,"extra":{"a":[1]})")));
  // A style_id of 65535 fits while 70000 below does not. The id is not compared with the style
  // list, which holds a single entry here.
  EXPECT_TRUE(cached_highlight_from_bytes(cache_text("2", "", R"({"start_utf16":0,"len_utf16":3,"style_id":65535})")));
  auto empty = cached_highlight_from_bytes(R"({"version":2,"styles":[],"lines":[]})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->styles.empty() && empty->lines.empty());

  // Bad input is a miss, not an exception: an older or newer version, trailing text, a repeated or
  // missing field, an id out of range, a fraction where an integer belongs, or no text at all.
  for (const std::string& miss : std::vector<std::string>{cache_text("1"), cache_text("3"), cache_text("2") + " x",
                                  cache_text("2", R"(,"bold":true)"),
                                  cache_text("2", "", R"({"start_utf16":0,"len_utf16":3,"style_id":70000})"),
                                  cache_text("2", "", R"({"start_utf16":0,"len_utf16":3})"),
                                  cache_text("2", "", R"({"start_utf16":0,"len_utf16":3,"style_id":1})", "12.0"),
                                  std::string(R"({"version":2,"styles":[]})"), std::string("")}) {
    SCOPED_TRACE(miss);
    EXPECT_FALSE(cached_highlight_from_bytes(miss));
  }
  std::string bold_one = cache_text("2");
  // The 11 characters replaced are the whole "bold":true, so the text stays valid JSON and the
  // number 1 is the sole reason for the miss.
  bold_one.replace(bold_one.find("\"bold\":true"), 11, "\"bold\":1");
  EXPECT_FALSE(cached_highlight_from_bytes(bold_one));
}

// ---- model lists -----------------------------------------------------------------------

using namespace wren::ai::model_listing;

TEST(ModelListResponses, OpenAiAndGoogleForms) {
  auto openai = read_openai_model_list(
      R"({"object":"list","data":[{"id":"gpt-x","object":"model","owned_by":"o"},{"id":"b"}]})");
  ASSERT_EQ(openai.data.size(), 2u);
  EXPECT_EQ(openai.data[1].id, "b");
  EXPECT_TRUE(read_openai_model_list(R"({"data":[]})").data.empty());

  auto google = read_google_model_list(
      R"({"models":[{"name":"models/gemini","supportedGenerationMethods":["generateContent"],"version":"1"},)"
      R"({"name":"embed","supportedGenerationMethods":null},{"name":"models/x"}],"nextPageToken":"t"})");
  ASSERT_EQ(google.models.size(), 3u);
  EXPECT_EQ(google.models[0].supportedGenerationMethods, std::vector<std::string>{"generateContent"});
  // Null and absent both read as unset, which stays distinct from a list that is present.
  EXPECT_FALSE(google.models[1].supportedGenerationMethods);
  EXPECT_FALSE(google.models[2].supportedGenerationMethods);

  for (const char* bad : {R"({"data":[{"id":null}]})", R"({"data":[{"id":3}]})", R"({"object":"list"})", "",
                          R"([{"id":"a"}])", R"("s")", "1", R"({"data":[{"id":"a"}]}x)"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(read_openai_model_list(bad), WrenError);
  }
  // Column 46 is the closing brace of the second entry; the first one is complete.
  EXPECT_EQ(json_error([] { read_google_model_list(R"({"models":[{"name":"models/a"},{"version":"2"}]})"); }),
            "missing field `name` at line 1 column 46");
}

}  // namespace
