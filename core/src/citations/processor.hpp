// The CSL processor and BibLaTeX reader: citeproc-js and a BibLaTeX-to-CSL-JSON converter
// running in one JavaScriptCore context, made once per process. Calls are serialised by the
// processor's own lock, so callers on any thread are safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wren::citations {

struct BiblatexRead {
  std::vector<std::string> errors;  // one description per parse error
  std::vector<std::pair<std::string, std::string>> entries;  // key, CSL-JSON text
};

struct ProcessorItem {
  std::string key;
  std::optional<std::string> locator;
  bool suppress_author = false;
};

struct ProcessorOutput {
  std::vector<std::string> citations;     // one per request, in request order
  std::vector<std::string> bibliography;  // entry contents, in the style's order
};

namespace processor {

// Converts BibLaTeX text; fails with UnexpectedFailure only when the script itself throws.
BiblatexRead read_biblatex(std::string_view text);

// Renders the citations in the built-in style `style` (its CslStyle index). `entries` holds
// key and CSL-JSON text of every cited entry; `bibliography_id` names the library they come
// from, so the processor drops what it remembers of another one. Fails with
// UnexpectedFailure when the processor throws.
ProcessorOutput render(size_t style, uint64_t bibliography_id,
                       const std::vector<std::pair<std::string, std::string>>& entries,
                       const std::vector<std::vector<ProcessorItem>>& citations);

}  // namespace processor
}  // namespace wren::citations
