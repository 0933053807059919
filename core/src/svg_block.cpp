/*
 * Decides whether a text is a drawing that can be shown and turns it into HTML. validate() pulls
 * events one at a time from a small XML tokenizer. The tokenizer checks how tags nest, while
 * validate() applies the rules on the root element, its namespace and stray text, and gathers the
 * title. The first broken rule ends the run with a sentence as the reason. A valid result owns its
 * text, with a missing namespace added, and the picture address and file name are made from that
 * copy. render_svg_document() joins these steps and returns a div either way.
 */
#include "svg_block.hpp"

#include <fmt/format.h>

#include <unordered_set>
#include <vector>

#include "base64.hpp"
#include "document.hpp"
#include "path_util.hpp"
#include "unicode.hpp"

namespace wren::svg_block {
namespace {

// A pull tokenizer for the XML subset a drawing uses. It checks that end tags match their
// start tags; attributes are parsed only where asked for (the root's).
struct XmlEvent {
  enum class Kind { Start, Empty, End, Text, CData, Reference, Comment, Decl, PI, DocType, Error, Eof };
  Kind kind = Kind::Eof;
  // For an Error event this views the reader's own message buffer, so it may be used only while
  // that reader lives.
  std::string_view name;   // element name, reference name (without & and ;), error text
  std::string_view body;   // raw attribute text of a start tag, raw text, CDATA content
  std::size_t offset = 0;  // where the markup begins
};

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Works on bytes and accepts more than XML does: digits may come first, and bytes of a multi-byte
// character count, so a non-ASCII name stays in one piece.
bool is_name_char(char c) {
  return !is_xml_space(c) && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' && c != '\'' && c != '&' &&
         c != ';';
}

// Only `text` is folded to upper case, so `prefix` must be given in upper case; "<!doctype" then
// matches "<!DOCTYPE".
bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (a != prefix[i]) return false;
  }
  return true;
}

