/*
 * Decides which parsed HTML elements and attributes may be written, and writes them.
 * allowed_element and is_void answer questions about a tag, while the write functions append start
 * tags, escaped text and end tags to one output string without consulting either. Lookup tables
 * built on first use hold the element and attribute rules, and the strictness setting changes only
 * how class and style are treated. Rules for links, checkboxes and URLs apply at both levels.
 */
#include "html_policy.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace wren::html_policy {
namespace {

using html_sanitize::Strictness;

constexpr std::string_view allowed_elements[] = {
    "a",       "abbr",   "acronym", "area",   "article", "aside",  "b",     "bdi",        "bdo",    "blockquote",
    "br",      "caption", "center", "cite",   "code",    "col",    "colgroup", "data",    "dd",     "del",
    "details", "dfn",    "div",     "dl",     "dt",      "em",     "figcaption", "figure", "footer", "h1",
    "h2",      "h3",     "h4",      "h5",     "h6",      "header", "hgroup", "hr",         "i",      "img",
    "ins",     "kbd",    "li",      "map",    "mark",    "nav",    "ol",     "p",          "pre",    "q",
    "rp",      "rt",     "rtc",     "ruby",   "s",       "samp",   "small",  "span",       "strike", "strong",
    "sub",     "summary", "sup",    "table",  "tbody",   "td",     "th",     "thead",      "time",   "tr",
    "tt",      "u",      "ul",      "var",    "wbr",     "input",
};

// Compared with a scheme that url_allowed has lower-cased, so entries must be lower case.
constexpr std::string_view allowed_schemes[] = {
    "bitcoin", "ftp",  "ftps", "geo",    "http", "https", "im",  "irc",         "ircs", "magnet",
    "mailto",  "mms",  "mx",   "news",   "nntp", "openpgp4fpr", "sip", "sms",   "smsto", "ssh",
    "tel",     "url",  "webcal", "wtai", "xmpp",
};

struct ElementAttributes {
  GumboTag tag;
  std::vector<std::string_view> names;
};

// Built once and never changed afterwards: specific_attributes keeps pointers to the name lists
// inside it.
const std::vector<ElementAttributes>& element_attributes() {
  static const std::vector<ElementAttributes> table = [] {
    const std::vector<std::string_view> align3 = {"align", "char", "charoff"};
    std::vector<ElementAttributes> t = {
        {GUMBO_TAG_A, {"href", "hreflang"}},
        {GUMBO_TAG_BDO, {"dir"}},
        {GUMBO_TAG_BLOCKQUOTE, {"cite"}},
        {GUMBO_TAG_COL, {"align", "char", "charoff", "span"}},
        {GUMBO_TAG_COLGROUP, {"align", "char", "charoff", "span"}},
        {GUMBO_TAG_DEL, {"cite", "datetime"}},
        {GUMBO_TAG_INS, {"cite", "datetime"}},
        {GUMBO_TAG_HR, {"align", "size", "width"}},
        {GUMBO_TAG_IMG, {"align", "alt", "height", "src", "width"}},
        {GUMBO_TAG_OL, {"start"}},
        {GUMBO_TAG_Q, {"cite"}},
        {GUMBO_TAG_TABLE, {"align", "char", "charoff", "summary"}},
        {GUMBO_TAG_TBODY, align3},
        {GUMBO_TAG_THEAD, align3},
        {GUMBO_TAG_TR, align3},
        {GUMBO_TAG_TFOOT, align3},
        {GUMBO_TAG_TD, {"align", "char", "charoff", "colspan", "headers", "rowspan"}},
        {GUMBO_TAG_TH, {"align", "char", "charoff", "colspan", "headers", "rowspan", "scope"}},
        {GUMBO_TAG_INPUT, {"checked"}},
    };
    return t;
  }();
  return table;
}

const std::array<bool, GUMBO_TAG_LAST + 1>& allowed_tags() {
  static const auto table = [] {
    std::array<bool, GUMBO_TAG_LAST + 1> t{};
    for (auto name : allowed_elements) t[gumbo_tag_enum(std::string(name).c_str())] = true;
    // gumbo_tag_enum gives GUMBO_TAG_UNKNOWN for a name it does not know, so one such entry in the
    // list would let through every unrecognised element; clearing the slot prevents that.
    t[GUMBO_TAG_UNKNOWN] = false;
    return t;
  }();
  return table;
}

bool in_list(std::string_view name, const std::vector<std::string_view>& list) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The element's own attribute list, or null; found by tag, as every start tag asks.
const std::vector<std::string_view>* specific_attributes(GumboTag tag) {
  static const auto by_tag = [] {
    std::array<const std::vector<std::string_view>*, GUMBO_TAG_LAST + 1> t{};
    for (const auto& entry : element_attributes()) t[entry.tag] = &entry.names;
    return t;
  }();
  return by_tag[tag];
}

}  // namespace

// Lists only the void elements that the policy allows; others, such as GUMBO_TAG_EMBED, give
// false.
bool is_void(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_AREA: case GUMBO_TAG_BR: case GUMBO_TAG_COL: case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG: case GUMBO_TAG_INPUT: case GUMBO_TAG_WBR:
      return true;
    default:
      return false;
  }
}

