#pragma once
// SipHash with configurable rounds; the asset table uses SipHash-1-3 in its 128-bit form.
#include <cstdint>
#include <span>
#include <string_view>

namespace tavrin::config {

struct Hash128 {
    std::uint64_t h1 = 0;  // first (lower) half
    std::uint64_t h2 = 0;  // second (upper) half
    bool operator==(const Hash128&) const = default;
};

std::uint64_t siphash64(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1, int compression_rounds,
                        int finalization_rounds);
Hash128 siphash128(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1, int compression_rounds,
                   int finalization_rounds);

inline Hash128 siphash13_128(std::string_view text, std::uint64_t k0, std::uint64_t k1) {
    return siphash128({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, k0, k1, 1, 3);
}

}  // namespace tavrin::config
