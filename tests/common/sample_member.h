// The sample games' first member, as the replays and the soak save it.
#pragma once

#include <algorithm>
#include <string>

#include "field/party/player_fields.h"

// A new game whose member 0 is Arin, level 3 of the first class, with 500 in
// funds; callers add what their road needs before saving it.
inline PlayerChara& StartSampleGame(Player& p) {
    p.ResetPlayer();
    PlayerChara& m = p.roster[0];
    CharaInt(m, CharaField::Status) = kMemberStatusInUse;
    CharaInt(m, CharaField::Kind) = 1;
    CharaInt(m, CharaField::Appearance) = 1;
    CharaInt(m, CharaField::MainClass) = 1;
    CharaInt(m, CharaField::Level) = 3;
    const std::u16string name = u"Arin";
    std::copy(name.begin(), name.end(), m.name);
    PlayerInt(p, PlayerCounter::Funds) = 500;
    return m;
}
