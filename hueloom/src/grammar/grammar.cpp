#include "hueloom/grammar.hpp"

#include <oniguruma.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "hueloom/selector.hpp"
#include "literal_pattern.hpp"
#include "match_bytes.hpp"
#include "prefix_guards.hpp"
#include "search_start.hpp"

namespace hueloom::grammar {

// ---------------------------------------------------------------------------------------------
// Scope interning

namespace {

struct ScopeTable {
    std::shared_mutex mutex;
    std::unordered_map<std::string, ScopeId> ids;
    std::deque<std::string> names;
};

ScopeTable& scope_table() {
    static ScopeTable table;
    return table;
}

}  // namespace

ScopeId intern_scope(std::string_view name) {
    auto& t = scope_table();
    std::string key(name);
    {
        std::shared_lock lock(t.mutex);
        auto it = t.ids.find(key);
        if (it != t.ids.end()) return it->second;
    }
    std::unique_lock lock(t.mutex);
    auto [it, inserted] = t.ids.emplace(key, ScopeId(t.names.size()));
    if (inserted) t.names.push_back(std::move(key));
    return it->second;
}

std::string scope_name(ScopeId id) {
    auto& t = scope_table();
    std::shared_lock lock(t.mutex);
    return id < t.names.size() ? t.names[id] : std::string();
}

// ---------------------------------------------------------------------------------------------
// Regular expressions

namespace {

// Backtracking bounds: one pathological line must not hang a run. A search over the limit
// counts as no match.
constexpr unsigned long retry_limit_in_match = 200000;
constexpr unsigned long retry_limit_in_search = 2000000;

std::atomic<uint32_t> next_regex_id{0};

struct OnigInit {
    OnigInit() {
        OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
        onig_initialize(encodings, 1);
    }
};

void init_onig() { static OnigInit once; }

// Where a pattern can match at all, from its leading anchor: a pattern that starts with ^ can
// only match at the line start (a line holds no line feed before its end), one that starts
// with \G only at the anchor. Such patterns are tried at those positions instead of searched.
enum class Lead { Anywhere, LineStart, LineStartOrG, G };

Lead leading_anchor(std::string_view s) {
    // A top-level alternative would escape the anchor.
    int depth = 0;
    bool in_class = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (in_class) {
            if (c == ']') in_class = false;
            continue;
        }
        if (c == '[') in_class = true;
        else if (c == '(') ++depth;
        else if (c == ')') --depth;
        else if (c == '|' && depth == 0) return Lead::Anywhere;
    }
    if (s.starts_with("^")) return Lead::LineStart;
    if (s.starts_with("\\G")) return Lead::G;
    for (std::string_view p : {"(^|\\G)", "(?:^|\\G)", "(\\G|^)", "(?:\\G|^)"})
        if (s.starts_with(p)) return Lead::LineStartOrG;
    return Lead::Anywhere;
}

class Regex {
public:
    explicit Regex(std::string source)
        : source_(std::move(source)),
          id_(next_regex_id.fetch_add(1)),
          has_g_(contains_escape(source_, 'G')),
          g_behind_attempt_(has_g_ && g_tested_behind_attempt(source_)),
          lead_(leading_anchor(source_)),
          match_bytes_(grammar::match_bytes(source_)),
          literal_(plain_literal(source_)) {}
    ~Regex() {
        if (regex_) onig_free(regex_);
    }
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    const std::string& source() const { return source_; }
    uint32_t id() const { return id_; }
    bool has_g() const { return has_g_; }
    // Whether \G can be tested before the position a match attempt begins at (search_start.hpp).
    bool g_behind_attempt() const { return g_behind_attempt_; }
    Lead lead() const { return lead_; }
    const MatchBytes& match_bytes() const { return match_bytes_; }
    const std::optional<std::string>& literal() const { return literal_; }

    // Compiled on first use; a pattern Oniguruma refuses never matches.
    OnigRegex get() const {
        // Read on every search: once compiled, a plain load instead of the once-call.
        if (compiled_.load(std::memory_order_acquire)) return regex_;
        std::call_once(once_, [this] {
            init_onig();
            OnigErrorInfo info;
            auto* p = reinterpret_cast<const OnigUChar*>(source_.data());
            if (onig_new(&regex_, p, p + source_.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                         ONIG_SYNTAX_DEFAULT, &info) != ONIG_NORMAL)
                regex_ = nullptr;
            compiled_.store(true, std::memory_order_release);
        });
        return regex_;
    }

    static bool contains_escape(std::string_view s, char letter) {
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            if (s[i] == '\\') {
                if (s[i + 1] == letter) return true;
                ++i;
            }
        }
        return false;
    }

private:
    std::string source_;
    uint32_t id_;
    bool has_g_;
    bool g_behind_attempt_;
    Lead lead_;
    MatchBytes match_bytes_;
    std::optional<std::string> literal_;
    mutable std::once_flag once_;
    mutable std::atomic<bool> compiled_{false};
    mutable OnigRegex regex_ = nullptr;
};

struct MatchResult {
    int count = 0;              // number of groups, 0 = no match
    std::vector<int> bounds;    // begin, end per group (-1 when the group did not take part)
    int start() const { return bounds[0]; }
    int end() const { return bounds[1]; }
    int beg(int g) const { return g < count ? bounds[size_t(2 * g)] : -1; }
    int fin(int g) const { return g < count ? bounds[size_t(2 * g + 1)] : -1; }
};

struct Searcher {
    OnigRegion* region;
    OnigMatchParam* param;
    Searcher() {
        region = onig_region_new();
        param = onig_new_match_param();
        onig_initialize_match_param(param);
        onig_set_retry_limit_in_match_of_match_param(param, retry_limit_in_match);
        onig_set_retry_limit_in_search_of_match_param(param, retry_limit_in_search);
    }
    ~Searcher() {
        onig_region_free(region, 1);
        onig_free_match_param(param);
    }
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // Searches from `from` (or matches only there when `anchored`) within [str, str + end).
    bool run(const Regex& re, std::string_view line, int end, int from, bool allow_g, bool allow_a, bool anchored,
             MatchResult& out) {
        switch (re.lead()) {
            case Lead::Anywhere: break;
            case Lead::LineStart:
                if (from != 0) return false;
                anchored = true;
                break;
            case Lead::LineStartOrG:
                if (from != 0 && !allow_g) return false;
                anchored = true;
                break;
            case Lead::G:
                if (!allow_g) return false;
                anchored = true;
                break;
        }
        return call(re, line, end, from, allow_g, allow_a, anchored, out);
    }

