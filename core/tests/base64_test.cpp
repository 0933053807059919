/*
 * Runs the padded standard encoder and the unpadded URL encoder over the same inputs.
 */
#include "base64.hpp"

#include <gtest/gtest.h>

namespace wren::base64 {
namespace {

TEST(Base64, BothAlphabetsOnTheStandardVectors) {
  struct Case {
    std::string bytes, standard, url;
  };
  // The last row's bits split into 62, 63, 62, 63, the two values where the alphabets differ, so
  // "+/+/" becomes "-_-_".
  const std::vector<Case> cases = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/", "-_-_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.bytes), c.standard) << c.bytes;
    EXPECT_EQ(encode_url_unpadded(c.bytes), c.url) << c.bytes;
  }
}

}  // namespace
}  // namespace wren::base64
