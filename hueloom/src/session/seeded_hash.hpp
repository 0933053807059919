// Hashing with a per-process random seed, so that no text can be built to collide on purpose.
#pragma once

#include <cstdint>

namespace hueloom::session {

uint64_t hash_seed();

inline uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdULL;
}

inline uint64_t seeded_mix(uint64_t v) { return mix(hash_seed(), v); }

}  // namespace hueloom::session
