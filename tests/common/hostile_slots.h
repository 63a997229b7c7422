// Slots a player or a broken disk could hand the game: each spoils a sound
// game block one way, to be saved, loaded and played on. The load screen's
// test and the tour through the town and a dungeon share them.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "field/party/player_fields.h"
#include "framework/save_blocks.h"

struct HostileSlot {
    const char* what;
    void (*spoil)(Player&);
};

inline constexpr HostileSlot kHostileSlots[] = {
    {"roster of 0x7F", [](Player& p) { std::memset(p.roster, 0x7F, sizeof p.roster); }},
    {"roster of 0xFF", [](Player& p) { std::memset(p.roster, 0xFF, sizeof p.roster); }},
    {"funds and debt at INT_MIN",
     [](Player& p) {
         PlayerInt(p, PlayerCounter::Funds) = INT32_MIN;
         PlayerInt(p, PlayerCounter::Debt) = INT32_MIN;
     }},
    {"funds and debt at INT_MAX",
     [](Player& p) {
         PlayerInt(p, PlayerCounter::Funds) = INT32_MAX;
         PlayerInt(p, PlayerCounter::Debt) = INT32_MAX;
     }},
    {"indices at their limits",
     [](Player& p) {
         PlayerInt(p, PlayerCounter::CurrentTownPlace) = INT32_MAX;
         PlayerInt(p, PlayerCounter::CurrentDungeon) = INT32_MIN;
         for (PlayerChara& m : p.roster) {
             CharaInt(m, CharaField::PortraitX) = INT32_MAX;
             CharaInt(m, CharaField::PortraitY) = INT32_MIN;
             CharaInt(m, CharaField::Link) = INT32_MAX;
             CharaInt(m, CharaField::WeaponSlot) = INT32_MIN;
         }
         for (InventorySlot& s : p.inventory) s.item = INT32_MAX;
     }},
    {"counts past their capacity",
     [](Player& p) {
         for (MaterialRecord& m : p.materials) m.storedCount = INT32_MAX;
         for (FundRecord& f : p.funds) f.level = INT32_MAX;
     }},
    {"texts without a terminator",
     [](Player& p) {
         for (PlayerChara& m : p.roster) std::fill(std::begin(m.name), std::end(m.name), u'N');
         std::fill(std::begin(p.keep400), std::end(p.keep400), std::uint8_t{0x41});
     }},
};
