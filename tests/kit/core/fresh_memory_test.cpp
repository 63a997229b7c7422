// Mapping a block's pages in bulk is advice: what the block holds, and what
// SDL's allocator hands out, stay as they were.
#include "kit/core/fresh_memory.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

#include <gtest/gtest.h>

#include <malloc.h>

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

#if defined(__SANITIZE_ADDRESS__)
#define KIT_HEAP_IS_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_HEAP_IS_SANITIZERS 1
#endif
#endif

// OpenGL drivers (Mesa's llvmpipe) take and free blocks of 64 KB at the top
// of the heap many times a frame. Once the kit has started, the heap keeps
// them: the allocator's count of what it holds from the system never falls
// between two rounds, as it would if each free handed pages back that the
// next round takes again.
TEST(KitHeap, BlocksFreedAtTheTopAreKeptForTheNextFrame) {
#ifdef KIT_HEAP_IS_SANITIZERS
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#else
    KitHeadlessOptions options;
    KitEnableHeadless(options);
    ASSERT_EQ(KitStartUp(), 0);
    constexpr std::size_t kBlock = 64 * 1024;
    std::vector<void*> blocks;
    blocks.reserve(16);
    // Sampled with the blocks taken and again once they are freed.
    int shrinks = 0;
    std::size_t held = mallinfo2().arena;
    const auto sample = [&] {
        const std::size_t now = mallinfo2().arena;
        shrinks += now < held;
        held = now;
    };
    for (int round = 0; round < 300; ++round) {
        for (int i = 0; i < 16; ++i) {
            void* block = std::malloc(kBlock);
            ASSERT_NE(block, nullptr);
            static_cast<volatile std::uint8_t*>(block)[kBlock - 1] = 1;
            blocks.push_back(block);
        }
        sample();
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
        blocks.clear();
        sample();
    }
    EXPECT_EQ(shrinks, 0) << "the heap gave pages back and took them again";
    KitShutDown();
#endif
}

} // namespace
