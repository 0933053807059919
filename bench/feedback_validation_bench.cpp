// Feedback validation as the form runs it on every keystroke: an 8,000-character note with
// three links and non-ASCII prose. The goal is under 1 ms a call.
#include <benchmark/benchmark.h>

#include <string>

#include "feedback.hpp"

namespace {

// The first loop adds whole blocks of prose and the second pads with single letters, which lands
// on exactly 8,000 as long as the last block doesn't overshoot it. A longer prose text could break
// that.
std::string note() {
  const std::string prose =
      "Die Vorschau springt beim Tippen nach oben, und l\u00e9g\u00e8rement plus tard the cursor is lost. "
      "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3082\u540c\u3058\u3067\u3059\u3002 Bitte pr\u00fcfen. ";
  const char* links[] = {" https://example.com/issue/1 ", " http://wiki.example.org/Page_(x) ", " www.example.net/a?b=c "};
  std::string text;
  for (int i = 0; wren::feedback::count_characters(text) < 7900; ++i) {
    text += prose;
    // Only the first three rounds add a link, one from each array entry.
    if (i < 3) text += links[i];
  }
  while (wren::feedback::count_characters(text) < 8000) text += 'x';
  return text;
}

void BM_ValidateFeedback(benchmark::State& state) {
  const wren::feedback::FeedbackDraft draft{note(), std::string("me@example.com"), std::string("1.4.0"),
                                            std::string("Debian 12")};
  const auto check = wren::feedback::validate_feedback(draft);
  // Checked once before timing, so a rejected draft or a wrong length is reported instead of
  // measured.
  if (!check.can_send || check.character_count != 8000) state.SkipWithError("the note does not pass validation");
  for (auto _ : state) benchmark::DoNotOptimize(wren::feedback::validate_feedback(draft));
  state.counters["characters"] = check.character_count;
  // Larger than the character count, since UTF-8 needs two bytes for é and three for 日.
  state.counters["bytes"] = static_cast<double>(draft.body.size());
}
BENCHMARK(BM_ValidateFeedback)->Unit(benchmark::kMicrosecond);

}  // namespace
