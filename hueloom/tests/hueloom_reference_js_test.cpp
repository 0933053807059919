// Differential test: real files of every packed language, tokenized by hueloom and by
// vscode-textmate (under node, with the same grammars), must give the same scope stack for
// nearly every UTF-16 unit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hueloom/document.hpp"
#include "hueloom/grammar.hpp"
#include "hueloom/session.hpp"

namespace hueloom {
namespace {

namespace fs = std::filesystem;

// Files installed by scripts/setup (system packages and web/node_modules), and the languages
// whose only real files come with heavy packages (a JDK, a database server) committed in corpus/.
// Debian ships no patches, so the diff samples are git's unified diffs between two installed files.
enum class From { File, DiffWith };

struct Sample {
    const char* scope;
    const char* path;  // absolute, corpus/... in these tests' folder, else relative to web/;
                       // "a|b": the first of them that exists
    From from = From::File;
    const char* other = nullptr;  // the second file of the diff
};

const Sample samples[] = {
    {"text.html.markdown", "node_modules/katex/README.md"},
    {"text.html.markdown", "node_modules/marked/README.md"},
    {"text.html.markdown", "node_modules/vscode-textmate/README.md"},
    // Lists of links and tables, where a rule that a match cannot advance in ends.
    {"text.html.markdown", "node_modules/uuid/README.md"},
    // Nested lists, where a list's continuation takes the indentation of an item inside it.
    {"text.html.markdown", "node_modules/symbol-tree/README.md"},
    {"text.html.markdown", "node_modules/bcrypt/README.md"},
    {"source.shell", "/usr/bin/ldd"},
    {"source.shell", "/usr/lib/git-core/git-sh-setup"},
    {"source.shell", "/usr/share/doc/git/contrib/rerere-train.sh"},
    {"source.shell", "/usr/share/doc/git/contrib/coverage-diff.sh"},
    {"source.c", "/usr/include/zlib.h"},
    {"source.c", "/usr/include/stdio.h"},
    {"source.c", "/usr/include/oniguruma.h"},
    {"source.c", "node_modules/tree-sitter-rust/src/scanner.c"},
    {"source.cpp", "/usr/include/c++/12/bits/stl_vector.h"},
    {"source.cpp", "/usr/include/fmt/core.h"},
    {"source.cpp", "/usr/include/gtest/gtest.h"},
    {"source.cpp", "/usr/include/spdlog/logger.h"},
    {"source.cpp", "/usr/include/x86_64-linux-gnu/c++/12/bits/c++config.h"},
    {"source.cpp", "/usr/include/nlohmann/json.hpp"},
    // node-gyp comes with the node.js build's own npm, or with Debian's npm.
    {"source.cs", "/usr/lib/node_modules/npm/node_modules/node-gyp/lib/Find-VisualStudio.cs|"
                  "/usr/share/nodejs/node-gyp/lib/Find-VisualStudio.cs"},
    {"source.css", "/usr/share/gitweb/static/gitweb.css"},
    {"source.css", "node_modules/katex/dist/katex.css"},
    {"source.diff", "/usr/lib/python3.11/json/decoder.py", From::DiffWith, "/usr/lib/python3.11/json/encoder.py"},
    {"source.diff", "/usr/include/c++/12/bits/stl_list.h", From::DiffWith, "/usr/include/c++/12/bits/stl_vector.h"},
    {"source.dockerfile", "node_modules/bcrypt/Dockerfile"},
    {"source.dockerfile", "node_modules/bcrypt/Dockerfile-alpine"},
    {"source.go", "/usr/share/doc/git/contrib/persistent-https/main.go"},
    {"source.go", "/usr/share/doc/git/contrib/persistent-https/client.go"},
    {"source.go", "/usr/share/doc/git/contrib/persistent-https/socket.go"},
    {"text.html.basic", "/usr/share/doc/libffi8/html/Closure-Example.html"},
    {"text.html.basic", "node_modules/cytoscape-fcose/demo/demo.html"},
    {"source.java", "corpus/java/ArrayList.java"},
    {"source.java", "corpus/java/String.java"},
    {"source.js", "node_modules/katex/dist/contrib/auto-render.js"},
    {"source.js", "node_modules/dompurify/dist/purify.es.mjs"},
    {"source.json", "node_modules/tm-grammars/package.json"},
    {"source.json", "node_modules/mdn-data/css/at-rules.json"},
    {"source.kotlin", "node_modules/@react-native/gradle-plugin/react-native-gradle-plugin/src/main/kotlin/com/facebook/react/ReactPlugin.kt"},
    {"source.kotlin", "node_modules/@react-native/gradle-plugin/react-native-gradle-plugin/src/main/kotlin/com/facebook/react/utils/DependencyUtils.kt"},
    {"source.kotlin", "node_modules/@react-native/gradle-plugin/react-native-gradle-plugin/build.gradle.kts"},
    {"source.objc", "/usr/share/cmake-3.25/Modules/CMakeOBJCCompilerABI.m"},
    {"source.objc", "node_modules/@capacitor/ios/Capacitor/Capacitor/CAPPluginCall.m"},
    {"source.objc", "node_modules/@capacitor/ios/Capacitor/Capacitor/CAPBridgedJSTypes.m"},
    {"source.objcpp", "/usr/share/cmake-3.25/Modules/CMakeOBJCXXCompilerABI.mm"},
    {"source.python", "/usr/lib/python3.11/argparse.py"},
    {"source.python", "/usr/lib/python3.11/textwrap.py"},
    {"source.python", "/usr/lib/python3.11/json/decoder.py"},
    {"source.rust", "corpus/rust/memchr_fallback.rs"},
    {"source.rust", "corpus/rust/memchr_memmem_mod.rs"},
    {"source.rust", "corpus/rust/libc_unix_mod.rs"},
    {"source.sql", "corpus/sql/information_schema.sql"},
    {"source.sql", "corpus/sql/system_views.sql"},
    {"source.swift", "node_modules/@capacitor/ios/Capacitor/Capacitor/CapacitorBridge.swift"},
    {"source.swift", "node_modules/@capacitor/ios/Capacitor/Capacitor/Codable/JSValueEncoder.swift"},
    {"source.swift", "node_modules/@capacitor/ios/Capacitor/Capacitor/WebViewAssetHandler.swift"},
    {"source.toml", "/usr/share/doc/libtomlplusplus-dev/examples/example.toml"},
    {"source.toml", "/usr/share/doc/libtomlplusplus-dev/examples/benchmark_data.toml"},
    {"source.ts", "node_modules/katex/contrib/auto-render/auto-render.ts"},
    {"source.ts", "node_modules/katex/contrib/copy-tex/katex2tex.ts"},
    {"source.ts", "node_modules/katex/types/katex.d.ts"},
    {"source.yaml", "node_modules/cytoscape/.github/workflows/tests.yml"},
    {"source.yaml", "corpus/yaml/example.yaml"},
};

// Keeps the run short enough for CI while still crossing many constructs per file.
constexpr size_t max_lines_per_file = 400;
constexpr double required_agreement = 0.999;

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        if (pclose(p) != 0) return {};
    }
    return out;
}

