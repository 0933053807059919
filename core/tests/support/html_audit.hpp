// An independent check of sanitised HTML: parses it again and lists every element, attribute or
// URL the sanitiser should never have let through.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wren::testing {

// `strict` is the policy of the export and publish targets (few classes, "style" on four elements).
std::vector<std::string> html_policy_violations(std::string_view html, bool strict);

}  // namespace wren::testing
