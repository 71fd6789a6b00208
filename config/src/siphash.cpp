#include "tavrin/config/siphash.hpp"

#include <bit>

namespace tavrin::config {
namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
    void rounds(int n) {
        for (int i = 0; i < n; ++i) round();
    }
    std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

std::uint64_t load_le(const std::uint8_t* p, std::size_t n) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value |= std::uint64_t{p[i]} << (8 * i);
    return value;
}

SipState absorb(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1, int c_rounds, bool wide) {
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    if (wide) s.v1 ^= 0xee;
    const std::size_t full = data.size() / 8 * 8;
    for (std::size_t i = 0; i < full; i += 8) {
        const std::uint64_t m = load_le(data.data() + i, 8);
        s.v3 ^= m;
        s.rounds(c_rounds);
        s.v0 ^= m;
    }
    const std::uint64_t last =
        (std::uint64_t{data.size() & 0xff} << 56) | load_le(data.data() + full, data.size() - full);
    s.v3 ^= last;
    s.rounds(c_rounds);
    s.v0 ^= last;
    return s;
}

}  // namespace

std::uint64_t siphash64(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1, int compression_rounds,
                        int finalization_rounds) {
    SipState s = absorb(data, k0, k1, compression_rounds, false);
    s.v2 ^= 0xff;
    s.rounds(finalization_rounds);
    return s.fold();
}

Hash128 siphash128(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1, int compression_rounds,
                   int finalization_rounds) {
    SipState s = absorb(data, k0, k1, compression_rounds, true);
    s.v2 ^= 0xee;
    s.rounds(finalization_rounds);
    Hash128 out;
    out.h1 = s.fold();
    s.v1 ^= 0xdd;
    s.rounds(finalization_rounds);
    out.h2 = s.fold();
    return out;
}

}  // namespace tavrin::config