std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

// The sample's first lines, each ending in a line feed; empty when it cannot be read.
std::string excerpt(const Sample& s) {
    const auto resolve = [](std::string_view paths) {
        std::string first;
        for (size_t at = 0; at <= paths.size();) {
            size_t bar = std::min(paths.find('|', at), paths.size());
            std::string p(paths.substr(at, bar - at));
            if (p.starts_with("corpus/")) p = std::string(HUELOOM_SOURCE_DIR) + "/tests/" + p;
            else if (p[0] != '/') p = std::string(HUELOOM_WEB_DIR) + "/" + p;
            if (fs::exists(p)) return p;
            if (first.empty()) first = p;
            at = bar + 1;
        }
        return first;
    };
    const std::string path = resolve(s.path);
    std::string text;
    switch (s.from) {
        case From::File: {
            std::ifstream in(path, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
            break;
        }
        case From::DiffWith:
            // git exits 1 when the files differ; both must exist for a diff to come out.
            if (const std::string other = resolve(s.other); fs::exists(path) && fs::exists(other))
                text = run("git diff --no-color --no-index " + shell_quoted(path) + " " + shell_quoted(other) + "; true");
            break;
    }
    std::string out;
    size_t lines = 0, at = 0;
    while (at < text.size() && lines < max_lines_per_file) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        out.append(text, at, nl - at).push_back('\n');
        at = nl + 1;
        ++lines;
    }
    return out;
}

