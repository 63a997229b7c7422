// Numbers the effect engine's emitters and particles and the dungeon's map
// objects: ids 1..capacity-1, released ids handed out again before fresh
// ones, the earliest released first.
#pragma once

#include <vector>

class IdPool {
public:
    IdPool() = default;
    explicit IdPool(int capacity) { Reset(capacity); }

    // A free id, or -1 when capacity - 1 ids are in use.
    int Alloc();
    // Gives an id back; an id that is not in use is ignored, so a second
    // release cannot hand one id out twice. Safe while walking the used ids
    // with First/Next, for the id being visited.
    void Release(int id);
    // Forgets every id and takes the new capacity.
    void Reset(int capacity);

    int Capacity() const { return capacity_; }
    int UsedCount() const { return usedCount_; }
    bool InUse(int id) const { return id > 0 && id < capacity_ && inUse_[static_cast<std::size_t>(id)] != 0; }
    // The used ids in the order they were handed out: First, then Next until 0.
    int First() const { return head_; }
    int Next(int id) const { return next_[static_cast<std::size_t>(id)]; }
    std::vector<int> Used() const;

private:
    int capacity_ = 0;
    // The used ids as a list linked through the arrays (0 ends it).
    std::vector<int> next_, prev_;
    std::vector<unsigned char> inUse_;
    int head_ = 0, tail_ = 0, usedCount_ = 0;
    // The released ids waiting to be handed out again, as a ring.
    std::vector<int> free_;
    int freeHead_ = 0, freeCount_ = 0;
};
