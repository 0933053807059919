#include "html_sanitize.hpp"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "html_policy.hpp"

namespace wren::html_sanitize {
namespace {

// Gumbo makes and drops a great many small blocks. A pool with free lists by size serves them
// from large chunks and lets the whole tree go at once, instead of a walk that frees every node.
// Each thread keeps its pool's chunks between parses (up to a bound), so a render does not
// fault fresh memory in for every note.
class ParsePool {
 public:
  ParsePool() = default;
  ParsePool(const ParsePool&) = delete;
  ParsePool& operator=(const ParsePool&) = delete;
  ~ParsePool() {
    reset();
    for (void* c : chunks_) std::free(c);
  }

  static void* allocate(void* self, std::size_t size) { return static_cast<ParsePool*>(self)->take(size); }
  static void release(void* self, void* block) {
    if (block != nullptr) static_cast<ParsePool*>(self)->give(block);
  }

  // Frees every block of the last parse at once, keeping at most `kept_chunks` chunks.
  void reset() {
    for (void* block : large_) std::free(block);
    large_.clear();
    while (chunks_.size() > kept_chunks) {
      std::free(chunks_.back());
      chunks_.pop_back();
    }
    std::fill(std::begin(free_), std::end(free_), nullptr);
    next_chunk_ = 0;
    cursor_ = nullptr;
    left_ = 0;
  }

 private:
  static constexpr std::size_t granule = 16;  // also the header size, which keeps blocks aligned
  static constexpr std::size_t classes = 64;
  static constexpr std::size_t chunk_size = 1 << 16;
  static constexpr std::size_t kept_chunks = 256;  // 16 MiB a thread at most

  void* take(std::size_t size) {
    const std::size_t cls = std::max<std::size_t>(1, (size + granule - 1) / granule);
    if (cls >= classes) {
      // Large blocks get their own allocation; class 0 in the header marks them.
      auto* block = static_cast<std::byte*>(checked_malloc(size + granule));
      large_.push_back(block);
      *reinterpret_cast<std::size_t*>(block) = 0;
      return block + granule;
    }
    if (void* reused = free_[cls]) {
      free_[cls] = *static_cast<void**>(reused);
      return reused;
    }
    const std::size_t need = cls * granule + granule;
    if (left_ < need) {
      if (next_chunk_ == chunks_.size()) chunks_.push_back(checked_malloc(chunk_size));
      cursor_ = static_cast<std::byte*>(chunks_[next_chunk_++]);
      left_ = chunk_size;
    }
    std::byte* block = cursor_;
    cursor_ += need;
    left_ -= need;
    *reinterpret_cast<std::size_t*>(block) = cls;
    return block + granule;
  }

  void give(void* p) {
    const std::size_t cls = *reinterpret_cast<std::size_t*>(static_cast<std::byte*>(p) - granule);
    if (cls == 0) return;  // freed with the pool
    *static_cast<void**>(p) = free_[cls];
    free_[cls] = p;
  }

  static void* checked_malloc(std::size_t size) {
    void* p = std::malloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }

  void* free_[classes] = {};
  std::vector<void*> chunks_;
  std::size_t next_chunk_ = 0;
  std::vector<void*> large_;
  std::byte* cursor_ = nullptr;
  std::size_t left_ = 0;
};

// Returns the thread's pool to empty when the parse is done, however it ends.
class PoolLease {
 public:
  PoolLease() : pool_(thread_pool()) {}
  ~PoolLease() { pool_.reset(); }
  PoolLease(const PoolLease&) = delete;
  PoolLease& operator=(const PoolLease&) = delete;
  ParsePool& pool() { return pool_; }

 private:
  static ParsePool& thread_pool() {
    thread_local ParsePool pool;
    return pool;
  }
  ParsePool& pool_;
};

class Serializer {
 public:
  explicit Serializer(Strictness strictness) : strictness_(strictness) {}

  void run(const GumboNode* root, std::string& out) {
    // An explicit stack: deeply nested input must not exhaust the call stack.
    struct Frame {
      const GumboNode* node;
      unsigned next_child;
      bool close;  // whether an end tag is owed
    };
    std::vector<Frame> stack;
    stack.push_back({root, 0, false});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const GumboVector& children = frame.node->type == GUMBO_NODE_DOCUMENT ? frame.node->v.document.children
                                                                             : frame.node->v.element.children;
      if (frame.next_child >= children.length) {
        if (frame.close) html_policy::write_end_tag(out, frame.node->v.element.tag);
        stack.pop_back();
        continue;
      }
      const auto* child = static_cast<const GumboNode*>(children.data[frame.next_child++]);
      switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
          html_policy::write_text(out, child->v.text.text);
          break;
        case GUMBO_NODE_COMMENT:
          break;
        case GUMBO_NODE_DOCUMENT:
          stack.push_back({child, 0, false});
          break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
          const GumboElement& el = child->v.element;
          if (el.tag == GUMBO_TAG_SCRIPT || el.tag == GUMBO_TAG_STYLE) break;
          // Foreign (SVG, MathML) elements are never written as tags; their content stays.
          const bool allowed = el.tag_namespace == GUMBO_NAMESPACE_HTML && html_policy::allowed_element(el.tag);
          if (!allowed) {
            stack.push_back({child, 0, false});
            break;
          }
          write_start_tag(el, out);
          // The parser drops a line feed right after <pre>; keep one that belongs to the text.
          if (el.tag == GUMBO_TAG_PRE && el.children.length > 0) {
            const auto* first = static_cast<const GumboNode*>(el.children.data[0]);
            if ((first->type == GUMBO_NODE_TEXT || first->type == GUMBO_NODE_WHITESPACE) &&
                first->v.text.text[0] == '\n') {
              out += '\n';
            }
          }
          stack.push_back({child, 0, !html_policy::is_void(el.tag)});
          break;
        }
      }
    }
  }

 private:
  void write_start_tag(const GumboElement& el, std::string& out) {
    attributes_.clear();
    for (unsigned i = 0; i < el.attributes.length; ++i) {
      const auto* attr = static_cast<const GumboAttribute*>(el.attributes.data[i]);
      attributes_.push_back({attr->name, attr->value});
    }
    html_policy::write_start_tag(out, el.tag, attributes_, strictness_);
  }

  std::vector<html_policy::Attribute> attributes_;
  Strictness strictness_;
};

}  // namespace

std::string sanitize(std::string_view html, Strictness strictness) {
  PoolLease lease;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &ParsePool::allocate;
  options.deallocator = &ParsePool::release;
  options.userdata = &lease.pool();
  options.fragment_context = GUMBO_TAG_BODY;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  options.max_errors = 0;
  // The tree goes with the pool; there is no gumbo_destroy_output.
  const GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  std::string out;
  out.reserve(html.size());
  Serializer(strictness).run(output->root, out);
  return out;
}

}  // namespace wren::html_sanitize
