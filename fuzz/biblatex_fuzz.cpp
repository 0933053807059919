// BibLaTeX reading: every entry the converter gives is a CSL-JSON object, and a library that
// reads cleanly renders citations of its first entries (in one built-in style per input, as a
// note is rendered in one).
#include <cstdint>
#include <string>

#include "citations/processor.hpp"
#include "citations/render.hpp"
#include "error.hpp"
#include "fuzz_check.hpp"
#include "json/value.hpp"

// The processor's script and styles load once per process, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace wren::citations;
  const auto library = Bibliography::from_biblatex("@book{warm, title={Warm}, author={Up, Warm}, year={2000}}");
  for (const CslStyle style : CslStyle::all()) render::render_citations("[@warm]", library, style);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace wren;
  using namespace wren::citations;
  const std::string_view text = wren::fuzz::as_text(data, size);
  const BiblatexRead read = processor::read_biblatex(text);
  for (const auto& [key, csl] : read.entries) {
    json::Value entry;
    try {
      entry = json::Value::parse(csl);
    } catch (const WrenError& e) {
      wren::fuzz::fail("an entry is CSL-JSON", csl + "\n" + e.what());
    }
    wren::fuzz::check(entry.is<json::Value::Object>(), "an entry is a JSON object", csl);
  }
  if (!read.errors.empty() || read.entries.empty()) return 0;
  const Bibliography bibliography = Bibliography::from_biblatex(text);
  std::string note;
  for (size_t i = 0; i < read.entries.size() && i < 3; ++i) note += "[@" + read.entries[i].first + "] ";
  const auto& styles = CslStyle::all();
  render::render_citations(note, bibliography, styles[text.size() % styles.size()]);
  return 0;
}
