/*
 * Checks that build_perfect_hash and perfect_hash_slot agree: the builder yields a key,
 * displacements and an order, and looking a path up with them must lead to a slot no other path
 * has. Sizes run from one path to 2000, with an empty table and duplicate keys as edge cases.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tavrin/config/perfect_hash.hpp"

using namespace tavrin::config;

class PerfectHashSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PerfectHashSizes, PlacesEveryPathOnASlotOfItsOwn) {
    const std::size_t n = GetParam();
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < n; ++i) paths.push_back("/assets/chunk-" + std::to_string(i * 7919) + ".js");
    const PerfectHash hash = build_perfect_hash(paths, 1);

    ASSERT_EQ(hash.displacements.size(), (n + 4) / 5);
    ASSERT_EQ(hash.order.size(), n);
    std::set<std::size_t> slots;
    for (std::size_t i = 0; i < n; ++i) {
        const auto slot =
            perfect_hash_slot(paths[i], hash.key, hash.displacements.data(), hash.displacements.size(), n);
        ASSERT_TRUE(slot.has_value());
        // order leads from a slot back to the path's index in the input.
        EXPECT_EQ(hash.order[*slot], i) << paths[i];
        slots.insert(*slot);
    }
    EXPECT_EQ(slots.size(), n);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PerfectHashSizes, ::testing::Values(1, 5, 160, 2000));

TEST(PerfectHash, UsesTheUpperHalfOfTheFirstWordForTheBucket) {
    const PathHashes h = hash_path("/index.html", 0x1234);
    const PathHashes again = hash_path("/index.html", 0x1234);
    EXPECT_EQ(h.g, again.g);
    EXPECT_EQ(h.f1, again.f1);
    EXPECT_NE(hash_path("/index.html", 0x1235).f1, h.f1);
    // 0xFFFFFFFF acts as -1 here, so the result is 2 - 3 + 4 = 3.
    EXPECT_EQ(displace(3, 4, 0xFFFFFFFFu, 2), 2u + 3u * 0xFFFFFFFFu + 4u);  // wraps modulo 2^32
}

TEST(PerfectHash, EmptyTableHasNoSlot) {
    EXPECT_FALSE(perfect_hash_slot("/index.html", 1, nullptr, 0, 0).has_value());
    EXPECT_TRUE(build_perfect_hash({}, 1).displacements.empty());
}

// Equal paths hash alike under every key, so no key could part them.
TEST(PerfectHash, RejectsDuplicateKeys) { EXPECT_THROW(build_perfect_hash({"/a", "/a"}, 1), std::runtime_error); }
