// The sanitiser's allow-lists and the writer that applies them, shared by the sanitiser's
// serialiser and by the renderer that writes sanitised HTML straight from the Markdown tree.
#pragma once

#include <gumbo.h>

#include <span>
#include <string>
#include <string_view>

#include "html_sanitize.hpp"

namespace wren::html_policy {

struct Attribute {
  std::string_view name;   // lower case, as the HTML parser reports it
  std::string_view value;  // with character references already decoded
};

bool allowed_element(GumboTag tag);
bool is_void(GumboTag tag);

// Text content: "&", "<" and ">" escaped.
void write_text(std::string& out, std::string_view text);

// The start tag of an allowed element with the attributes the policy keeps, in their order,
// followed by what the policy adds (an input's type and disabled, a link's rel).
void write_start_tag(std::string& out, GumboTag tag, std::span<const Attribute> attributes,
                     html_sanitize::Strictness strictness);

void write_end_tag(std::string& out, GumboTag tag);

}  // namespace wren::html_policy
