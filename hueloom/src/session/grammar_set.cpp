/*
 * Unpacks the grammars built into the program and hands them out as one shared registry. The first
 * call to grammar_set inflates the dump, parses its JSON and adds each grammar, and
 * markdown_grammar compiles its own from that registry. Both keep their result in a function-local
 * static, and a set that cannot be read ends the process.
 */
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "hueloom/session.hpp"

// Written at build time: the grammar set as one deflate-compressed JSON array.
extern const unsigned char hueloom_grammar_dump[];
extern const unsigned long hueloom_grammar_dump_size;
extern const unsigned long hueloom_grammar_dump_raw_size;

namespace hueloom {

namespace {

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "hueloom: %s\n", what);
    std::abort();
}

grammar::Registry load_set() {
    std::string raw(hueloom_grammar_dump_raw_size, '\0');
    uLongf size = uLongf(raw.size());
    // uncompress takes the buffer's capacity in `size` and leaves the number of bytes written
    // there, so a dump that inflates short is fatal too.
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, hueloom_grammar_dump, hueloom_grammar_dump_size) !=
            Z_OK ||
        size != raw.size())
        fatal("embedded grammar set does not inflate");
    grammar::Registry registry;
    try {
        auto all = json::parse(raw);
        for (auto& g : all.array) registry.add(std::move(g));
    } catch (const json::ParseError& e) {
        fatal(e.what());
    }
    return registry;
}

}  // namespace

const grammar::Registry& grammar_set() {
    static const grammar::Registry registry = load_set();
    return registry;
}

const grammar::Grammar& markdown_grammar() {
    static const std::unique_ptr<grammar::Grammar> md = [] {
        auto g = grammar_set().compile("text.html.markdown");
        if (!g) fatal("Markdown grammar missing from embedded syntax set");
        return g;
    }();
    return *md;
}

}  // namespace hueloom
