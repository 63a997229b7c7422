// Mapping a block's pages in bulk is advice: what the block holds, and what
// SDL's allocator hands out, stay as they were.
#include "kit/core/fresh_memory.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

TEST(KitFreshMemory, MappingKeepsWhatABlockHolds) {
    // Unaligned ends: the pages only partly inside are left alone.
    for (std::size_t bytes : {std::size_t{100}, std::size_t{300 * 1024 + 13}, std::size_t{5u << 20}}) {
        auto* block = static_cast<std::uint8_t*>(std::malloc(bytes));
        ASSERT_NE(block, nullptr);
        for (std::size_t i = 0; i < bytes; ++i) block[i] = static_cast<std::uint8_t>(i * 31 + 7);
        kit::MapFreshPages(block + 3, bytes - 7);
        for (std::size_t i = 0; i < bytes; ++i)
            ASSERT_EQ(block[i], static_cast<std::uint8_t>(i * 31 + 7)) << "byte " << i << " of " << bytes;
        std::free(block);
    }
    std::vector<std::uint32_t> v = {1, 2, 3};
    kit::ReserveMapped(v, 1u << 20);
    EXPECT_GE(v.capacity(), 1u << 20);
    EXPECT_EQ(v, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(KitFreshMemory, SdlBlocksComeZeroedAndResize) {
    KitHeadlessOptions options;
    KitEnableHeadless(options);
    ASSERT_EQ(KitStartUp(), 0);
    const std::size_t n = 3u << 20;
    auto* zeroed = static_cast<std::uint8_t*>(SDL_calloc(n, 1));
    ASSERT_NE(zeroed, nullptr);
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < n; ++i) nonZero += zeroed[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    zeroed[n - 1] = 9;
    auto* grown = static_cast<std::uint8_t*>(SDL_realloc(zeroed, 2 * n));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[n - 1], 9);
    SDL_free(grown);
    KitShutDown();
}

} // namespace