// A line's scope stacks as runs: (first UTF-16 unit, scopes joined by spaces).
using Runs = std::vector<std::pair<uint32_t, std::string>>;

void add_run(Runs& runs, uint32_t start, std::string scopes) {
    if (!runs.empty() && runs.back().second == scopes) return;
    if (!runs.empty() && runs.back().first == start) runs.pop_back();
    if (!runs.empty() && runs.back().second == scopes) return;
    runs.emplace_back(start, std::move(scopes));
}

std::vector<Runs> hueloom_runs(const grammar::Grammar& g, const std::string& text) {
    std::vector<Runs> out;
    grammar::ParserState state;
    std::vector<grammar::ScopeId> stack;
    auto lines = document::split_lines(text);
    lines.pop_back();  // the empty line after the last line feed
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i].text;
        std::vector<grammar::ScopeOp> ops;
        g.tokenize_line(line, i == 0, state, ops);
        auto scopes = [&] {
            std::string s;
            for (auto id : stack) s += (s.empty() ? "" : " ") + grammar::scope_name(id);
            return s;
        };
        Runs runs;
        add_run(runs, 0, scopes());
        uint32_t unit = 0, byte = 0;
        for (const auto& op : ops) {
            unit += document::utf16_length(std::string_view(line).substr(byte, op.pos - byte));
            byte = op.pos;
            if (op.scope == grammar::ScopeOp::pop) stack.pop_back();
            else stack.push_back(op.scope);
            add_run(runs, unit, scopes());
        }
        out.push_back(std::move(runs));
    }
    return out;
}

// The runs of each line printed by the node script, file by file.
std::vector<std::vector<Runs>> reference_runs(const std::string& output) {
    std::vector<std::vector<Runs>> files(1);
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "\f") {
            files.emplace_back();
            continue;
        }
        Runs runs;
        std::istringstream tokens(line);
        std::string token;
        while (std::getline(tokens, token, '\t')) {
            size_t colon = token.find(':');
            add_run(runs, uint32_t(std::stoul(token.substr(0, colon))), token.substr(colon + 1));
        }
        files.back().push_back(std::move(runs));
    }
    files.pop_back();
    return files;
}

// The scopes at `unit`: the last run starting at or before it.
const std::string* scopes_at(const Runs& runs, size_t& cursor, uint32_t unit) {
    while (cursor + 1 < runs.size() && runs[cursor + 1].first <= unit) ++cursor;
    return cursor < runs.size() && runs[cursor].first <= unit ? &runs[cursor].second : nullptr;
}

struct Tally {
    size_t units = 0, agreed = 0;
    std::vector<std::string> first_diffs;
};

// Counts the UTF-16 units (line feeds aside) where both engines give the same scope stack, and
// keeps the first few lines where they differ.
void tally_file(const char* name, const std::string& text, const std::vector<Runs>& ours,
                const std::vector<Runs>& reference, Tally& tally) {
    const auto lines = document::split_lines(text);
    for (size_t l = 0; l < ours.size(); ++l) {
        const std::string_view line = std::string_view(lines[l].text).substr(0, lines[l].text.size() - 1);
        const uint32_t units = lines[l].utf16_len - 1;
        size_t a = 0, b = 0;
        bool shown = false;  // one difference per line is enough to show
        for (uint32_t u = 0; u < units; ++u) {
            const std::string* x = scopes_at(ours[l], a, u);
            const std::string* y = scopes_at(reference[l], b, u);
            ++tally.units;
            if (x && y && *x == *y) {
                ++tally.agreed;
            } else if (!shown && tally.first_diffs.size() < 5) {
                shown = true;
                tally.first_diffs.push_back(std::string(name) + ":" + std::to_string(l + 1) + ":" + std::to_string(u) +
                                            " [" + std::string(line.substr(0, 120)) + (line.size() > 120 ? "..." : "") +
                                            "]\n    hueloom:   " + (x ? *x : "-") +
                                            "\n    reference: " + (y ? *y : "-"));
            }
        }
    }
}