namespace {

bool is_url_attribute(std::string_view name) { return name == "href" || name == "src" || name == "cite"; }

// The class tokens the strict policy keeps on an element.
std::vector<std::string_view> strict_classes(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_DIV: return {"math-block", "citations-bibliography", "csl-entry"};
    case GUMBO_TAG_SPAN: return {"math-inline"};
    case GUMBO_TAG_CODE: return {"language-mermaid"};
    default: return {};
  }
}

// Expects decoded text: an ampersand is escaped even when it begins an entity, so text that is
// already escaped would be escaped twice. Double quotes need escaping only in attributes, where
// write_attribute uses them as delimiters.
void escape_into(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) out += "&quot;";
        else out += c;
        break;
      default: out += c;
    }
  }
}

void write_attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  escape_into(out, value, true);
  out += '"';
}

// Whether a URL attribute value may stay: relative, or with an allowed scheme.
bool url_allowed(std::string_view url) {
  // Read the scheme the way a browser does: outer controls and spaces dropped, tabs and line
  // breaks dropped anywhere.
  std::size_t b = 0;
  std::size_t e = url.size();
  while (b < e && static_cast<unsigned char>(url[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(url[e - 1]) <= 0x20) --e;
  // Gathers the scheme in lower case up to the first colon: "MailTo:x" gives "mailto" and stays,
  // "data:x" gives a scheme not in the list and is refused, and "a/b:c" stops at the slash and
  // counts as relative.
  std::string scheme;
  for (std::size_t i = b; i < e; ++i) {
    const char c = url[i];
    // Skipped before the character tests; otherwise a line break inside a scheme would end the
    // scan and make the URL look relative.
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == ':') {
      if (scheme.empty()) return true;  // ":x" has no scheme: relative
      return std::find(std::begin(allowed_schemes), std::end(allowed_schemes), scheme) != std::end(allowed_schemes);
    }
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool scheme_char = alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (scheme.empty() ? !alpha : !scheme_char) return true;  // no scheme: a relative URL
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return true;
}

// Keeps the listed tokens in their written order, matched exactly and with case. On a div, "big
// csl-entry math-block" becomes "csl-entry math-block"; if none remain, no class attribute is
// written at all.
void write_strict_class(GumboTag tag, std::string_view value, std::string& out) {
  const auto keep = strict_classes(tag);
  std::string kept;
  std::size_t p = 0;
  while (p < value.size()) {
    while (p < value.size() && std::string_view(" \t\n\f\r").find(value[p]) != std::string_view::npos) ++p;
    std::size_t e = p;
    while (e < value.size() && std::string_view(" \t\n\f\r").find(value[e]) == std::string_view::npos) ++e;
    const auto token = value.substr(p, e - p);
    if (!token.empty() && in_list(token, keep)) {
      if (!kept.empty()) kept += ' ';
      kept += token;
    }
    p = e;
  }
  if (!kept.empty()) write_attribute(out, "class", kept);
}

}  // namespace

bool allowed_element(GumboTag tag) { return allowed_tags()[tag]; }

void write_text(std::string& out, std::string_view text) { escape_into(out, text, false); }

// Does not check the tag itself, so allowed_element has to be asked first. Surviving attributes
// keep their source order, and names are compared exactly, so they must arrive in lower case.
void write_start_tag(std::string& out, GumboTag tag, std::span<const Attribute> attributes, Strictness strictness) {
  out += '<';
  out += gumbo_normalized_tagname(tag);
  const bool preview = strictness == Strictness::Preview;
  const std::vector<std::string_view>* specific = specific_attributes(tag);
  const bool strict_style = tag == GUMBO_TAG_DIV || tag == GUMBO_TAG_SPAN || tag == GUMBO_TAG_TH || tag == GUMBO_TAG_TD;
  for (const Attribute& attr : attributes) {
    const std::string_view name = attr.name;
    const std::string_view value = attr.value;
    // Dropped here because fixed values are added after the loop; keeping the originals would
    // write these attributes twice. The same goes for rel on links.
    if (tag == GUMBO_TAG_INPUT && (name == "type" || name == "disabled")) continue;
    if (tag == GUMBO_TAG_A && name == "rel") continue;
    if (name == "class") {
      if (preview) {
        write_attribute(out, name, value);
      } else {
        write_strict_class(tag, value, out);
      }
      continue;
    }
    // lang and title are kept on every element. style is kept everywhere in preview but only on
    // div, span, th and td otherwise.
    const bool ok = name == "lang" || name == "title" || (name == "style" && (preview || strict_style)) ||
                    (specific != nullptr && in_list(name, *specific));
    if (!ok) continue;
    // A refused URL costs only the attribute; the element and its other attributes stay.
    if (is_url_attribute(name) && !url_allowed(value)) continue;
    write_attribute(out, name, value);
  }
  // Whatever type the source gave, the result is a disabled checkbox; checked is the one specific
  // attribute the table lets through.
  if (tag == GUMBO_TAG_INPUT) {
    write_attribute(out, "type", "checkbox");
    write_attribute(out, "disabled", "");
  }
  if (tag == GUMBO_TAG_A) write_attribute(out, "rel", "noopener noreferrer");
  out += '>';
}

// Writes an end tag for void elements too, so the caller must leave those out.
void write_end_tag(std::string& out, GumboTag tag) {
  out += "</";
  out += gumbo_normalized_tagname(tag);
  out += '>';
}

}  // namespace wren::html_policy
