#include <gtest/gtest.h>

#include "error.hpp"
#include "http_client/reason_phrase.hpp"
#include "http_client/request.hpp"
#include "http_client/roots.hpp"

namespace wren::http_client {
namespace assets {
extern const std::string_view cacert_pem;
}
namespace {

TEST(ReasonPhrase, StatusTexts) {
  EXPECT_EQ(status_text(429), "429 Too Many Requests");
  EXPECT_EQ(status_text(413), "413 Payload Too Large");
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(200), "200 OK");
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
  EXPECT_EQ(reason_phrase(418), "I'm a teapot");
  EXPECT_FALSE(reason_phrase(0));
}

TEST(RedactedUrl, DropsUserinfoQueryAndFragment) {
  struct Case {
    std::string url, redacted;
  };
  for (const auto& c : std::vector<Case>{
           {"https://user:secret@example.com/v1/models?key=abc#x", "https://example.com/v1/models"},
           {"http://127.0.0.1:8181/v1/chat/completions", "http://127.0.0.1:8181/v1/chat/completions"},
           {"https://example.com", "https://example.com/"},
           {"not a url?key=abc", "not a url"},
           {"weird://u:p@host name/x?key=1", "weird://host name/x"},
       }) {
    EXPECT_EQ(redacted_url(c.url), c.redacted) << c.url;
  }
}

TEST(HeaderValue, ControlCharactersAreRefused) {
  EXPECT_TRUE(is_valid_header_value("Bearer abc\tdef \x80\xff"));
  EXPECT_FALSE(is_valid_header_value("Bearer abc\ndef"));
  EXPECT_FALSE(is_valid_header_value("Bearer abc\rdef"));
  EXPECT_FALSE(is_valid_header_value(std::string("a\0b", 3)));
  EXPECT_FALSE(is_valid_header_value("a\x7f"));
}

TEST(RootSet, BuiltInSetIsParsedOnceWithEveryCommittedRoot) {
  size_t in_file = 0;
  for (size_t at = assets::cacert_pem.find("-----BEGIN CERTIFICATE-----");
       at != std::string_view::npos;
       at = assets::cacert_pem.find("-----BEGIN CERTIFICATE-----", at + 1)) {
    ++in_file;
  }
  EXPECT_GT(in_file, 100u);
  EXPECT_TRUE(assets::cacert_pem.starts_with("##"));
  auto first = RootSet::built_in();
  auto second = RootSet::built_in();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->size(), in_file);
  EXPECT_EQ(built_in_parse_count(), 1u);
}

TEST(RootSet, TextWithoutCertificatesIsRefused) {
  EXPECT_THROW(RootSet::from_pem("## only a comment\n"), UnexpectedFailure);
  EXPECT_THROW(RootSet::from_pem("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"),
               UnexpectedFailure);
}

TEST(Transfer, UnformedRequestsAreRefusedWithoutNetwork) {
  struct Case {
    Request request;
    std::string description_start;
  };
  Request bad_header{"GET", "http://127.0.0.1:1/", {{"Authorization", "Bearer a\nb"}}, "", {}, {}, {}, {}};
  for (auto& c : std::vector<Case>{
           {Request{"GET", "", {}, "", {}, {}, {}, {}}, "builder error: "},
           {Request{"GET", "not a url", {}, "", {}, {}, {}, {}}, "builder error: "},
           {bad_header, "builder error for url (http://127.0.0.1:1/): invalid header value"},
       }) {
    Transfer transfer(c.request, {});
    ASSERT_TRUE(transfer.done());
    ASSERT_TRUE(transfer.failure());
    EXPECT_EQ(transfer.failure()->kind, FailureKind::Builder);
    EXPECT_TRUE(transfer.failure()->description.starts_with(c.description_start))
        << transfer.failure()->description;
    EXPECT_EQ(transfer.handle(), nullptr);
  }
}

}  // namespace
}  // namespace wren::http_client
