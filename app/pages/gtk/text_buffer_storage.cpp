/*
 * Addresses a GTK text buffer by UTF-16 offsets, styles its ranges with tags and reports its edits
 * to a delegate. Offsets rest on a cache of line starts: a position is its line's start plus the
 * units before it on that line. An edit is seen twice: before GTK applies it, its place is noted
 * and stale line starts are dropped; afterwards the delegate is told. Styles are set up by
 * setStyleAttributes, then given to ranges by index.
 */
#include "pages/gtk/text_buffer_storage.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace wren::app {

namespace {

constexpr const char* kCodeBlockTagName = "isCodeBlock";

// UTF-16 units of UTF-8 text: two for a character above U+FFFF, one for any other.
uint64_t utf16Units(const char* text, size_t bytes) {
  // Continuation bytes (10xxxxxx) add nothing, and a lead byte from 0xF0 up starts a character
  // beyond U+FFFF: C3 A9 gives 1, F0 9F 98 80 gives 2.
  uint64_t units = 0;
  for (size_t i = 0; i < bytes; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

uint64_t utf16Units(const Glib::ustring& text) { return utf16Units(text.data(), text.bytes()); }

// Characters of UTF-8 `text` that fill `units` UTF-16 units (a split pair counts whole).
int charactersForUnits(const Glib::ustring& text, uint64_t units) {
  // For "a", U+1F600, "b", asking for 2 units counts 1, then 3, and stops at 2 characters: an
  // offset inside the pair lands after it.
  int characters = 0;
  uint64_t counted = 0;
  for (auto it = text.begin(); it != text.end() && counted < units; ++it) {
    counted += *it > 0xFFFF ? 2 : 1;
    ++characters;
  }
  return characters;
}

}  // namespace

TextBufferStorage::TextBufferStorage(Glib::RefPtr<Gtk::TextBuffer> buffer, Pango::FontDescription baseFont,
                                     Pango::FontDescription monoFont)
    : buffer_(std::move(buffer)),
      baseFont_(std::move(baseFont)),
      monoFont_(std::move(monoFont)),
      measuring_(Glib::wrap(pango_font_map_create_context(pango_cairo_font_map_get_default()))) {
  auto table = buffer_->get_tag_table();
  baseTag_ = Gtk::TextTag::create();
  baseTag_->property_font_desc() = baseFont_;
  table->add(baseTag_);
  // Names are unique within a tag table, so a tag already there is used again; the destructor
  // leaves it in place.
  codeBlockTag_ = table->lookup(kCodeBlockTagName);
  if (!codeBlockTag_) {
    codeBlockTag_ = Gtk::TextTag::create(kCodeBlockTagName);
    table->add(codeBlockTag_);
  }
  // Handlers connected with false run before GTK changes the buffer and can read the old text;
  // those with true run after, when the delegate can read the new.
  connections_.push_back(buffer_->signal_insert().connect(
      [this](const Gtk::TextIter& at, const Glib::ustring& text, int) { willInsert(at, text); }, false));
  connections_.push_back(
      buffer_->signal_insert().connect([this](const Gtk::TextIter&, const Glib::ustring& text, int) { didInsert(text); }, true));
  connections_.push_back(buffer_->signal_erase().connect(
      [this](const Gtk::TextIter& from, const Gtk::TextIter& to) { willDelete(from, to); }, false));
  connections_.push_back(buffer_->signal_erase().connect([this](const Gtk::TextIter&, const Gtk::TextIter&) { didDelete(); }, true));
}

TextBufferStorage::~TextBufferStorage() {
  // The buffer can outlive this object, so the handlers, which hold `this`, go first. Taking a tag
  // out of the table also strips it from the text.
  for (auto& connection : connections_) connection.disconnect();
  auto table = buffer_->get_tag_table();
  for (const auto& tag : styleTags_) table->remove(tag);
  table->remove(baseTag_);
}

uint64_t TextBufferStorage::lineStart(int line) const {
  if (lineStarts_.empty()) lineStarts_.push_back(0);
  while (static_cast<int>(lineStarts_.size()) <= line) {
    const int previous = static_cast<int>(lineStarts_.size()) - 1;
    Gtk::TextIter from = buffer_->get_iter_at_line(previous);
    Gtk::TextIter to = from;
    to.forward_line();
    lineStarts_.push_back(lineStarts_.back() + utf16Units(buffer_->get_slice(from, to, true)));
  }
  return lineStarts_[line];
}

void TextBufferStorage::forgetLinesFrom(int line) {
  // An edit at a line's start can join or split a "\r\n" that ends the line before, so that
  // line's start is the last one surely kept.
  const auto keep = static_cast<size_t>(std::max(line - 1, 0));
  if (lineStarts_.size() > keep) lineStarts_.resize(keep);
  length_.reset();
}

uint64_t TextBufferStorage::length() const {
  if (!length_) {
    const int last = buffer_->get_line_count() - 1;
    length_ = lineStart(last) + utf16Units(buffer_->get_slice(buffer_->get_iter_at_line(last), buffer_->end(), true));
  }
  return *length_;
}

uint64_t TextBufferStorage::utf16OffsetOf(const Gtk::TextIter& iter) const {
  const int line = iter.get_line();
  return lineStart(line) + utf16Units(buffer_->get_slice(buffer_->get_iter_at_line(line), iter, true));
}

Gtk::TextIter TextBufferStorage::iterAt(uint64_t utf16Offset) const {
  // Offsets past the end become the end, so a range that reaches too far is cut short.
  if (utf16Offset >= length()) return buffer_->end();
  // Lines are measured from the start only as far as the offset.
  const int lines = buffer_->get_line_count();
  while (static_cast<int>(lineStarts_.size()) < lines && (lineStarts_.empty() || lineStarts_.back() <= utf16Offset)) {
    lineStart(static_cast<int>(lineStarts_.size()));
  }
  const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), utf16Offset);
  const int line = static_cast<int>(after - lineStarts_.begin()) - 1;
  Gtk::TextIter iter = buffer_->get_iter_at_line(line);
  Gtk::TextIter lineEnd = iter;
  lineEnd.forward_line();
  const Glib::ustring text = buffer_->get_slice(iter, lineEnd, true);
  const uint64_t within = utf16Offset - lineStarts_[line];
  // Most lines hold no character beyond U+FFFF: a unit is a character.
  iter.forward_chars(utf16Units(text) == text.size() ? static_cast<int>(within) : charactersForUnits(text, within));
  return iter;
}

