/*
 * Checks the 64-bit and 128-bit SipHash functions against fixed outputs, so a change in rounds,
 * padding or byte order shows up. The last two arguments of each call are the rounds per message
 * block and the final rounds, 2 and 4 or 1 and 3.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tavrin/config/siphash.hpp"

using tavrin::config::siphash128;
using tavrin::config::siphash64;

namespace {

constexpr std::uint64_t kK0 = 0x0706050403020100ULL;  // key bytes 00 01 … 0f
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

std::vector<std::uint8_t> counting(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

// Starts at the last byte so that b[0] ends up lowest: a3 81 7f 04 ba 25 a8 e6 gives
// 0xe6a825ba047f81a3.
std::uint64_t le64(std::array<std::uint8_t, 8> b) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}

}  // namespace

// Reference vectors of the SipHash authors (key 00..0f, message 00..len-1).
TEST(SipHash, Matches24ReferenceVectors64) {
    // The lengths sit around the eight-byte block: 7 is the longest message without a whole block,
    // 8 is one block with an empty tail, and 15 is one block with the longest tail.
    EXPECT_EQ(siphash64(counting(0), kK0, kK1, 2, 4), 0x726fdb47dd0e0e31ULL);
    EXPECT_EQ(siphash64(counting(1), kK0, kK1, 2, 4), 0x74f839c593dc67fdULL);
    EXPECT_EQ(siphash64(counting(7), kK0, kK1, 2, 4), 0xab0200f58b01d137ULL);
    EXPECT_EQ(siphash64(counting(8), kK0, kK1, 2, 4), 0x93f5f5799a932462ULL);
    EXPECT_EQ(siphash64(counting(15), kK0, kK1, 2, 4), 0xa129ca6149be45e5ULL);
}

TEST(SipHash, Matches24ReferenceVectors128) {
    const auto h0 = siphash128(counting(0), kK0, kK1, 2, 4);
    EXPECT_EQ(h0.h1, le64({0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6}));
    EXPECT_EQ(h0.h2, le64({0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93}));
    const auto h1 = siphash128(counting(1), kK0, kK1, 2, 4);
    EXPECT_EQ(h1.h1, le64({0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44}));
    EXPECT_EQ(h1.h2, le64({0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45}));
}

TEST(SipHash, Matches13ReferenceVectors64) {
    // SipHash-1-3 of the empty message under the zero key.
    EXPECT_EQ(siphash64(counting(0), 0, 0, 1, 3), 0xd1fba762150c532cULL);
}

TEST(SipHash, SplitsWideFormFromNarrowForm) {
    // Twenty bytes make two whole blocks and a tail of four.
    const auto data = counting(20);
    const auto wide = siphash128(data, 0, 77, 1, 3);
    // The wide form is not the narrow hash with more bits added, so its first half must differ.
    EXPECT_NE(wide.h1, siphash64(data, 0, 77, 1, 3));
    EXPECT_NE(wide.h1, wide.h2);
    EXPECT_EQ(wide, siphash128(data, 0, 77, 1, 3));
    EXPECT_NE(wide, siphash128(data, 0, 78, 1, 3));
}