    // Whether a match begins exactly at `at`, the one a search from an earlier start finds
    // there: away from the search start \G cannot hold.
    bool run_at(const Regex& re, std::string_view line, int end, int at, bool allow_a, MatchResult& out) {
        return call(re, line, end, at, false, allow_a, true, out);
    }

private:
    bool call(const Regex& re, std::string_view line, int end, int from, bool allow_g, bool allow_a, bool anchored,
              MatchResult& out) {
        OnigRegex r = re.get();
        if (!r) return false;
        auto* s = reinterpret_cast<const OnigUChar*>(line.data());
        OnigOptionType opt = ONIG_OPTION_NONE;
        if (!allow_g) opt |= ONIG_OPTION_NOT_BEGIN_POSITION;
        if (!allow_a) opt |= ONIG_OPTION_NOT_BEGIN_STRING;
        int rc = anchored ? onig_match_with_param(r, s, s + end, s + from, region, opt, param)
                          : onig_search_with_param(r, s, s + end, s + from, s + end, region, opt, param);
        if (rc < 0) return false;
        out.count = region->num_regs;
        out.bounds.resize(size_t(2 * region->num_regs));
        for (int i = 0; i < region->num_regs; ++i) {
            out.bounds[size_t(2 * i)] = region->beg[i];
            out.bounds[size_t(2 * i + 1)] = region->end[i];
        }
        return true;
    }
};

// ---------------------------------------------------------------------------------------------
// Rules

enum class Kind { Match, BeginEnd, BeginWhile, Container, Include };

struct Repo {
    std::unordered_map<std::string, uint32_t> entries;
    const Repo* parent = nullptr;
};

struct Candidate {
    const Regex* re;  // nullptr: the frame's own end pattern with back-references
    uint32_t rule;
    bool is_end;
    const Regex* guard = nullptr;  // must match first, else this candidate cannot (prefix_guards.hpp)
};

// A name with $n / ${n:/downcase} / ${n:/upcase} references is filled in from the captures.
struct Name {
    std::string text;
    bool has_refs = false;
    std::vector<ScopeId> atoms;  // when !has_refs
};

struct Rule {
    Kind kind = Kind::Container;
    uint32_t grammar = 0;
    Name name, content_name;
    const Regex* match = nullptr;  // match or begin
    const Regex* end = nullptr;    // end or while; nullptr when it needs back-references
    std::string end_source;
    bool end_has_backrefs = false;
    bool apply_end_last = false;
    std::vector<uint32_t> captures, begin_captures, end_captures;  // rule id per group, 0 = none
    std::vector<uint32_t> patterns;
    // Include target
    std::string include;
    const Repo* repo = nullptr;

    mutable std::once_flag scanner_once;
    mutable std::atomic<bool> scanner_ready{false};
    mutable std::vector<Candidate> scanner;
    mutable std::vector<std::unique_ptr<Regex>> guards;  // of `scanner`
};

struct GrammarInfo {
    std::string scope;
    uint32_t root = 0;
    const Repo* repo = nullptr;
};

struct Injection {
    selector::Selector selector;
    uint32_t rule;  // a container
};

}  // namespace

struct CompiledSet {
    std::deque<Rule> rules;
    // One pattern per source text, however many rules use it: its matches on a line are then
    // searched for once and kept for all of them.
    std::unordered_map<std::string, std::unique_ptr<Regex>> patterns;
    std::deque<Repo> repos;
    std::vector<GrammarInfo> grammars;
    std::unordered_map<std::string, uint32_t> grammar_index;
    std::vector<Injection> injections;
    uint32_t base = 0;  // index in grammars
    ScopeId base_scope = 0;
    bool prefix_guards = true;
    bool byte_filter = true;
    bool literal_search = true;
    bool position_tries = true;

    const Rule& rule(uint32_t id) const { return rules[id]; }
    std::optional<uint32_t> resolve(const Rule& inc) const;
    void expand(uint32_t id, std::vector<uint32_t>& out, std::unordered_set<uint32_t>& seen) const;
    const std::vector<Candidate>& scanner(uint32_t id) const;
};

namespace {

Name make_name(std::string_view text) {
    Name n;
    n.text = std::string(text);
    n.has_refs = text.find('$') != std::string_view::npos;
    if (!n.has_refs) {
        size_t i = 0;
        while (i < text.size()) {
            size_t j = text.find(' ', i);
            if (j == std::string_view::npos) j = text.size();
            if (j > i) n.atoms.push_back(intern_scope(text.substr(i, j - i)));
            i = j + 1;
        }
    }
    return n;
}

bool has_backrefs(std::string_view s) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] == '\\') {
            if (s[i + 1] >= '1' && s[i + 1] <= '9') return true;
            ++i;
        }
    }
    return false;
}

class Compiler {
public:
    Compiler(CompiledSet& set, const std::vector<std::pair<std::string, std::shared_ptr<const json::Value>>>& defs)
        : set_(set), defs_(defs) {}

    std::optional<uint32_t> grammar(std::string_view scope) {
        auto it = set_.grammar_index.find(std::string(scope));
        if (it != set_.grammar_index.end()) return it->second;
        const json::Value* def = nullptr;
        for (const auto& [s, v] : defs_)
            if (s == scope) def = v.get();
        if (!def) return std::nullopt;
        uint32_t index = uint32_t(set_.grammars.size());
        set_.grammar_index.emplace(std::string(scope), index);
        set_.grammars.push_back(GrammarInfo{std::string(scope), 0, nullptr});
        const Repo* repo = make_repo(def->find("repository"), nullptr, index);
        uint32_t root = new_rule();
        Rule& r = set_.rules[root];
        r.kind = Kind::Container;
        r.grammar = index;
        r.repo = repo;
        r.patterns = patterns(def->find("patterns"), repo, index);
        set_.grammars[index].root = root;
        set_.grammars[index].repo = repo;
        if (index == 0) {
            if (const auto* inj = def->find("injections"); inj && inj->is_object()) {
                for (const auto& [sel, body] : inj->object) {
                    auto parsed = selector::parse(sel);
                    if (!parsed) continue;
                    uint32_t id = new_rule();
                    set_.rules[id].kind = Kind::Container;
                    set_.rules[id].grammar = index;
                    set_.rules[id].patterns = patterns(body.find("patterns"), repo, index);
                    set_.injections.push_back(Injection{std::move(*parsed), id});
                }
            }
        }
        return index;
    }

    // Compiles every grammar that an include names, until none is left.
    void close() {
        size_t done = 0;
        while (done < external_.size()) {
            std::string scope = external_[done++];
            grammar(scope);
        }
    }

private:
    CompiledSet& set_;
    const std::vector<std::pair<std::string, std::shared_ptr<const json::Value>>>& defs_;
    std::vector<std::string> external_;

