/*
 * Parses code on a detached thread while the owner waits on a condition variable, with or without
 * a deadline. Owner and thread each hold a reference to the same State, so either may finish
 * first. The mutex guards the result, and `done` is set together with the tree.
 */
#include "background_parse.hpp"

#include <tree_sitter/api.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace hueloom::treesitter {

// Shared with the parsing thread, which may outlive the parse's owner.
struct BackgroundParse::State {
    std::string code;
    std::mutex mutex;
    std::condition_variable done_changed;
    TreePtr from;  // the old tree, already edited to `code`
    bool done = false;
    TreePtr tree;
};

void BackgroundParse::run(State& state, const TSLanguage* language) {
    TSParser* parser = ts_parser_new();
    TreePtr tree;
    if (ts_parser_set_language(parser, language))
        tree = parse_reusing(parser, state.from.get(), state.code);
    ts_parser_delete(parser);
    // The lock is taken only after the parse, so a waiter with a deadline is not held up by it.
    std::lock_guard lock(state.mutex);
    state.from.reset();
    state.tree = std::move(tree);
    state.done = true;
    state.done_changed.notify_all();
}

BackgroundParse::BackgroundParse(const TSLanguage* language, std::string_view old_code, std::string code,
                                 const TSTree* old)
    : state_(std::make_shared<State>()) {
    // The code is stored before the thread starts and not changed afterwards, so code() reads it
    // without the lock.
    state_->code = std::move(code);
    if (old) state_->from = edited_copy(old, old_code, state_->code);
    try {
        std::thread([state = state_, language] { run(*state, language); }).detach();
    } catch (const std::system_error&) {  // no thread to be had: the caller waits here instead
        run(*state_, language);
    }
}

BackgroundParse::~BackgroundParse() = default;

const std::string& BackgroundParse::code() const { return state_->code; }

bool BackgroundParse::wait_until(std::optional<std::chrono::steady_clock::time_point> deadline) const {
    std::unique_lock lock(state_->mutex);
    if (!deadline) {
        state_->done_changed.wait(lock, [&] { return state_->done; });
        return true;
    }
    return state_->done_changed.wait_until(lock, *deadline, [&] { return state_->done; });
}

TreePtr BackgroundParse::take_tree() {
    std::lock_guard lock(state_->mutex);
    // Moves the tree out, so a second call returns null, as does a call before the parse is done.
    return std::move(state_->tree);
}

}  // namespace hueloom::treesitter
