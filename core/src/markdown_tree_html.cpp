/*
 * Walks a cmark tree and writes sanitised HTML as it goes, giving up as soon as something needs a
 * real HTML5 parse. Entering a node writes its start tag and pushes a frame; leaving it pops the
 * frame and writes the end tag. Raw HTML comes back through the reader's callbacks onto the same
 * stack and buffer, so raw tags and Markdown elements are checked against each other for nesting.
 * A false result passes straight up and becomes an empty optional, and the partly written buffer
 * is then abandoned. Pieces of one note go through a single writer in order, with the trailing
 * HTML last.
 */
#include "markdown_tree_html.hpp"

#include <cmark-gfm-core-extensions.h>

#include <array>
#include <cstring>
#include <vector>

#include "html_policy.hpp"
#include "raw_html_reader.hpp"

namespace wren::markdown_tree_html {
namespace {

using html_policy::Attribute;

// cmark may return a null pointer for a field a node lacks, and a string_view must not be built
// from one.
std::string_view view(const char* s) { return s == nullptr ? std::string_view() : std::string_view(s); }

std::string_view literal_of(cmark_node* node) { return view(cmark_node_get_literal(node)); }

// A link destination as cmark writes it into an attribute, read back by an HTML parser: bytes
// outside cmark's URL-safe set percent-encoded ("&" and "'" stay, as their entities decode).
std::string escaped_href(std::string_view url) {
  // Built once, on the first call. "%" is in the set, so a destination already holding "%20" is
  // not escaped twice.
  static const auto safe = [] {
    std::array<bool, 256> t{};
    for (int c = '0'; c <= '9'; ++c) t[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (char c : std::string_view("-_.+!*(),%#@?=;:/$~&'")) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (char ch : url) {
    // The unsigned value keeps bytes from 0x80 up from becoming negative table indexes.
    const auto c = static_cast<unsigned char>(ch);
    if (safe[c]) {
      out += ch;
    } else {
      // One byte gives three characters: a space, 0x20, has the halves 2 and 0 and becomes "%20";
      // a two-byte UTF-8 letter becomes two such groups.
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Raw tags whose parsing moves or closes other elements (tables, list items, ruby, the line
// feed after <pre>); a note holding one takes the full parse.
bool restructuring_tag(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_TABLE: case GUMBO_TAG_CAPTION: case GUMBO_TAG_COL: case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_TBODY: case GUMBO_TAG_THEAD: case GUMBO_TAG_TFOOT: case GUMBO_TAG_TR:
    case GUMBO_TAG_TD: case GUMBO_TAG_TH: case GUMBO_TAG_LI: case GUMBO_TAG_DD: case GUMBO_TAG_DT:
    case GUMBO_TAG_PRE: case GUMBO_TAG_RUBY: case GUMBO_TAG_RP: case GUMBO_TAG_RT: case GUMBO_TAG_RTC:
      return true;
    default:
      return false;
  }
}

// Start tags that close an open paragraph.
bool closes_paragraph(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_ARTICLE: case GUMBO_TAG_ASIDE: case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DETAILS: case GUMBO_TAG_DIV: case GUMBO_TAG_DL: case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE: case GUMBO_TAG_FOOTER: case GUMBO_TAG_HEADER: case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_NAV: case GUMBO_TAG_OL: case GUMBO_TAG_P: case GUMBO_TAG_SUMMARY: case GUMBO_TAG_UL:
    case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5:
    case GUMBO_TAG_H6: case GUMBO_TAG_HR:
      return true;
    default:
      return false;
  }
}

// Relies on Gumbo numbering h1 to h6 consecutively.
bool is_heading(GumboTag tag) { return tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6; }

// cmark-gfm hands out the node types of its extensions at run time, so they cannot be case labels
// in a switch; extension_kind maps them to these values.
enum class ExtensionKind { Unknown, Table, TableRow, TableCell, Strikethrough };

}  // namespace

// Stands outside the unnamed namespace because the header declares it for PieceWriter. Once a
// method has returned false, the buffer and the stack may be half changed, so the writer must not
// be used again.
class TreeWriter final : public raw_html::Visitor {
 public:
  explicit TreeWriter(html_sanitize::Strictness strictness) : strictness_(strictness) {}

  // May be called again for the next piece: the output and the cached node types carry over, while
  // the stack has to be empty at the end of each tree.
  bool write_tree(cmark_node* document) {
    cmark_iter* iter = cmark_iter_new(document);
    bool ok = true;
    // The loop ends at the first refusal, as nothing written after it could be used.
    for (auto ev = cmark_iter_next(iter); ok && ev != CMARK_EVENT_DONE; ev = cmark_iter_next(iter)) {
      cmark_node* node = cmark_iter_get_node(iter);
      ok = ev == CMARK_EVENT_ENTER ? enter(node, iter) : exit(node);
    }
    cmark_iter_free(iter);
    return ok && stack_.empty();
  }

  // A raw block (or the HTML after the tree) must close every element it opens.
  bool write_raw_block(std::string_view piece) {
    const std::size_t depth = stack_.size();
    // Equal depth is enough to prove balance, since end_tag refuses to pop a frame the tree
    // pushed. A block holding "<div>" whose "</div>" comes in a later block fails here.
    return reader_.read(piece, *this) && stack_.size() == depth;
  }

  // Leaves the buffer moved from, so it belongs at the very end.
  std::string take() { return std::move(out_); }
  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  // cr() looks at the last character of this buffer, so a caller's edit at its end also decides
  // whether the next block starts with a line feed.
  std::string& html() { return out_; }

  // Raw HTML, as the reader hands it over.
  bool text(std::string_view decoded) override {
    html_policy::write_text(out_, decoded);
    return true;
  }

  // The checks run before this tag is written, but break_paragraph may already have written an end
  // tag when a later one refuses.
  bool start_tag(GumboTag tag, std::span<const Attribute> attributes, bool self_closing) override {
    if (!html_policy::allowed_element(tag) || restructuring_tag(tag)) return false;
    // Inside a tight list item no paragraph is counted as open, so a raw block element there is
    // written with nothing to break.
    if (closes_paragraph(tag) && open_paragraphs_ > 0 && !break_paragraph()) return false;
    // An HTML parser closes a heading when another heading starts directly inside it, which would
    // not match the stack.
    if (is_heading(tag) && current_element_is_heading()) return false;
    // A parser closes an open link when a second one starts, so nested links are left to the full
    // parse.
    if (tag == GUMBO_TAG_A && open_links_ > 0) return false;
    const bool void_element = html_policy::is_void(tag);
    if (self_closing && !void_element) return false;  // the parser would open it anyway
    html_policy::write_start_tag(out_, tag, attributes, strictness_);
    // Void elements such as br have no end tag, so a frame for one would never be popped.
    if (!void_element) push(tag, true);
    return true;
  }

  bool end_tag(GumboTag tag) override {
    // The end tag must match the innermost open element, and that element must come from raw HTML:
    // "<b><i></b>" is refused, and so is a raw "</p>" aimed at a Markdown paragraph.
    if (stack_.empty() || !stack_.back().raw || stack_.back().tag != tag) return false;
    pop();
    html_policy::write_end_tag(out_, tag);
    return true;
  }

 private:
  // One open node or raw element. Frames of the tree and of raw HTML share the stack, and `raw`
  // tells which side has to close each.
  struct Frame {
    GumboTag tag;  // GUMBO_TAG_UNKNOWN for a block that writes no element (a tight paragraph)
    bool raw;
    bool broken = false;  // a paragraph a raw block element closed early
  };

  // A raw block element in a paragraph (display math written inline, say) ends the paragraph
  // there, as the HTML parser does; the rest of the paragraph's content follows the element,
  // and the paragraph's own end tag later makes an empty paragraph. Only a paragraph with
  // nothing open inside it is broken so: closing inline elements would leave the parser
  // reopening them.
  bool break_paragraph() {
    Frame& top = stack_.back();
    if (top.raw || top.tag != GUMBO_TAG_P) return false;
    html_policy::write_end_tag(out_, GUMBO_TAG_P);
    // With the tag cleared, pop() will not count this paragraph down a second time, and later
    // block elements in the same paragraph find none open.
    top.tag = GUMBO_TAG_UNKNOWN;
    top.broken = true;
    --open_paragraphs_;
    return true;
  }

  // cmark sends no exit event for leaf nodes (text, code, breaks, raw HTML), so those cases write
  // everything at once and push no frame. A container must push exactly one frame, because exit
  // pops one for it.
  bool enter(cmark_node* node, cmark_iter* iter) {
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_DOCUMENT:
        return true;
      case CMARK_NODE_BLOCK_QUOTE:
        open_block(GUMBO_TAG_BLOCKQUOTE, {});
        out_ += '\n';
        return true;
      case CMARK_NODE_LIST:
        return enter_list(node);
      case CMARK_NODE_ITEM:
        return enter_item(node);
      case CMARK_NODE_HEADING:
        open_block(heading_tag(node), {});
        return true;
      case CMARK_NODE_CODE_BLOCK:
        return write_code_block(node);
      case CMARK_NODE_HTML_BLOCK:
        // The line feeds around the raw block are added only where missing; a literal that already
        // ends in one gets no second.
        cr();
        if (!write_raw_block(literal_of(node))) return false;
        cr();
        return true;
      case CMARK_NODE_THEMATIC_BREAK:
        cr();
        html_policy::write_start_tag(out_, GUMBO_TAG_HR, {}, strictness_);
        out_ += '\n';
        return true;
      case CMARK_NODE_PARAGRAPH:
        if (in_tight_list(node)) {
          // A frame is pushed although nothing is written, so that exit has one to pop.
          push(GUMBO_TAG_UNKNOWN, false);
        } else {
          open_block(GUMBO_TAG_P, {});
        }
        return true;
      case CMARK_NODE_TEXT:
        return write_text(literal_of(node));
      case CMARK_NODE_LINEBREAK:
        html_policy::write_start_tag(out_, GUMBO_TAG_BR, {}, strictness_);
        out_ += '\n';
        return true;
      case CMARK_NODE_SOFTBREAK:
        out_ += '\n';
        return true;
      case CMARK_NODE_CODE:
        html_policy::write_start_tag(out_, GUMBO_TAG_CODE, {}, strictness_);
        if (!write_text(literal_of(node))) return false;
        html_policy::write_end_tag(out_, GUMBO_TAG_CODE);
        return true;
      case CMARK_NODE_HTML_INLINE:
        // An inline raw tag is a node of its own, so its frame may stay open over the nodes that
        // follow until the matching end tag arrives. No balance check is made here; exit makes it
        // when the enclosing node ends.
        return reader_.read(literal_of(node), *this);
      case CMARK_NODE_STRONG:
        open_inline(GUMBO_TAG_STRONG, {});
        return true;
      case CMARK_NODE_EMPH:
        open_inline(GUMBO_TAG_EM, {});
        return true;
      case CMARK_NODE_LINK:
        return enter_link(node);
      case CMARK_NODE_IMAGE:
        return write_image(node, iter);
      default:
        break;
    }
    switch (extension_kind(node)) {
      case ExtensionKind::Table:
        cr();
        html_policy::write_start_tag(out_, GUMBO_TAG_TABLE, {}, strictness_);
        push(GUMBO_TAG_TABLE, false);
        // One set of table fields is enough, because a Markdown table cell holds inline content
        // and so no second table.
        table_body_open_ = false;
        alignments_ = cmark_gfm_extensions_get_table_alignments(node);
        columns_ = cmark_gfm_extensions_get_table_columns(node);
        return true;
      case ExtensionKind::TableRow:
        return enter_row(node);
      case ExtensionKind::TableCell:
        return enter_cell();
      case ExtensionKind::Strikethrough:
        open_inline(GUMBO_TAG_DEL, {});
        return true;
      case ExtensionKind::Unknown:
        break;
    }
    return false;  // footnotes, custom blocks: never produced here, left to the full path
  }

  bool exit(cmark_node* node) {
    if (cmark_node_get_type(node) == CMARK_NODE_DOCUMENT) return true;
    // In "**<b>x**</b>" the strong element ends while the raw b is still on top of the stack, and
    // the note is refused here.
    if (stack_.empty() || stack_.back().raw) return false;  // raw HTML left open inside the block
    // The end tag is taken from the frame rather than the node type, as one type can write
    // different elements: ul or ol, h1 to h6, th or td.
    const GumboTag tag = stack_.back().tag;
    const bool broken = stack_.back().broken;
    pop();
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_BLOCK_QUOTE:
        cr();
        close(tag, true);
        return true;
      case CMARK_NODE_LIST:
      case CMARK_NODE_ITEM:
      case CMARK_NODE_HEADING:
        close(tag, true);
        return true;
      case CMARK_NODE_PARAGRAPH:
        if (broken) {
          html_policy::write_start_tag(out_, GUMBO_TAG_P, {}, strictness_);
          close(GUMBO_TAG_P, true);
        } else if (tag != GUMBO_TAG_UNKNOWN) {
          close(tag, true);
        }
        return true;
      case CMARK_NODE_STRONG:
      case CMARK_NODE_EMPH:
      case CMARK_NODE_LINK:
        close(tag, false);
        return true;
      default:
        break;
    }
    switch (extension_kind(node)) {
      case ExtensionKind::Table:
        // A table with just a header row never opened a tbody, so there is none to close.
        if (table_body_open_) {
          cr();
          html_policy::write_end_tag(out_, GUMBO_TAG_TBODY);
          cr();
        }
        table_body_open_ = false;
        cr();
        html_policy::write_end_tag(out_, GUMBO_TAG_TABLE);
        cr();
        return true;
      case ExtensionKind::TableRow:
        cr();
        html_policy::write_end_tag(out_, GUMBO_TAG_TR);
        // thead and tbody have no frames of their own; in_header_ and table_body_open_ stand in
        // for them.
        if (in_header_) {
          cr();
          html_policy::write_end_tag(out_, GUMBO_TAG_THEAD);
          in_header_ = false;
        }
        return true;
      case ExtensionKind::TableCell:
      case ExtensionKind::Strikethrough:
        close(tag, false);
        return true;
      case ExtensionKind::Unknown:
        break;
    }
    return false;
  }

  bool enter_list(cmark_node* node) {
    cr();
    if (cmark_node_get_list_type(node) == CMARK_BULLET_LIST) {
      open_inline(GUMBO_TAG_UL, {});
    } else if (const int start = cmark_node_get_list_start(node); start == 1) {
      open_inline(GUMBO_TAG_OL, {});
    } else {
      // The number is written only when it differs from the HTML default of 1: a list starting at
      // "3." gives start="3", and one starting at "0." gives start="0".
      const std::string number = std::to_string(start);
      const Attribute attributes[] = {{"start", number}};
      open_inline(GUMBO_TAG_OL, attributes);
    }
    out_ += '\n';
    return true;
  }

  bool enter_item(cmark_node* node) {
    open_block(GUMBO_TAG_LI, {});
    // The checkbox goes straight after the li tag, followed by one space, before the item's own
    // content is visited.
    if (cmark_node_get_syntax_extension(node) != nullptr) {  // a task-list item
      static constexpr Attribute checked[] = {{"type", "checkbox"}, {"checked", ""}, {"disabled", ""}};
      static constexpr Attribute open[] = {{"type", "checkbox"}, {"disabled", ""}};
      if (cmark_gfm_extensions_get_tasklist_item_checked(node)) {
        html_policy::write_start_tag(out_, GUMBO_TAG_INPUT, checked, strictness_);
      } else {
        html_policy::write_start_tag(out_, GUMBO_TAG_INPUT, open, strictness_);
      }
      out_ += ' ';
    }
    return true;
  }

  bool write_code_block(cmark_node* node) {
    cr();
    html_policy::write_start_tag(out_, GUMBO_TAG_PRE, {}, strictness_);
    const std::string_view info_text = view(cmark_node_get_fence_info(node));
    // Indented code and a fence with no info string both end up here, with a plain code element.
    if (info_text.empty()) {
      html_policy::write_start_tag(out_, GUMBO_TAG_CODE, {}, strictness_);
    } else {
      // Only the first word names the language: an info string "python title=x" gives the class
      // "language-python". The view comes from a C string, so strchr is not handed a terminating
      // zero.
      std::size_t word = 0;
      while (word < info_text.size() && std::strchr(" \t\n\r", info_text[word]) == nullptr) ++word;
      const std::string language = "language-" + std::string(info_text.substr(0, word));
      if (!raw_html::passes_unchanged(language)) return false;
      const Attribute attributes[] = {{"class", language}};
      html_policy::write_start_tag(out_, GUMBO_TAG_CODE, attributes, strictness_);
    }
    if (!write_text(literal_of(node))) return false;
    html_policy::write_end_tag(out_, GUMBO_TAG_CODE);
    html_policy::write_end_tag(out_, GUMBO_TAG_PRE);
    out_ += '\n';
    return true;
  }

  bool enter_link(cmark_node* node) {
    // Markdown links do not nest, so a link already open here is a raw one.
    if (open_links_ > 0) return false;
    const std::string href = escaped_href(view(cmark_node_get_url(node)));
    const std::string_view title = view(cmark_node_get_title(node));
    if (!raw_html::passes_unchanged(title)) return false;
    if (title.empty()) {
      const Attribute attributes[] = {{"href", href}};
      open_inline(GUMBO_TAG_A, attributes);
    } else {
      const Attribute attributes[] = {{"href", href}, {"title", title}};
      open_inline(GUMBO_TAG_A, attributes);
    }
    return true;
  }

  // An image's alt text is the plain text of its content; the content itself is skipped.
  bool write_image(cmark_node* image, cmark_iter* iter) {
    // For "![a *b* `c`](u)" the emphasis itself adds nothing and the text pieces and the code join
    // up as "a b c". Raw inline HTML goes in as its source text.
    std::string alt;
    cmark_iter* inner = cmark_iter_new(image);
    for (auto ev = cmark_iter_next(inner); ev != CMARK_EVENT_DONE; ev = cmark_iter_next(inner)) {
      cmark_node* node = cmark_iter_get_node(inner);
      // The image is the root of the inner walk and so shows up in it too; only its descendants
      // count.
      if (ev != CMARK_EVENT_ENTER || node == image) continue;
      switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
          alt += literal_of(node);
          break;
        case CMARK_NODE_LINEBREAK:
        case CMARK_NODE_SOFTBREAK:
          alt += ' ';
          break;
        default:
          break;
      }
    }
    cmark_iter_free(inner);
    // Past the image's own exit: its content is written only as the alt text.
    cmark_iter_reset(iter, image, CMARK_EVENT_EXIT);

    const std::string src = escaped_href(view(cmark_node_get_url(image)));
    const std::string_view title = view(cmark_node_get_title(image));
    if (!raw_html::passes_unchanged(alt) || !raw_html::passes_unchanged(title)) return false;
    if (title.empty()) {
      const Attribute attributes[] = {{"src", src}, {"alt", alt}};
      html_policy::write_start_tag(out_, GUMBO_TAG_IMG, attributes, strictness_);
    } else {
      const Attribute attributes[] = {{"src", src}, {"alt", alt}, {"title", title}};
      html_policy::write_start_tag(out_, GUMBO_TAG_IMG, attributes, strictness_);
    }
    return true;
  }

  bool enter_row(cmark_node* node) {
    cr();
    // The header row opens thead around itself, and its exit closes it again. The first row after
    // it opens tbody, which stays open until the table ends.
    if (cmark_gfm_extensions_get_table_row_is_header(node)) {
      in_header_ = true;
      html_policy::write_start_tag(out_, GUMBO_TAG_THEAD, {}, strictness_);
      cr();
    } else if (!table_body_open_) {
      html_policy::write_start_tag(out_, GUMBO_TAG_TBODY, {}, strictness_);
      cr();
      table_body_open_ = true;
    }
    html_policy::write_start_tag(out_, GUMBO_TAG_TR, {}, strictness_);
    push(GUMBO_TAG_TR, false);
    // Cells find their alignment by position, so the count restarts with each row.
    cell_index_ = 0;
    return true;
  }

  bool enter_cell() {
    cr();
    const GumboTag tag = in_header_ ? GUMBO_TAG_TH : GUMBO_TAG_TD;
    // A cell beyond the table's known columns, or a table without alignments, gets 0 and so no
    // style.
    const std::uint8_t alignment = alignments_ != nullptr && cell_index_ < columns_ ? alignments_[cell_index_] : 0;
    ++cell_index_;
    const char* style = alignment == 'l'   ? "text-align: left"
                        : alignment == 'c' ? "text-align: center"
                        : alignment == 'r' ? "text-align: right"
                                           : nullptr;
    if (style == nullptr) {
      open_inline(tag, {});
    } else {
      const Attribute attributes[] = {{"style", style}};
      open_inline(tag, attributes);
    }
    return true;
  }

  ExtensionKind extension_kind(cmark_node* node) {
    const cmark_node_type type = cmark_node_get_type(node);
    // A linear search is enough, as there is one entry for each distinct node type met here.
    for (const auto& [known, kind] : kinds_) {
      if (known == type) return kind;
    }
    const std::string_view name = view(cmark_node_get_type_string(node));
    const ExtensionKind kind = name == "table"           ? ExtensionKind::Table
                               : name == "table_row" || name == "table_header" ? ExtensionKind::TableRow
                               : name == "table_cell"    ? ExtensionKind::TableCell
                               : name == "strikethrough" ? ExtensionKind::Strikethrough
                                                         : ExtensionKind::Unknown;
    // Unknown types are remembered as well, so their names are not compared again.
    kinds_.push_back({type, kind});
    return kind;
  }

  static GumboTag heading_tag(cmark_node* node) {
    static constexpr GumboTag tags[] = {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3,
                                        GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6};
    const int level = cmark_node_get_heading_level(node);
    // A level outside 1 to 6 falls back to h1 rather than reading past the table.
    return tags[level >= 1 && level <= 6 ? level - 1 : 0];
  }

  // Looks exactly two levels up, paragraph to item to list. A paragraph in a block quote inside a
  // tight item has the item as its grandparent, so it still gets its p element.
  static bool in_tight_list(cmark_node* paragraph) {
    cmark_node* parent = cmark_node_parent(paragraph);
    cmark_node* grandparent = parent == nullptr ? nullptr : cmark_node_parent(parent);
    return grandparent != nullptr && cmark_node_get_type(grandparent) == CMARK_NODE_LIST &&
           cmark_node_get_list_tight(grandparent) != 0;
  }

  // Text that an HTML parser would not hand back as it stands sends the note to the full parse
  // instead of being written here.
  bool write_text(std::string_view text) {
    if (!raw_html::passes_unchanged(text)) return false;
    html_policy::write_text(out_, text);
    return true;
  }

  // A line break unless the output is empty or already ends one, as cmark's renderer does.
  void cr() {
    // The buffer runs on across pieces, so the first block of a later piece sees how the one
    // before it ended.
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
  }

  void open_block(GumboTag tag, std::span<const Attribute> attributes) {
    cr();
    open_inline(tag, attributes);
  }

  void open_inline(GumboTag tag, std::span<const Attribute> attributes) {
    html_policy::write_start_tag(out_, tag, attributes, strictness_);
    push(tag, false);
  }

  // Writes only; exit has already popped the frame by the time it calls this.
  void close(GumboTag tag, bool line_feed) {
    html_policy::write_end_tag(out_, tag);
    if (line_feed) out_ += '\n';
  }

  // push and pop keep the two counters in step with the stack, so frames must not be added or
  // removed any other way.
  void push(GumboTag tag, bool raw) {
    stack_.push_back({tag, raw});
    if (tag == GUMBO_TAG_P) ++open_paragraphs_;
    if (tag == GUMBO_TAG_A) ++open_links_;
  }

  void pop() {
    const GumboTag tag = stack_.back().tag;
    stack_.pop_back();
    if (tag == GUMBO_TAG_P) --open_paragraphs_;
    if (tag == GUMBO_TAG_A) --open_links_;
  }

  bool current_element_is_heading() const {
    // Tight and broken paragraphs write no open element, so they are looked through: the nearest
    // real element decides. A heading further out, with a span between, does not count.
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if (it->tag != GUMBO_TAG_UNKNOWN) return is_heading(it->tag);
    }
    return false;
  }

