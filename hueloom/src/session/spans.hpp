// Appending a span to a line, merging it into the previous one where it continues its style.
#pragma once

#include <vector>

#include "hueloom/session.hpp"

namespace hueloom::session {

// Appends the UTF-16 range [u0, u1) with `id`; an empty range adds nothing.
inline void append_span(std::vector<Span>& spans, uint32_t u0, uint32_t u1, uint16_t id) {
    if (u1 <= u0) return;
    if (!spans.empty() && spans.back().style_id == id && spans.back().start_utf16 + spans.back().len_utf16 == u0)
        spans.back().len_utf16 += u1 - u0;
    else
        spans.push_back(Span{u0, u1 - u0, id});
}

}  // namespace hueloom::session
