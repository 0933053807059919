// The layout's pairwise repulsion: pairs closer than the threshold push apart.
#pragma once

#include <vector>

#include "graph_layout.hpp"

namespace wren::graph_layout {

// Adds every in-reach pair's push to both velocities (none to a node whose is_free is 0), each
// node taking its pushes in the order of the other node's index, as a double loop over i < j
// would add them, so the sums are the same to the last bit whichever pairs are visited. A crowded
// graph of a whole workspace (2,000 nodes and more) is pushed in single precision instead
// (graph_repulsion_single), whose sums stay within a few millionths of these.
void repel(std::vector<LayoutNode>& nodes, const std::vector<char>& is_free, const LayoutParams& p);

}  // namespace wren::graph_layout