// Each successful call of next() moves pos_ past the markup it reports, except for a DOCTYPE,
// where the caller has to stop. After the first error only Eof follows. Events view the input
// text, which must outlive them.
class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : text_(text) {}

  XmlEvent next() {
    if (failed_) return {XmlEvent::Kind::Eof, {}, {}, pos_};
    if (pos_ >= text_.size()) return {XmlEvent::Kind::Eof, {}, {}, pos_};
    const std::size_t start = pos_;
    const char c = text_[pos_];
    // References split the surrounding text: "a&amp;b" arrives as Text, Reference, Text, so a
    // caller that wants the whole string has to join the pieces.
    if (c == '&') return reference(start);
    if (c != '<') {
      while (pos_ < text_.size() && text_[pos_] != '<' && text_[pos_] != '&') ++pos_;
      return {XmlEvent::Kind::Text, {}, text_.substr(start, pos_ - start), start};
    }
    const auto rest = text_.substr(pos_);
    // The specific forms are tested before the bare "<!" below, which would otherwise turn
    // comments and CDATA into errors.
    if (rest.starts_with("<!--")) return delimited(start, 4, "-->", XmlEvent::Kind::Comment, "comment is never closed");
    if (rest.starts_with("<![CDATA[")) {
      return delimited(start, 9, "]]>", XmlEvent::Kind::CData, "CDATA section is never closed");
    }
    if (starts_with_ci(rest, "<!DOCTYPE")) return {XmlEvent::Kind::DocType, {}, {}, start};
    if (rest.starts_with("<!")) return error("unknown markup after <!", start);
    if (rest.starts_with("<?")) {
      // The size test guards rest[5]. The character after "<?xml" matters because
      // "<?xml-stylesheet" is an ordinary processing instruction.
      const bool decl = rest.size() > 5 && rest.starts_with("<?xml") && (is_xml_space(rest[5]) || rest[5] == '?');
      return delimited(start, 2, "?>", decl ? XmlEvent::Kind::Decl : XmlEvent::Kind::PI,
                       "processing instruction is never closed");
    }
    if (rest.starts_with("</")) return end_tag(start);
    return start_tag(start);
  }

 private:
  XmlEvent error(std::string_view message, std::size_t at) {
    failed_ = true;
    message_ = message;
    return {XmlEvent::Kind::Error, message_, {}, at};
  }

  XmlEvent delimited(std::size_t start, std::size_t open_len, std::string_view close, XmlEvent::Kind kind,
                     std::string_view unclosed) {
    // The search begins behind the opening mark so that its characters can't serve as the closing
    // one: in "<!-->" the dashes belong to the opener, and the comment counts as unclosed.
    const std::size_t end = text_.find(close, start + open_len);
    if (end == std::string_view::npos) return error(unclosed, start);
    pos_ = end + close.size();
    return {kind, {}, text_.substr(start + open_len, end - start - open_len), start};
  }

  XmlEvent reference(std::size_t start) {
    std::size_t p = start + 1;
    while (p < text_.size() && text_[p] != ';' && text_[p] != '<' && text_[p] != '&' && !is_xml_space(text_[p])) ++p;
    // The last condition catches "&;", a reference without a name. A bare & in text, as in "a &
    // b", fails here too because the scan stops at the space.
    if (p >= text_.size() || text_[p] != ';' || p == start + 1) return error("an entity reference is not closed with ;", start);
    pos_ = p + 1;
    return {XmlEvent::Kind::Reference, text_.substr(start + 1, p - start - 1), {}, start};
  }

  std::size_t name_end(std::size_t p) const {
    while (p < text_.size() && is_name_char(text_[p])) ++p;
    return p;
  }

  XmlEvent start_tag(std::size_t start) {
    const std::size_t name_start = start + 1;
    const std::size_t ne = name_end(name_start);
    if (ne == name_start) return error("an element has no name", start);
    // The tag ends at the first ">" outside a quoted value.
    std::size_t p = ne;
    char quote = 0;
    while (p < text_.size()) {
      const char c = text_[p];
      // Inside quotes only the same quote character has a meaning, so the tag in <a b="x>y"> ends
      // at the second >.
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      } else if (c == '<') {
        return error("a tag is not closed before the next <", start);
      }
      ++p;
    }
    if (p >= text_.size()) return error("a tag is never closed", start);
    // The slash must lie behind the name. In <g/> the name ends at offset 2 and > is at 3, so the
    // slash at 2 qualifies.
    const bool empty = text_[p - 1] == '/' && p - 1 >= ne;
    const std::string_view name = text_.substr(name_start, ne - name_start);
    const std::size_t body_end = empty ? p - 1 : p;
    pos_ = p + 1;
    // An empty element has no end tag to match, so it never goes on the stack.
    if (!empty) open_.push_back(name);
    return {empty ? XmlEvent::Kind::Empty : XmlEvent::Kind::Start, name, text_.substr(ne, body_end - ne), start};
  }

  XmlEvent end_tag(std::size_t start) {
    const std::size_t name_start = start + 2;
    const std::size_t ne = name_end(name_start);
    std::size_t p = ne;
    while (p < text_.size() && is_xml_space(text_[p])) ++p;
    // White space is allowed after the name, as in "</g >", but nothing else is.
    if (ne == name_start || p >= text_.size() || text_[p] != '>') return error("an end tag is malformed", start);
    const std::string_view name = text_.substr(name_start, ne - name_start);
    // This test has to come before back(), which is undefined on an empty vector.
    if (open_.empty()) {
      message_ = fmt::format("the end tag </{}> has no start tag", path_util::lossy_utf8(name));
      failed_ = true;
      return {XmlEvent::Kind::Error, message_, {}, start};
    }
    if (open_.back() != name) {
      message_ = fmt::format("the end tag </{}> does not match <{}>", path_util::lossy_utf8(name),
                             path_util::lossy_utf8(open_.back()));
      failed_ = true;
      return {XmlEvent::Kind::Error, message_, {}, start};
    }
    open_.pop_back();
    pos_ = p + 1;
    return {XmlEvent::Kind::End, name, {}, start};
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  std::string message_;
  // Names of the elements started and not yet ended, innermost last. Entries left over at the end
  // of the input raise no error here; the caller notices them by its own depth.
  std::vector<std::string_view> open_;
};

