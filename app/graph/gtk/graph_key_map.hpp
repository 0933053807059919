// GDK key values and modifiers as the graph model's keys: the one table between them.
#pragma once

#include <gdk/gdk.h>

#include <optional>

#include "graph/graph_keys.hpp"

namespace wren::app {

struct MappedKey {
  GraphKey key;
  KeyModifiers modifiers;
};

// None: a key the graph never answers.
std::optional<MappedKey> mapGraphKey(guint keyval, GdkModifierType state);

}  // namespace wren::app
