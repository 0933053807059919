// The built-in citation styles, the loaded BibLaTeX library, and the rendering of a note's
// citation markers and bibliography block through the CSL processor.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wren::citations {

class CslStyle {
 public:
  enum Value : uint8_t { Apa, ChicagoAuthorDate, Mla, Ieee, Harvard };

  constexpr CslStyle(Value value) : value_(value) {}  // NOLINT: the variants read as styles

  // Exact, case-sensitive match against the five names.
  static std::optional<CslStyle> from_name(std::string_view name);
  static const std::array<CslStyle, 5>& all();

  std::string_view name() const;
  constexpr Value value() const { return value_; }
  constexpr bool operator==(const CslStyle&) const = default;

 private:
  Value value_;
};

struct BibEntry {
  std::string key;
  std::string csl_json;  // the entry as CSL-JSON, as the converter gave it
};

class Bibliography {
 public:
  Bibliography();

  // Fails with IoError "Failed to read bibliography {path}: {cause}" or with Generic
  // "Failed to parse bibliography: {every parse error, joined by "; "}".
  static Bibliography from_biblatex_file(const std::string& path);
  // The same for text already in memory (only the parse error).
  static Bibliography from_biblatex(std::string_view text);

  bool contains(std::string_view key) const;
  const BibEntry* get(std::string_view key) const;
  size_t size() const { return entries_.size(); }
  // Distinguishes libraries loaded at different times; copies share it.
  uint64_t id() const { return id_; }

 private:
  std::map<std::string, BibEntry, std::less<>> entries_;
  uint64_t id_;
};

namespace render {

struct RenderedCitations {
  std::string text;               // the text with every marker replaced
  std::string bibliography_html;  // empty when nothing was cited
};

RenderedCitations render_citations(std::string_view text, const Bibliography& bibliography,
                                   CslStyle style);

}  // namespace render
}  // namespace wren::citations