struct Attribute {
  std::string_view name;
  std::string_view raw_value;
};

// Parses the attribute text of a start tag; the error is the reader's description.
std::variant<std::vector<Attribute>, std::string> parse_attributes(std::string_view body) {
  // The names and values are views into `body`, and the values are still escaped.
  std::vector<Attribute> attrs;
  std::unordered_set<std::string_view> names;
  std::size_t p = 0;
  while (true) {
    const std::size_t before = p;
    while (p < body.size() && is_xml_space(body[p])) ++p;
    if (p >= body.size()) break;
    // No space was skipped, so this attribute touches what came before it, as in a="1"b="2".
    // Trailing space is no error, since the loop has already ended by then.
    if (p == before) return std::string("attributes must be separated by white space");
    const std::size_t ns = p;
    while (p < body.size() && is_name_char(body[p])) ++p;
    if (p == ns) return fmt::format("unexpected character '{}' in a tag", body[p]);
    const std::string_view name = body.substr(ns, p - ns);
    while (p < body.size() && is_xml_space(body[p])) ++p;
    if (p >= body.size() || body[p] != '=') {
      return fmt::format("the attribute {} has no value", path_util::lossy_utf8(name));
    }
    ++p;
    while (p < body.size() && is_xml_space(body[p])) ++p;
    if (p >= body.size() || (body[p] != '"' && body[p] != '\'')) {
      return fmt::format("the value of the attribute {} is not quoted", path_util::lossy_utf8(name));
    }
    const char quote = body[p++];
    const std::size_t vs = p;
    while (p < body.size() && body[p] != quote) ++p;
    if (p >= body.size()) return fmt::format("the value of the attribute {} is never closed", path_util::lossy_utf8(name));
    const std::string_view value = body.substr(vs, p - vs);
    ++p;
    if (value.find('<') != std::string_view::npos) {
      return fmt::format("the value of the attribute {} holds <", path_util::lossy_utf8(name));
    }
    // Names are compared as written, prefix included, so xmlns and xmlns:xlink are two different
    // attributes.
    if (!names.insert(name).second) {
      return fmt::format("the attribute {} appears twice", path_util::lossy_utf8(name));
    }
    attrs.push_back({name, value});
  }
  return attrs;
}

// The character a reference stands for: a numeric one or one of the five predefined entities.
std::optional<std::string> resolve_reference(std::string_view name) {
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  // Only a lower-case x marks hexadecimal; with "#X41" the X is read as a digit and refused.
  const bool hex = name[1] == 'x';
  const auto digits = name.substr(hex ? 2 : 1);
  // Eight digits are the most that can't overflow 32 bits: hexadecimal FFFFFFFF just fits. The
  // range check below then refuses what is too large.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  char32_t cp = 0;
  for (char c : digits) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return std::nullopt;
    // For "#x41" this gives 4, then 4 * 16 + 1 = 65, the letter A.
    cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(v);
  }
  // Zero, values beyond Unicode and surrogate halves are no characters that XML text or UTF-8
  // could carry.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  std::string out;
  unicode::append_utf8(cp, out);
  return out;
}

