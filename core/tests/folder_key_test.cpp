/*
 * Tables of paths and keys pin how a folder path becomes one flat percent-encoded name and how
 * that name turns back into a path. Encoding accepts bad bytes and replaces them, while decoding
 * is strict and answers nullopt.
 */
#include "git_service/folder_key.hpp"

#include <gtest/gtest.h>

namespace wren::git_service {
namespace {

TEST(FolderKey, Encoding) {
  struct Case {
    std::string path;
    std::string key;
  };
  // Outer separators are trimmed and inner ones become %2F, with a backslash treated as a slash.
  // The byte 0xFF is not UTF-8, so it turns into U+FFFD (EF BF BD) and cannot be recovered.
  const Case cases[] = {
      {"", "_root"},
      {"/", "_root"},
      {"///", "_root"},
      {"\\\\", "_root"},
      {"Notes", "Notes"},
      {"/Notes/", "Notes"},
      {"Notes/2024 Q1", "Notes%2F2024%20Q1"},
      {"Notes\\2024", "Notes%2F2024"},
      {"\xC3\x9C" "ber", "%C3%9Cber"},
      {"100%", "100%25"},
      {"a-b.c_d", "a-b.c_d"},
      {"x\xff", "x%EF%BF%BD"},
      // Only the root's key begins with "_".
      {"_root", "%5Froot"},
      {"_x", "%5Fx"},
      {"a_b", "a_b"},
      {"%5F", "%255F"},
      {"Notes/_drafts", "Notes%2F_drafts"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_key(c.path), c.key) << c.path;
  }
}

TEST(FolderKey, DecodingRoundTrips) {
  for (std::string path : {"Notes", "Notes/2024 Q1", "\xC3\x9C" "ber/Tag", "100%/a b", "a.b/c-d/e_f",
                           "deep/er/still/deeper"}) {
    auto decoded = folder_from_key(folder_key(path));
    ASSERT_TRUE(decoded) << path;
    EXPECT_EQ(decoded->string(), path);
  }
  // "_root" must come back as a folder of that name: its key is "%5Froot", since the bare key
  // "_root" decodes to the empty path.
  for (std::string path : {"_root", "_x", "a_b", "%5F"}) {
    EXPECT_EQ(folder_from_key(folder_key(path)), std::filesystem::path(path)) << path;
  }
  // A key written before the escape still names its folder.
  EXPECT_EQ(folder_from_key("_x"), std::filesystem::path("_x"));
  EXPECT_EQ(folder_from_key("_root"), std::filesystem::path());
  EXPECT_EQ(folder_from_key("Notes/2024"), std::filesystem::path("Notes/2024"));
  EXPECT_EQ(folder_from_key("%2e/Notes"), std::filesystem::path("./Notes"));
  EXPECT_EQ(folder_from_key("%4e%6f"), std::filesystem::path("No"));
}

TEST(FolderKey, DecodingRefusesUnsafeOrMalformedKeys) {
  // Checks apply to the decoded text: "%2Egit" is refused as the hidden name ".git", and "%C3" as
  // half a UTF-8 character.
  for (std::string key : {"%2E%2E", "Notes%2F%2E%2E", "..", "a/../b", "%2Fetc", "/etc", "C%3A",
                          "c:", "a%5Cb", "%", "%4", "ab%", "%G1", "%1Z", "%FF", "%C3", "%2Egit",
                          "Notes%2F.hidden", "a/./.b"}) {
    EXPECT_EQ(folder_from_key(key), std::nullopt) << key;
  }
}

TEST(JoinRepoPath, PrefixAndName) {
  EXPECT_EQ(join_repo_path("", "a.md"), "a.md");
  EXPECT_EQ(join_repo_path("Notes", "a.md"), "Notes/a.md");
  EXPECT_EQ(join_repo_path("Notes\\2024", "a.md"), "Notes/2024/a.md");
}

}  // namespace
}  // namespace wren::git_service
