/*
 * Sends every battle draw through one replaceable function, or KitRandom when none is set, and
 * picks list elements by a drawn index.
 */
#include "field/battle/battle_random.h"

#include "kit/kit.h"

namespace {
BattleRandom::Source g_source = nullptr;
}

namespace BattleRandom {

void SetSource(Source source) { g_source = source; }

int Draw(int n) { return g_source != nullptr ? g_source(n) : KitRandom(n); }

int Pick(std::vector<int>& list, bool remove) {
    if (list.empty()) return 0;
    const int n = static_cast<int>(list.size());
    int index = Draw(n);
    if (index < 0) index = 0;
    // Draw(n) can return n itself, so the top draw folds onto the last element.
    if (index > n - 1) index = n - 1;
    const int picked = list[static_cast<std::size_t>(index)];
    if (remove) list.erase(list.begin() + index);
    return picked;
}

}  // namespace BattleRandom
