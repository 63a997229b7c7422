// The shortest way across a dungeon floor, for the replays that walk it by
// mouse as a player would.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"

struct FloorCell {
    int x = 0, y = 0;
    bool operator==(const FloorCell&) const = default;
};

// From `start` to the nearest cell `goal` holds for, over cells the party may
// enter that `pass` lets through (the goal itself need not pass): the cells
// after `start` in walking order, the goal last; empty when there is none.
inline std::vector<FloorCell> FloorWay(const InterfaceDungeon& dungeon, FloorCell start,
                                       const std::function<bool(int, int)>& goal,
                                       const std::function<bool(int, int)>& pass) {
    constexpr int kSide = DungeonFloor::kSide;
    std::vector<int> from(static_cast<std::size_t>(kSide * kSide), -2);
    std::vector<int> queue{start.y * kSide + start.x};
    from[static_cast<std::size_t>(queue[0])] = -1;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int at = queue[head];
        const int x = at % kSide, y = at / kSide;
        if (head > 0 && goal(x, y)) {
            std::vector<FloorCell> way;
            for (int c = at; c != queue[0]; c = from[static_cast<std::size_t>(c)]) way.push_back({c % kSide, c / kSide});
            return {way.rbegin(), way.rend()};
        }
        if (head > 0 && !pass(x, y)) continue;
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            if (!DungeonFloor::InGrid(nx, ny) || dungeon.CanPlayerEnter(nx, ny) != 1) continue;
            if (from[static_cast<std::size_t>(ny * kSide + nx)] != -2) continue;
            from[static_cast<std::size_t>(ny * kSide + nx)] = at;
            queue.push_back(ny * kSide + nx);
        }
    }
    return {};
}
