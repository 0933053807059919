/*
 * Maps a key press to a graph action by a fixed switch, keeping no state. The move kind goes along
 * with the action because Tab and arrow moves behave differently at the ends of the list.
 */
#include "graph/graph_keys.hpp"

namespace wren::app {

std::optional<GraphKeyBinding> graphKeyBinding(GraphKey key, KeyModifiers modifiers) {
  // Checked first, so Control with an arrow stays with the window.
  if (modifiers.command) return std::nullopt;
  using A = GraphKeyAction;
  switch (key) {
    case GraphKey::right:
    case GraphKey::down: return GraphKeyBinding{A::next, MoveKind::arrow};
    case GraphKey::left:
    case GraphKey::up: return GraphKeyBinding{A::previous, MoveKind::arrow};
    // Shift+Tab may arrive as tab with shift set or as backTab; both give the same binding.
    case GraphKey::tab: return GraphKeyBinding{modifiers.shift ? A::previous : A::next, MoveKind::tab};
    case GraphKey::backTab: return GraphKeyBinding{A::previous, MoveKind::tab};
    case GraphKey::home: return GraphKeyBinding{A::first, MoveKind::arrow};
    case GraphKey::end: return GraphKeyBinding{A::last, MoveKind::arrow};
    case GraphKey::enter:
    case GraphKey::space: return GraphKeyBinding{A::open, MoveKind::arrow};
    case GraphKey::escape: return GraphKeyBinding{A::clearFocus, MoveKind::arrow};
  }
  return std::nullopt;
}

}  // namespace wren::app
