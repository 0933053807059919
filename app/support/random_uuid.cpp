/*
 * Takes a random UUID from GLib, which writes it in lower case, and raises its letters; digits and
 * hyphens stay unchanged.
 */
#include "support/random_uuid.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace wren::app {

std::string randomUuid() {
  gchar* uuid = g_uuid_string_random();
  std::string text(uuid);
  g_free(uuid);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace wren::app
