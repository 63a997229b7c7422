// The id pool behind emitters, particles and map objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/effects/id_pool.h"

namespace {

// Steps: "a" allocates and expects the id, "r N" releases N.
struct PoolCase {
    const char* name;
    // Passed to Reset; the cases expect ids 1 to capacity - 1, so a capacity of 1 hands out none.
    int capacity;
    std::vector<std::pair<char, int>> steps;
};

// Each case gets a fresh pool; -1 as an expected id means Alloc refuses, and the step number in
// the message shows which step failed.
TEST(IdPool, HandsOutAndTakesBackIdsInOrder) {
    // Released ids come back in release order: releasing 2 then 1 gives 2, then 1, then a fresh 4.
    const PoolCase cases[] = {
        {"fresh ids count up from 1", 250, {{'a', 1}, {'a', 2}, {'a', 3}}},
        {"released ids come back, earliest released first",
         250,
         {{'a', 1}, {'a', 2}, {'a', 3}, {'r', 2}, {'r', 1}, {'a', 2}, {'a', 1}, {'a', 4}}},
        {"a double release hands the id out once",
         250,
         {{'a', 1}, {'a', 2}, {'r', 1}, {'r', 1}, {'a', 1}, {'a', 3}, {'a', 4}}},
        {"an id never handed out is not taken back", 250, {{'r', 5}, {'r', 0}, {'r', -1}, {'r', 250}, {'a', 1}}},
        {"capacity 1 hands out nothing", 1, {{'a', -1}}},
        {"capacity 3 hands out 1 and 2 only", 3, {{'a', 1}, {'a', 2}, {'a', -1}, {'r', 1}, {'a', 1}, {'a', -1}}},
    };
    for (const PoolCase& c : cases) {
        IdPool pool;
        pool.Reset(c.capacity);
        int step = 0;
        for (const auto& [op, value] : c.steps) {
            ++step;
            if (op == 'a')
                EXPECT_EQ(pool.Alloc(), value) << c.name << ", step " << step;
            else
                pool.Release(value);
        }
    }
}

// Capacity 250 allows 249 ids at once; releasing 100 frees exactly one slot, which the next Alloc
// takes.
TEST(IdPool, The250thSimultaneousIdIsRefused) {
    IdPool pool(250);
    for (int i = 1; i <= 249; ++i) ASSERT_EQ(pool.Alloc(), i);
    EXPECT_EQ(pool.Alloc(), -1);
    EXPECT_EQ(pool.UsedCount(), 249);
    pool.Release(100);
    EXPECT_EQ(pool.Alloc(), 100);
    EXPECT_EQ(pool.Alloc(), -1);
}

// A re-allocated id joins the end of the walk, and Next still moves on after the visited id is
// released; a 0 from Next ends the walk.
TEST(IdPool, UsedIdsWalkInAllocationOrderAndReleasingTheVisitedIdIsSafe) {
    IdPool pool(10);
    for (int i = 0; i < 6; ++i) pool.Alloc();
    pool.Release(3);
    EXPECT_EQ(pool.Alloc(), 3);   // now last in the walk
    EXPECT_EQ(pool.Used(), (std::vector<int>{1, 2, 4, 5, 6, 3}));
    std::vector<int> seen;
    for (int id = pool.First(); id != 0; id = pool.Next(id)) {
        seen.push_back(id);
        if (id % 2 == 0) pool.Release(id);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 5, 6, 3}));
    EXPECT_EQ(pool.Used(), (std::vector<int>{1, 5, 3}));
    // Released in the walk's order: 2, 4, 6.
    EXPECT_EQ(pool.Alloc(), 2);
    EXPECT_EQ(pool.Alloc(), 4);
    EXPECT_EQ(pool.Alloc(), 6);
}

// Reset drops the released 1 along with the ids in use, so allocation starts again from 1.
TEST(IdPool, ResetForgetsEverything) {
    IdPool pool(5);
    pool.Alloc();
    pool.Alloc();
    pool.Release(1);
    pool.Reset(5);
    EXPECT_EQ(pool.UsedCount(), 0);
    EXPECT_FALSE(pool.InUse(2));
    EXPECT_EQ(pool.Alloc(), 1);
    EXPECT_EQ(pool.Alloc(), 2);
}

}  // namespace