    const Regex* regex(const std::string& source) {
        auto& re = set_.patterns[source];
        if (!re) re = std::make_unique<Regex>(source);
        return re.get();
    }

    uint32_t new_rule() {
        set_.rules.emplace_back();
        return uint32_t(set_.rules.size() - 1);
    }

    const Repo* make_repo(const json::Value* v, const Repo* parent, uint32_t g) {
        if (!v || !v->is_object()) return parent;
        set_.repos.emplace_back();
        Repo& repo = set_.repos.back();
        repo.parent = parent;
        for (const auto& [name, body] : v->object) repo.entries[name] = rule(body, &repo, g);
        return &repo;
    }

    std::vector<uint32_t> patterns(const json::Value* v, const Repo* repo, uint32_t g) {
        std::vector<uint32_t> out;
        if (!v || !v->is_array()) return out;
        for (const auto& p : v->array) out.push_back(rule(p, repo, g));
        return out;
    }

    std::vector<uint32_t> captures(const json::Value* v, const Repo* repo, uint32_t g) {
        std::vector<uint32_t> out;
        if (!v) return out;
        auto put = [&](size_t index, const json::Value& body) {
            if (!body.is_object()) return;
            if (out.size() <= index) out.resize(index + 1, 0);
            uint32_t id = new_rule();
            Rule& r = set_.rules[id];
            r.kind = Kind::Container;
            r.grammar = g;
            r.name = make_name(body.str("name"));
            const Repo* inner = make_repo(body.find("repository"), repo, g);
            r.repo = inner;
            r.patterns = patterns(body.find("patterns"), inner, g);
            out[index] = id;
        };
        if (v->is_object()) {
            for (const auto& [key, body] : v->object) {
                if (key.empty() || key.size() > 3 || key.find_first_not_of("0123456789") != std::string::npos) continue;
                put(size_t(std::stoul(key)), body);
            }
        } else if (v->is_array()) {
            for (size_t i = 0; i < v->array.size(); ++i) put(i, v->array[i]);
        }
        return out;
    }

    uint32_t rule(const json::Value& v, const Repo* repo, uint32_t g) {
        uint32_t id = new_rule();
        // Fill through the id: nested compiles grow the deque but keep references valid.
        if (!v.is_object()) return id;  // an empty container
        const Repo* inner = make_repo(v.find("repository"), repo, g);
        Rule& r = set_.rules[id];
        r.grammar = g;
        r.repo = inner;
        r.name = make_name(v.str("name"));
        r.content_name = make_name(v.str("contentName"));
        if (const auto* inc = v.find("include"); inc && inc->is_string() && !v.find("match") && !v.find("begin")) {
            r.kind = Kind::Include;
            r.include = inc->string;
            auto hash = r.include.find('#');
            std::string scope = r.include.substr(0, hash);
            if (!scope.empty() && scope != "$self" && scope != "$base") external_.push_back(scope);
            return id;
        }
        if (const auto* m = v.find("match"); m && m->is_string()) {
            r.kind = Kind::Match;
            r.match = regex(m->string);
            auto caps = captures(v.find("captures"), inner, g);
            set_.rules[id].captures = std::move(caps);
            return id;
        }
        if (const auto* b = v.find("begin"); b && b->is_string()) {
            const json::Value* w = v.find("while");
            const json::Value* e = v.find("end");
            r.kind = w && w->is_string() ? Kind::BeginWhile : Kind::BeginEnd;
            r.match = regex(b->string);
            // A begin without an end stays open to the end of the text.
            r.end_source = r.kind == Kind::BeginWhile ? w->string : (e && e->is_string() ? e->string : "\\A(?!)");
            r.end_has_backrefs = has_backrefs(r.end_source);
            if (!r.end_has_backrefs) r.end = regex(r.end_source);
            if (const auto* last = v.find("applyEndPatternLast")) r.apply_end_last = last->truthy();
            const json::Value* all = v.find("captures");
            const json::Value* bc = v.find("beginCaptures");
            const json::Value* ec = r.kind == Kind::BeginWhile ? v.find("whileCaptures") : v.find("endCaptures");
            auto begin_caps = captures(bc ? bc : all, inner, g);
            auto end_caps = captures(ec ? ec : all, inner, g);
            auto pats = patterns(v.find("patterns"), inner, g);
            Rule& rr = set_.rules[id];
            rr.begin_captures = std::move(begin_caps);
            rr.end_captures = std::move(end_caps);
            rr.patterns = std::move(pats);
            return id;
        }
        r.kind = Kind::Container;
        auto pats = patterns(v.find("patterns"), inner, g);
        set_.rules[id].patterns = std::move(pats);
        return id;
    }
};

}  // namespace

namespace {

// Only patterns tried at one position (a leading ^ or \G) are guarded; a guard that does not
// compile or would be tried elsewhere than its members is left out.
void attach_prefix_guards(std::vector<Candidate>& cands, std::vector<std::unique_ptr<Regex>>& guards) {
    std::vector<std::optional<std::string_view>> anchored;
    for (const auto& c : cands) {
        if (c.re && c.re->lead() != Lead::Anywhere) anchored.emplace_back(c.re->source());
        else anchored.emplace_back(std::nullopt);
    }
    for (auto& plan : plan_prefix_guards(anchored)) {
        auto guard = std::make_unique<Regex>(std::move(plan.source));
        bool usable = guard->get() != nullptr;
        for (size_t m : plan.members) usable = usable && cands[m].re->lead() == guard->lead();
        if (!usable) continue;
        for (size_t m : plan.members) cands[m].guard = guard.get();
        guards.push_back(std::move(guard));
    }
}

}  // namespace

std::optional<uint32_t> CompiledSet::resolve(const Rule& inc) const {
    const std::string& target = inc.include;
    if (target == "$self") return grammars[inc.grammar].root;
    if (target == "$base") return grammars[base].root;
    auto lookup = [](const Repo* repo, const std::string& name) -> std::optional<uint32_t> {
        for (; repo; repo = repo->parent) {
            auto it = repo->entries.find(name);
            if (it != repo->entries.end()) return it->second;
        }
        return std::nullopt;
    };
    if (!target.empty() && target[0] == '#') return lookup(inc.repo, target.substr(1));
    auto hash = target.find('#');
    auto it = grammar_index.find(target.substr(0, hash));
    if (it == grammar_index.end()) return std::nullopt;  // a grammar outside the set: nothing
    const GrammarInfo& g = grammars[it->second];
    if (hash == std::string::npos) return g.root;
    return lookup(g.repo, target.substr(hash + 1));
}

