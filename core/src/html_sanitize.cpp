#include "html_sanitize.hpp"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "path_util.hpp"

namespace wren::html_sanitize {
namespace {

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

constexpr std::string_view allowed_schemes[] = {
    "bitcoin", "ftp",  "ftps", "geo",    "http", "https", "im",  "irc",         "ircs", "magnet",
    "mailto",  "mms",  "mx",   "news",   "nntp", "openpgp4fpr", "sip", "sms",   "smsto", "ssh",
    "tel",     "url",  "webcal", "wtai", "xmpp",
};

struct ElementAttributes {
  GumboTag tag;
  std::vector<std::string_view> names;
};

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
    t[GUMBO_TAG_UNKNOWN] = false;
    return t;
  }();
  return table;
}

bool in_list(std::string_view name, const std::vector<std::string_view>& list) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool is_void(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_AREA: case GUMBO_TAG_BR: case GUMBO_TAG_COL: case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG: case GUMBO_TAG_INPUT: case GUMBO_TAG_WBR:
      return true;
    default:
      return false;
  }
}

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
  std::string scheme;
  for (std::size_t i = b; i < e; ++i) {
    const char c = url[i];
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

// Gumbo makes and drops a great many small blocks. A per-call pool with free lists by size
// serves them from a few large chunks and lets the whole tree go at once, instead of a walk
// that frees every node.
class ParsePool {
 public:
  ParsePool() = default;
  ParsePool(const ParsePool&) = delete;
  ParsePool& operator=(const ParsePool&) = delete;
  ~ParsePool() {
    for (void* c : chunks_) std::free(c);
  }

  static void* allocate(void* self, std::size_t size) { return static_cast<ParsePool*>(self)->take(size); }
  static void release(void* self, void* block) {
    if (block != nullptr) static_cast<ParsePool*>(self)->give(block);
  }

 private:
  static constexpr std::size_t granule = 16;  // also the header size, which keeps blocks aligned
  static constexpr std::size_t classes = 64;
  static constexpr std::size_t chunk_size = 1 << 16;

  void* take(std::size_t size) {
    const std::size_t cls = std::max<std::size_t>(1, (size + granule - 1) / granule);
    if (cls >= classes) {
      // Large blocks get their own chunk; class 0 in the header marks them.
      auto* block = static_cast<std::byte*>(checked_malloc(size + granule));
      chunks_.push_back(block);
      *reinterpret_cast<std::size_t*>(block) = 0;
      return block + granule;
    }
    if (void* reused = free_[cls]) {
      free_[cls] = *static_cast<void**>(reused);
      return reused;
    }
    const std::size_t need = cls * granule + granule;
    if (left_ < need) {
      cursor_ = static_cast<std::byte*>(checked_malloc(chunk_size));
      chunks_.push_back(cursor_);
      left_ = chunk_size;
    }
    std::byte* block = cursor_;
    cursor_ += need;
    left_ -= need;
    *reinterpret_cast<std::size_t*>(block) = cls;
    return block + granule;
  }

  void give(void* p) {
    const std::size_t cls = *reinterpret_cast<std::size_t*>(static_cast<std::byte*>(p) - granule);
    if (cls == 0) return;  // freed with the pool
    *static_cast<void**>(p) = free_[cls];
    free_[cls] = p;
  }

  static void* checked_malloc(std::size_t size) {
    void* p = std::malloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }

  void* free_[classes] = {};
  std::vector<void*> chunks_;
  std::byte* cursor_ = nullptr;
  std::size_t left_ = 0;
};

class Serializer {
 public:
  explicit Serializer(Strictness strictness) : strictness_(strictness) {}

  void run(const GumboNode* root, std::string& out) {
    // An explicit stack: deeply nested input must not exhaust the call stack.
    struct Frame {
      const GumboNode* node;
      unsigned next_child;
      bool close;  // whether an end tag is owed
    };
    std::vector<Frame> stack;
    stack.push_back({root, 0, false});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const GumboVector& children = frame.node->type == GUMBO_NODE_DOCUMENT ? frame.node->v.document.children
                                                                             : frame.node->v.element.children;
      if (frame.next_child >= children.length) {
        if (frame.close) {
          out += "</";
          out += gumbo_normalized_tagname(frame.node->v.element.tag);
          out += '>';
        }
        stack.pop_back();
        continue;
      }
      const auto* child = static_cast<const GumboNode*>(children.data[frame.next_child++]);
      switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
          escape_into(out, child->v.text.text, false);
          break;
        case GUMBO_NODE_COMMENT:
          break;
        case GUMBO_NODE_DOCUMENT:
          stack.push_back({child, 0, false});
          break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
          const GumboElement& el = child->v.element;
          if (el.tag == GUMBO_TAG_SCRIPT || el.tag == GUMBO_TAG_STYLE) break;
          // Foreign (SVG, MathML) elements are never written as tags; their content stays.
          const bool allowed = el.tag_namespace == GUMBO_NAMESPACE_HTML && allowed_tags()[el.tag];
          if (!allowed) {
            stack.push_back({child, 0, false});
            break;
          }
          write_start_tag(el, out);
          // The parser drops a line feed right after <pre>; keep one that belongs to the text.
          if (el.tag == GUMBO_TAG_PRE && el.children.length > 0) {
            const auto* first = static_cast<const GumboNode*>(el.children.data[0]);
            if ((first->type == GUMBO_NODE_TEXT || first->type == GUMBO_NODE_WHITESPACE) &&
                first->v.text.text[0] == '\n') {
              out += '\n';
            }
          }
          stack.push_back({child, 0, !is_void(el.tag)});
          break;
        }
      }
    }
  }

 private:
  void write_start_tag(const GumboElement& el, std::string& out) {
    out += '<';
    out += gumbo_normalized_tagname(el.tag);
    const bool preview = strictness_ == Strictness::Preview;
    const std::vector<std::string_view>* specific = nullptr;
    for (const auto& entry : element_attributes()) {
      if (entry.tag == el.tag) specific = &entry.names;
    }
    const bool strict_style = el.tag == GUMBO_TAG_DIV || el.tag == GUMBO_TAG_SPAN || el.tag == GUMBO_TAG_TH ||
                              el.tag == GUMBO_TAG_TD;
    for (unsigned i = 0; i < el.attributes.length; ++i) {
      const auto* attr = static_cast<const GumboAttribute*>(el.attributes.data[i]);
      const std::string_view name = attr->name;
      const std::string_view value = attr->value;
      if (el.tag == GUMBO_TAG_INPUT && (name == "type" || name == "disabled")) continue;
      if (el.tag == GUMBO_TAG_A && name == "rel") continue;
      if (name == "class") {
        if (preview) {
          write_attribute(out, name, value);
        } else {
          write_strict_class(el.tag, value, out);
        }
        continue;
      }
      const bool ok = name == "lang" || name == "title" || (name == "style" && (preview || strict_style)) ||
                      (specific != nullptr && in_list(name, *specific));
      if (!ok) continue;
      if (is_url_attribute(name) && !url_allowed(value)) continue;
      write_attribute(out, name, value);
    }
    if (el.tag == GUMBO_TAG_INPUT) {
      write_attribute(out, "type", "checkbox");
      write_attribute(out, "disabled", "");
    }
    if (el.tag == GUMBO_TAG_A) write_attribute(out, "rel", "noopener noreferrer");
    out += '>';
  }

  static void write_strict_class(GumboTag tag, std::string_view value, std::string& out) {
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

  Strictness strictness_;
};

}  // namespace

std::string sanitize(std::string_view html, Strictness strictness) {
  ParsePool pool;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &ParsePool::allocate;
  options.deallocator = &ParsePool::release;
  options.userdata = &pool;
  options.fragment_context = GUMBO_TAG_BODY;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  options.max_errors = 0;
  // The tree goes with the pool; there is no gumbo_destroy_output.
  const GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  std::string out;
  out.reserve(html.size());
  Serializer(strictness).run(output->root, out);
  return out;
}

}  // namespace wren::html_sanitize