// Resolves the references of an attribute value into `out`; the error is the reader's description.
std::optional<std::string> unescape(std::string_view raw, std::string& out) {
  std::size_t p = 0;
  while (p < raw.size()) {
    if (raw[p] != '&') {
      out += raw[p++];
      continue;
    }
    const std::size_t semi = raw.find(';', p);
    if (semi == std::string_view::npos) return "an entity reference is not closed with ;";
    const auto name = raw.substr(p + 1, semi - p - 1);
    auto resolved = resolve_reference(name);
    if (!resolved) return fmt::format("unknown entity reference &{};", path_util::lossy_utf8(name));
    out += *resolved;
    // Continues behind the semicolon, so the replacement isn't read again: "&amp;lt;" becomes
    // "&lt;" and not "<".
    p = semi + 1;
  }
  return std::nullopt;
}

// A space is written only once another visible character follows, which drops white space at both
// ends: "  a \n b " becomes "a b". Other characters are copied as their original bytes.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  std::size_t p = 0;
  bool pending_space = false;
  while (p < text.size()) {
    const std::size_t start = p;
    if (unicode::is_white_space(unicode::decode(text, p))) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      out.append(text.substr(start, p - start));
    }
  }
  return out;
}

}  // namespace

ValidationResult validate(std::string_view source) {
  // Measured before trimming, so surrounding white space counts. Exactly MAX_SVG_BYTES is still
  // accepted.
  if (source.size() > MAX_SVG_BYTES) return SvgRejection::too_large();
  const std::string_view trimmed = unicode::trim(source);
  // A cheap first look that lets unrelated text fail with a plain sentence; "<svgx" passes here
  // and is refused by the root name check.
  if (!trimmed.starts_with("<svg") && !trimmed.starts_with("<?xml") && !trimmed.starts_with("<!--")) {
    return SvgRejection::invalid("it doesn't start with <svg.");
  }

  XmlReader reader(trimmed);
  std::size_t depth = 0;
  bool root_seen = false;
  // Where to insert a namespace, as an offset into `trimmed`; unset when the root has one.
  std::optional<std::size_t> xmlns_at;
  std::optional<std::string> title;
  bool title_found = false;
  bool in_title = false;
  std::string title_buffer;

  while (true) {
    const XmlEvent ev = reader.next();
    switch (ev.kind) {
      case XmlEvent::Kind::Start:
      case XmlEvent::Kind::Empty: {
        const bool start = ev.kind == XmlEvent::Kind::Start;
        if (depth == 0) {
          // An empty root, <svg/>, leaves depth at 0, so only root_seen can tell that a second
          // element follows it.
          if (root_seen) return SvgRejection::invalid("there is more than one top-level element.");
          if (ev.name != "svg") {
            return SvgRejection::invalid(
                fmt::format("the top-level element is <{}>, not <svg>.", path_util::lossy_utf8(ev.name)));
          }
          auto attrs = parse_attributes(ev.body);
          if (auto* err = std::get_if<std::string>(&attrs)) return SvgRejection::invalid(*err + ".");
          bool has_xmlns = false;
          for (const auto& a : std::get<std::vector<Attribute>>(attrs)) {
            if (a.name != "xmlns") continue;
            has_xmlns = true;
            std::string value;
            if (auto err = unescape(a.raw_value, value)) return SvgRejection::invalid(*err + ".");
            if (value != SVG_NAMESPACE) {
              return SvgRejection::invalid(fmt::format("xmlns must be {}.", SVG_NAMESPACE));
            }
          }
          // Skips the four characters of "<svg", which puts the insertion right behind the name:
          // <svg> becomes <svg xmlns="...">.
          if (!has_xmlns) xmlns_at = ev.offset + 4;
          root_seen = true;
          if (start) depth = 1;
        } else {
          // Depth 1 means a direct child of the root, so the title of a nested group is passed
          // over.
          if (depth == 1 && !title_found && start && ev.name == "title") {
            title_buffer.clear();
            in_title = true;
          }
          if (start) ++depth;
        }
        break;
      }
      case XmlEvent::Kind::End:
        if (depth > 0) --depth;
        // Depth has already dropped, so 1 means the title itself has closed. Elements nested in it
        // end at 2 or deeper, and their text is part of the title.
        if (in_title && depth == 1) {
          auto collapsed = collapse_white_space(title_buffer);
          // A blank title leaves title_found unset, and a later title child gets its chance.
          if (!collapsed.empty()) {
            title = std::move(collapsed);
            title_found = true;
          }
          in_title = false;
        }
        break;
      case XmlEvent::Kind::Text:
        if (in_title && path_util::is_valid_utf8(ev.body)) title_buffer += ev.body;
        if (depth == 0) {
          for (char c : ev.body) {
            if (!is_xml_space(c)) return SvgRejection::invalid("there is text outside the <svg> element.");
          }
        }
        break;
      case XmlEvent::Kind::CData:
        if (in_title) title_buffer += path_util::lossy_utf8(ev.body);
        break;
      case XmlEvent::Kind::Reference:
        if (in_title) {
          if (auto r = resolve_reference(ev.name)) title_buffer += *r;
        }
        break;
      case XmlEvent::Kind::Comment:
      case XmlEvent::Kind::Decl:
      case XmlEvent::Kind::PI:
        break;
      case XmlEvent::Kind::DocType:
        return SvgRejection::invalid("a DOCTYPE isn't supported.");
      case XmlEvent::Kind::Error:
        // The byte is counted from the start of the trimmed text.
        return SvgRejection::invalid(fmt::format("{} (near byte {}).", ev.name, ev.offset));
      case XmlEvent::Kind::Eof:
        // Depth alone isn't enough here: it is also 0 when the input held nothing but comments.
        if (depth == 0 && !root_seen) return SvgRejection::invalid("there is no <svg> element.");
        if (depth > 0) return SvgRejection::invalid("an element is never closed.");
        {
          ValidSvg svg;
          svg.text.assign(trimmed);
          // The offset was taken in `trimmed` and still fits, because the text is an exact copy of
          // it until this insertion.
          if (xmlns_at) svg.text.insert(*xmlns_at, fmt::format(" xmlns=\"{}\"", SVG_NAMESPACE));
          svg.title = std::move(title);
          return svg;
        }
    }
  }
}

