#include "kit/core/fresh_memory.h"
#include "kit/kit.h"

#include <SDL.h>
#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace kit {

namespace {

// The fixed mmap threshold set at start-up: a block this large is a mapping
// of its own, fresh from the system.
constexpr std::size_t kFreshBytes = kMappedBlockBytes;
constexpr std::uintptr_t kPage = 4096;

void* MappedMalloc(std::size_t n) {
    void* p = std::malloc(n);
    if (p) MapFreshPages(p, n);
    return p;
}

void* MappedCalloc(std::size_t count, std::size_t size) {
    void* p = std::calloc(count, size);
    // calloc's check against overflow has passed when p is not null.
    if (p) MapFreshPages(p, count * size);
    return p;
}

void* MappedRealloc(void* old, std::size_t n) {
    void* p = std::realloc(old, n);
    if (p) MapFreshPages(p, n);
    return p;
}

} // namespace

void MapFreshPages(void* p, std::size_t bytes) {
    if (!p || bytes < kFreshBytes) return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kPage - 1);
    if (end <= begin) return;
    // Advice only: a kernel without it leaves the pages to fault in. Huge
    // pages are advised once the pages are in, for the system to merge them
    // in the background: advised first, it may compact memory before the
    // first page, and a picture made in a frame took 40 to 80 ms.
    void* at = reinterpret_cast<void*>(begin);
#ifdef MADV_POPULATE_WRITE
    madvise(at, end - begin, MADV_POPULATE_WRITE);
#endif
#ifdef MADV_HUGEPAGE
    madvise(at, end - begin, MADV_HUGEPAGE);
#endif
}

namespace {

// A mapping larger than this is address space set aside (a sanitizer's
// shadow, an allocator's reserve), not memory the game has written.
constexpr std::uintptr_t kMostWrittenMapping = std::uintptr_t{1} << 30;
// Looked at this many pages at a time.
constexpr std::size_t kPagesAtATime = 4096;

// The pages of [begin, end) in memory, a run at a time, written to by the
// system as a write would, so each takes its fault now; absent ones stay out.
void MakePresentPagesWritable(std::uintptr_t begin, std::uintptr_t end) {
#ifdef MADV_POPULATE_WRITE
    std::vector<unsigned char> present(kPagesAtATime);
    for (std::uintptr_t from = begin; from < end; from += kPagesAtATime * kPage) {
        const std::size_t pages = std::min<std::size_t>(kPagesAtATime, (end - from) / kPage);
        if (mincore(reinterpret_cast<void*>(from), pages * kPage, present.data()) != 0) return;
        for (std::size_t i = 0; i < pages;) {
            std::size_t j = i;
            while (j < pages && (present[j] & 1)) ++j;
            if (j > i) madvise(reinterpret_cast<void*>(from + i * kPage), (j - i) * kPage, MADV_POPULATE_WRITE);
            i = j + 1;
        }
    }
#else
    (void)begin;
    (void)end;
#endif
}

} // namespace

void UnshareWrittenPages() {
    // The process's own memory: private, writable, not backed by a file.
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long begin = 0, end = 0, offset = 0, inode = 0;
        char perms[8] = {}, device[32] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %7s %lx %31s %lu %n", &begin, &end, perms, &offset, device, &inode, &pathAt) < 6)
            continue;
        const std::string_view path = pathAt > 0 ? std::string_view(line + pathAt) : std::string_view();
        const bool anonymous = inode == 0 && (path.empty() || path[0] == '\n' || path.substr(0, 6) == "[heap]");
        if (anonymous && std::string_view(perms).substr(0, 4) == "rw-p" && end - begin <= kMostWrittenMapping)
            MakePresentPagesWritable(begin, end);
    }
    std::fclose(maps);
}

void SetAllocatorForPictures() {
#if defined(__GLIBC__)
    // glibc would raise its mmap threshold to the size of the first large
    // block freed and keep the later ones on its heap, which it seldom gives
    // back: a fixed threshold maps each large picture of its own, so memory
    // let go returns to the system. Fixing it also fixes the trim threshold
    // at its default (128 KB), and then every 64 KB block freed at the top
    // of the heap (OpenGL drivers free such blocks many times a frame)
    // hands pages back that the next one takes again, two system calls a
    // block. The heap keeps what it has up to a ceiling well above a frame's
    // blocks, and grows in steps that a frame's blocks fit in.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlockBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapKeptBytes));
    mallopt(M_TOP_PAD, static_cast<int>(kHeapGrowthBytes));
#endif
}

void MapSdlBlocksInBulk() {
    // Blocks SDL allocated before are freed by the same free: both are libc's.
    static const bool done = SDL_SetMemoryFunctions(MappedMalloc, MappedCalloc, MappedRealloc, std::free) == 0;
    (void)done;
}

} // namespace kit

void KitUnshareWrittenPages() { kit::UnshareWrittenPages(); }
