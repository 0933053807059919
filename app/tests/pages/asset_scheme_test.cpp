/*
 * Checks how custom-scheme requests become file bytes and a MIME type, and which request paths are
 * refused. The fixture builds a document folder and a bundle folder on disk, and
 * serveSchemeRequest reads from the first for wren-asset and from the second for wren-bundle. A
 * refusal is an empty result. The type comes from mimeTypeForPath, which is also tested alone
 * since it needs no files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.hpp"
#include "pages/asset_scheme.hpp"

namespace wren::app {
namespace {

namespace fs = std::filesystem;

class AssetScheme : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.write("F/assets/a.png", "PNG");
    tmp.write("F/note.md", "# note");
    tmp.write("F/.git/config", "[core]");
    // The name F2 begins with F, so a containment check that compared path strings by bare prefix
    // would take this sibling for part of the document folder.
    tmp.write("F2/secret.png", "sibling");
    tmp.write("outside.txt", "outside");
    tmp.write("bundle/vendor/prism/components/prism-yaml.min.js", "Prism.languages.yaml={};");
    tmp.write("bundle/fonts/KaTeX.WOFF2", "font");
    tmp.write("bundle/data.xyz", "data");
    // The link's own path lies inside the folder while its target lies outside, so only a check on
    // the resolved path can refuse it.
    fs::create_symlink(tmp.path() / "outside.txt", folder() / "link.txt");
  }
  fs::path folder() const { return tmp.path() / "F"; }
  fs::path bundle() const { return tmp.path() / "bundle"; }

  wren::testing::TempDir tmp;
};

TEST_F(AssetScheme, ServesFilesInsideTheDocumentFolderWithTheirType) {
  auto png = serveSchemeRequest("wren-asset", "/assets/a.png", bundle(), folder());
  ASSERT_TRUE(png);
  EXPECT_EQ(png->mimeType, "image/png");
  EXPECT_EQ(png->bytes, "PNG");
  auto yaml = serveSchemeRequest("wren-bundle", "/vendor/prism/components/prism-yaml.min.js", bundle(), folder());
  ASSERT_TRUE(yaml);
  EXPECT_EQ(yaml->mimeType, "text/javascript");
  EXPECT_EQ(serveSchemeRequest("wren-bundle", "/fonts/KaTeX.WOFF2", bundle(), folder())->mimeType, "font/woff2");
  EXPECT_EQ(serveSchemeRequest("wren-bundle", "/data.xyz", bundle(), folder())->mimeType, "application/octet-stream");
  EXPECT_TRUE(serveSchemeRequest("wren-asset", "/note%2Emd", bundle(), folder()));
}

TEST_F(AssetScheme, EveryEscapeFails) {
  // Several of these name files that exist, so they must fail by rule and not because nothing is
  // found: "/assets/../../outside.txt" climbs from F/assets to the parent of F, where outside.txt
  // is. Percent escapes count after decoding, so "/%2egit/config" is the hidden .git/config.
  // Doubled slashes and "." segments are refused even when the file is inside.
  for (const char* path : {"", "/", "/../outside.txt", "/assets/../../outside.txt", "/%2e%2e/outside.txt",
                           "/%2E%2E%2Foutside.txt", "//etc/passwd", "/../F2/secret.png", "/.git/config",
                           "/%2egit/config", "/link.txt", "/assets", "/missing.png", "/assets/a.png%00",
                           "/assets/%zz", "assets/a.png", "/assets//a.png", "/./note.md"}) {
    EXPECT_FALSE(serveSchemeRequest("wren-asset", path, bundle(), folder())) << path;
  }
}

// Each root is optional and is needed only by its own scheme, so bundle files still load when
// there is no document folder.
TEST_F(AssetScheme, AMissingRootFailsOnlyItsOwnScheme) {
  EXPECT_FALSE(serveSchemeRequest("wren-asset", "/assets/a.png", bundle(), std::nullopt));
  EXPECT_TRUE(serveSchemeRequest("wren-bundle", "/data.xyz", bundle(), std::nullopt));
  EXPECT_FALSE(serveSchemeRequest("wren-bundle", "/data.xyz", std::nullopt, folder()));
}

TEST(MimeTypes, ByLowerCasedExtension) {
  const std::pair<const char*, const char*> table[] = {
      {"a.png", "image/png"},    {"a.JPG", "image/jpeg"},       {"a.jpeg", "image/jpeg"},
      {"a.gif", "image/gif"},    {"a.svg", "image/svg+xml"},    {"a.webp", "image/webp"},
      {"a.bmp", "image/bmp"},    {"a.avif", "image/avif"},      {"a.mjs", "text/javascript"},
      {"a.css", "text/css"},     {"a.json", "application/json"}, {"a.woff", "font/woff"},
      {"a.ttf", "font/ttf"},     {"a.html", "text/html"},       {"README", "application/octet-stream"},
  };
  for (const auto& [name, type] : table) EXPECT_EQ(mimeTypeForPath(name), type) << name;
}

}  // namespace
}  // namespace wren::app
