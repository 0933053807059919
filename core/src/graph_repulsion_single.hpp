// Repulsion for workspace-sized graphs, in single precision eight pairs at a time.
#pragma once

#include <vector>

#include "graph_layout.hpp"

namespace wren::graph_layout {

// Adds every in-reach pair's push to both velocities (none to a node whose is_free is 0), as
// the pairwise loop does, but works each push out in single precision from coordinates taken
// relative to the first finite node, with one division instead of two: (reach / d - 1) times
// the offset equals (reach - d) times the offset over d. Each node's push stays within a few
// millionths of its double-precision sum, and the force fades to nothing at the edge of reach,
// where a pair within rounding of it may fall on the other side.
// Whether the processor runs AVX: both repulsion loops take their widest path on it.
bool has_avx();

void repel_in_single_precision(std::vector<LayoutNode>& nodes, const std::vector<char>& is_free,
                               const LayoutParams& p);

}  // namespace wren::graph_layout
