/*
 * Parses HTML again with Gumbo and compares it with allow lists kept here, so a mistake in the
 * sanitiser is not repeated in its own check. pipeline_violations renders markdown for three
 * targets and passes each result to html_policy_violations, which walks the tree and collects one
 * message per breach. An empty result means no breach was found. Nothing stops at the first
 * violation, so one run reports them all.
 */
#include "html_audit.hpp"

#include <gumbo.h>

#include <algorithm>
#include <set>

#include "active_block.hpp"
#include "markdown_pipeline.hpp"
#include "svg_paste.hpp"

namespace wren::testing {
namespace {

// Names are in lower case, as gumbo_normalized_tagname gives them. A tag Gumbo does not know has
// the empty name, so it misses this list and is reported as "element <>".
const std::set<std::string_view> elements = {
    "a",      "abbr",  "acronym", "area",     "article", "aside",  "b",      "bdi",     "bdo",     "blockquote",
    "br",     "caption", "center", "cite",    "code",    "col",    "colgroup", "data",  "dd",      "del",
    "details", "dfn",  "div",     "dl",       "dt",      "em",     "figcaption", "figure", "footer", "h1",
    "h2",     "h3",    "h4",      "h5",       "h6",      "header", "hgroup", "hr",      "i",       "img",
    "ins",    "kbd",   "li",      "map",      "mark",    "nav",    "ol",     "p",       "pre",     "q",
    "rp",     "rt",    "rtc",     "ruby",     "s",       "samp",   "small",  "span",    "strike",  "strong",
    "sub",    "summary", "sup",   "table",    "tbody",   "td",     "th",     "thead",   "time",    "tr",
    "tt",     "u",     "ul",      "var",      "wbr",     "input",
};

// Every attribute name the policy can produce on some element.
const std::set<std::string_view> attributes = {
    "lang",  "title", "class",   "style",  "href",   "hreflang", "dir",     "cite",    "align", "char",
    "charoff", "span", "datetime", "size", "width",  "alt",      "height",  "src",     "start", "summary",
    "colspan", "headers", "rowspan", "scope", "checked", "type", "disabled", "rel",
};

// "data" is absent on purpose of the check below: an image with a data URL passes just when
// is_svg_picture accepts the whole element.
const std::set<std::string_view> schemes = {
    "bitcoin", "ftp", "ftps", "geo", "http", "https", "im", "irc", "ircs", "magnet", "mailto", "mms", "mx",
    "news", "nntp", "openpgp4fpr", "sip", "sms", "smsto", "ssh", "tel", "url", "webcal", "wtai", "xmpp",
};

// A missing attribute and an empty one both give "". Where presence itself counts, as with
// "disabled", the caller asks Gumbo directly.
std::string attr_value(const GumboElement& el, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&el.attributes, name);
  return a == nullptr ? std::string() : a->value;
}

// Recognises the one image shape excused from the attribute rules, which would otherwise report
// its role and its data URL. The count of four matters: an added onerror makes it five, the
// exemption is lost and each attribute is checked.
bool is_svg_picture(std::string_view tag, const GumboElement& el) {
  return tag == "img" && attr_value(el, "class") == "svg-block" && attr_value(el, "role") == "img" &&
         attr_value(el, "src").starts_with("data:image/svg+xml;base64,") && el.attributes.length == 4;
}

// The scheme as a browser reads it, or "" for a relative URL.
std::string scheme_of(std::string_view url) {
  // Browsers drop tabs and line breaks anywhere in a URL and skip leading spaces and control
  // characters. Doing the same turns "java", a tab and "script:x" into the scheme "javascript"
  // instead of an apparently relative URL.
  std::string cleaned;
  for (char c : url) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  }
  std::size_t b = 0;
  while (b < cleaned.size() && static_cast<unsigned char>(cleaned[b]) <= 0x20) ++b;
  cleaned.erase(0, b);
  const auto colon = cleaned.find(':');
  if (colon == std::string::npos || colon == 0) return "";
  std::string scheme = cleaned.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return "";
  for (char& c : scheme) {
    // A character that no scheme may hold means the colon belongs to a path: "a/b:c" stops at the
    // slash and counts as relative. Lower-casing lets "HTTPS" match the list.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return scheme;
}

void audit_node(const GumboNode* node, bool strict, std::vector<std::string>& out) {
  const GumboElement& el = node->v.element;
  const std::string tag = gumbo_normalized_tagname(el.tag);
  // Gumbo wraps a fragment in an html element of its own, directly under the document node. That
  // one is skipped; an html element anywhere else is still reported.
  const bool root = el.tag == GUMBO_TAG_HTML && node->parent != nullptr && node->parent->type == GUMBO_NODE_DOCUMENT;
  if (!root) {
    // The namespace is tested too, because an a element inside svg has an allowed name but follows
    // different rules.
    if (el.tag_namespace != GUMBO_NAMESPACE_HTML || !elements.contains(tag)) out.push_back("element <" + tag + ">");
    if (!is_svg_picture(tag, el)) {
      for (unsigned i = 0; i < el.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(el.attributes.data[i]);
        const std::string name = a->name;
        if (!attributes.contains(name)) out.push_back("attribute " + name + " on <" + tag + ">");
        if ((name == "href" || name == "src" || name == "cite") && !scheme_of(a->value).empty() &&
            !schemes.contains(scheme_of(a->value))) {
          out.push_back("URL " + std::string(a->value));
        }
        if (strict && name == "class") {
          const std::string v = a->value;
          // The whole attribute value is compared, so "math-block extra" is a violation although
          // it contains an allowed class.
          const bool ok = (tag == "div" && (v == "math-block" || v == "citations-bibliography" || v == "csl-entry")) ||
                          (tag == "span" && v == "math-inline") || (tag == "code" && v == "language-mermaid");
          if (!ok) out.push_back("class " + v + " on <" + tag + ">");
        }
        if (strict && name == "style" && tag != "div" && tag != "span" && tag != "th" && tag != "td") {
          out.push_back("style on <" + tag + ">");
        }
      }
      if (tag == "input" && (attr_value(el, "type") != "checkbox" || gumbo_get_attribute(&el.attributes, "disabled") == nullptr)) {
        out.push_back("input that is not a disabled checkbox");
      }
      if (tag == "a" && attr_value(el, "rel") != "noopener noreferrer") out.push_back("link without rel");
    }
  }
}

// Iterative, so that deeply nested documents are audited too.
void audit(const GumboNode* root, bool strict, std::vector<std::string>& out) {
  // An explicit stack replaces recursion, whose depth would follow the input's nesting and could
  // overflow the call stack.
  std::vector<const GumboNode*> pending = {root};
  while (!pending.empty()) {
    const GumboNode* node = pending.back();
    pending.pop_back();
    // Template contents are audited like ordinary children. For text and comment nodes v.element
    // is not the active union member, so they must not go further.
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) {
      if (node->type == GUMBO_NODE_COMMENT) out.push_back("comment");
      continue;
    }
    audit_node(node, strict, out);
    const GumboVector& children = node->v.element.children;
    // Pushed last to first, so the first child is popped first and violations come out in document
    // order.
    for (unsigned i = children.length; i > 0; --i) pending.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
  }
}

}  // namespace

