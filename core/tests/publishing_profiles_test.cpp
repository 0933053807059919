/*
 * Runs the publishing profile store against real files and pins down what its operations leave on
 * disk. Adding, updating and deleting read the stored list, change it and write it back whole,
 * which is why keys vanish from untouched entries and why an unreadable file blocks a change.
 * Loading is lenient and returns an empty list where the changing calls throw a WrenError. The
 * tests share ProfilesFixture, apart from the one on failed writes, which builds its own paths.
 */
#include "publishing/profiles.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "error.hpp"
#include "temp_dir.hpp"

namespace wren::publishing::profiles {
namespace {

using wren::testing::read_all;
using wren::testing::TempDir;

// dir must stay above store: members are initialised in declaration order, and the store's path is
// taken from dir.
struct ProfilesFixture {
  TempDir dir;
  ProfilesStore store{profiles_path(dir.str())};
};

// The empty default key makes the result equal to what load_profiles returns, since keys are
// dropped there.
PublishingProfile profile(std::string id, std::string name = "Blog", std::string key = "") {
  return {std::move(id), std::move(name), PublishingPlatform::Ghost, "https://blog.example", std::move(key), true};
}

TEST(ProfilesStore, WritesTheFileFormWithoutKeys) {
  ProfilesFixture f;
  EXPECT_EQ(f.store.path, f.dir.str() + "/publishing_profiles.json");
  // A file that does not exist yet counts as an empty list, not as an error.
  EXPECT_TRUE(load_profiles(f.store.path).empty());

  add_profile(f.store, profile("p1", "My \"Blog\"", "6489:abcdef"));
  add_profile(f.store, {"p2", "Drafts", PublishingPlatform::Ghost, "blog.example/", "k:00", false});
  EXPECT_EQ(read_all(f.store.path),
            "[\n"
            "  {\n"
            "    \"id\": \"p1\",\n"
            "    \"name\": \"My \\\"Blog\\\"\",\n"
            "    \"platform\": \"Ghost\",\n"
            "    \"site_url\": \"https://blog.example\",\n"
            "    \"api_key\": \"\",\n"
            "    \"publish_as_draft\": true\n"
            "  },\n"
            "  {\n"
            "    \"id\": \"p2\",\n"
            "    \"name\": \"Drafts\",\n"
            "    \"platform\": \"Ghost\",\n"
            "    \"site_url\": \"blog.example/\",\n"
            "    \"api_key\": \"\",\n"
            "    \"publish_as_draft\": false\n"
            "  }\n"
            "]");
  auto listed = load_profiles(f.store.path);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], profile("p1", "My \"Blog\""));

  delete_profile(f.store, "p1");
  delete_profile(f.store, "p2");
  // Removing the last profile keeps the file and leaves an empty array in it.
  EXPECT_EQ(read_all(f.store.path), "[]");
}

TEST(ProfilesStore, AnOlderFileWithKeysReadsWithoutThemAndLosesThemAtTheFirstChange) {
  ProfilesFixture f;
  f.dir.write("publishing_profiles.json",
              R"([{"id":"a","name":"A","platform":"Ghost","site_url":"s","api_key":"id:beef","publish_as_draft":false},)"
              R"({"id":"b","name":"B","platform":"Ghost","site_url":"s","publish_as_draft":true}])");
  auto listed = load_profiles(f.store.path);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].api_key, "");
  // The change is to b, but the whole list is written again, so the key of a goes too.
  update_profile(f.store, {"b", "B2", PublishingPlatform::Ghost, "s", "", true});
  const std::string text = read_all(f.store.path);
  EXPECT_EQ(text.find("beef"), std::string::npos);
  EXPECT_EQ(load_profiles(f.store.path)[1].name, "B2");
}

