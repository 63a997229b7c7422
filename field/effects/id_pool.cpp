/*
 * Keeps the used ids as a doubly linked list through index arrays, in hand-out order, and the
 * released ids in a ring queue; Alloc takes the oldest released id before making a fresh one and
 * appends it to the list, while Release unlinks an id and queues it.
 */
#include "field/effects/id_pool.h"

#include <algorithm>

void IdPool::Reset(int capacity) {
    // A negative capacity counts as 0; with a capacity of 0 or 1, Alloc always returns -1.
    capacity_ = std::max(capacity, 0);
    const auto n = static_cast<std::size_t>(capacity_);
    next_.assign(n, 0);
    prev_.assign(n, 0);
    inUse_.assign(n, 0);
    free_.assign(n, 0);
    head_ = tail_ = usedCount_ = 0;
    freeHead_ = freeCount_ = 0;
}

int IdPool::Alloc() {
    int id = 0;
    if (freeCount_ == 0) {
        // Nothing released: every id below the next fresh one is in use.
        id = usedCount_ + 1;
        // With capacity 4, the ids 1, 2 and 3 are handed out, and the fourth call computes 4 and
        // returns -1.
        if (id >= capacity_) return -1;
    } else {
        id = free_[static_cast<std::size_t>(freeHead_)];
        freeHead_ = (freeHead_ + 1) % capacity_;
        --freeCount_;
    }
    const auto i = static_cast<std::size_t>(id);
    inUse_[i] = 1;
    next_[i] = 0;
    prev_[i] = tail_;
    if (tail_ != 0)
        next_[static_cast<std::size_t>(tail_)] = id;
    else
        head_ = id;
    tail_ = id;
    ++usedCount_;
    return id;
}

void IdPool::Release(int id) {
    if (!InUse(id)) return;
    const auto i = static_cast<std::size_t>(id);
    const int before = prev_[i], after = next_[i];
    if (before != 0)
        next_[static_cast<std::size_t>(before)] = after;
    else
        head_ = after;
    if (after != 0)
        prev_[static_cast<std::size_t>(after)] = before;
    else
        tail_ = before;
    // The released id keeps its next link, so a walk standing on it goes on.
    prev_[i] = 0;
    inUse_[i] = 0;
    --usedCount_;
    // The ring appends after its last entry; it never holds more than capacity - 1 ids, since only
    // ids below capacity can be in use.
    free_[static_cast<std::size_t>((freeHead_ + freeCount_) % capacity_)] = id;
    ++freeCount_;
}

std::vector<int> IdPool::Used() const {
    std::vector<int> ids;
    ids.reserve(static_cast<std::size_t>(usedCount_));
    // Walks from head to tail, so the ids come in hand-out order.
    for (int id = head_; id != 0; id = next_[static_cast<std::size_t>(id)]) ids.push_back(id);
    return ids;
}