std::string TextBufferStorage::text(TextRange range) const {
  return buffer_->get_slice(iterAt(range.location), iterAt(range.end()), true);
}

void TextBufferStorage::willInsert(const Gtk::TextIter& at, const Glib::ustring&) {
  // The offset is read before the cache is cut: reading it caches line starts of the old text,
  // which would otherwise outlast the edit.
  pending_ = {utf16OffsetOf(at), 0};
  forgetLinesFrom(at.get_line());
}

void TextBufferStorage::didInsert(const Glib::ustring& text) {
  const uint64_t units = utf16Units(text);
  tellDelegate({pending_.location, units}, static_cast<int64_t>(units));
}

void TextBufferStorage::willDelete(const Gtk::TextIter& from, const Gtk::TextIter& to) {
  pending_ = {utf16OffsetOf(from), utf16Units(buffer_->get_slice(from, to, true))};
  forgetLinesFrom(std::min(from.get_line(), to.get_line()));
}

void TextBufferStorage::didDelete() { tellDelegate({pending_.location, 0}, -static_cast<int64_t>(pending_.length)); }

// For 2 units inserted at 10 the delegate gets {10, 2} and +2; for 3 deleted there, {10, 0} and
// -3.
void TextBufferStorage::tellDelegate(TextRange edited, int64_t change) {
  if (auto delegate = delegate_.lock()) delegate->textStorageDidProcessEditing(kEditedCharacters, edited, change);
}

bool TextBufferStorage::isMonospaced(const Pango::FontDescription& font) const {
  auto layout = Pango::Layout::create(measuring_);
  layout->set_font_description(font);
  auto width = [&](const char* text) {
    layout->set_text(text);
    return static_cast<double>(layout->get_logical_extents().get_width()) / PANGO_SCALE;
  };
  return std::abs(width("i") - width("M")) < 0.5;
}

