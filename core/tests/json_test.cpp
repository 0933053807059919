#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "json/record.hpp"
#include "json/value.hpp"

namespace {

using wren::WrenError;
namespace json = wren::json;

enum class Color { Red, Green, Blue };

struct Probe {
  std::string name;
  uint32_t count = 0;
  std::optional<std::string> note;
  bool flag = true;
  std::map<std::string, std::vector<std::string>> tags;
  double size = 1.5;
};

}  // namespace

WREN_JSON_ENUM(Color, "Color", "Red", "Green", "Blue");
WREN_JSON_RECORD(Probe, "Probe", field("name", &T::name), field("count", &T::count),
                 field("note", &T::note), field("flag", &T::flag, flag::defaulted),
                 field("tags", &T::tags, flag::defaulted), field("size", &T::size, flag::defaulted));

namespace {

std::string error_of(const std::function<void()>& run) {
  try {
    run();
  } catch (const WrenError& e) {
    EXPECT_TRUE(e.is<wren::JsonError>());
    return e.as<wren::JsonError>().message;
  }
  return "<no error>";
}

std::string probe_error(std::string_view text) {
  return error_of([&] { json::decode<Probe>(text); });
}

std::string nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonReadingRules, TableOfAcceptedAndRefusedTexts) {
  struct Case {
    std::string text;
    std::string error;  // empty: the read succeeds
  };
  const std::vector<Case> cases = {
      {R"({"name":"a","count":1})", ""},
      {R"(  {"name":"a","count":1} )"
       "\r\n\t",
       ""},
      {R"({"name":"a","count":1,"name":"b"})", "duplicate field `name` at line 1 column 29"},
      {R"({"name":"a","count":1,"tags":{"k":["1"],"k":["2"]}})", ""},
      {R"({"name":"a","count":1,"extra":{"deep":[1,{"x":null}]},"more":"s"})", ""},
      {R"({"count":1})", "missing field `name` at line 1 column 11"},
      {R"({"count":1,"flag":true})", "missing field `name` at line 1 column 23"},
      // An optional field may be missing from an object but not from the array form.
      {R"({"name":"a","count":1,"note":null})", ""},
      {R"(["a",1])", "invalid length 2, expected struct Probe with 3 elements at line 1 column 7"},
      {R"(["a",1,null,false])", ""},
      {R"(["a"])", "invalid length 1, expected struct Probe with 3 elements at line 1 column 5"},
      {R"(["a",1,null,true,{},2.5,7])", "invalid length, expected fewer elements in array at line 1 column 24"},
      {R"({"name":"a","count":1} x)", "trailing characters at line 1 column 24"},
      {R"({"name":"a","count":1}{})", "trailing characters at line 1 column 23"},
      {R"({"name":"a","count":12.0})", "invalid type: floating point `12.0`, expected u32 at line 1 column 24"},
      {R"({"name":"a","count":1e2})", "invalid type: floating point `1e2`, expected u32 at line 1 column 23"},
      {R"({"name":"a","count":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 22"},
      {R"({"name":"a","count":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 30"},
      {R"({"name":"a","count":4294967295})", ""},
      {R"({"name":"a","count":"1"})", "invalid type: string \"1\", expected u32 at line 1 column 23"},
      {R"({"name":"a","count":01})", "invalid number at line 1 column 22"},
      {R"({"name":"a","count":1,"flag":1})", "invalid type: integer `1`, expected a boolean at line 1 column 30"},
      {R"({"name":"a","count":1,"flag":null})", "invalid type: null, expected a boolean at line 1 column 33"},
      {R"({"name":null,"count":1})", "invalid type: null, expected a string at line 1 column 12"},
      {"{\"name\":\"a\tb\",\"count\":1}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {R"({"name":"\ud800","count":1})", "lone leading surrogate in hex escape at line 1 column 15"},
      {R"({"name":"\udc00x","count":1})", "lone trailing surrogate in hex escape at line 1 column 15"},
      {R"({"name":"\ud83d\ude00","count":1})", ""},
      {"{\"name\":\"\xff\",\"count\":1}", "invalid unicode code point at line 1 column 10"},
      {"{\"name\":\"\xed\xa0\x80\",\"count\":1}", "invalid unicode code point at line 1 column 10"},
      {"{\"name\":\"caf\xc3\xa9\",\"count\":1}", ""},
      {"{\n  \"name\": \"a\",\n  \"count\": x\n}", "expected value at line 3 column 12"},
      {R"({"name":"a","count":1,})", "trailing comma at line 1 column 23"},
      {R"({"name":"a","count":1)", "EOF while parsing an object at line 1 column 21"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\"a\"", "invalid type: string \"a\", expected struct Probe at line 1 column 3"},
      {R"({"name":"a","count":1,"size":1e400})", "number out of range at line 1 column 34"},
      // The record is the first level: 127 more inside it reach the limit of 128.
      {R"({"name":"a","count":1,"extra":)" + nested(127) + "}", ""},
      {R"({"name":"a","count":1,"extra":)" + nested(128) + "}", "recursion limit exceeded at line 1 column 158"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(probe_error(c.text), c.error.empty() ? "<no error>" : c.error);
  }
}

TEST(JsonReadingRules, DepthCountsTheRecordItself) {
  // The record is the first level, so 127 more levels inside it are the limit.
  auto with_inner = [](int inner) {
    return R"({"name":"a","count":1,"extra":)" + nested(inner) + "}";
  };
  EXPECT_EQ(probe_error(with_inner(127)), "<no error>");
  EXPECT_NE(probe_error(with_inner(128)), "<no error>") << "the 129th level must fail";
  EXPECT_NO_THROW(json::Value::parse(nested(128)));
  EXPECT_EQ(error_of([] { json::Value::parse(nested(129)); }),
            "recursion limit exceeded at line 1 column 129");
}

TEST(JsonReadingRules, ValuesReadAsTheyStand) {
  Probe p = json::decode<Probe>(
      R"({"size":16,"tags":{"k":["1"],"j":[],"k":["2","3"]},"name":"a\"\\\/\n\u00e9\ud83d\ude00","count":7,"note":null})");
  EXPECT_EQ(p.name, "a\"\\/\n\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(p.count, 7u);
  EXPECT_FALSE(p.note);
  EXPECT_TRUE(p.flag) << "a missing defaulted field keeps its default";
  EXPECT_EQ(p.size, 16.0);
  EXPECT_EQ(p.tags, (std::map<std::string, std::vector<std::string>>{{"j", {}}, {"k", {"2", "3"}}}));

  Probe arr = json::decode<Probe>(R"(["n",3,"x",false])");
  EXPECT_EQ(arr.note, "x");
  EXPECT_FALSE(arr.flag);
  EXPECT_EQ(arr.size, 1.5);
}

// Strings longer than a word put quotes, escapes, control and multi-byte characters at every
// place in the eight-byte scan; integers run to the limits of their type.
TEST(JsonReadingRules, StringsAndIntegersAtTheEdges) {
  struct Case {
    std::string text;  // a JSON value
    std::string expected;  // the string read, or the error
  };
  const std::string run = "0123456789abcdef";
  std::vector<Case> strings;
  for (size_t at = 0; at <= 9; ++at) {
    const std::string head = run.substr(0, at);
    strings.push_back({"\"" + head + R"(\"x\\y\u00e9\ud83d\ude00)" + run + "\"",
                       head + "\"x\\y\xc3\xa9\xf0\x9f\x98\x80" + run});
    strings.push_back({"\"" + head + "caf\xc3\xa9" + run + "\"", head + "caf\xc3\xa9" + run});
    strings.push_back({"\"" + head + "\x01" + run + "\"",
                       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                           std::to_string(at + 2)});
    strings.push_back({"\"" + head + "\xc3" + run + "\"",
                       "invalid unicode code point at line 1 column " + std::to_string(at + 2)});
    strings.push_back({"\"" + head + "\\" + run + "\"", "invalid escape at line 1 column " + std::to_string(at + 3)});
    strings.push_back({"\"" + head + run, "EOF while parsing a string at line 1 column " + std::to_string(at + 17)});
  }
  for (const auto& c : strings) {
    SCOPED_TRACE(c.text);
    std::string got;
    std::string error = error_of([&] { got = json::decode<std::string>(c.text); });
    EXPECT_EQ(error == "<no error>" ? got : error, c.expected);
  }

  const Case integers[] = {
      {"18446744073709551615", "18446744073709551615"},
      {"9999999999999999999", "9999999999999999999"},
      {"18446744073709551616", "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 20"},
      {"99999999999999999999", "invalid value: integer `99999999999999999999`, expected u64 at line 1 column 20"},
      {"0", "0"},
      {"00", "invalid number at line 1 column 2"},
      {"12.5", "invalid type: floating point `12.5`, expected u64 at line 1 column 4"},
      {"12e1", "invalid type: floating point `12e1`, expected u64 at line 1 column 4"},
      {"-0", "invalid value: integer `-0`, expected u64 at line 1 column 2"},
      {"7 ", "7"},
      {"7x", "trailing characters at line 1 column 2"},
  };
  for (const auto& c : integers) {
    SCOPED_TRACE(c.text);
    uint64_t got = 0;
    std::string error = error_of([&] { got = json::decode<uint64_t>(c.text); });
    EXPECT_EQ(error == "<no error>" ? std::to_string(got) : error, c.expected);
  }
  EXPECT_EQ(error_of([] { json::decode<uint16_t>("65536"); }),
            "invalid value: integer `65536`, expected u16 at line 1 column 5");
  EXPECT_EQ(json::decode<uint16_t>("65535"), 65535);
}

TEST(JsonReadingRules, EnumsByNameOrSingleKeyObject) {
  EXPECT_EQ(json::decode<Color>(R"("Green")"), Color::Green);
  EXPECT_EQ(json::decode<Color>(R"({"Blue":null})"), Color::Blue);
  EXPECT_EQ(error_of([] { json::decode<Color>(R"("green")"); }),
            "unknown variant `green`, expected one of `Red`, `Green`, `Blue` at line 1 column 7");
  EXPECT_NE(error_of([] { json::decode<Color>(R"({"Blue":true})"); }), "<no error>");
  EXPECT_NE(error_of([] { json::decode<Color>(R"({"Blue":null,"Red":null})"); }), "<no error>");
  EXPECT_NE(error_of([] { json::decode<Color>("1"); }), "<no error>");
}

TEST(JsonWriting, CompactAndPrettyForms) {
  Probe p;
  p.name = "q\"\\\b\f\n\r\t\x01\x1f/\xc3\xa9\x7f";
  p.count = 4294967295u;
  p.size = 14.0;
  p.tags = {{"b", {"x"}}, {"a", {}}};
  EXPECT_EQ(json::encode(p),
            R"({"name":"q\"\\\b\f\n\r\t\u0001\u001f/)"
            "\xc3\xa9\x7f"
            R"(","count":4294967295,"note":null,"flag":true,"tags":{"a":[],"b":["x"]},"size":14.0})");
  EXPECT_EQ(json::encode(p, json::Style::Pretty),
            "{\n  \"name\": \"q\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001f/\xc3\xa9\x7f\",\n"
            "  \"count\": 4294967295,\n  \"note\": null,\n  \"flag\": true,\n"
            "  \"tags\": {\n    \"a\": [],\n    \"b\": [\n      \"x\"\n    ]\n  },\n  \"size\": 14.0\n}");
  EXPECT_EQ(json::decode<Probe>(json::encode(p)).name, p.name);
}

TEST(JsonWriting, NumberForms) {
  struct Case {
    double value;
    const char* text;
  };
  for (auto [value, text] : std::vector<Case>{{14.0, "14.0"}, {0.1, "0.1"}, {-2.5, "-2.5"},
                                              {1e21, "1e21"}, {1e-7, "1e-7"}, {0.0, "0.0"},
                                              {123456.75, "123456.75"}}) {
    json::Writer w;
    w.number(value);
    std::string out = w.take();
    EXPECT_EQ(out, text);
    EXPECT_EQ(json::Value::parse(out), json::Value(value));
  }
  json::Writer w;
  EXPECT_THROW(w.number(std::numeric_limits<double>::infinity()), WrenError);
  EXPECT_THROW(w.number(std::nan("")), WrenError);
}

TEST(JsonValue, GenericValuesRoundTripAndSortKeys) {
  auto v = json::Value::parse(R"( {"b":[1,-2,3.5,true,null],"a":{"z":"s","y":{}},"b":18446744073709551615} )");
  EXPECT_EQ(v.dump(), R"({"b":18446744073709551615,"a":{"z":"s","y":{}}})") << "a repeated key keeps the last value";
  EXPECT_EQ(v.dump(json::Style::Compact, true), R"({"a":{"y":{},"z":"s"},"b":18446744073709551615})");
  EXPECT_EQ(json::Value::parse("[]").dump(json::Style::Pretty), "[]");
  EXPECT_EQ(json::Value::parse(R"([1,{"a":[]}])").dump(json::Style::Pretty),
            "[\n  1,\n  {\n    \"a\": []\n  }\n]");

  // Big objects look keys up through an index; repeated keys still keep the last value.
  std::string big = "{";
  for (int i = 0; i < 100; ++i) big += fmt::format("\"k{}\":{},", i % 50, i);
  big += "\"end\":0}";
  auto parsed = json::Value::parse(big);
  ASSERT_TRUE(parsed.is<json::Value::Object>());
  EXPECT_EQ(parsed.get_if<json::Value::Object>()->size(), 51u);
  EXPECT_EQ(*parsed.find("k3"), json::Value(uint64_t{53}));
}

// Whatever a value reads as, its written form reads as the same value again.
TEST(JsonValue, WrittenFormsReadBackEqual) {
  for (const char* text : {"-0", "[-0,0,-1,1,-0.0,0.0,1e300,-9223372036854775808]", "18446744073709551616",
                           R"({"a":-0,"b":"\u0000"})"}) {
    SCOPED_TRACE(text);
    const auto value = json::Value::parse(text);
    for (const auto style : {json::Style::Compact, json::Style::Pretty}) {
      EXPECT_EQ(json::Value::parse(value.dump(style)), value) << value.dump(style);
    }
  }
}

// A parsed document's memory is given back only once nothing of it is held: a part moved out
// stays valid after the document is gone, and stays editable. The filler makes the document
// large enough for its memory to be mapped, so memory given back early would fault here.
TEST(JsonValue, PartsOfAParsedDocumentOutliveIt) {
  const std::string kept_text = R"(["a string too long to sit inside its own object",{"key":"value"}])";
  json::Value kept;
  {
    auto document = json::Value::parse(R"({"filler":")" + std::string(size_t{1} << 20, 'x') + R"(","kept":)" +
                                       kept_text + "}");
    auto& members = *document.get_if<json::Value::Object>();
    kept = std::move(members.back().second);
    json::Value copy = *document.find("filler");
    EXPECT_EQ(copy.get_if<json::Value::String>()->size(), size_t{1} << 20);
  }
  EXPECT_EQ(kept.dump(), kept_text);
  auto& list = *kept.get_if<json::Value::Array>();
  for (int i = 0; i < 100; ++i) list.emplace_back(fmt::format("added after the read, number {}", i));
  list[1].set("key", "changed");
  EXPECT_EQ(list.size(), 102u);
  EXPECT_EQ(list[1].dump(), R"({"key":"changed"})");
  EXPECT_EQ(list.back(), json::Value("added after the read, number 99"));
}

}  // namespace
