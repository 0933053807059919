// A reader of the raw HTML pieces a note may hold, for the renderer that skips the full HTML
// parse. It reads only the plain subset whose meaning is unambiguous: text, simple start and
// end tags with quoted or plain attribute values, and a handful of character references. Any
// other construct (comments, declarations, unusual references, a tag cut short) makes it stop
// and answer false, and the note takes the full parse.
#pragma once

#include <gumbo.h>

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "html_policy.hpp"

namespace wren::raw_html {

class Visitor {
 public:
  virtual ~Visitor() = default;
  // Decoded text, in pieces. Returning false stops the read.
  virtual bool text(std::string_view decoded) = 0;
  virtual bool start_tag(GumboTag tag, std::span<const html_policy::Attribute> attributes, bool self_closing) = 0;
  virtual bool end_tag(GumboTag tag) = 0;
};

class Reader {
 public:
  // False when the piece leaves the plain subset or the visitor stops.
  bool read(std::string_view piece, Visitor& visitor);

 private:
  bool read_text_run(std::string_view piece, std::size_t& at, Visitor& visitor);
  bool read_start_tag(std::string_view piece, std::size_t& at, Visitor& visitor);
  bool read_end_tag(std::string_view piece, std::size_t& at, Visitor& visitor);
  bool read_attribute(std::string_view piece, std::size_t& at);
  // Decodes `raw` when it holds references; the result stays valid until the next tag.
  bool decoded(std::string_view raw, std::string_view& value);

  std::vector<html_policy::Attribute> attributes_;
  std::deque<std::string> storage_;
};

// Whether valid UTF-8 `text` holds none of the characters the HTML parser would rewrite (carriage
// return, NUL and other controls, noncharacters), so it can be written as it is.
bool passes_unchanged(std::string_view text);

}  // namespace wren::raw_html
