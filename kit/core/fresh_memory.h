// Large buffers on memory the system has not handed out before. Such pages
// fault in one by one on first touch, and under a hypervisor each fault
// costs microseconds: a picture of a few megabytes took more to fault in
// than to decode. Asked for in bulk, the same memory costs a fraction of that;
// huge pages are advised only once it is in (see MapFreshPages).
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

namespace kit {

// Maps in the whole pages of [p, p + bytes) at once when the block is large
// enough to be a fresh mapping of its own; nothing else changes.
void MapFreshPages(void* p, std::size_t bytes);

// Capacity for n elements, its fresh pages mapped at once (before the
// elements move in, or they would fault them in one by one).
template <class T, class A>
void ReserveMapped(std::vector<T, A>& v, std::size_t n) {
    if (v.capacity() >= n) return;
    std::vector<T, A> grown;
    grown.reserve(n);
    MapFreshPages(grown.data(), n * sizeof(T));
    grown.insert(grown.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    v.swap(grown);
}

// See KitUnshareWrittenPages.
void UnshareWrittenPages();

// SDL's large blocks (the software renderer's textures) mapped the same way.
void MapSdlBlocksInBulk();

// The allocator's settings for a game whose pictures come and go by the
// megabyte while its frames free and take back smaller blocks all the time.
void SetAllocatorForPictures();

// Above this a block is a mapping of its own, returned to the system when
// freed; the heap below it is kept, not given back a frame at a time.
constexpr std::size_t kMappedBlockBytes = 256 * 1024;
constexpr std::size_t kHeapKeptBytes = 32u << 20, kHeapGrowthBytes = 8u << 20;

} // namespace kit
