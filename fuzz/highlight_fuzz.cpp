// The highlighting engine on random lines with each packed grammar: scope operations in
// position order inside the line, never more pops than pushes, the same operations when the
// tokenizer is stopped at every token and resumed; and the Markdown session's spans covering
// each line in order. The first byte chooses the grammar (one past the last: the session).
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "hueloom/grammar.hpp"
#include "hueloom/session.hpp"

namespace {

using namespace hueloom;
using wren::fuzz::check;

const std::vector<std::string>& scopes() {
  static const std::vector<std::string> all = grammar_set().scopes();
  return all;
}

const grammar::Grammar& compiled(const std::string& scope) {
  static std::map<std::string, std::unique_ptr<grammar::Grammar>> cache;
  auto& slot = cache[scope];
  if (!slot) slot = grammar_set().compile(scope);
  return *slot;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const size_t take = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, take));
    text.remove_prefix(take);
  }
  return lines;
}

void tokenize_every_line(const grammar::Grammar& g, std::string_view text) {
  grammar::ParserState state;
  grammar::ParserState stepped_state;
  size_t depth = 0;
  bool first = true;
  for (const std::string_view line : lines_of(text)) {
    std::vector<grammar::ScopeOp> ops;
    g.tokenize_line(line, first, state, ops);
    uint32_t last = 0;
    for (const auto& op : ops) {
      check(op.pos >= last && op.pos <= line.size(), "scope operations in order within the line");
      last = op.pos;
      if (op.scope == grammar::ScopeOp::pop) {
        check(depth > 0, "no scope popped that was never pushed");
        --depth;
      } else {
        ++depth;
      }
    }
    // Stopped at once, every call makes one token's progress; the pieces add up to the whole.
    std::vector<grammar::ScopeOp> stepped;
    grammar::LinePause pause;
    const auto past = std::chrono::steady_clock::time_point{};
    size_t calls = 0;
    while (!g.tokenize_line(line, first, stepped_state, stepped, past, pause)) {
      // Empty tokens make no byte's progress, but a line holds only so many.
      check(++calls <= 64 * (line.size() + 1), "a stopped line finishes", line);
    }
    check(stepped == ops, "a stopped and resumed line tokenizes as in one call");
    check(stepped_state == state, "a stopped and resumed line leaves the same state");
    first = false;
  }
}

uint32_t utf16_units(std::string_view text) {
  uint32_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t size = document::utf8_char_size(static_cast<unsigned char>(text[i]));
    units += size == 4 ? 2 : 1;
    i += size;
  }
  return units;
}

void highlight_session(std::string_view text) {
  HighlightTheme theme;
  theme.rules = {{"markup.bold", Rgba{200, 0, 0, 255}, true, false},
                 {"markup.raw, string", Rgba{0, 128, 0, 255}, false, false},
                 {"keyword, markup.heading", std::nullopt, false, true}};
  Session session(theme);
  session.set_time_budget(std::chrono::microseconds(0));
  session.set_text(text);
  while (session.continue_highlight(1000).pending_from_line) {
  }
  const auto& lines = session.lines();
  for (const auto& line : session.spans_for_lines(0, session.line_count())) {
    const uint32_t units = utf16_units(lines[line.line].text);
    uint32_t at = 0;
    for (const auto& span : line.spans) {
      check(span.start_utf16 == at && span.len_utf16 > 0, "a line's spans follow each other without gaps",
            lines[line.line].text);
      at += span.len_utf16;
    }
    check(at == units, "a line's spans cover the line", lines[line.line].text);
  }
}

}  // namespace

// Compiling a grammar takes longer than any line should: done before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const auto& scope : scopes()) compiled(scope);
  warm_up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = wren::fuzz::as_text(data, size);
  const size_t choice = wren::fuzz::take_seed(text, 1) % (scopes().size() + 1);
  if (choice == scopes().size()) {
    highlight_session(text);
  } else {
    tokenize_every_line(compiled(scopes()[choice]), text);
  }
  return 0;
}
