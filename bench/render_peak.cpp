// Renders one generated note once, in a process of its own, and prints the process's peak
// resident memory before and after, so the render's own peak shows as a multiple of the note.
// Goal: the pipeline peaks at no more than ten times the note's size.
//   render_peak pipeline|cmark MiB
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmark_gfm_alone.hpp"
#include "markdown_pipeline.hpp"
#include "sample_note.hpp"

namespace {

// The peak resident memory since the last reset, from the kernel's high-water mark.
double peak_mib() {
  double kib = 0;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1) break;
    }
    std::fclose(status);
  }
  return kib / 1024.0;
}

// The memory resident now, the note included.
double resident_mib() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "pipeline") != 0 && std::strcmp(argv[1], "cmark") != 0)) {
    std::fprintf(stderr, "usage: render_peak pipeline|cmark MiB\n");
    return 2;
  }
  const std::string note = wren::bench::sample_note(static_cast<size_t>(std::atof(argv[2]) * (1 << 20)));
  // The note is built before the peak is reset to what is resident, so only the render counts.
  if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", clear);
    std::fclose(clear);
  }
  const double before = resident_mib();
  size_t html = 0;
  if (std::strcmp(argv[1], "pipeline") == 0) {
    html = wren::markdown_pipeline::markdown_to_html(note, wren::markdown_pipeline::RenderTarget::Preview).size();
  } else {
    html = wren::bench::cmark_gfm_alone(note).size();
  }
  const double after = peak_mib();
  const double note_mib = static_cast<double>(note.size()) / (1 << 20);
  std::printf("%s note_MiB=%.2f html_MiB=%.2f resident_before_MiB=%.1f peak_MiB=%.1f render_peak_over_note=%.1fx\n",
              argv[1], note_mib, static_cast<double>(html) / (1 << 20), before, after, (after - before) / note_mib);
  return 0;
}
