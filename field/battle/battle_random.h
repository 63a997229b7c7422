// Every draw the battle rules make goes through one source, so that a test
// can script the draws and a seed replays the same battle.
#pragma once

#include <vector>

namespace BattleRandom {

using Source = int (*)(int n);

// A null source draws from KitRandom.
void SetSource(Source source);
// 0..n inclusive, as KitRandom.
int Draw(int n);
// PickRandomInt over Draw: the last element is twice as likely; 0 from an empty list.
int Pick(std::vector<int>& list, bool remove);

}  // namespace BattleRandom
