// A Gtk::TextBuffer as a highlighted text storage: one tag per highlight style (colour and
// font), changed in place when the style table changes, a tag for the base font, and the "isCodeBlock" mark as a tag of its own. The buffer's
// own edits reach the delegate in UTF-16 units, as the core counts; GTK counts characters, so
// the UTF-16 offsets of line starts are kept as far as they have been needed since the last edit.
#pragma once

#include <gtkmm.h>

#include <vector>

#include "pages/text_storage.hpp"

namespace wren::app {

class TextBufferStorage : public TextStorage {
 public:
  TextBufferStorage(Glib::RefPtr<Gtk::TextBuffer> buffer, Pango::FontDescription baseFont,
                    Pango::FontDescription monoFont);
  ~TextBufferStorage() override;
  TextBufferStorage(const TextBufferStorage&) = delete;
  TextBufferStorage& operator=(const TextBufferStorage&) = delete;

  uint64_t length() const override;
  std::string text(TextRange range) const override;
  void setDelegate(std::weak_ptr<TextStorageDelegate> delegate) override { delegate_ = std::move(delegate); }
  void beginEditing() override {}
  void endEditing() override {}
  void setStyleAttributes(const std::vector<HighlightAttributes>& styles) override;
  void replaceAttributes(TextRange range, std::optional<size_t> style) override;
  void setCodeBlock(TextRange range, bool codeBlock) override;

  // The tag of each style of the current table (those past its size belong to no style now),
  // and of text in the base font alone.
  const std::vector<Glib::RefPtr<Gtk::TextTag>>& styleTags() const { return styleTags_; }
  size_t styleCount() const { return tagsInUse_; }
  const Glib::RefPtr<Gtk::TextTag>& codeBlockTag() const { return codeBlockTag_; }

  Gtk::TextIter iterAt(uint64_t utf16Offset) const;
  uint64_t utf16OffsetOf(const Gtk::TextIter& iter) const;

 private:
  // The font a style's text is set in: its faces where the platform has them.
  Pango::FontDescription fontFor(const HighlightAttributes& style) const;
  bool isMonospaced(const Pango::FontDescription& font) const;
  // Every tag over the range, whoever set it, as replacing a range's attributes asks.
  void removeTags(const Gtk::TextIter& from, const Gtk::TextIter& to);

  // UTF-16 offset of GTK line `line`'s start, extending the kept starts as far as needed.
  uint64_t lineStart(int line) const;
  // Lines from `line` on moved or changed.
  void forgetLinesFrom(int line);
  void willInsert(const Gtk::TextIter& at, const Glib::ustring& text);
  void didInsert(const Glib::ustring& text);
  void willDelete(const Gtk::TextIter& from, const Gtk::TextIter& to);
  void didDelete();
  void tellDelegate(TextRange edited, int64_t change);

  Glib::RefPtr<Gtk::TextBuffer> buffer_;
  Pango::FontDescription baseFont_;
  Pango::FontDescription monoFont_;
  Glib::RefPtr<Pango::Context> measuring_;
  std::weak_ptr<TextStorageDelegate> delegate_;
  std::vector<Glib::RefPtr<Gtk::TextTag>> styleTags_;
  std::vector<HighlightAttributes> styleAttributes_;
  size_t tagsInUse_ = 0;
  Glib::RefPtr<Gtk::TextTag> baseTag_;
  Glib::RefPtr<Gtk::TextTag> codeBlockTag_;
  // UTF-16 starts of lines 0…n-1, valid since the last edit; the text's UTF-16 length when known.
  mutable std::vector<uint64_t> lineStarts_;
  mutable std::optional<uint64_t> length_;
  // Where the edit under way starts, and how long the deleted text is.
  TextRange pending_;
  std::vector<sigc::connection> connections_;
};

}  // namespace wren::app
