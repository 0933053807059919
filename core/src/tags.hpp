// Tags from a note's front matter ("tags: a, b") and inline hashtags, nested with "/"; and the
// workspace's tag index, counting notes per tag with letter case ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graph.hpp"

namespace wren::tags {

struct TagEntry {
  std::string tag;  // as first spelled in the workspace, without "#"
  uint32_t count = 0;  // notes carrying the tag, each once
  std::vector<std::string> paths;  // those notes in walk order

  bool operator==(const TagEntry&) const = default;
};

// Appends `candidate` and each of its "/" parents whose lower-cased key is not in `seen`.
// A candidate that is not a tag (it must start with an ASCII letter and hold only ASCII
// letters, digits, "_", "-" and "/") adds nothing, parents included.
void add_tag_with_parents(std::string_view candidate, std::unordered_set<std::string>& seen,
                          std::vector<std::string>& list);

// The note's tags: front matter first, then inline tags outside code, each once.
std::vector<std::string> note_tags(std::string_view text);

// Gathers notes' tag lists, given in walk order, into the sorted index.
class TagIndexBuilder {
 public:
  void add(const std::string& path, const std::vector<std::string>& tags);
  std::vector<TagEntry> finish() &&;

 private:
  std::vector<TagEntry> entries_;
  std::unordered_map<std::string, size_t> by_key_;
};

// Every tag of the root's Markdown files, the open document's text standing in for its file.
// Sorted by count descending, then by name.
std::vector<TagEntry> build_tag_index(const std::string& root, const graph::LiveDocument& live = {});

}  // namespace wren::tags
