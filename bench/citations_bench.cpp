// Rendering a note with 50 citations against a 500-entry bibliography, in each built-in style.
// "Cold" runs once per style and includes making that style's processor (the first benchmark
// also makes the script context while loading the library); "warm" is every render after.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "citations/render.hpp"

namespace {

using wren::citations::Bibliography;
using wren::citations::CslStyle;

// Entries key0 to key499 rotate through article, book and chapter. Names and years repeat on
// purpose of the formulas: key0 and key30 are both articles by Smith and Nguyen from 1990, so only
// the title and other fields tell them apart.
std::string library_text() {
  static const char* const families[] = {"Smith", "Doe", "Garcia", "Nguyen", "Okafor",
                                         "Larsen", "Kowalski", "Tanaka", "Silva", "Moreau"};
  std::string text;
  for (int i = 0; i < 500; ++i) {
    const char* family = families[i % 10];
    if (i % 3 == 0) {
      // Doubled braces come out as single ones and the numbered arguments can be reused. For i =
      // 12 this gives key12 by Garcia and Larsen, date 2002-04, volume 12, pages 12--24. The month
      // stays within 1 to 9, so the fixed 0 before it is right.
      text += fmt::format(
          "@article{{key{0},\n  author = {{{1}, Ann and {2}, Bo}},\n  title = {{On Topic {0}}},\n"
          "  journaltitle = {{Journal {3}}},\n  date = {{{4}-0{5}}},\n  volume = {{{6}}},\n"
          "  pages = {{{7}--{8}}},\n  doi = {{10.1000/{0}}},\n}}\n",
          i, family, families[(i + 3) % 10], i % 17, 1990 + i % 30, 1 + i % 9, i % 40, i, i + 12);
    } else if (i % 3 == 1) {
      text += fmt::format(
          "@book{{key{0},\n  author = {{{1}, Carl}},\n  title = {{The Book of {0}}},\n"
          "  publisher = {{Press {2}}},\n  location = {{City {2}}},\n  year = {{{3}}},\n}}\n",
          i, family, i % 11, 1980 + i % 40);
    } else {
      text += fmt::format(
          "@incollection{{key{0},\n  author = {{{1}, Dana and {2}, Eli and {3}, Fay}},\n"
          "  title = {{Chapter {0}}},\n  booktitle = {{Collected {4}}},\n  editor = {{{2}, G.}},\n"
          "  publisher = {{House}},\n  year = {{{5}}},\n  pages = {{{6}--{7}}},\n}}\n",
          i, family, families[(i + 1) % 10], families[(i + 2) % 10], i % 13, 2000 + i % 20, i,
          i + 5);
    }
  }
  return text;
}

std::string note_text() {
  std::string text = "# Notes\n\n";
  for (int i = 0; i < 50; ++i) {
    // 37 shares no factor with 500, so the 50 keys are all different and spread over the library:
    // sentence 14 cites key18.
    const int key = (i * 37) % 500;
    // Multiples of 5 are taken first, so 0 and 35 become pairs though 7 divides them too. That
    // makes 10 pairs, 6 citations with the author suppressed and 34 plain ones.
    if (i % 5 == 0) {
      text += fmt::format("Claim {} [@key{}; @key{}, p. {}].\n\n", i, key, (key + 101) % 500, i);
    } else if (i % 7 == 0) {
      text += fmt::format("As shown by [-@key{}, ch. {}], more text follows.\n\n", key, i % 9);
    } else {
      text += fmt::format("Sentence {} with a source [@key{}].\n\n", i, key);
    }
  }
  return text;
}

// Parsed at the first call and then shared by the render benchmarks. The first use in
// BM_RenderNote is ahead of its loop, so the parsing is not timed there.
const Bibliography& library() {
  static const Bibliography bibliography = Bibliography::from_biblatex(library_text());
  return bibliography;
}

void BM_LoadBibliography500(benchmark::State& state) {
  const std::string text = library_text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Bibliography::from_biblatex(text));
  }
}

void BM_RenderNote(benchmark::State& state) {
  // The benchmark's argument is an index into the list of styles; the DenseRange at registration
  // must stay within that list.
  const CslStyle style = CslStyle::all()[state.range(0)];
  state.SetLabel(std::string(style.name()));
  const std::string note = note_text();
  const Bibliography& bib = library();
  for (auto _ : state) {
    benchmark::DoNotOptimize(wren::citations::render::render_citations(note, bib, style));
  }
}

// The first render after the library was replaced: the processor drops what it held.
void BM_RenderNoteAfterReload(benchmark::State& state) {
  const CslStyle style = CslStyle::all()[state.range(0)];
  state.SetLabel(std::string(style.name()));
  const std::string note = note_text();
  const Bibliography other = Bibliography::from_biblatex(library_text());
  // Two libraries with equal content but separate objects. The loop alternates between them, so
  // each render gets a different object from the one before it, while the text to render stays the
  // same.
  const Bibliography* libraries[] = {&library(), &other};
  size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        wren::citations::render::render_citations(note, *libraries[n++ % 2], style));
  }
}

// An edit that adds one citation: every render sees a changed set of cited entries.
void BM_RenderEditedNote(benchmark::State& state) {
  const CslStyle style = CslStyle::all()[state.range(0)];
  state.SetLabel(std::string(style.name()));
  // Both texts are built ahead of the loop, which switches between them on each pass, so no two
  // renders in a row get the same note.
  const std::string notes[] = {note_text(), "New [@key499] here.\n\n" + note_text()};
  size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(wren::citations::render::render_citations(notes[n++ % 2], library(), style));
  }
}

}  // namespace

// Registration order is run order: the first-use runs come first.
BENCHMARK(BM_LoadBibliography500)->Name("Cold/LoadBibliography500")->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// One fixed iteration keeps the library from repeating the run to gather time, which would average
// the first use away.
BENCHMARK(BM_RenderNote)->Name("Cold/RenderNote")->DenseRange(0, 4)->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBibliography500)->Name("Warm/LoadBibliography500")->Unit(benchmark::kMillisecond);
// These count as warm only because the cold runs came earlier in the same process. With a filter
// that leaves those out, the first use of each style falls in here.
BENCHMARK(BM_RenderNote)->Name("Warm/RenderNote")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderNoteAfterReload)->Name("Warm/RenderNoteAfterReload")->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderEditedNote)->Name("Warm/RenderEditedNote")->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond);