  html_sanitize::Strictness strictness_;
  std::string out_;
  // Open elements, innermost last. Between pieces it is empty.
  std::vector<Frame> stack_;
  // Number of stack frames whose tag is p, whether from Markdown or raw HTML; a broken paragraph
  // is no longer among them.
  std::size_t open_paragraphs_ = 0;
  std::size_t open_links_ = 0;
  raw_html::Reader reader_;
  std::vector<std::pair<cmark_node_type, ExtensionKind>> kinds_;
  bool table_body_open_ = false;
  bool in_header_ = false;
  // Points into data the table node owns, so it is good only while that tree lives; entering a
  // table replaces it before its cells read it.
  std::uint8_t* alignments_ = nullptr;
  std::uint16_t columns_ = 0;
  std::uint16_t cell_index_ = 0;
};

// The whole note is treated as a single piece, with no buffer space reserved in advance.
std::optional<std::string> render(cmark_node* document, std::string_view trailing_html,
                                  html_sanitize::Strictness strictness) {
  PieceWriter writer(strictness, 0);
  if (!writer.add(document)) return std::nullopt;
  return std::move(writer).finish(trailing_html);
}

PieceWriter::PieceWriter(html_sanitize::Strictness strictness, std::size_t expected_bytes)
    : writer_(std::make_unique<TreeWriter>(strictness)) {
  writer_->reserve(expected_bytes);
}

// Defined here because unique_ptr needs the complete TreeWriter to delete it, and the header only
// declares that type.
PieceWriter::~PieceWriter() = default;

bool PieceWriter::add(cmark_node* document) { return writer_->write_tree(document); }

std::string& PieceWriter::html() { return writer_->html(); }

// Callable only on an rvalue, since taking the buffer ends the writer's use. The trailing HTML
// follows the last piece directly, with no line feed added, and must be balanced like a raw block.
std::optional<std::string> PieceWriter::finish(std::string_view trailing_html) && {
  if (!writer_->write_raw_block(trailing_html)) return std::nullopt;
  return writer_->take();
}

}  // namespace wren::markdown_tree_html
