// Highlighting a 10,000-line Markdown document with fences in eight languages, against
// vscode-textmate + vscode-oniguruma under node with the same grammars.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hueloom/session.hpp"

namespace {

std::string make_document(size_t want_lines) {
    static const char* fences[][2] = {
        {"python", "def area(r: float) -> float:\n    \"\"\"Circle area.\"\"\"\n    return 3.14159 * r ** 2  # approx\n"},
        {"rust", "fn main() {\n    let v: Vec<u32> = (1..10).map(|x| x * 2).collect();\n    println!(\"{:?}\", v);\n}\n"},
        {"json", "{\n  \"name\": \"doc\",\n  \"tags\": [\"a\", \"b\"],\n  \"n\": 3.5\n}\n"},
        {"javascript", "const f = async (u) => {\n  const r = await fetch(`/api/${u}`);\n  return r.json(); // parse\n};\n"},
        {"cpp", "#include <vector>\ntemplate <class T> T sum(const std::vector<T>& v) {\n  T s{}; for (auto x : v) s += x; return s;\n}\n"},
        {"go", "func main() {\n\tch := make(chan int)\n\tgo func() { ch <- 42 }()\n\tfmt.Println(<-ch, \"done\")\n}\n"},
        {"bash", "for f in *.md; do\n  echo \"file: ${f%.md}\" | tr a-z A-Z\ndone\n"},
        {"yaml", "build:\n  steps:\n    - run: make test  # all\n    - name: \"deploy\"\n"},
    };
    std::string doc;
    size_t lines = 0, block = 0;
    while (lines < want_lines) {
        std::string part = "## Section " + std::to_string(block) +
                           "\n\nSome **bold** text, some _italic_ words, `inline code` and a [link](https://example.org/x \"t\").\n"
                           "A second line of the paragraph with ~~struck~~ text and an autolink <https://a.b/c>.\n\n"
                           "- item one\n- item two with `code`\n  continued\n\n> A quote with *emphasis*.\n\n"
                           "| a | b |\n|---|---|\n| 1 | 2 |\n\n";
        const auto& f = fences[block % 8];
        part += std::string("```") + f[0] + "\n" + f[1] + "```\n\n";
        for (char c : part) lines += c == '\n';
        doc += part;
        ++block;
    }
    return doc;
}

const std::string& document() {
    static const std::string doc = make_document(10000);
    return doc;
}

// Notes that once made highlighting stall: long minified lines and deep nesting.
std::string minified_js_line(size_t bytes) {
    std::string line;
    for (size_t i = 0; line.size() < bytes; ++i)
        line += "var a" + std::to_string(i) + "=function(b,c){return b&&c?\"s" + std::to_string(i) +
                "\"+b.replace(/[a-z]+/g,'x'):[c,{k:" + std::to_string(i) + "}]};";
    return "```js\n" + line + "\n```\n";
}

std::string minified_css_line(size_t bytes) {
    std::string line;
    for (size_t i = 0; line.size() < bytes; ++i)
        line += ".c" + std::to_string(i) + ">a:hover,#i" + std::to_string(i) +
                "{color:#a0b0c0;margin:0 1px 2em;background:url(\"x.png\") no-repeat}";
    return "```css\n" + line + "\n```\n";
}

std::string deep_brackets(size_t n) { return "```json\n" + std::string(n, '[') + "\n```\n"; }

std::string brackets_between_lines(size_t bytes) {
    std::string doc = "```json\n";
    while (doc.size() < bytes) doc += std::string(40, '[') + "\nab\n";
    return doc + "```\n";
}

struct HostileDoc {
    const char* name;
    std::string text;
};

const std::vector<HostileDoc>& hostile_documents() {
    static const std::vector<HostileDoc> docs{
        {"long_js_line_14kb", minified_js_line(14 * 1024)},
        {"long_css_line_121kb", minified_css_line(121 * 1024)},
        {"json_4000_brackets", deep_brackets(4000)},
        {"json_brackets_and_lines_11kb", brackets_between_lines(11 * 1024)},
    };
    return docs;
}

// CPU time of this thread: the machine is shared, so wall-clock figures would mostly measure
// the other work on it.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One full pass over the document, kept out of line so that callgrind can count it alone:
//   HUELOOM_BENCH_ONE_PASS=1 valgrind --tool=callgrind --toggle-collect='*highlight_document_once*'
//       hueloom_bench
// (BM_InstructionsPerPass does this, and counts vscode-textmate's passes beside it).
[[gnu::noinline]] uint64_t highlight_document_once(const hueloom::HighlightTheme& theme) {
    hueloom::Session session(theme);
    auto u = session.set_text(document());
    while (u.pending_from_line) u = session.continue_highlight(std::numeric_limits<uint32_t>::max());
    benchmark::DoNotOptimize(u);
    return session.line_count();
}

hueloom::HighlightTheme bench_theme() {
    hueloom::HighlightTheme theme;
    theme.rules = {{"markup.heading", hueloom::Rgba{200, 0, 0, 255}, true, false},
                   {"string", hueloom::Rgba{0, 150, 0, 255}, false, false},
                   {"comment", hueloom::Rgba{120, 120, 120, 255}, false, true},
                   {"keyword, storage", hueloom::Rgba{0, 0, 200, 255}, false, false}};
    return theme;
}

double warm_up_ms = -1;
double hueloom_lines_per_second = 0;

void BM_HueloomHighlight(benchmark::State& state) {
    if (warm_up_ms < 0) {
        double t0 = cpu_seconds();
        hueloom::warm_up();
        warm_up_ms = (cpu_seconds() - t0) * 1e3;
    }
    const hueloom::HighlightTheme theme = bench_theme();
    uint64_t lines = 0;
    double seconds = 0;
    for (auto _ : state) {
        double t0 = cpu_seconds();
        lines += highlight_document_once(theme);
        seconds += cpu_seconds() - t0;
    }
    hueloom_lines_per_second = double(lines) / seconds;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["lines_per_second"] = hueloom_lines_per_second;
    state.counters["warm_up_ms"] = warm_up_ms;
    state.counters["peak_rss_mb"] = double(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_HueloomHighlight)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A fresh folder under /tmp, removed with everything in it at the end of the scope.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        char dir_template[] = "/tmp/hueloom-bench-XXXXXX";
        if (const char* dir = mkdtemp(dir_template)) path = dir;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

// Runs the node script once on `doc`, started with `launch` in front of node (environment
// settings, and a program that runs node, such as valgrind); its one JSON line, or "" when it could
// not run.
std::string run_vscode_textmate(const std::string& doc, const std::string& launch) {
    ScratchDir dir;
    if (dir.path.empty()) return {};
    std::string doc_path = dir.path + "/doc.md", md_path = dir.path + "/markdown.json";
    std::ofstream(doc_path) << doc;
    std::string cmd = "python3 '" HUELOOM_SOURCE_DIR "/grammars/markdown_grammar.py' > '" + md_path + "'";
    std::string out;
    if (std::system(cmd.c_str()) == 0) {
        std::string grammars = "'" + md_path + "'";
        std::istringstream names(HUELOOM_GRAMMAR_NAMES);
        for (std::string n; names >> n;)
            grammars += " '" HUELOOM_WEB_DIR "/node_modules/tm-grammars/grammars/" + n + ".json'";
        cmd = "HUELOOM_WEB_DIR='" HUELOOM_WEB_DIR "' " + launch + " node '" HUELOOM_SOURCE_DIR
              "/bench/vscode_textmate_bench.js' '" + doc_path + "' " + grammars;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
    }
    return out;
}

double json_number(const std::string& out, const char* key) {
    auto at = out.find(std::string("\"") + key + "\":");
    return at == std::string::npos ? -1.0 : std::atof(out.c_str() + at + std::strlen(key) + 3);
}

// Runs the node script once and reports its figures beside ours.
void BM_VscodeTextmate(benchmark::State& state) {
    std::string out;
    for (auto _ : state) out = run_vscode_textmate(document(), "HUELOOM_BENCH_MIN_MS=3000");
    double lps = json_number(out, "linesPerSecond");
    if (lps <= 0) {
        state.SkipWithError(("node run failed: " + out).c_str());
        return;
    }
    state.counters["lines_per_second"] = lps;
    state.counters["first_pass_ms"] = json_number(out, "firstPassMs");
    state.counters["peak_rss_mb"] = json_number(out, "peakRssKb") / 1024.0;
    if (hueloom_lines_per_second > 0) state.counters["hueloom_speedup"] = hueloom_lines_per_second / lps;
}
BENCHMARK(BM_VscodeTextmate)->Unit(benchmark::kMillisecond)->Iterations(1);

// The total instruction count of a callgrind output file; 0 when there is none.
uint64_t callgrind_summary(const std::string& out_file) {
    std::ifstream in(out_file);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("summary: ")) return std::stoull(line.substr(9));
    return 0;
}

// Instructions per pass over the document, both engines under callgrind, for when timings scatter:
// ours over one pass of highlight_document_once (this program again, in its one-pass mode); node's
// as the difference between runs of 4 and of 1 passes after its warm-up pass, so that start-up and
// compiling drop out. Takes minutes: registered only with HUELOOM_BENCH_CALLGRIND=1.
void BM_InstructionsPerPass(benchmark::State& state) {
    ScratchDir dir;
    const auto under_callgrind = [&](const std::string& name) {
        return "valgrind -q --tool=callgrind --callgrind-out-file='" + dir.path + "/" + name + "'";
    };
    const auto count_of = [&](const std::string& name) { return callgrind_summary(dir.path + "/" + name); };
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    uint64_t ours = 0, node_once = 0, node_four = 0;
    for (auto _ : state) {
        const std::string one_pass = "HUELOOM_BENCH_ONE_PASS=1 " + under_callgrind("ours.out") +
                                     " --toggle-collect='*highlight_document_once*' '" + self + "'";
        if (std::system(one_pass.c_str()) == 0) ours = count_of("ours.out");
        for (auto [passes, count] : {std::pair{1, &node_once}, std::pair{4, &node_four}}) {
            const std::string name = "node" + std::to_string(passes) + ".out";
            // V8 writes its compiled code into memory that valgrind must watch for changes.
            run_vscode_textmate(document(), "HUELOOM_BENCH_PASSES=" + std::to_string(passes) + " " +
                                                under_callgrind(name) + " --smc-check=all-non-file");
            *count = count_of(name);
        }
    }
    if (!ours || !node_once || node_four <= node_once) {
        state.SkipWithError("a callgrind run failed (is valgrind installed?)");
        return;
    }
    const double node_per_pass = double(node_four - node_once) / 3.0;
    state.counters["hueloom_minstr"] = double(ours) / 1e6;
    state.counters["vscode_textmate_minstr"] = node_per_pass / 1e6;
    state.counters["instruction_ratio"] = node_per_pass / double(ours);
}

// One hostile note through both engines: hueloom's session highlighting it to the end (the
// best of the iterations), then vscode-textmate's tokenizing per pass, measured by its script.
void BM_HostileNote(benchmark::State& state, const HostileDoc* doc) {
    const auto theme = hueloom::HighlightTheme{};
    hueloom::warm_up();
    double best_ms = std::numeric_limits<double>::max();
    for (auto _ : state) {
        double t0 = cpu_seconds();
        hueloom::Session session(theme);
        auto u = session.set_text(doc->text);
        while (u.pending_from_line) u = session.continue_highlight(48);
        best_ms = std::min(best_ms, (cpu_seconds() - t0) * 1e3);
        benchmark::DoNotOptimize(u);
    }
    const std::string out = run_vscode_textmate(doc->text, "HUELOOM_BENCH_MIN_MS=1000");
    const double lines = json_number(out, "lines"), lps = json_number(out, "linesPerSecond");
    if (lps <= 0) {
        state.SkipWithError(("node run failed: " + out).c_str());
        return;
    }
    const double peer_ms = lines / lps * 1e3;
    state.counters["hueloom_ms"] = best_ms;
    state.counters["vscode_textmate_ms"] = peer_ms;
    state.counters["vscode_textmate_first_pass_ms"] = json_number(out, "firstPassMs");
    state.counters["time_vs_peer"] = best_ms / peer_ms;
}

// Typing into the middle of a note's long line: the cost of the edit call itself (what one
// keystroke blocks the editor for) and of the runs that finish its highlighting. With no time
// budget the edit tokenizes the whole line at once; with the session's default budget the line
// is cut at the deadline and finished by later runs.
void BM_LongLineKeystroke(benchmark::State& state, const HostileDoc* doc, bool time_budget) {
    hueloom::warm_up();
    hueloom::Session session(hueloom::HighlightTheme{});
    if (!time_budget) session.set_time_budget(std::chrono::microseconds(0));
    auto u = session.set_text(doc->text);
    while (u.pending_from_line) u = session.continue_highlight(48);
    const uint64_t middle = doc->text.size() / 2;  // ASCII: bytes are UTF-16 units
    double edit_ms = 0, slowest_ms = 0, finish_ms = 0;
    uint64_t keystrokes = 0, runs = 0;
    for (auto _ : state) {
        // Typing a character and deleting it again keeps the note the same between keystrokes.
        const hueloom::TextEdit edit = keystrokes % 2 == 0 ? hueloom::TextEdit{middle, 0, "x"} : hueloom::TextEdit{middle, 1, ""};
        double t0 = cpu_seconds();
        u = session.apply_edit(edit);
        const double t1 = cpu_seconds();
        while (u.pending_from_line) {
            u = session.continue_highlight(48);
            ++runs;
        }
        const double t2 = cpu_seconds();
        edit_ms += (t1 - t0) * 1e3;
        slowest_ms = std::max(slowest_ms, (t1 - t0) * 1e3);
        finish_ms += (t2 - t0) * 1e3;
        ++keystrokes;
        benchmark::DoNotOptimize(u);
    }
    state.counters["apply_edit_ms"] = edit_ms / double(keystrokes);
    state.counters["slowest_apply_edit_ms"] = slowest_ms;
    state.counters["to_finish_ms"] = finish_ms / double(keystrokes);
    state.counters["later_runs"] = double(runs) / double(keystrokes);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("HUELOOM_BENCH_ONE_PASS")) {
        hueloom::warm_up();
        highlight_document_once(bench_theme());
        return 0;
    }
    if (std::getenv("HUELOOM_BENCH_CALLGRIND"))
        benchmark::RegisterBenchmark("BM_InstructionsPerPass", BM_InstructionsPerPass)->Iterations(1);
    for (const auto& doc : hostile_documents())
        benchmark::RegisterBenchmark((std::string("BM_HostileNote/") + doc.name).c_str(), BM_HostileNote, &doc)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    for (const auto& doc : hostile_documents()) {
        if (!std::string_view(doc.name).starts_with("long_")) continue;
        for (bool time_budget : {false, true})
            benchmark::RegisterBenchmark((std::string("BM_LongLineKeystroke/") + doc.name +
                                          (time_budget ? "/time_budget_20ms" : "/one_go")).c_str(),
                                         BM_LongLineKeystroke, &doc, time_budget)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(10);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