// The node run over dir/list.txt with the packed grammars' sources; empty when the Markdown
// grammar could not be written.
std::string reference_command(const fs::path& dir) {
    const std::string markdown = (dir / "markdown.json").string();
    if (run("python3 " + shell_quoted(HUELOOM_SOURCE_DIR "/grammars/markdown_grammar.py") + " > " +
            shell_quoted(markdown) + " && echo ok")
            .empty())
        return {};
    std::string command = "HUELOOM_WEB_DIR=" + shell_quoted(HUELOOM_WEB_DIR) + " node " +
                          shell_quoted(HUELOOM_SOURCE_DIR "/tests/reference_tokens.js") + " " +
                          shell_quoted((dir / "list.txt").string()) + " " + shell_quoted(markdown);
    std::istringstream names(HUELOOM_GRAMMAR_NAMES);
    for (std::string n; names >> n;)
        command += " " + shell_quoted(std::string(HUELOOM_WEB_DIR) + "/node_modules/tm-grammars/grammars/" + n + ".json");
    return command;
}

TEST(ReferenceEngine, RealFilesAgreePerUtf16Unit) {
    char dir_template[] = "/tmp/hueloom-reference-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir_template));
    const fs::path dir = dir_template;
    struct Cleanup {
        fs::path dir;
        ~Cleanup() { fs::remove_all(dir); }
    } cleanup{dir};

    std::vector<std::string> texts;
    std::ofstream list(dir / "list.txt");
    for (size_t i = 0; i < std::size(samples); ++i) {
        texts.push_back(excerpt(samples[i]));
        ASSERT_FALSE(texts.back().empty()) << "missing sample " << samples[i].path << " "
                                           << (samples[i].other ? samples[i].other : "") << ": run scripts/setup";
        fs::path file = dir / (std::to_string(i) + ".txt");
        std::ofstream(file, std::ios::binary) << texts.back();
        list << samples[i].scope << '\t' << file.string() << '\n';
    }
    list.close();

    const std::string command = reference_command(dir);
    const auto reference = reference_runs(command.empty() ? "" : run(command));
    ASSERT_EQ(reference.size(), std::size(samples)) << "the reference run failed: " << command;

    std::map<std::string, Tally> tallies;
    std::map<std::string, std::unique_ptr<grammar::Grammar>> grammars;
    for (size_t i = 0; i < std::size(samples); ++i) {
        auto& g = grammars[samples[i].scope];
        if (!g) g = grammar_set().compile(samples[i].scope);
        ASSERT_TRUE(g) << samples[i].scope;
        const auto ours = hueloom_runs(*g, texts[i]);
        ASSERT_EQ(ours.size(), reference[i].size()) << samples[i].path;
        tally_file(samples[i].path, texts[i], ours, reference[i], tallies[samples[i].scope]);
    }
    // Every fence language of the set, and Markdown itself, is compared.
    for (const char* scope : {"text.html.markdown", "source.shell", "source.c", "source.cpp", "source.cs", "source.css",
                              "source.diff", "source.dockerfile", "source.go", "text.html.basic", "source.java",
                              "source.js", "source.json", "source.kotlin", "source.objc", "source.objcpp",
                              "source.python", "source.rust", "source.sql", "source.swift", "source.toml", "source.ts",
                              "source.yaml"})
        EXPECT_TRUE(tallies.count(scope)) << "no sample of " << scope;
    for (const auto& [scope, t] : tallies) {
        const double share = t.units ? double(t.agreed) / double(t.units) : 1.0;
        std::string diffs;
        for (const auto& d : t.first_diffs) diffs += "  " + d + "\n";
        std::printf("%-20s %8zu units  %7.3f%% agree\n%s", scope.c_str(), t.units, 100.0 * share, diffs.c_str());
        EXPECT_GE(share, required_agreement) << scope << " disagrees; the first differences are listed above";
    }
}

}  // namespace
}  // namespace hueloom
