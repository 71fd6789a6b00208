#pragma once
// Hash-and-displace perfect hashing over text keys, shared by the asset-table generator and lookup.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::config {

inline constexpr std::size_t kKeysPerBucket = 5;

struct PathHashes {
    std::uint32_t g;
    std::uint32_t f1;
    std::uint32_t f2;
};

using Displacement = std::pair<std::uint32_t, std::uint32_t>;

PathHashes hash_path(std::string_view path, std::uint64_t key);

inline std::uint32_t displace(std::uint32_t f1, std::uint32_t f2, std::uint32_t d1, std::uint32_t d2) {
    return d2 + f1 * d1 + f2;  // modulo 2^32 by unsigned arithmetic
}

// Slot of a key in a table of `slots` entries, or nothing when the table has no displacements.
std::optional<std::size_t> perfect_hash_slot(std::string_view path, std::uint64_t key,
                                             const Displacement* displacements, std::size_t buckets, std::size_t slots);

struct PerfectHash {
    std::uint64_t key = 0;
    std::vector<Displacement> displacements;  // one pair per bucket
    std::vector<std::size_t> order;           // order[slot] = index of the key stored there
};

// Builds the table for distinct keys; draws new hash keys from `seed` until every bucket fits.
PerfectHash build_perfect_hash(const std::vector<std::string>& keys, std::uint64_t seed);

}  // namespace tavrin::config
