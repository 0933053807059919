// Fenced code blocks and the overlay that re-styles them with a fence highlighter.
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "hueloom/session.hpp"
#include "spans.hpp"

namespace hueloom {

namespace {

// Gives a view into the line's own text, so it is good only while that text stays unchanged. One
// '\n' is dropped and a '\r' before it stays, which is why closes() accepts '\r' after a fence.
std::string_view body_of(const LineRecord& line) {
    std::string_view body = line.text;
    if (body.ends_with('\n')) body.remove_suffix(1);
    return body;
}

// Bytes of the white-space character at `i`, 0 when there is none.
size_t space_at(std::string_view s, size_t i) {
    // `i` must lie inside `s`. ASCII is settled here without decoding: the space and the bytes
    // from '\t' to '\r'.
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return (c == ' ' || (c >= '\t' && c <= '\r')) ? 1 : 0;
    // U8_NEXT moves `at` past the character, so the difference is its length: a no-break space (C2
    // A0) gives 2. Malformed bytes give a negative code point and count as text.
    int32_t at = int32_t(i);
    UChar32 cp;
    U8_NEXT(s.data(), at, int32_t(s.size()), cp);
    return cp >= 0 && u_isUWhiteSpace(cp) ? size_t(at) - i : 0;
}

// Gives the byte offset of the first character that is not white space, or s.size() when there is
// none, so callers must check before indexing with it.
size_t skip_space(std::string_view s, size_t i) {
    while (i < s.size()) {
        size_t n = space_at(s, i);
        if (n == 0) break;
        i += n;
    }
    return i;
}

std::string_view trim(std::string_view s) {
    s.remove_prefix(skip_space(s, 0));
    // Trailing white space: find the end of the last character that is not white space.
    size_t end = 0;
    // The scan runs forward over whole characters, as white space may take several bytes. White
    // space moves `i` but not `end`: for "cpp \t" `end` stays at 3, while in "a b" the later 'b'
    // carries it past the gap. Text of white space alone gives an empty view.
    for (size_t i = 0; i < s.size();) {
        size_t n = space_at(s, i);
        if (n) {
            i += n;
            continue;
        }
        // The size comes from the lead byte alone, so it is capped at what is left: a character
        // cut off at the end must not carry `end` past the text.
        i += std::min(document::utf8_char_size(static_cast<unsigned char>(s[i])), s.size() - i);
        end = i;
    }
    return s.substr(0, end);
}

// Takes the info string up to its first white space as the language, so "C++ title=x" gives "c++".
// An empty info string gives an empty language.
std::string first_word_lower(std::string_view info) {
    size_t end = 0;
    while (end < info.size() && space_at(info, end) == 0)
        end += std::min(document::utf8_char_size(static_cast<unsigned char>(info[end])), info.size() - end);
    std::string_view word = info.substr(0, end);
    bool ascii = std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string out;
    // Plain ASCII words are lowered in place and skip the conversion to UTF-16 and back.
    if (ascii) {
        out.assign(word);
        for (auto& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return out;
    }
    // The root locale makes the result the same under every user locale; Turkish rules, for one,
    // would lower 'I' to a dotless i and the language would no longer match.
    icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), int32_t(word.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

// What closes() needs to know of the opening line: the fence character and the length of its run.
// `lang` is already lower-cased.
struct Opening {
    char c;
    size_t n;
    std::string lang;
};

// Reads a line as the start of a block, or gives nothing when it is ordinary text. The run's
// length is kept because the closing run must be at least as long.
std::optional<Opening> opening_fence(std::string_view body) {
    if (body.empty()) return std::nullopt;
    auto lead = static_cast<unsigned char>(body[0]);
    // Cheap rejection for the common line: a fence starts with a fence character or white space.
    if (lead != '`' && lead != '~' && lead != ' ' && lead != '\t' && lead < 0x80 && !(lead >= '\n' && lead <= '\r'))
        return std::nullopt;
    // The indent is counted in bytes, not columns: one tab counts as 1 and a three-byte space as
    // 3. The second test below keeps body[indent] in range for a line of white space alone.
    size_t indent = skip_space(body, 0);
    if (indent > 3 || indent == body.size()) return std::nullopt;
    char c = body[indent];
    if (c != '`' && c != '~') return std::nullopt;
    size_t n = 0;
    while (indent + n < body.size() && body[indent + n] == c) ++n;
    if (n < 3) return std::nullopt;
    std::string_view info = trim(body.substr(indent + n));
    // A backtick later on the line makes this inline code, as in "```a```". A tilde fence may
    // carry backticks in its info string.
    if (c == '`' && info.find('`') != std::string_view::npos) return std::nullopt;
    return Opening{c, n, first_word_lower(info)};
}

// The closing run must use the same character and be no shorter than the opening one: "````"
// closes "```", but "```" leaves a "````" block open.
bool closes(std::string_view body, const Opening& open) {
    size_t indent = skip_space(body, 0);
    if (indent >= 4) return false;
    size_t run = 0;
    while (indent + run < body.size() && body[indent + run] == open.c) ++run;
    if (run < open.n) return false;
    // Anything but blanks after the run makes the line content, so "``` x" does not end a block.
    return std::all_of(body.begin() + std::ptrdiff_t(indent + run), body.end(),
                       [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; });
}

}  // namespace

namespace session {

std::vector<FenceRegion> detect_fences(const std::vector<LineRecord>& lines) {
    std::vector<FenceRegion> out;
    const uint32_t count = uint32_t(lines.size());
    for (uint32_t i = 0; i < count; ++i) {
        auto open = opening_fence(body_of(lines[i]));
        if (!open) continue;
        uint32_t k = i + 1;
        while (k < count && !closes(body_of(lines[k]), *open)) ++k;
        out.push_back(FenceRegion{std::move(open->lang), i + 1, k < count ? k - 1 : count - 1});
        i = k;  // the scan goes on after the closing line (or past the end)
    }
    return out;
}

}  // namespace session

namespace {

// The scopes from which overlay styles are resolved; `classes` is indexed by the numeric value of
// an interior::Capture.
struct OverlayScopes {
    grammar::ScopeId root, fence;
    std::array<grammar::ScopeId, 11> classes;
};

const OverlayScopes& overlay_scopes() {
    static const OverlayScopes scopes = [] {
        // The order is fixed: id_for in apply_fence_overlay turns a capture's value straight into
        // an index here, so moving a name would recolour other captures.
        static constexpr const char* names[] = {
            "keyword",        "entity.name.function",        "entity.name.type",  "string",
            "constant.numeric", "constant.language",         "comment",           "entity.other.attribute-name",
            "variable.parameter", "keyword.operator",        "punctuation.separator"};
        OverlayScopes s{grammar::intern_scope("text.html.markdown"), grammar::intern_scope("markup.raw.code-fence"), {}};
        for (size_t i = 0; i < s.classes.size(); ++i) s.classes[i] = grammar::intern_scope(names[i]);
        return s;
    }();
    return scopes;
}

// Appends the byte range [a, b) of `text` as a span, converting to UTF-16 units from the line
// start; ranges must arrive in ascending order (the cursor only moves forward).
struct SpanBuilder {
    std::string_view text;
    std::vector<Span> spans;
    size_t byte = 0;
    uint32_t units = 0;

    // A character of four bytes takes two UTF-16 units, the others one: in "a😀b" byte 5 is unit 3.
    // An offset inside a character is carried to that character's end.
    uint32_t units_at(size_t b) {
        while (byte < b && byte < text.size()) {
            size_t size = document::utf8_char_size(static_cast<unsigned char>(text[byte]));
            units += size == 4 ? 2 : 1;
            byte += size;
        }
        return units;
    }

    // The start is converted in a statement of its own, because both conversions move the same
    // cursor and the order in which arguments are evaluated is not fixed.
    void emit(size_t a, size_t b, uint16_t id) {
        if (b <= a) return;
        uint32_t u0 = units_at(a);
        session::append_span(spans, u0, units_at(b), id);
    }
};

}  // namespace

// Finds the blocks anew from the current lines. advance() has them at hand already and calls the
// longer form.
std::vector<uint32_t> Session::apply_fence_overlay(uint32_t first, uint32_t count) {
    return apply_fence_overlay(first, count, overlaid_blocks());
}

// Highlights each chosen block as a whole and splits the result into line spans. Returns the lines
// whose spans really changed, in ascending order. A block is chosen when the run passed its end,
// when its last attempt ran out of time, or when its end moved.
std::vector<uint32_t> Session::apply_fence_overlay(uint32_t first, uint32_t count,
                                                   const std::vector<FenceRegion>& blocks,
                                                   std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::vector<uint32_t> rewritten;
    if (!fence_highlighter_) return rewritten;
    const auto unfinished = [&](const FenceRegion& b) {
        return std::any_of(block_parses_.begin(), block_parses_.end(), [&](const BlockParse& p) {
            return p.unfinished && p.start_line == b.start_line && p.lang == b.lang;
        });
    };
    // The end line decides, so a block the run has only partly covered waits. The sum is taken in
    // 64 bits to keep first + count from wrapping. With first 10 and count 5, a block ending at 14
    // is in and one ending at 15 is not.
    const auto in_run = [&](const FenceRegion& b) {
        return count > 0 && b.end_line >= first && uint64_t(b.end_line) < uint64_t(first) + count;
    };
    // A block whose end moved while no edit touched its lines (a closing fence typed or removed
    // below it) still shows the overlay of its old extent: once a run has passed its end, it is
    // highlighted again.
    const auto end_moved = [&](const FenceRegion& b) {
        return count > 0 && uint64_t(b.end_line) < uint64_t(first) + count &&
               std::any_of(block_parses_.begin(), block_parses_.end(), [&](const BlockParse& p) {
                   return p.start_line == b.start_line && p.lang == b.lang && p.end_line != b.end_line;
               });
    };
    const auto& scopes = overlay_scopes();
    std::optional<uint16_t> base;
    // Filled on first use, so a style is resolved just for captures that occur. The ids live for
    // one call, as set_theme renumbers them.
    std::array<std::optional<uint16_t>, 11> class_ids;

    // What the highlighter kept of blocks that are gone is dropped.
    std::erase_if(block_parses_, [&](const BlockParse& parse) {
        // A block is known by its start line and language. apply_edit shifts the stored start
        // lines, so a block keeps its memo when lines are added above it.
        return std::none_of(blocks.begin(), blocks.end(), [&](const FenceRegion& b) {
            return b.start_line == parse.start_line && b.lang == parse.lang;
        });
    });

    for (const auto& block : blocks) {
        if (!in_run(block) && !unfinished(block) && !end_moved(block)) continue;
        std::string code;
        std::vector<std::pair<uint32_t, uint32_t>> interior;  // offset and length in `code`
        // Lines are joined by '\n' with none at the end, and `interior` records where each one
        // landed: "ab" and "c" become "ab\nc" with {0, 2} and {3, 1}.
        for (uint32_t l = block.start_line; l <= block.end_line; ++l) {
            if (l > block.start_line) code += '\n';
            std::string_view body = body_of(lines_[l]);
            interior.emplace_back(uint32_t(code.size()), uint32_t(body.size()));
            code += body;
        }
        auto parse = std::find_if(block_parses_.begin(), block_parses_.end(), [&](const BlockParse& p) {
            return p.start_line == block.start_line && p.lang == block.lang;
        });
        if (parse == block_parses_.end())
            parse = block_parses_.insert(block_parses_.end(), {block.start_line, block.end_line, block.lang, nullptr});
        // Recording the end here stops end_moved from choosing this block again until its end
        // shifts once more.
        parse->end_line = block.end_line;
        // A block past the deadline still gets a sliver of time, so that every run moves it on.
        auto limit = std::chrono::microseconds(0);
        // A limit of 0 is what is passed when there is no deadline. A deadline already gone by
        // gives a negative difference, so it is raised to 1 to keep it apart from that case.
        if (deadline)
            limit = std::max(std::chrono::microseconds(1), std::chrono::duration_cast<std::chrono::microseconds>(
                                                               *deadline - std::chrono::steady_clock::now()));
        auto attempt = fence_highlighter_->highlight_block_within(block.lang, code, parse->memo, limit);
        parse->unfinished = attempt.outcome == interior::BlockAttempt::Outcome::Unfinished;
        if (attempt.outcome == interior::BlockAttempt::Outcome::Failed) {
            // The block keeps its grammar spans after all.
            for (uint32_t l = block.start_line; l <= block.end_line; ++l) {
                LineCache& entry = cache_[l];
                if (!entry.held_grammar) continue;
                entry.overlaid = false;
                // Lines whose grammar spans equal what is shown are left out of the result, so the
                // caller is not told of them.
                if (*entry.held_grammar != entry.spans) {
                    entry.spans = std::move(*entry.held_grammar);
                    rewritten.push_back(l);
                }
                // Needed even after the move above: an optional still has a value once its content
                // is moved out.
                entry.held_grammar.reset();
            }
        }
        // An unfinished block leaves its lines as they are; its flag makes the next run choose it
        // again.
        if (attempt.outcome != interior::BlockAttempt::Outcome::Done) continue;
        auto* spans = &attempt.spans;
        // Stable, so spans with the same start keep the highlighter's order, and the first of them
        // wins when overlaps are cut below.
        std::stable_sort(spans->begin(), spans->end(),
                         [](const auto& a, const auto& b) { return a.start < b.start; });

        if (!base) base = style_id_for_stack({scopes.root, scopes.fence});
        auto id_for = [&](interior::Capture c) -> uint16_t {
            auto i = size_t(c);
            // A capture without an entry in the scope table takes the plain code style.
            if (i >= class_ids.size()) return *base;
            if (!class_ids[i]) class_ids[i] = style_id_for_stack({scopes.root, scopes.fence, scopes.classes[i]});
            return *class_ids[i];
        };

        // Hand every span to the interior lines it covers.
        struct Record {
            // A byte range counted from the start of its own line, not of the block.
            uint32_t s, e;
            uint16_t id;
        };
        std::vector<std::vector<Record>> records(interior.size());
        for (const auto& span : *spans) {
            uint64_t s = span.start, e = uint64_t(span.start) + span.len;
            auto it = std::upper_bound(interior.begin(), interior.end(), s,
                                       [](uint64_t v, const auto& line) { return v < line.first; });
            size_t i = it == interior.begin() ? 0 : size_t(it - interior.begin()) - 1;
            for (; i < interior.size() && interior[i].first < e; ++i) {
                uint64_t o = interior[i].first, end = o + interior[i].second;
                uint64_t cs = std::max(s, o), ce = std::min(e, end);
                if (cs < ce) records[i].push_back({uint32_t(cs - o), uint32_t(ce - o), id_for(span.class_)});
            }
        }

        for (size_t i = 0; i < interior.size(); ++i) {
            auto& recs = records[i];
            std::stable_sort(recs.begin(), recs.end(), [](const Record& a, const Record& b) { return a.s < b.s; });
            uint32_t line = block.start_line + uint32_t(i);
            SpanBuilder out{body_of(lines_[line]), {}};
            uint32_t pos = 0;
            // Gaps take the base style, and on an overlap the earlier record keeps its bytes. For
            // {0, 5} and {3, 8} on a line of 10 bytes the spans are 0-5, 5-8 and a base tail 8-10.
            // A record that lies within what is already covered adds nothing, and `pos` does not
            // go back.
            for (const auto& r : recs) {
                out.emit(pos, std::max(pos, r.s), *base);
                if (r.e > pos) out.emit(std::max(pos, r.s), r.e, r.id);
                pos = std::max(pos, r.e);
            }
            out.emit(pos, interior[i].second, *base);
            // Set even when the spans come out equal: highlight_lines reads this flag to hold new
            // grammar spans back instead of showing them.
            cache_[line].overlaid = true;
            cache_[line].held_grammar.reset();
            if (out.spans != cache_[line].spans) {
                cache_[line].spans = std::move(out.spans);
                rewritten.push_back(line);
            }
        }
    }
    return rewritten;
}

}  // namespace hueloom
