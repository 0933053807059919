// The SVG tokenizer and validator: a drawing it accepts is accepted again as it stands, the page
// made from any text holds nothing outside the HTML allow-list, and a pasted drawing's fenced
// block holds the whole drawing (no line of it closes the fence).
#include <cstdint>
#include <variant>

#include "fuzz_check.hpp"
#include "html_audit.hpp"
#include "svg_block.hpp"
#include "svg_paste.hpp"

namespace {

using namespace wren;

void check_validation_settles(std::string_view text) {
  const auto first = svg_block::validate(text);
  const auto* valid = std::get_if<svg_block::ValidSvg>(&first);
  if (!valid) return;
  const auto again = svg_block::validate(valid->text);
  const auto* still = std::get_if<svg_block::ValidSvg>(&again);
  fuzz::check(still != nullptr, "an accepted drawing is accepted again", valid->text);
  fuzz::check(*still == *valid, "an accepted drawing reads again as itself", valid->text);
}

void check_page_within_policy(std::string_view text) {
  const std::string page = svg_block::render_svg_document(text);
  std::string found;
  for (const auto& v : testing::html_policy_violations(page, false)) found += v + "\n";
  fuzz::check(found.empty(), "an SVG document's page holds only allowed HTML", found + page);
}

// The fence length of `line` when it is a backtick fence (up to three spaces in front), else 0.
size_t backtick_run(std::string_view line) {
  size_t indent = 0;
  while (indent < line.size() && indent < 4 && line[indent] == ' ') ++indent;
  if (indent > 3) return 0;
  size_t run = 0;
  while (indent + run < line.size() && line[indent + run] == '`') ++run;
  return run >= 3 ? run : 0;
}

bool closes_fence(std::string_view line, size_t opener) {
  if (backtick_run(line) < opener) return false;
  return line.find_first_not_of("` \t", line.find('`')) == std::string_view::npos;
}

void check_paste_fence(std::string_view text) {
  for (const bool at_line_start : {true, false}) {
    const auto block = svg_paste::svg_paste_block(text, at_line_start);
    if (!block) continue;
    std::string_view rest = *block;
    if (!at_line_start) rest.remove_prefix(1);
    const size_t opener = backtick_run(rest.substr(0, rest.find('\n')));
    fuzz::check(opener >= 3, "a pasted drawing opens a backtick fence", *block);
    rest.remove_prefix(rest.find('\n') + 1);
    // Every line up to the last is the drawing's; the last closes the fence. CR ends a line too.
    size_t closers = 0;
    while (!rest.empty()) {
      const size_t end = rest.find_first_of("\r\n");
      const std::string_view line = rest.substr(0, end);
      if (closes_fence(line, opener)) ++closers;
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      if (closers > 0) break;
    }
    fuzz::check(closers == 1 && rest.empty(), "a pasted drawing's fence is closed by its last line only",
                *block);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = wren::fuzz::as_text(data, size);
  check_validation_settles(text);
  check_page_within_policy(text);
  check_paste_fence(text);
  return 0;
}
