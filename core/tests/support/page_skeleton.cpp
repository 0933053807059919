/*
 * Parses HTML with Gumbo and walks the tree depth first, copying each element into a line of
 * indentation, tag, attributes and text, so nothing in the result points into the tree once that
 * is freed. For example, <p class="a"> Hi <b>x</b></p> directly in the body has depth 2 and gives
 * four spaces, then p class="a" | Hi, with b on the next line.
 */
#include "page_skeleton.hpp"

#include <gumbo.h>

#include <string_view>

namespace wren::testing {
namespace {

// Attributes print in this order, not the page's, so reordering them in the source leaves the
// outline unchanged.
constexpr const char* shown_attributes[] = {
    "id",         "class", "rel",  "href",      "src",   "media",      "charset", "name",     "content",
    "http-equiv", "type",  "role", "data-pane", "title", "aria-label", "hidden",  "disabled",
};

std::string own_text(const GumboNode& node) {
  std::string text;
  const GumboVector& children = node.v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    // Only direct text children count; text in a nested element appears on that element's own
    // line.
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_TEXT) text += child->v.text.text;
  }
  const auto first = text.find_first_not_of(" \n\t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \n\t") - first + 1);
}

void outline(const GumboNode& node, int depth, std::string& out) {
  if (node.type != GUMBO_NODE_ELEMENT) return;
  const GumboElement& el = node.v.element;
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
  out += gumbo_normalized_tagname(el.tag);
  for (const char* name : shown_attributes) {
    if (const GumboAttribute* a = gumbo_get_attribute(&el.attributes, name)) {
      out += std::string(" ") + name + "=\"" + a->value + "\"";
    }
  }
  if (el.tag != GUMBO_TAG_SCRIPT && el.tag != GUMBO_TAG_STYLE) {
    const std::string text = own_text(node);
    if (!text.empty()) out += " | " + text;
  }
  out += '\n';
  for (unsigned i = 0; i < el.children.length; ++i) {
    outline(*static_cast<const GumboNode*>(el.children.data[i]), depth + 1, out);
  }
}

}  // namespace

std::string page_skeleton(std::string_view html) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  std::string out;
  outline(*output->root, 0, out);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return out;
}

}  // namespace wren::testing
