/*
 * Checks linkPolicyDecision against a table of target URL, current page, whether a link was
 * clicked, and expected decision. In the rows, clicked web and mail addresses open outside, while
 * loads without a click are allowed for local addresses and about:blank but cancelled for https
 * and data.
 */
#include <gtest/gtest.h>

#include "pages/link_policy.hpp"

namespace wren::app {
namespace {

TEST(LinkPolicy, Table) {
  using D = LinkDecision;
  // The page has a fragment of its own, so index#section matches it only when fragments are left
  // out of the comparison.
  const std::optional<std::string> page = "wren-asset:///index#top";
  struct Case {
    std::optional<std::string> url;
    std::optional<std::string> page;
    bool link;
    D expected;
  } cases[] = {
      {std::nullopt, page, true, D::cancel},
      {"no scheme here", page, true, D::cancel},
      {"https://example.com/", page, true, D::openOutside},
      {"HTTPS://example.com/", page, true, D::openOutside},
      {"http://example.com/", page, true, D::openOutside},
      {"mailto:someone@example.com", page, true, D::openOutside},
      {"wren-asset:///other.md", page, true, D::cancel},
      {"wren-asset:///index#section", page, true, D::allow},
      {"wren-asset:///index#section", std::nullopt, true, D::cancel},
      {"wren-asset:///index", page, true, D::cancel},
      {"file:///tmp/x.html#a", "file:///tmp/x.html", true, D::allow},
      {"javascript:alert(1)", page, true, D::cancel},
      {"wren-asset:///", std::nullopt, false, D::allow},
      {"file:///home/u/notes/", std::nullopt, false, D::allow},
      {"about:blank", std::nullopt, false, D::allow},
      {"WREN-BUNDLE:///katex.min.js", page, false, D::allow},
      {"https://example.com/", page, false, D::cancel},
      {"data:text/html,hi", page, false, D::cancel},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linkPolicyDecision(c.url, c.page, c.link), c.expected) << c.url.value_or("(none)") << " link=" << c.link;
  }
}

}  // namespace
}  // namespace wren::app