void CompiledSet::expand(uint32_t id, std::vector<uint32_t>& out, std::unordered_set<uint32_t>& seen) const {
    const Rule& r = rules[id];
    if (!seen.insert(id).second) return;
    switch (r.kind) {
        case Kind::Include:
            if (auto target = resolve(r)) expand(*target, out, seen);
            break;
        case Kind::Container:
            for (uint32_t p : r.patterns) expand(p, out, seen);
            break;
        default:
            out.push_back(id);
    }
}

const std::vector<Candidate>& CompiledSet::scanner(uint32_t id) const {
    const Rule& r = rules[id];
    if (r.scanner_ready.load(std::memory_order_acquire)) return r.scanner;
    std::call_once(r.scanner_once, [&] {
        std::vector<uint32_t> flat;
        std::unordered_set<uint32_t> seen;
        for (uint32_t p : r.patterns) expand(p, flat, seen);
        std::vector<Candidate> out;
        Candidate end{r.end, id, true};
        if (r.kind == Kind::BeginEnd && !r.apply_end_last) out.push_back(end);
        for (uint32_t f : flat) out.push_back(Candidate{rules[f].match, f, false});
        if (r.kind == Kind::BeginEnd && r.apply_end_last) out.push_back(end);
        if (prefix_guards) attach_prefix_guards(out, r.guards);
        r.scanner = std::move(out);
        r.scanner_ready.store(true, std::memory_order_release);
    });
    return r.scanner;
}

// ---------------------------------------------------------------------------------------------
// Tokenizing

namespace {

constexpr size_t max_dynamic_regexes = 512;

// What the searches of one pattern on a line have shown: no match begins in [from, clear_to),
// and when `found`, the match at clear_to is `result`. A search that went to the end of the line
// without a match leaves clear_to at no_match.
struct CacheEntry {
    static constexpr int no_match = INT32_MAX;
    uint64_t generation = 0;
    int end = 0;
    unsigned options = 0;
    int from = 0;
    int clear_to = 0;
    bool found = false;
    MatchResult result;
};

// The buffers of one level of tokenizing (a line, or a capture tokenized by its own patterns
// inside it): kept from line to line, so that tokenizing allocates only what it hands out.
struct ScanBuffers {
    MatchResult best, probe, held;
    std::vector<ScopeId> names;
    struct Open {
        int end = 0;
        std::vector<ScopeId> names;
    };
    std::vector<Open> open;  // the captures open at one point, of which a count is in use
    std::vector<ScopeId> capture_names;
};

// Per-thread scratch: the Oniguruma region, the per-line search cache, the compiled patterns
// with back-references filled in and the buffers of each tokenizing level.
struct ThreadScratch {
    Searcher searcher;
    std::deque<ScanBuffers> levels;  // a deque: a level's buffers stay put as deeper ones are added
    uint64_t generation = 0;
    std::vector<CacheEntry> cache;
    std::unordered_map<std::string, std::unique_ptr<Regex>> dynamic;

    const Regex& dynamic_regex(const std::string& source) {
        auto it = dynamic.find(source);
        if (it != dynamic.end()) return *it->second;
        if (dynamic.size() >= max_dynamic_regexes) dynamic.clear();
        return *dynamic.emplace(source, std::make_unique<Regex>(source)).first->second;
    }
};

ThreadScratch& scratch() {
    thread_local ThreadScratch s;
    return s;
}

std::string escape_regex(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}-/#&~ ,").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// The frames while one line is tokenized: those open at the line start stay shared nodes;
// those pushed on this line live here with their positions until the line is done.
class FrameStack {
public:
    explicit FrameStack(std::shared_ptr<const FrameNode> base = nullptr) : base_(std::move(base)) {}

    size_t size() const { return (base_ ? base_->depth : 0) + live_.size(); }
    bool empty() const { return size() == 0; }
    const Frame& top() const { return live_.empty() ? base_->frame : live_.back().frame; }
    // Where the top frame began and the anchor before it, on this line; -1 for older frames.
    int top_enter_pos() const { return live_.empty() ? -1 : live_.back().enter_pos; }
    int top_prev_anchor() const { return live_.empty() ? -1 : live_.back().prev_anchor; }

    void push(Frame frame, int enter_pos, int prev_anchor) {
        live_.push_back(Live{std::move(frame), enter_pos, prev_anchor});
    }
    void pop() {
        if (!live_.empty()) live_.pop_back();
        else base_ = base_->parent;
    }

    // The begin/while frames open at the line start, outermost first.
    std::vector<const FrameNode*> while_frames() const {
        std::vector<const FrameNode*> out;
        for (const FrameNode* n = base_ ? base_->nearest_while : nullptr; n;
             n = n->parent ? n->parent->nearest_while : nullptr)
            out.push_back(n);
        return {out.rbegin(), out.rend()};
    }

    // Every frame, outermost first.
    std::vector<const Frame*> frames() const {
        std::vector<const Frame*> out;
        for (const FrameNode* n = base_.get(); n; n = n->parent.get()) out.push_back(&n->frame);
        std::reverse(out.begin(), out.end());
        for (const auto& l : live_) out.push_back(&l.frame);
        return out;
    }

    // The state after the line: the frames pushed on it become nodes.
    std::shared_ptr<const FrameNode> commit(const CompiledSet& set) {
        for (auto& l : live_) {
            auto node = std::make_shared<FrameNode>();
            node->frame = std::move(l.frame);
            node->depth = base_ ? base_->depth + 1 : 1;
            bool is_while = set.rule(node->frame.rule).kind == Kind::BeginWhile;
            node->nearest_while = is_while ? node.get() : (base_ ? base_->nearest_while : nullptr);
            node->parent = std::move(base_);
            base_ = std::move(node);
        }
        live_.clear();
        return base_;
    }

private:
    struct Live {
        Frame frame;
        int enter_pos;
        int prev_anchor;
    };
    std::shared_ptr<const FrameNode> base_;
    std::vector<Live> live_;
};

// Where a line's tokenizing stands between two tokens: what the rest of the line depends on.
struct LinePosition {
    FrameStack frames;
    int pos = 0;
    int anchor = -1;
    size_t steps = 0;
    // The line's search cache, by slot, with the cache's size: a search the cache answers
    // differently (a backtracking bound that was hit from an earlier start) would change the result.
    size_t cache_slots = 0;
    std::vector<std::pair<size_t, CacheEntry>> searches;
};

class LineTokenizer {
public:
    LineTokenizer(const CompiledSet& set, std::string_view line, bool first_line, std::vector<ScopeOp>& ops)
        : set_(set), line_(line), first_line_(first_line), ops_(ops), sc_(scratch()) {
        ++sc_.generation;
        size_t regexes = next_regex_id.load();
        if (sc_.cache.size() < 2 * regexes) sc_.cache.resize(2 * (regexes + 256));
    }