Pango::FontDescription TextBufferStorage::fontFor(const HighlightAttributes& style) const {
  const Pango::FontDescription& start = style.monospace ? monoFont_ : baseFont_;
  if (!style.bold && !style.italic) return start;
  Pango::FontDescription styled = start;
  if (style.bold) styled.set_weight(Pango::Weight::BOLD);
  if (style.italic) styled.set_style(Pango::Style::ITALIC);
  // Pango may load a near match, so the loaded font is asked what it is. One missing trait drops
  // them all: bold italic in a family without italics is shown plain, not bold.
  auto font = measuring_->load_font(styled);
  if (!font) return start;
  const Pango::FontDescription found = font->describe();
  if (style.bold && found.get_weight() < Pango::Weight::SEMIBOLD) return start;
  if (style.italic && found.get_style() == Pango::Style::NORMAL) return start;
  if (style.monospace && !isMonospaced(styled)) return start;
  return styled;
}

void TextBufferStorage::setStyleAttributes(const std::vector<HighlightAttributes>& styles) {
  // A tag taken out of the table would take its style off every line that has it, and only the
  // lines re-highlighted next would get one again: tags are kept and changed in place.
  auto table = buffer_->get_tag_table();
  while (styleTags_.size() < styles.size()) {
    styleTags_.push_back(Gtk::TextTag::create());
    table->add(styleTags_.back());
    styleAttributes_.emplace_back();
  }
  for (size_t i = 0; i < styles.size(); ++i) {
    // A slot not in use is always written: a new one holds default attributes, which could equal
    // the wanted style while its tag has no colour or font yet.
    if (i < tagsInUse_ && styleAttributes_[i] == styles[i]) continue;
    const HighlightAttributes& style = styles[i];
    Gdk::RGBA colour;
    colour.set_rgba(style.foreground.red, style.foreground.green, style.foreground.blue, style.foreground.alpha);
    styleTags_[i]->property_foreground_rgba() = colour;
    styleTags_[i]->property_font_desc() = fontFor(style);
    styleAttributes_[i] = style;
  }
  // With fewer styles than before, the extra tags stay in the table, but replaceAttributes gives
  // the base tag for an index past this count.
  tagsInUse_ = styles.size();
}

void TextBufferStorage::removeTags(const Gtk::TextIter& from, const Gtk::TextIter& to) {
  // Not remove_all_tags: that looks for the next toggle of any tag past the range, which on a
  // text not yet highlighted is the end of the text, for every span. A span is a short piece of
  // one line, so its own characters are looked at instead.
  std::vector<GtkTextTag*> present;
  auto take = [&](GSList* tags) {
    for (GSList* t = tags; t; t = t->next) {
      auto* tag = static_cast<GtkTextTag*>(t->data);
      if (std::find(present.begin(), present.end(), tag) == present.end()) present.push_back(tag);
    }
    g_slist_free(tags);
  };
  GtkTextIter at = *from.gobj();
  take(gtk_text_iter_get_tags(&at));
  while (gtk_text_iter_forward_char(&at) && gtk_text_iter_compare(&at, to.gobj()) < 0) {
    if (gtk_text_iter_toggles_tag(&at, nullptr)) take(gtk_text_iter_get_toggled_tags(&at, TRUE));
  }
  for (GtkTextTag* tag : present) gtk_text_buffer_remove_tag(buffer_->gobj(), tag, from.gobj(), to.gobj());
}

void TextBufferStorage::replaceAttributes(TextRange range, std::optional<size_t> style) {
  const Gtk::TextIter from = iterAt(range.location);
  const Gtk::TextIter to = iterAt(range.end());
  // This takes off the code block tag too, so setCodeBlock has to follow for the range to have it.
  // Tags change no characters, so both iterators stay valid.
  removeTags(from, to);
  buffer_->apply_tag(style && *style < tagsInUse_ ? styleTags_[*style] : baseTag_, from, to);
}

void TextBufferStorage::setCodeBlock(TextRange range, bool codeBlock) {
  const Gtk::TextIter from = iterAt(range.location);
  const Gtk::TextIter to = iterAt(range.end());
  if (codeBlock) {
    buffer_->apply_tag(codeBlockTag_, from, to);
  } else {
    buffer_->remove_tag(codeBlockTag_, from, to);
  }
}

}  // namespace wren::app
