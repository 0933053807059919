// History search: lines holding a text, in any letter case, anywhere in the stored versions of
// a workspace's documents, each reported at the oldest visited commit that held it.
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "error.hpp"
#include "file_io.hpp"
#include "git_service/git_service.hpp"
#include "path_util.hpp"
#include "unicode.hpp"

namespace wren::git_service {
namespace fs = std::filesystem;
namespace {

constexpr uint32_t SEARCH_WALK_CAP = 1000;

// Calls `line(number, text)` for each text line: split at "\n" with one "\r" before it
// dropped; a last line without "\n" counts, a final "\n" adds no empty line.
template <class Line>
void for_each_line(std::string_view text, Line&& line) {
  uint32_t number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view current = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!current.empty() && current.back() == '\r') current.remove_suffix(1);
    if (!line(++number, current)) return;
  }
}

struct LineMatch {
  uint32_t line_number;
  std::string snippet;
};

// The matching lines of one blob's content; empty for content that is not UTF-8.
std::vector<LineMatch> matching_lines(std::string_view content, const std::string& lowered_query) {
  std::vector<LineMatch> matches;
  if (!path_util::is_valid_utf8(content)) return matches;
  // Lower-casing goes character by character, so a line's lower-cased form lies inside the
  // content's: content without the query has no matching line.
  if (unicode::lower(content).find(lowered_query) == std::string::npos) return matches;
  unicode::LoweredText lowered;
  for_each_line(content, [&](uint32_t number, std::string_view line) {
    std::string_view trimmed = unicode::trim(line);
    if (trimmed.empty()) return true;
    unicode::lower_into(trimmed, lowered);
    if (lowered.text.find(lowered_query) != std::string::npos) matches.push_back({number, std::string(trimmed)});
    return true;
  });
  return matches;
}

struct OidHash {
  size_t operator()(const git_oid& id) const {
    size_t value;
    static_assert(sizeof value <= GIT_OID_RAWSZ);
    std::memcpy(&value, id.id, sizeof value);
    return value;
  }
};
struct OidEqual {
  bool operator()(const git_oid& a, const git_oid& b) const { return git_oid_equal(&a, &b); }
};

// One search: blobs are content-addressed, so each is read and scanned once however many
// commits hold it; later commits only renew the hits it gave.
class Search {
 public:
  explicit Search(std::string lowered_query) : query_(std::move(lowered_query)) {}

  void visit(const WalkedCommit& walked) {
    current_ = &walked;
    commit_hash_ = oid_hex(*git_commit_id(walked.commit));
    git_tree_walk(walked.tree, GIT_TREEWALK_PRE, &Search::on_entry, this);
  }

  std::vector<HistorySearchHit> take_hits() {
    std::vector<HistorySearchHit> hits;
    hits.reserve(hits_.size());
    for (auto& [key, hit] : hits_) hits.push_back(std::move(hit));
    hits_.clear();
    return hits;
  }

 private:
  static int on_entry(const char* parent, const git_tree_entry* entry, void* payload) {
    static_cast<Search*>(payload)->entry(parent, entry);
    return 0;
  }

  void entry(const char* parent, const git_tree_entry* entry) {
    if (git_tree_entry_type(entry) != GIT_OBJECT_BLOB) return;
    std::string_view name = git_tree_entry_name(entry);
    if (!path_util::is_valid_utf8(name)) return;
    std::string path = std::string(parent) + std::string(name);
    if (!is_tracked_document_path(path)) return;
    const std::vector<LineMatch>* matches = matches_of(*git_tree_entry_id(entry));
    if (!matches || matches->empty()) return;
    std::string file_path = path_util::lossy_utf8((current_->folder / path).native());
    for (const auto& match : *matches) {
      HistorySearchHit hit{file_path, commit_hash_, static_cast<int64_t>(git_commit_time(current_->commit)),
                           match.line_number, match.snippet, false};
      hits_.insert_or_assign({file_path, match.snippet}, std::move(hit));
    }
  }

  // None for a blob that cannot be loaded.
  const std::vector<LineMatch>* matches_of(const git_oid& id) {
    auto known = scanned_.find(id);
    if (known != scanned_.end()) return &known->second;
    git_blob* raw = nullptr;
    if (git_blob_lookup(&raw, current_->repo, &id) < 0) return nullptr;
    Blob blob(raw);
    std::string_view content(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                             static_cast<size_t>(git_blob_rawsize(blob.get())));
    return &scanned_.emplace(id, matching_lines(content, query_)).first->second;
  }

  std::string query_;
  const WalkedCommit* current_ = nullptr;
  std::string commit_hash_;
  std::unordered_map<git_oid, std::vector<LineMatch>, OidHash, OidEqual> scanned_;
  std::map<std::pair<std::string, std::string>, HistorySearchHit> hits_;
};

}  // namespace

bool working_copy_has_line(const std::string& file_path, const std::string& snippet) {
  std::optional<std::string> content;
  try {
    content = file_io::read_file_if_exists(file_path);
  } catch (const WrenError&) {
    return false;
  }
  if (!content || !path_util::is_valid_utf8(*content)) return false;
  bool found = false;
  for_each_line(*content, [&](uint32_t, std::string_view line) {
    found = unicode::trim(line) == snippet;
    return !found;
  });
  return found;
}

HistorySearchResults GitService::search_history(const std::string& workspace_root, const std::string& query,
                                                uint32_t max_results) const {
  HistorySearchResults results;
  std::string lowered = unicode::lower(query);
  if (lowered.empty()) return results;

  Search search(std::move(lowered));
  results.truncated = walk_folder_histories(*this, tracked_folders(workspace_root), SEARCH_WALK_CAP,
                                            [&](const WalkedCommit& walked) { search.visit(walked); });
  results.hits = search.take_hits();
  for (auto& hit : results.hits) hit.deleted_since = !working_copy_has_line(hit.file_path, hit.snippet);
  std::stable_sort(results.hits.begin(), results.hits.end(), [](const HistorySearchHit& a, const HistorySearchHit& b) {
    if (a.commit_timestamp != b.commit_timestamp) return a.commit_timestamp > b.commit_timestamp;
    return a.file_path < b.file_path;
  });
  if (results.hits.size() > max_results) {
    results.hits.resize(max_results);
    results.truncated = true;
  }
  return results;
}

}  // namespace wren::git_service