    void run(ParserState& state) {
        LinePosition at;
        open(std::move(state.top), at);
        scan(at.frames, at.pos, int(line_.size()), at.anchor, 1);
        state.top = at.frames.commit(set_);
    }

    // Goes on from `at` to the end of the line (true) or, once `deadline` has passed, to the
    // next token boundary, `at` then holding it (false).
    bool run_until(LinePosition& at, std::chrono::steady_clock::time_point deadline) {
        deadline_ = deadline;
        steps_ = at.steps;
        scan(at.frames, at.pos, int(line_.size()), at.anchor, 1);
        if (!paused_) return true;
        at.pos = paused_->first;
        at.anchor = paused_->second;
        at.steps = steps_;
        at.cache_slots = sc_.cache.size();
        at.searches.clear();
        for (size_t slot = 0; slot < sc_.cache.size(); ++slot)
            if (sc_.cache[slot].generation == sc_.generation) at.searches.emplace_back(slot, sc_.cache[slot]);
        return false;
    }

    // Puts back the search cache of a line paused in `at`, as it was when it stopped.
    void restore_searches(const LinePosition& at) {
        sc_.cache.resize(at.cache_slots);
        for (const auto& [slot, entry] : at.searches) {
            sc_.cache[slot] = entry;
            sc_.cache[slot].generation = sc_.generation;
        }
    }

    // The line start: the root rule on the first line, then every begin/while rule that must
    // hold again on this line, outermost first.
    void open(std::shared_ptr<const FrameNode> top, LinePosition& at) {
        at.frames = FrameStack(std::move(top));
        FrameStack& frames = at.frames;
        if (frames.empty()) {
            Frame root;
            root.rule = set_.grammars[set_.base].root;
            root.name_scopes = {set_.base_scope};
            frames.push(std::move(root), -1, -1);
            push(0, set_.base_scope);
        }
        int len = int(line_.size());
        int pos = 0;
        int anchor = frames.top().captured_eol ? 0 : -1;
        const auto whiles = frames.while_frames();
        const auto all = whiles.empty() ? std::vector<const Frame*>{} : frames.frames();
        for (const FrameNode* node : whiles) {
            const Rule& r = set_.rule(node->frame.rule);
            const Regex& re = node->frame.end_source.empty() ? *r.end : sc_.dynamic_regex(node->frame.end_source);
            MatchResult m;
            if (sc_.searcher.run(re, line_, len, pos, anchor == pos, first_line_, true, m)) {
                // What a while condition takes belongs to its own rule: the frames inside it
                // resume after it (and end there when their own condition fails).
                const auto inner = std::span(all).subspan(node->depth);
                const bool takes_text = m.end() > pos && !inner.empty();
                if (takes_text)
                    for (const Frame* f : inner) pop(pos, f->content_scopes.size() + f->name_scopes.size());
                emit_captures(r.end_captures, m, frames, len);
                pos = m.end();
                anchor = pos;
                if (takes_text)
                    for (const Frame* f : inner) {
                        for (ScopeId id : f->name_scopes) push(pos, id);
                        for (ScopeId id : f->content_scopes) push(pos, id);
                    }
            } else {
                // Popping can free `node` itself, so its depth is read first.
                const auto depth = node->depth;
                while (frames.size() >= depth) pop_frame(frames, pos);
                break;
            }
        }
        at.pos = pos;
        at.anchor = anchor;
    }

private:
    const CompiledSet& set_;
    std::string_view line_;
    bool first_line_;
    std::vector<ScopeOp>& ops_;
    ThreadScratch& sc_;
    size_t steps_ = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    size_t tokens_ = 0;                         // taken at the top level by this call
    std::optional<std::pair<int, int>> paused_;  // position and anchor where the deadline stopped it
    std::optional<LineBytes> line_bytes_;        // indexed on the first filtered search
    size_t level_ = 0;                           // of scan calls inside one another

    void push(int pos, ScopeId s) { ops_.push_back(ScopeOp{uint32_t(pos), s}); }
    void pop(int pos, size_t n) {
        for (size_t i = 0; i < n; ++i) ops_.push_back(ScopeOp{uint32_t(pos), ScopeOp::pop});
    }
    void pop_frame(FrameStack& frames, int pos) {
        pop(pos, frames.top().content_scopes.size() + frames.top().name_scopes.size());
        frames.pop();
    }

    std::string group_text(const MatchResult& m, int g) const {
        int b = m.beg(g), e = m.fin(g);
        if (b < 0 || e < b) return {};
        return std::string(line_.substr(size_t(b), size_t(e - b)));
    }

    const std::vector<ScopeId>& atoms(const Name& name, const MatchResult& m, std::vector<ScopeId>& out) const {
        if (!name.has_refs) return name.atoms;
        std::string filled;
        const std::string& t = name.text;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '$' && i + 1 < t.size()) {
                size_t j = i + 1;
                std::string mode;
                bool braced = t[j] == '{';
                if (braced) ++j;
                size_t digits = j;
                while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
                if (j > digits) {
                    int g = std::stoi(t.substr(digits, j - digits));
                    if (braced) {
                        size_t close = t.find('}', j);
                        if (close == std::string::npos) {
                            filled += t[i];
                            continue;
                        }
                        mode = t.substr(j, close - j);
                        j = close + 1;
                    }
                    std::string v = group_text(m, g);
                    while (!v.empty() && v[0] == '.') v.erase(0, 1);
                    for (auto& c : v) {
                        if (mode == ":/downcase" && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
                        if (mode == ":/upcase" && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                    }
                    filled += v;
                    i = j - 1;
                    continue;
                }
            }
            filled += t[i];
        }
        out.clear();
        size_t i = 0;
        while (i < filled.size()) {
            size_t j = filled.find(' ', i);
            if (j == std::string::npos) j = filled.size();
            if (j > i) out.push_back(intern_scope(std::string_view(filled).substr(i, j - i)));
            i = j + 1;
        }
        return out;
    }

    std::string fill_backrefs(const std::string& source, const MatchResult& m) const {
        std::string out;
        for (size_t i = 0; i < source.size(); ++i) {
            if (source[i] == '\\' && i + 1 < source.size()) {
                char c = source[i + 1];
                if (c >= '1' && c <= '9') {
                    out += escape_regex(group_text(m, c - '0'));
                } else {
                    out += source[i];
                    out += c;
                }
                ++i;
                continue;
            }
            out += source[i];
        }
        return out;
    }

