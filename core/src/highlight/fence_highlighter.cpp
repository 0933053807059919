#include "highlight/highlight_session.hpp"

namespace wren::highlight {

// The engine ships no syntax-tree fence highlighter yet; sessions keep their grammar spans
// inside fences until one is installed here.
std::shared_ptr<hueloom::interior::FenceHighlighter> fence_highlighter() { return nullptr; }

}  // namespace wren::highlight
