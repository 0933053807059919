#include "json/document_arena.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace wren::json {
namespace {

constexpr size_t huge_page = size_t{2} << 20;
// Blocks this large are mapped on their own, aligned for huge pages.
constexpr size_t mapped_block = size_t{4} << 20;
constexpr size_t smallest_block = 1024;
constexpr size_t largest_block = size_t{256} << 20;

size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }

// A mapping of `size` bytes (a multiple of the huge page) that starts on a huge-page boundary.
char* map_aligned(size_t size) {
  const size_t span = size + huge_page;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  char* start = static_cast<char*>(raw);
  char* aligned = reinterpret_cast<char*>(round_up(reinterpret_cast<uintptr_t>(start), huge_page));
  if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
  char* tail = aligned + size;
  if (tail < start + span) munmap(tail, static_cast<size_t>(start + span - tail));
  // Only a hint: without huge pages the block still works, page by page.
  madvise(aligned, size, MADV_HUGEPAGE);
  return aligned;
}

}  // namespace

DocumentArena* DocumentArena::create(size_t text_size) {
  // A parsed tree takes about five to seven times the bytes of its text.
  const size_t estimate = text_size > largest_block / 8 ? largest_block : text_size * 8;
  return new DocumentArena(std::max(estimate, smallest_block));
}

DocumentArena::~DocumentArena() {
  for (const Block& block : blocks_) {
    if (block.mapped) munmap(block.begin, block.size);
    else ::operator delete(block.begin);
  }
}

void DocumentArena::seal() {
  sealed_.store(true, std::memory_order_release);
  release_one();
}

void DocumentArena::add_block(size_t at_least) {
  size_t size = std::max(next_block_, at_least + alignof(std::max_align_t));
  Block block{nullptr, size, size >= mapped_block};
  if (block.mapped) {
    block.size = round_up(size, huge_page);
    block.begin = map_aligned(block.size);
  } else {
    block.begin = static_cast<char*>(::operator new(size));
  }
  blocks_.push_back(block);
  cursor_ = block.begin;
  end_ = block.begin + block.size;
  next_block_ = std::min(size * 2, largest_block);
}

void* DocumentArena::do_allocate(size_t bytes, size_t alignment) {
  live_.fetch_add(1, std::memory_order_relaxed);
  if (sealed_.load(std::memory_order_acquire)) {
    return std::pmr::new_delete_resource()->allocate(bytes, alignment);
  }
  auto at = [&] { return reinterpret_cast<char*>(round_up(reinterpret_cast<uintptr_t>(cursor_), alignment)); };
  if (!cursor_ || at() + bytes > end_) add_block(bytes);
  char* p = at();
  cursor_ = p + bytes;
  return p;
}

bool DocumentArena::owns(const void* p) const {
  const char* c = static_cast<const char*>(p);
  return std::any_of(blocks_.begin(), blocks_.end(),
                     [&](const Block& b) { return c >= b.begin && c < b.begin + b.size; });
}

void DocumentArena::do_deallocate(void* p, size_t bytes, size_t alignment) {
  // Block memory is only ever given back with the whole arena.
  if (!owns(p)) std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
  release_one();
}

void DocumentArena::release_one() {
  if (live_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

}  // namespace wren::json
