// The keys the graph canvas answers, as the model sees them (the toolkit's key values map onto
// these in one table beside the widget), and what each one does.
#pragma once

#include <optional>

namespace wren::app {

enum class GraphKey { right, down, left, up, tab, backTab, home, end, enter, space, escape };

struct KeyModifiers {
  bool shift = false;
  // Control, Alt or Super: the window's shortcuts, never the graph's.
  bool command = false;
};

enum class GraphKeyAction { next, previous, first, last, open, clearFocus };
// Tab moves give the key back at either end of the list (focus leaves the canvas); arrow moves keep it.
enum class MoveKind { arrow, tab };

struct GraphKeyBinding {
  GraphKeyAction action;
  MoveKind kind;
};

// None: the graph ignores the press and it goes on to the rest of the window.
std::optional<GraphKeyBinding> graphKeyBinding(GraphKey key, KeyModifiers modifiers);

}  // namespace wren::app
