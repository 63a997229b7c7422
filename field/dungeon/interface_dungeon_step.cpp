// What each step of the party brings: the reveal of the cells around, the
// roster's turn, poison, and the gathering of the points near the party.
#include <algorithm>
#include <cstring>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// Poison is the status read each step. Its bite plays its own direct, sound and voice.
constexpr int kPoison = 63;
constexpr int kPoisonDirect = 24;
constexpr int kPoisonSound = 65;
constexpr int kPoisonVoice = 45;
constexpr int kRevealSound = 64;
constexpr int kGatherSound = 9;
constexpr int kHarvestSound = 55;
constexpr int kHarvestEffect = 101;
// Only fixtures of this kind can be gathered.
constexpr int kKindMaterial = 3;

}  // namespace

// The per-cell flags are cleared first, so the prompt and gathering can run on the new cell. Then
// come the room update, the roster's turn and the reveal. Poison is checked only when
// KitRandom(100) is below 80.
void InterfaceDungeon::OnPlayerStep() {
    DungeonFloor& f = Floor();
    std::uint8_t* request = context.sceneParam->DungeonRequest;
    request[kPromptAnswered] = 0;
    request[kGatherDone] = 0;
    promptPending_ = false;
    if (f.player == nullptr || !f.player->Placed()) return;
    SetCurrentRoom(f.Cell(f.player->x, f.player->y).area);
    player.StepRoster(0.0);
    RevealAt(f.player->x, f.player->y, true);
    if (KitRandom(100) >= 80) return;
    ManagerGadgetData& data = *context.data;
    for (PlayerChara& m : context.file->player.roster) {
        std::int32_t& hp = StatusValue(m, kStatusHp, StatusField::Current);
        // Members at 1 HP or lower are skipped entirely.
        if (hp <= 1) continue;
        const int maxHp = StatusValue(m, kStatusHp, StatusField::Final);
        // The same status bites twice, the second time harder and with a cry;
        // never below 1 HP.
        for (int bite = 0; bite < 2; ++bite) {
            // The poison turns are read again before the second bite, so a member without poison
            // takes no bite.
            if (StatusTurns(m, kPoison) <= 0) break;
            data.UnitStatusChange.Edit(kPoison)->seen = 1;
            direct.Start(kPoisonDirect, 0, 0, 0);
            if (context.sound != nullptr) context.sound->se.Play(kPoisonSound, 1.0);
            if (bite == 1 && context.sceneGadget != nullptr) context.sceneGadget->voiceCommon.Play(kPoisonVoice);
            // The first bite takes 5% of max HP and the second 10%. With max 200 and hp 50: 50 to
            // 40, then 40 to 20. hp never goes below 1.
            hp = std::max(1, TruncSaturate(hp - maxHp * (bite == 0 ? 0.05 : 0.1)));
        }
        player.ClampStatus(m);
    }
}

// Unhides the cell, marks its area revealed and visited, and marks each linked area visited. Each
// link that was newly visited chimes once when withSound is set.
void InterfaceDungeon::RevealAt(int x, int y, bool withSound) {
    DungeonFloor& f = Floor();
    if (!DungeonFloor::InGrid(x, y)) return;
    MapCell& c = f.Cell(x, y);
    c.hidden = 0;
    MapArea* a = f.Area(c.area);
    if (a == nullptr) return;
    a->revealed = 1;
    a->unvisited = 0;
    for (int link : a->links) {
        MapArea* n = f.Area(link);
        if (n == nullptr || !n->unvisited) continue;
        n->unvisited = 0;
        if (withSound && context.sound != nullptr) context.sound->se.Play(kRevealSound, 1.0);
    }
    // Corridors have no room bounds: their cells are seen one by one.
    if (!a->isRoom) return;
    // Room bounds are inclusive: a room from (2,3) to (4,5) unhides 9 cells. Cells off the grid
    // are skipped.
    for (int ry = a->roomY0; ry <= a->roomY1; ++ry) {
        for (int rx = a->roomX0; rx <= a->roomX1; ++rx) {
            if (DungeonFloor::InGrid(rx, ry)) f.Cell(rx, ry).hidden = 0;
        }
    }
}

void InterfaceDungeon::AddFloatingText(int x, int y, const std::u16string& text) {
    DungeonFloor& f = Floor();
    FloatingText entry;
    entry.x = x;
    entry.y = y;
    // posY is fixed from the original row (y 3 gives 316). Only y moves if that row is taken.
    entry.posY = y * 72.0 + 100.0;
    entry.text = text;
    // Two names of one row float on two rows; the search is bounded by the list.
    for (std::size_t tries = 0; tries <= f.floatingTexts.size(); ++tries) {
        const bool taken = std::any_of(f.floatingTexts.begin(), f.floatingTexts.end(),
                                       [&](const FloatingText& t) { return t.y == entry.y; });
        if (!taken) break;
        entry.y -= 1;
    }
    f.floatingTexts.push_back(std::move(entry));
}