    // The first match at or after `from` within [0, end), when it begins before `before` (a match
    // found earlier on the line that this one must beat); a match beginning later may or may not
    // be reported. Answers from the per-line cache where earlier searches settle it: a match found
    // from an earlier position still holds when it lies at or after the new one, and so does a
    // stretch shown to hold none (where \G holds, a search depends on its start and is not cached).
    bool search(const Regex& re, int from, int end, bool allow_g, bool cacheable, int before, MatchResult& probe,
                MatchResult*& out) {
        if (set_.position_tries && cacheable && re.has_g() && allow_g && re.lead() == Lead::Anywhere &&
            !re.g_behind_attempt()) {
            // \G holds only at `from`: the match there, else the search from the next position,
            // where it holds nowhere and the cache can answer.
            out = &probe;
            if (may_begin_at(re, from, end) && sc_.searcher.run(re, line_, end, from, true, first_line_, true, probe))
                return true;
            if (from >= end) return false;
            ++from;
            allow_g = false;
        }
        // Where \G cannot match, a pattern with \G is as position-independent as any other, and
        // a pattern without \G does not care whether it could.
        unsigned options = (allow_g && re.has_g()) ? 1u : 0u;
        // The cache is sized once per line: results are handed out by address.
        // Searches inside a capture end early; they keep a slot of their own so that they do not
        // evict the result for the rest of the line.
        const size_t slot = 2 * size_t(re.id()) + (end == int(line_.size()) ? 0 : 1);
        if (cacheable && (!re.has_g() || !allow_g) && slot < sc_.cache.size()) {
            CacheEntry& e = sc_.cache[slot];
            out = &e.result;
            int resume = from;
            if (e.generation == sc_.generation && e.end == end && e.options == options && e.from <= from &&
                from <= e.clear_to) {
                if (e.found) return true;
                if (before <= e.clear_to) return false;
                resume = e.clear_to;
            }
            e.generation = sc_.generation;
            e.end = end;
            e.options = options;
            e.from = from;
            e.found = first_match(re, resume, end, allow_g, before, e.result, e.clear_to);
            return e.found;
        }
        int clear_to = 0;
        out = &probe;
        return first_match(re, from, end, allow_g, before, probe, clear_to);
    }

    // At most this many positions before the match to beat are tried one by one; more are
    // searched in one call.
    static constexpr int max_positions_tried = 2;

    // The first match from `from`, where none can begin before `before` or one is found; sets
    // `clear_to` to where no match begins up to (its start when found, no_match when none
    // is left on the line). A pattern with a leading anchor is tried where the anchor allows.
    bool first_match(const Regex& re, int from, int end, bool allow_g, int before, MatchResult& out, int& clear_to) {
        clear_to = CacheEntry::no_match;
        if (!may_match_here(re, from, end)) return false;
        // Tried one position at a time, \G holds nowhere: only where it could not hold at `from` either.
        const bool position_by_position = set_.position_tries && before != CacheEntry::no_match &&
                                          re.lead() == Lead::Anywhere && !(allow_g && re.has_g()) &&
                                          !(set_.literal_search && re.literal());
        std::array<int, max_positions_tried> positions;
        const int count =
            position_by_position ? possible_starts(re, from, std::min(before, end + 1), end, positions) : INT32_MAX;
        if (count <= max_positions_tried) {
            for (int i = 0; i < count; ++i) {
                const int at = positions[size_t(i)];
                if (sc_.searcher.run_at(re, line_, end, at, first_line_, out)) {
                    clear_to = at;
                    return true;
                }
            }
            clear_to = before;
            return false;
        }
        const bool found = find(re, from, end, allow_g, out);
        if (found) clear_to = out.start();
        return found;
    }

    // The positions in [from, limit) where a match of `re` could begin, into `out`; more than
    // `out` holds counts as one more than its size.
    template <size_t N>
    int possible_starts(const Regex& re, int from, int limit, int end, std::array<int, N>& out) {
        const MatchBytes& bytes = re.match_bytes();
        const bool filtered = set_.byte_filter && bytes.filters();
        const bool by_first_byte = filtered && bytes.first_filters();
        if (by_first_byte) limit = std::min(limit, end);  // such a pattern never matches empty
        int count = 0;
        for (int at = from; at < limit; ++at) {
            if (by_first_byte && !bytes.may_begin_with(static_cast<unsigned char>(line_[size_t(at)]))) continue;
            // What a match needs after one position, it needs after every later one.
            if (filtered && !bytes.needs_met_from(indexed_line(), at)) break;
            if (count == int(N)) return count + 1;
            out[size_t(count++)] = at;
        }
        return count;
    }

    // A search from `from` within [0, end): plain text on an ASCII line is looked up directly (in
    // UTF-8 a multi-byte character never holds an ASCII byte, but a malformed line could make
    // the engine step over one, so only ASCII lines take the short way).
    bool find(const Regex& re, int from, int end, bool allow_g, MatchResult& out) {
        if (set_.literal_search && re.literal()) {
            if (indexed_line().ascii()) {
                const std::string& text = *re.literal();
                const int at = find_literal(line_, from, end, text);
                if (at < 0) return false;
                out.count = 1;
                out.bounds.assign({at, at + int(text.size())});
                return true;
            }
        }
        return sc_.searcher.run(re, line_, end, from, allow_g, first_line_, false, out);
    }

    // False when the line lacks, where a match of `re` would lie, a byte it must begin with or
    // hold. Past `end` the index still counts the line's bytes: that only filters less.
    bool may_match_here(const Regex& re, int from, int end) {
        if (re.lead() != Lead::Anywhere) return may_begin_at(re, from, end);
        const MatchBytes& bytes = re.match_bytes();
        if (!set_.byte_filter || !bytes.filters()) return true;
        if (bytes.first_filters() && from >= end) return false;  // such a pattern never matches empty
        return bytes.may_match_from(indexed_line(), from);
    }

    // False when a match of `re` cannot begin exactly at `at`.
    bool may_begin_at(const Regex& re, int at, int end) {
        const MatchBytes& bytes = re.match_bytes();
        if (!set_.byte_filter || !bytes.filters()) return true;
        if (at >= end) return !bytes.first_filters() && bytes.needs_met_from(indexed_line(), at);
        return bytes.may_match_at(indexed_line(), at, static_cast<unsigned char>(line_[size_t(at)]));
    }

    const LineBytes& indexed_line() {
        if (!line_bytes_) line_bytes_.emplace().index(line_);
        return *line_bytes_;
    }

