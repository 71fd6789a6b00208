/*
 * Maps n distinct keys onto n slots without collision, and finds the slot of a path again later.
 * Keys are hashed into buckets, and for each bucket a pair of displacements is searched that sends
 * its keys to free slots. Lookup repeats the same arithmetic with the stored key and
 * displacements, so builder and lookup must change together.
 */
#include "tavrin/config/perfect_hash.hpp"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "tavrin/config/siphash.hpp"

namespace tavrin::config {

PathHashes hash_path(std::string_view path, std::uint64_t key) {
    // One 128-bit hash supplies three 32-bit values; the upper half of h2 is not used. Changing
    // this split makes tables already built unusable.
    const Hash128 h = siphash13_128(path, 0, key);
    return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1), static_cast<std::uint32_t>(h.h2)};
}

std::optional<std::size_t> perfect_hash_slot(std::string_view path, std::uint64_t key,
                                             const Displacement* displacements, std::size_t buckets,
                                             std::size_t slots) {
    // Empty tables leave here, before the remainders below would divide by zero.
    if (buckets == 0 || slots == 0) return std::nullopt;
    const PathHashes h = hash_path(path, key);
    const Displacement& d = displacements[h.g % buckets];
    return displace(h.f1, h.f2, d.first, d.second) % slots;
}

namespace {

std::optional<PerfectHash> try_build(const std::vector<std::string>& keys, std::uint64_t key) {
    const std::size_t n = keys.size();
    const std::size_t bucket_count = (n + kKeysPerBucket - 1) / kKeysPerBucket;
    std::vector<PathHashes> hashes;
    hashes.reserve(n);
    for (const auto& k : keys) hashes.push_back(hash_path(k, key));

    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
    std::vector<std::size_t> bucket_order(bucket_count);
    for (std::size_t i = 0; i < bucket_count; ++i) bucket_order[i] = i;
    // Largest buckets first: they are the hardest to place.
    std::stable_sort(bucket_order.begin(), bucket_order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
    PerfectHash result{key, std::vector<Displacement>(bucket_count, {0, 0}), std::vector<std::size_t>(n, kEmpty)};
    // A slot counts as taken in the current try only if it holds the current generation, so
    // nothing has to be cleared between tries.
    std::vector<std::uint64_t> tried(n, 0);
    std::uint64_t generation = 0;
    std::vector<std::pair<std::size_t, std::size_t>> placed;

    for (std::size_t b : bucket_order) {
        bool fitted = false;
        for (std::uint32_t d1 = 0; d1 < n && !fitted; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n && !fitted; ++d2) {
                placed.clear();
                ++generation;
                bool ok = true;
                for (std::size_t k : buckets[b]) {
                    const std::size_t slot = displace(hashes[k].f1, hashes[k].f2, d1, d2) % n;
                    // The slot is held by an earlier bucket, or by another key of this same
                    // bucket.
                    if (result.order[slot] != kEmpty || tried[slot] == generation) {
                        ok = false;
                        break;
                    }
                    tried[slot] = generation;
                    placed.emplace_back(slot, k);
                }
                if (!ok) continue;
                // Results are written only once the whole bucket fits, so a failed try leaves no
                // trace.
                result.displacements[b] = {d1, d2};
                for (auto [slot, k] : placed) result.order[slot] = k;
                fitted = true;
            }
        }
        // No pair below n by n fits, so the caller starts over with another hash key.
        if (!fitted) return std::nullopt;
    }
    return result;
}

}  // namespace

PerfectHash build_perfect_hash(const std::vector<std::string>& keys, std::uint64_t seed) {
    if (keys.empty()) return {};
    // The generator's sequence is fixed by the standard, so equal keys and seed give equal tables.
    std::mt19937_64 random(seed);
    // Equal keys collide under every hash key, so duplicates use up all attempts and end in the
    // exception.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (auto built = try_build(keys, random())) return std::move(*built);
    }
    throw std::runtime_error("no perfect hash found (are the keys distinct?)");
}

}  // namespace tavrin::config
