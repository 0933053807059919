// One parse of a block's code on a thread of its own, which a highlight run waits for only as
// long as its time budget allows. The parse itself is never cut short: tree-sitter stopped by its
// timeout can crash (on the end of a Rust line comment), and a resumed parse of broken code can
// end in another tree than an uninterrupted one.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "hueloom/treesitter.hpp"

namespace hueloom::treesitter {

class BackgroundParse {
public:
    // Parses `code` with `language`, reusing `old`, the tree of `old_code`, when there is one.
    BackgroundParse(const TSLanguage* language, std::string_view old_code, std::string code, const TSTree* old);
    BackgroundParse(const BackgroundParse&) = delete;
    BackgroundParse& operator=(const BackgroundParse&) = delete;
    // Leaves a parse still running to finish on its own.
    ~BackgroundParse();

    const std::string& code() const;
    // Whether the parse is done by `deadline` (none: waits as long as it takes).
    bool wait_until(std::optional<std::chrono::steady_clock::time_point> deadline) const;
    // The tree of `code()` once done; null when the parse failed.
    TreePtr take_tree();

private:
    struct State;
    // Runs on the parse's thread, or on the caller's when no thread can be had.
    static void run(State& state, const TSLanguage* language);

    std::shared_ptr<State> state_;
};

}  // namespace hueloom::treesitter