    std::vector<std::string_view> stack_names(const FrameStack& frames, std::vector<std::string>& store) const {
        store.clear();
        for (const Frame* f : frames.frames()) {
            for (auto s : f->name_scopes) store.push_back(scope_name(s));
            for (auto s : f->content_scopes) store.push_back(scope_name(s));
        }
        return std::vector<std::string_view>(store.begin(), store.end());
    }

    ScanBuffers& buffers() {
        while (sc_.levels.size() <= level_) sc_.levels.emplace_back();
        return sc_.levels[level_];
    }

    void scan(FrameStack& frames, int pos, int end, int anchor, size_t floor) {
        ++level_;
        struct LevelExit {
            size_t& level;
            ~LevelExit() { --level; }
        } level_exit{level_};
        ScanBuffers& buffers = this->buffers();
        MatchResult& best_m = buffers.best;
        MatchResult& probe = buffers.probe;
        MatchResult& held = buffers.held;
        std::vector<ScopeId>& name_buf = buffers.names;
        while (pos <= end) {
            // Only between top-level tokens: a capture's own tokens are not resumable.
            if (floor == 1 && deadline_) {
                if (tokens_ > 0 && std::chrono::steady_clock::now() >= *deadline_) {
                    paused_.emplace(pos, anchor);
                    return;
                }
                ++tokens_;
            }
            if (++steps_ > size_t(line_.size()) * 4 + 256) return;  // a grammar that cannot advance
            const Frame& top = frames.top();
            const uint32_t top_rule = top.rule;
            const int top_enter_pos = frames.top_enter_pos();
            const Rule& tr = set_.rule(top_rule);
            const auto& cands = set_.scanner(top_rule);
            bool allow_g = anchor == pos;
            const Candidate* best = nullptr;
            const MatchResult* best_res = nullptr;
            int best_start = INT32_MAX;
            auto take = [&](MatchResult* m) {
                if (m == &probe) {
                    std::swap(probe, held);
                    m = &held;
                }
                best_res = m;
            };
            const Regex* failed_guard = nullptr;
            const Regex* passed_guard = nullptr;
            for (const auto& c : cands) {
                if (c.guard && c.guard == failed_guard) continue;
                if (c.guard && c.guard != passed_guard) {
                    MatchResult* g = nullptr;
                    if (!search(*c.guard, pos, end, allow_g, true, CacheEntry::no_match, probe, g)) {
                        failed_guard = c.guard;
                        continue;
                    }
                    passed_guard = c.guard;
                }
                const Regex* re = c.re;
                bool cacheable = true;
                if (!re) {
                    re = &sc_.dynamic_regex(top.end_source);
                    cacheable = false;
                }
                MatchResult* m = nullptr;
                if (search(*re, pos, end, allow_g, cacheable, best_start, probe, m) && m->start() < best_start) {
                    best_start = m->start();
                    best = &c;
                    take(m);
                    if (best_start == pos) break;  // nothing can be further left
                }
            }
            Candidate injected{nullptr, 0, false};
            if (!set_.injections.empty()) {
                std::vector<std::string> store;
                auto names = stack_names(frames, store);
                for (const auto& inj : set_.injections) {
                    auto hit = selector::match(inj.selector, names);
                    if (!hit) continue;
                    for (const auto& c : set_.scanner(inj.rule)) {
                        MatchResult* m = nullptr;
                        // An injected match at the same start can still win.
                        const int before = best_start == INT32_MAX ? best_start : best_start + 1;
                        if (!search(*c.re, pos, end, allow_g, true, before, probe, m)) continue;
                        if (m->start() < best_start || (m->start() == best_start && hit->priority < 0)) {
                            best_start = m->start();
                            injected = c;
                            best = &injected;
                            take(m);
                        }
                    }
                }
            }
            if (!best) return;
            best_m = *best_res;
            const MatchResult& m = best_m;
            int ms = m.start(), me = m.end();
            if (best->is_end) {
                if (frames.size() <= floor) return;
                // Entered and left at one spot without advancing: the rule stays open, as the
                // reference engine keeps it, and the rest of the line takes its scopes.
                if (m.end() == m.start() && top_enter_pos == m.start()) return;
                const size_t content = top.content_scopes.size(), names = top.name_scopes.size();
                const int prev_anchor = frames.top_prev_anchor();
                pop(ms, content);
                emit_captures(tr.end_captures, m, frames, end);
                pop(me, names);
                frames.pop();
                anchor = prev_anchor;
                pos = me;
                continue;
            }
            const Rule& r = set_.rule(best->rule);
            if (r.kind == Kind::Match) {
                const auto& names = atoms(r.name, m, name_buf);
                for (auto s : names) push(ms, s);
                emit_captures(r.captures, m, frames, end);
                pop(me, names.size());
                if (me == ms) {
                    // A match that cannot advance ends the rule it stands in, as the reference
                    // engine's safe pop does: the rest of the line, and the lines after it, are
                    // read outside that rule (a table's first row then has no rows after it).
                    if (frames.size() > floor) pop_frame(frames, ms);
                    return;
                }
                pos = me;
                continue;
            }
            // begin/end or begin/while
            if (me == ms && top_rule == best->rule && top_enter_pos == ms) return;
            Frame f;
            f.rule = best->rule;
            f.name_scopes = atoms(r.name, m, name_buf);
            for (auto s : f.name_scopes) push(ms, s);
            emit_captures(r.begin_captures, m, frames, end);
            f.content_scopes = atoms(r.content_name, m, name_buf);
            for (auto s : f.content_scopes) push(me, s);
            if (r.end_has_backrefs) f.end_source = fill_backrefs(r.end_source, m);
            f.captured_eol = me == int(line_.size());
            frames.push(std::move(f), ms, anchor);
            anchor = me;
            pos = me;
        }
    }