TEST(ProfilesStore, DuplicateIdsAndUnknownIds) {
  ProfilesFixture f;
  // Ids are not checked for duplicates on adding. With x, y, x stored, an update changes the first
  // x (index 0) and a delete removes both, leaving y.
  add_profile(f.store, profile("x", "first"));
  add_profile(f.store, profile("y"));
  add_profile(f.store, profile("x", "second"));

  update_profile(f.store, profile("x", "renamed"));
  auto listed = load_profiles(f.store.path);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name, "renamed");
  EXPECT_EQ(listed[2].name, "second");

  const std::string before = read_all(f.store.path);
  try {
    update_profile(f.store, profile("missing"));
    // FAIL ends the test by returning, not by throwing, so the catch below does not take it for
    // the expected error.
    FAIL() << "an unknown id was updated";
  } catch (const WrenError& e) {
    ASSERT_TRUE(e.is<GenericError>());
    EXPECT_EQ(e.as<GenericError>().message, "Publishing profile 'missing' not found");
  }
  EXPECT_EQ(read_all(f.store.path), before);

  delete_profile(f.store, "x");
  listed = load_profiles(f.store.path);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, "y");

  // An unknown id rewrites the list in the writer's layout.
  f.dir.write("publishing_profiles.json",
              R"([ {"publish_as_draft":true,"api_key":"","site_url":"https://blog.example","platform":"Ghost","name":"Blog","id":"y"} ])");
  delete_profile(f.store, "nobody");
  EXPECT_EQ(read_all(f.store.path), write_publishing_profiles_json({profile("y")}));
}

TEST(ProfilesStore, AFileThatDoesNotReadListsNothingAndIsKept) {
  // In turn: a platform in the wrong case, plain text, a byte that is not UTF-8, and a second
  // value after the first.
  const std::vector<std::string> unreadable = {
      R"([{"id":"a","name":"A","platform":"ghost","site_url":"s","api_key":"","publish_as_draft":false}])",
      "not json",
      std::string("[\"\xff\"]"),
      "[] []",
  };
  for (const auto& content : unreadable) {
    SCOPED_TRACE(content);
    ProfilesFixture f;
    f.dir.write("publishing_profiles.json", content);
    EXPECT_TRUE(load_profiles(f.store.path).empty());
    EXPECT_THROW(add_profile(f.store, profile("n")), WrenError);
    EXPECT_THROW(delete_profile(f.store, "a"), WrenError);
    // Even a save with a complete new list checks the existing file first, so it cannot wipe out
    // data that failed to read.
    EXPECT_THROW(save_profiles(f.store, {}), WrenError);
    try {
      update_profile(f.store, profile("a"));
      FAIL() << "a change went over an unreadable file";
    } catch (const WrenError& e) {
      ASSERT_TRUE(e.is<JsonError>()) << e.display();
      EXPECT_TRUE(e.as<JsonError>().message.starts_with("read publishing profiles: ")) << e.display();
    }
    EXPECT_EQ(read_all(f.store.path), content);
  }
}

TEST(ProfilesStore, AFailedWriteIsAnIoError) {
  TempDir dir;
  // The parent folder is not created on demand, so the add ends in an IoError.
  ProfilesStore store{profiles_path(dir.str() + "/missing-folder")};
  try {
    add_profile(store, profile("p"));
    FAIL() << "wrote into a folder that does not exist";
  } catch (const WrenError& e) {
    EXPECT_TRUE(e.is<IoError>()) << e.display();
  }
  // Something that cannot be read stands at the path: the change is refused before any write.
  std::filesystem::create_directory(dir.path() / "publishing_profiles.json");
  ProfilesStore blocked{profiles_path(dir.str())};
  EXPECT_TRUE(load_profiles(blocked.path).empty());
  try {
    add_profile(blocked, profile("p"));
    FAIL() << "a change went over a folder";
  } catch (const WrenError& e) {
    ASSERT_TRUE(e.is<IoError>()) << e.display();
    EXPECT_TRUE(e.as<IoError>().message.starts_with("read publishing profiles: ")) << e.display();
  }
}

TEST(ProfilesStore, ConcurrentAddsAllLand) {
  ProfilesFixture f;
  constexpr int per_thread = 25;
  // Adding is a read, a change and a write. Were two threads to interleave, one would write back a
  // list without the other's entry and the count would fall below 2 x 25 = 50. The tags keep the
  // ids apart: a0 to a24 and b0 to b24.
  auto adder = [&](char tag) {
    for (int i = 0; i < per_thread; ++i) add_profile(f.store, profile(std::string(1, tag) + std::to_string(i)));
  };
  std::thread a(adder, 'a');
  std::thread b(adder, 'b');
  a.join();
  b.join();
  EXPECT_EQ(load_profiles(f.store.path).size(), 2u * per_thread);
}

}  // namespace
}  // namespace wren::publishing::profiles
