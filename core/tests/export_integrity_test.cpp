/*
 * Hashes each listed web asset on disk and compares the result with the integrity value compiled
 * in for it, so that changing a file without its value, or the reverse, fails here.
 */
#include "pages/export_integrity.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "base64.hpp"
#include "file_io.hpp"

namespace wren::pages::integrity {
namespace {

std::string sri_sha384(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha384(), nullptr);
  // EVP_MAX_MD_SIZE is larger than a SHA-384 digest, so length, 48 here, decides how many bytes
  // are encoded; those make 64 base64 characters.
  return "sha384-" + base64::encode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

TEST(ExportIntegrity, MatchesThePinnedFiles) {
  const struct {
    const char* file;
    std::string_view value;
  } files[] = {
      {"katex.min.js", katex_js},
      {"katex.min.css", katex_css},
      {"auto-render.min.js", auto_render_js},
      {"mermaid.min.js", mermaid_js},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    EXPECT_EQ(sri_sha384(file_io::read_file(std::string(WREN_WEB_ASSETS_DIR "/") + f.file)), f.value);
  }
}

}  // namespace
}  // namespace wren::pages::integrity