// reach is passive 7 plus 1, so with no passive the block runs from x-1 to x and y-1 to y, a 2x2
// block. A passive of 1 makes it 4x4. Nodes use only the fixed 2x2 block.
bool InterfaceDungeon::GatherAround() {
    DungeonFloor& f = Floor();
    if (f.player == nullptr || !f.player->Placed()) return true;
    const ManagerGadgetData& data = *context.data;
    const int x = f.player->x, y = f.player->y;
    const int reach = player.skill.MaxPartyPassive(7) + 1;
    const int limit = Stage().deepLevel;
    auto gatherable = [&](int cx, int cy, bool node) -> MapObject* {
        if (!IsInBounds(cx, cy)) return nullptr;
        MapObject* o = FixtureAt(f.Cell(cx, cy).fixtureId);
        if (o == nullptr || !o->active) return nullptr;
        const int individ = o->groups[0].individ;
        if (individ == kUpStairs || individ == kDownStairs) return nullptr;
        // tip separates nodes (non-zero) from plain points (zero).
        if ((o->tip != 0) != node) return nullptr;
        return Kind(*o) == kKindMaterial ? o : nullptr;
    };
    // Plain points: the block whose lower-right cell is the party's own.
    for (int cy = y - reach; cy <= y + reach - 1; ++cy) {
        for (int cx = x - reach; cx <= x + reach - 1; ++cx) {
            MapObject* o = gatherable(cx, cy, false);
            if (o == nullptr) continue;
            const bool bonus = KitRandom(100) < 25;
            // Read as the party's gathering passives are; they change nothing yet.
            (void)player.skill.MaxPartyPassive(46);
            if (bonus) (void)player.skill.MaxPartyPassive(85);
            // The stage's deepLevel caps what GatherMaterial can yield. A negative result floats
            // as "None".
            const int m = player.item.GatherMaterial(o->groups[0].enemy, bonus, o->groups[0].level, 1, limit);
            AddFloatingText(cx, cy, FormatText(u"%s", {m < 0 ? std::u16string(u"None") : data.UnitMaterial[m].GetText3()}));
            player.Refresh();
            // Deactivating the point and clearing its cell slot means it is gathered only once.
            o->active = 0;
            f.Cell(cx, cy).fixtureId = -1;
            if (context.sound != nullptr) context.sound->se.Play(kGatherSound, 1.0);
        }
    }
    // Nodes: the cells up and left of the party and its own; each scatters
    // plain points around itself.
    for (int cy = y - 1; cy <= y; ++cy) {
        for (int cx = x - 1; cx <= x; ++cx) {
            MapObject* o = gatherable(cx, cy, true);
            if (o == nullptr) continue;
            player.Refresh();
            o->active = 0;
            f.Cell(cx, cy).fixtureId = -1;
            if (context.sound != nullptr) context.sound->se.Play(kHarvestSound, 1.0);
            direct.effect.Start(kHarvestEffect, 30, cx * 72 + 136, cy * 72 - 36, 0, nullptr, nullptr, -1);
            f.harvestedCount += 1;
            const int individ = o->groups[0].individ, level = o->groups[0].level;
            bool ended = false;
            // Scatter covers the 4x4 cells from (cx-2, cy-2) to (cx+1, cy+1). Each free in-bound
            // cell other than the node gets a point when the roll is at least 60.
            for (int ny = cy - 2; ny <= cy + 1 && !ended; ++ny) {
                for (int nx = cx - 2; nx <= cx + 1; ++nx) {
                    if (KitRandom(100) < 60) continue;
                    if (nx == cx && ny == cy) continue;
                    if (!IsInBounds(nx, ny) || f.Cell(nx, ny).fixtureId != -1) continue;
                    // The new point copies the node's individ and level into the fixture pool,
                    // with tip 0. That makes it a plain point, which the next gathering picks up.
                    const int id = SpawnFoe(individ, 2, level);
                    MapObject* point = Floor().Fixture(id);
                    // When the pool has no room, this node's scatter ends. Later nodes still try
                    // their own.
                    if (id < 0 || point == nullptr) {
                        ended = true;
                        break;
                    }
                    point->tip = 0;
                    point->active = 1;
                    f.Cell(nx, ny).fixtureId = id;
                    MoveObjectTo(nx, ny, *point);
                }
            }
        }
    }
    return true;
}
