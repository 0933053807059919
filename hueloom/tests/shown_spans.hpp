// Test helper: a session's lines as shown, each span with its style, since style ids depend
// on the order styles were first met.
#pragma once

#include <utility>
#include <vector>

#include "hueloom/session.hpp"

namespace hueloom::testing {

inline std::vector<std::vector<std::pair<Span, style::Style>>> shown(const Session& s) {
    std::vector<std::vector<std::pair<Span, style::Style>>> out;
    for (const auto& entry : s.cache()) {
        out.emplace_back();
        for (const auto& sp : entry.spans) out.back().emplace_back(Span{sp.start_utf16, sp.len_utf16, 0}, s.style_table()[sp.style_id]);
    }
    return out;
}

}  // namespace hueloom::testing