std::vector<std::string> html_policy_violations(std::string_view html, bool strict) {
  GumboOptions options = kGumboDefaultOptions;
  // Parses as if inside body, which matches how the output is embedded and adds no head or body
  // elements to the tree.
  options.fragment_context = GUMBO_TAG_BODY;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  std::vector<std::string> out;
  audit(output->root, strict, out);
  // The messages are copies, so they stay valid after the tree is freed.
  gumbo_destroy_output(&options, output);
  return out;
}

std::vector<std::string> pipeline_violations(std::string_view markdown) {
  using markdown_pipeline::RenderTarget;
  std::vector<std::string> out;
  // Preview is audited with the looser rules, Export with the strict ones for class and style.
  for (auto target : {RenderTarget::Preview, RenderTarget::Export}) {
    const auto html = markdown_pipeline::markdown_to_html(markdown, target);
    for (auto& v : html_policy_violations(html, target != RenderTarget::Preview)) out.push_back(std::move(v));
  }
  // Raw HTML before a block (an unclosed textarea, say) may swallow its placeholder paragraph,
  // so only the policy is checked here, not the placeholders.
  const auto collected = markdown_pipeline::markdown_to_html_with_svg_blocks(markdown, RenderTarget::Publish);
  for (auto& v : html_policy_violations(collected.html, true)) out.push_back(std::move(v));
  (void)svg_block::render_svg_document(markdown);
  (void)svg_paste::svg_paste_block(markdown, false);
  (void)active_block::active_block_at(markdown, 2, 3);
  (void)active_block::is_in_code_block(markdown, 2, 4);
  return out;
}

}  // namespace wren::testing