    void emit_captures(const std::vector<uint32_t>& caps, const MatchResult& m, FrameStack& frames, int end) {
        if (caps.empty()) return;
        // Captures tokenized by their own patterns scan one level deeper, with buffers of their own.
        ScanBuffers& buffers = this->buffers();
        auto& open = buffers.open;
        size_t open_count = 0;
        const auto close_innermost = [&] {
            --open_count;
            pop(open[open_count].end, open[open_count].names.size());
        };
        int tokenized_until = -1;  // the end of the last capture tokenized by its own patterns
        int limit = std::min<int>(int(caps.size()), m.count);
        for (int g = 0; g < limit; ++g) {
            uint32_t id = caps[size_t(g)];
            if (!id) continue;
            int s = m.beg(g), e = m.fin(g);
            if (s < 0 || e <= s || e > end) continue;
            // A group inside a capture that its patterns already tokenized adds nothing there.
            if (s < tokenized_until) continue;
            while (open_count > 0 && open[open_count - 1].end <= s) close_innermost();
            if (open_count > 0 && e > open[open_count - 1].end) continue;  // not nested: keep positions ordered
            if (!ops_.empty() && int(ops_.back().pos) > s) continue;
            const Rule& cr = set_.rule(id);
            const auto& names = atoms(cr.name, m, buffers.capture_names);
            if (cr.patterns.empty()) {
                for (auto sc : names) push(s, sc);
                if (open_count == open.size()) open.emplace_back();
                open[open_count].end = e;
                open[open_count].names.assign(names.begin(), names.end());
                ++open_count;
                continue;
            }
            // A capture with patterns of its own is tokenized on the rule's scopes alone, as
            // the reference engine does: the enclosing captures' names lapse over its range,
            // and \G does not hold at its start.
            size_t enclosing = 0;
            for (size_t i = 0; i < open_count; ++i) enclosing += open[i].names.size();
            pop(s, enclosing);
            for (auto sc : names) push(s, sc);
            size_t depth = frames.size();
            Frame holder;
            holder.rule = id;
            frames.push(std::move(holder), s, -1);
            scan(frames, s, e, -1, depth + 1);
            while (frames.size() > depth + 1) pop_frame(frames, e);
            frames.pop();
            pop(e, names.size());
            for (size_t i = 0; i < open_count; ++i)
                for (auto sc : open[i].names) push(e, sc);
            tokenized_until = e;
        }
        while (open_count > 0) close_innermost();
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

FrameNode::~FrameNode() {
    // Unlink the chain one node at a time; the default would recurse once per frame.
    std::shared_ptr<const FrameNode> next = std::move(parent);
    while (next && next.use_count() == 1) {
        auto after = std::move(const_cast<FrameNode&>(*next).parent);
        next = std::move(after);
    }
}

bool ParserState::operator==(const ParserState& other) const {
    if (depth() != other.depth()) return false;
    const FrameNode* a = top.get();
    const FrameNode* b = other.top.get();
    for (; a != b; a = a->parent.get(), b = b->parent.get())
        if (!(a->frame == b->frame)) return false;
    return true;
}

Grammar::Grammar(std::unique_ptr<CompiledSet> set) : set_(std::move(set)) {}
Grammar::~Grammar() = default;

std::string_view Grammar::scope_name() const { return set_->grammars[set_->base].scope; }

namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0 where none begins.
size_t utf8_sequence_at(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t size = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range, narrower after some leads
    if (lead >= 0xC2 && lead <= 0xDF) size = 2;
    else if (lead == 0xE0) size = 3, low = 0xA0;
    else if (lead == 0xED) size = 3, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) size = 3;
    else if (lead == 0xF0) size = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) size = 4;
    else if (lead == 0xF4) size = 4, high = 0x8F;
    else return 0;
    if (i + size > text.size() || byte(1) < low || byte(1) > high) return 0;
    for (size_t k = 2; k < size; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
    }
    return size;
}

// Oniguruma steps over a character by its lead byte, so in a line that is not UTF-8 it can
// report positions past the line's end or before its last: such a line is read with each byte
// that begins no character as "?", which keeps every offset where it was.
std::string_view as_utf8(std::string_view line, std::string& repaired) {
    size_t i = 0;
    while (i < line.size()) {
        const size_t size = utf8_sequence_at(line, i);
        if (size == 0) break;
        i += size;
    }
    if (i == line.size()) return line;
    repaired.assign(line);
    while (i < repaired.size()) {
        const size_t size = utf8_sequence_at(repaired, i);
        if (size == 0) repaired[i++] = '?';
        else i += size;
    }
    return repaired;
}

}  // namespace

void Grammar::tokenize_line(std::string_view line, bool first_line, ParserState& state,
                            std::vector<ScopeOp>& ops) const {
    std::string repaired;
    LineTokenizer(*set_, as_utf8(line, repaired), first_line, ops).run(state);
}

struct LinePause::Point {
    LinePosition at;
};

LinePause::LinePause() = default;
LinePause::~LinePause() = default;
LinePause::LinePause(LinePause&&) noexcept = default;
LinePause& LinePause::operator=(LinePause&&) noexcept = default;
void LinePause::clear() { point_.reset(); }

bool Grammar::tokenize_line(std::string_view line, bool first_line, ParserState& state, std::vector<ScopeOp>& ops,
                            std::chrono::steady_clock::time_point deadline, LinePause& pause) const {
    std::string repaired;
    LineTokenizer tokenizer(*set_, as_utf8(line, repaired), first_line, ops);
    LinePosition fresh;
    LinePosition& at = pause.point_ ? pause.point_->at : fresh;
    if (pause.point_) tokenizer.restore_searches(at);
    else tokenizer.open(state.top, at);
    if (tokenizer.run_until(at, deadline)) {
        state.top = at.frames.commit(*set_);
        pause.clear();
        return true;
    }
    if (!pause.point_) pause.point_ = std::make_unique<LinePause::Point>(LinePause::Point{std::move(fresh)});
    return false;
}

Registry::Registry() = default;
Registry::~Registry() = default;

void Registry::add(json::Value grammar) {
    std::string scope(grammar.str("scopeName"));
    auto value = std::make_shared<const json::Value>(std::move(grammar));
    for (auto& [s, v] : grammars_) {
        if (s == scope) {
            v = std::move(value);
            return;
        }
    }
    grammars_.emplace_back(std::move(scope), std::move(value));
}

bool Registry::has(std::string_view scope) const {
    for (const auto& [s, v] : grammars_)
        if (s == scope) return true;
    return false;
}

std::vector<std::string> Registry::scopes() const {
    std::vector<std::string> out;
    for (const auto& [s, v] : grammars_) out.push_back(s);
    return out;
}

std::unique_ptr<Grammar> Registry::compile(std::string_view scope, CompileOptions options) const {
    if (!has(scope)) return nullptr;
    auto set = std::make_unique<CompiledSet>();
    set->prefix_guards = options.prefix_guards;
    set->byte_filter = options.byte_filter;
    set->literal_search = options.literal_search;
    set->position_tries = options.position_tries;
    Compiler compiler(*set, grammars_);
    compiler.grammar(scope);
    compiler.close();
    set->base = 0;
    set->base_scope = intern_scope(scope);
    return std::unique_ptr<Grammar>(new Grammar(std::move(set)));
}

}  // namespace hueloom::grammar
