// An independent check of sanitised HTML: parses it again and lists every element, attribute or
// URL the sanitiser should never have let through.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wren::testing {

// `strict` is the policy of the export and publish targets (few classes, "style" on four elements).
std::vector<std::string> html_policy_violations(std::string_view html, bool strict);

// Renders `markdown` for every target (and runs the other text passes over it) and audits the
// HTML; shared by the fuzz target and the corpus replay, so a crash or a leak shows in both.
std::vector<std::string> pipeline_violations(std::string_view markdown);

}  // namespace wren::testing