std::string ValidSvg::alt() const { return title ? *title : "SVG image"; }

std::string ValidSvg::data_url() const { return "data:image/svg+xml;base64," + base64::encode(text); }

// The name depends on the content alone, so the same drawing gets the same name each time; twelve
// hex digits stand for the first six bytes of the digest.
std::string ValidSvg::upload_name() const {
  const auto digest = document::sha256(text);
  return "svg-" + document::to_hex(digest).substr(0, 12) + ".svg";
}

// The reason is appended as it is, so each one has to bring its own full stop.
std::string rejection_message(const SvgRejection& rejection) {
  if (rejection.kind == SvgRejection::Kind::TooLarge) return "This svg block is over 1 MB, so it's shown as code.";
  return "This svg block isn't valid SVG: " + rejection.reason;
}

// Apostrophes stay as they are, so an attribute filled with this text must stand in double quotes.
// One pass over the input keeps the inserted & from being escaped again.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Only `alt` is escaped. `src` goes in unchanged and must already suit a double-quoted attribute,
// as a base64 data URL does.
std::string img_tag(std::string_view src, std::string_view alt) {
  return fmt::format("<img class=\"svg-block\" alt=\"{}\" src=\"{}\" role=\"img\">", html_escape(alt), src);
}

std::string render_svg_document(std::string_view text) {
  const auto result = validate(text);
  if (const auto* svg = std::get_if<ValidSvg>(&result)) {
    return "<div class=\"svg-document\">" + img_tag(svg->data_url(), svg->alt()) + "</div>";
  }
  // The reason can quote element and attribute names from the drawing, so it is escaped before it
  // becomes HTML.
  return "<div class=\"svg-block-error\">" + html_escape(rejection_message(std::get<SvgRejection>(result))) +
         "</div>";
}

}  // namespace wren::svg_block
