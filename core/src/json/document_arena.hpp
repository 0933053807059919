// Memory for the values of one parsed JSON document.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory_resource>
#include <vector>

namespace wren::json {

// Hands out the memory of one document's strings, arrays and objects from a few large blocks
// instead of one heap allocation each, and gives the blocks back all at once when the last
// container it served is freed; so a value moved out of its document stays valid for as long
// as it lives. Blocks of several megabytes ask for huge pages: a large document faults its
// memory in a few steps rather than page by page.
class DocumentArena final : public std::pmr::memory_resource {
 public:
  // An arena sized for about `text_size` bytes of JSON; it frees itself (see seal).
  static DocumentArena* create(size_t text_size);

  // The document is built. From here on an arena that serves nothing frees itself, and new
  // requests (a parsed value edited later, on any thread) go to the ordinary heap.
  void seal();

 private:
  struct Block {
    char* begin;
    size_t size;
    bool mapped;
  };

  explicit DocumentArena(size_t first_block) : next_block_(first_block) {}
  ~DocumentArena() override;

  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void* p, size_t bytes, size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  void add_block(size_t at_least);
  bool owns(const void* p) const;
  void release_one();

  std::vector<Block> blocks_;
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  size_t next_block_;
  // Allocations handed out and not yet freed, plus one for the builder until it seals.
  std::atomic<size_t> live_{1};
  std::atomic<bool> sealed_{false};
};

}  // namespace wren::json
