#include "kit/fresh_memory.h"

#include <SDL.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kit {

namespace {

// The fixed mmap threshold set at start-up: a block this large is a mapping
// of its own, fresh from the system.
constexpr std::size_t kFreshBytes = 256 * 1024;
constexpr std::uintptr_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

void* MappedMalloc(std::size_t n) { return AllocateFresh(n); }

void* MappedCalloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    const std::size_t bytes = count * size;
    if (bytes < kHugePage) {
        void* p = std::calloc(count, size);
        if (p) MapFreshPages(p, bytes);
        return p;
    }
    // Zeroed on its huge pages: a pass over memory already mapped.
    void* p = AllocateFresh(bytes);
    if (p) std::memset(p, 0, bytes);
    return p;
}

void* MappedRealloc(void* old, std::size_t n) {
    void* p = std::realloc(old, n);
    if (p) MapFreshPages(p, n);
    return p;
}

} // namespace

void* AllocateFresh(std::size_t n) {
    if (n < kHugePage) {
        void* p = std::malloc(n);
        if (p) MapFreshPages(p, n);
        return p;
    }
    std::size_t bytes = n;
    const std::size_t whole = (n + kHugePage - 1) / kHugePage * kHugePage;
    if (whole >= n && whole - n <= n / 4) bytes = whole;
    void* p = nullptr;
    if (posix_memalign(&p, kHugePage, bytes) != 0) return nullptr;
    MapFreshPages(p, bytes);
    return p;
}

void MapFreshPages(void* p, std::size_t bytes) {
    if (!p || bytes < kFreshBytes) return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kPage - 1);
    if (end <= begin) return;
    // Advice only: a kernel without either leaves the pages to fault in.
    void* at = reinterpret_cast<void*>(begin);
#ifdef MADV_HUGEPAGE
    madvise(at, end - begin, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(at, end - begin, MADV_POPULATE_WRITE);
#endif
}

void MapSdlBlocksInBulk() {
    // Blocks SDL allocated before are freed by the same free: both are libc's.
    static const bool done = SDL_SetMemoryFunctions(MappedMalloc, MappedCalloc, MappedRealloc, std::free) == 0;
    (void)done;
}

} // namespace kit
