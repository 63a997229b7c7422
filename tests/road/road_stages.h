// The stages of the road a player walks between the town first entered and
// the save: a member made through the real dialogs, the cellar set out for
// from the dungeon list, a step, a gathering, a battle won by mouse with its
// level-up and chest, the way home past the result cover, and a sword made
// in the workshop. Each stage plays as a player would, with keys and clicks
// on drawn buttons, waiting on what the game shows rather than on frame
// counts, and probes what it shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "field/dungeon_floor.h"
#include "field/interface_battle.h"
#include "field/interface_dungeon.h"
#include "field/player_fields.h"
#include "framework/globals.h"
#include "framework/save_blocks.h"
#include "kit/kit.h"
#include "menus/dialog_exchange.h"
#include "tests/e2e/sample_game.h"
#include "tests/e2e/shot.h"

namespace road {

using namespace sample_game;
using Picture = std::vector<std::uint32_t>;

struct Language {
    const char* name;
    int code;        // the options' language value
    int clicks;      // clicks on the language row from English
    std::u16string playerName;   // the scenario's name for the player
    std::u16string memberName;   // typed for the first member, who then names the player
};

// What the stages hand on along the road.
struct Road {
    const Language& language;
    std::filesystem::path folder;
    Picture town;            // the town as first entered
    Picture savedTown;       // the town just before the save
    std::vector<std::uint8_t> saved;   // the game block as saved
    int material = 0;        // the UnitMaterial row gathered
    int fundsHome = 0;       // the funds once home from the cellar
    int itemSlot = 0;        // the inventory slot of the item made
};

struct Stage {
    const char* name;
    std::function<void(Road&)> play;
};

inline Player& Block() { return g_managerFile.player; }
inline int Funds() { return PlayerInt(Block(), PlayerCounter::Funds); }

// Frames after a Decide before the controller takes the next one, and
// after a direction before the next.
constexpr int kDecideGap = 10, kMoveGap = 9;

// A key held for two frames, then `after` frames more.
inline Picture Tap(int key, int after) {
    KitInjectKey(key, true);
    RunFrames(2);
    KitInjectKey(key, false);
    return RunFrames(after);
}

// Bright pixels inside a rectangle: drawn text.
inline int BrightPixels(const Picture& s, int x1, int y1, int x2, int y2) {
    int n = 0;
    if (s.empty()) return 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const std::uint32_t c = At(s, x, y);
            if (Channel(c, 0) + Channel(c, 8) + Channel(c, 16) > 600) ++n;
        }
    return n;
}

inline bool TownTakesInput() {
    const SceneRecord& main = Record(SceneId::Main);
    return main.isOpen && main.takesInput && main.menuDepth == 0 && PlayerInt(Block(), PlayerCounter::CurrentDungeon) == 0 &&
           !Record(SceneId::Message).isOpen && !Record(SceneIdMenuSelecter).isOpen &&
           !Record(SceneId::EventChoice).isOpen && !Record(SceneId::Alert).isOpen &&
           !Record(SceneId::DungeonResult).isOpen;
}

// The town has taken input for a quarter of a second: no event, question,
// notice or cover is about to come up. Notices are clicked away.
inline bool WaitForTown(int limit) {
    int still = 0;
    for (int i = 0; i < limit && still < 15; ++i) {
        RunFrames(1);
        DismissNotices();
        still = TownTakesInput() && PlayerInt(Block(), PlayerCounter::CurrentTownPlace) > 0 ? still + 1 : 0;
    }
    return still >= 15;
}

// The choice dialog of the town's and the dungeon's questions, once it
// listens: its text pages read on with Return, the cursor moved with the
// arrows onto the choice of the value, Return. False when no such question
// came up.
inline bool Choose(int value) {
    const SceneDialogSelecterFlex& dialog = g_sceneSet.dialogMenuChoice;
    const SceneRecord& record = Record(SceneIdMenuSelecter);
    const SceneGadgetSelecterFlex& ask = g_sceneSet.sceneGadget.selecterMenu;
    const auto listens = [&] { return record.isOpen && !record.closeStarted && dialog.inputLockout == 0; };
    // The choice under the mouse wins over the cursor: the mouse rests in a corner.
    KitInjectMouseMove(1275, 2);
    if (!RunUntil(listens, 300)) return false;
    for (int i = 0; i < 5 && !ask.pages.empty(); ++i) {
        Tap(KitKey::Return, kDecideGap);
        RunUntil(listens, 60);
    }
    int index = -1;
    for (int k = 0; k < dialog.ChoiceCount(); ++k)
        if (dialog.shown[static_cast<std::size_t>(k)].value == value) index = k;
    if (index < 0) return false;
    for (int i = 0; i < 12 && record.cursor[0][0] != index; ++i)
        Tap(record.cursor[0][0] < index ? KitKey::Down : KitKey::Up, kMoveGap);
    if (record.cursor[0][0] != index) return false;
    Tap(KitKey::Return, 1);
    return RunUntil([&] { return !record.isOpen; }, 120);
}

// Runs frames until the scene is open and past its opening lock-out.
// Notices that come up meanwhile are clicked away.
inline bool WaitListening(int scene, int lockout(const SceneSet&)) {
    const auto listens = [=] { return Record(scene).isOpen && !Record(scene).closeStarted && lockout(g_sceneSet) == 0; };
    for (int i = 0; i < 300 && !listens(); ++i) {
        RunFrames(1);
        DismissNotices();
    }
    return listens();
}

// ---- The town: a member made ----

inline Stage MakeMember() {
    return {"member", [](Road& road) {
                ASSERT_EQ(CharaInt(Block().roster[0], CharaField::Status), 1) << "slot 0 is open";
                // The side panel's open slot asks whether to make a member: yes.
                Click(1100, 90);
                ASSERT_TRUE(Choose(1)) << "the open slot asked nothing";
                DismissNotices();
                // The character dialog: its first look, Return, yes.
                ASSERT_TRUE(WaitListening(SceneId::Chara, [](const SceneSet& s) { return s.dialogChara.inputLockout; }));
                const DesignScreenChildRow& cell = g_managerGadgetData.DesignScreenChild[330];
                Click(cell.x + 100, cell.y + 30);
                const Picture looks = RunFrames(1);
                // The looks' grid over the town's field window.
                EXPECT_TRUE(BoxChanged(road.town, looks, cell.x, cell.y, cell.x + 200, cell.y + 60));
                RunFrames(kDecideGap);
                if (!Record(SceneIdMenuSelecter).isOpen) Tap(KitKey::Return, 1);
                ASSERT_TRUE(Choose(1)) << "no question on the look";
                ASSERT_TRUE(RunUntil([] { return !Record(SceneId::Chara).isOpen; }, 120));
                const int chosen = ChosenAppearance(g_sceneSet.param);
                EXPECT_GT(chosen, 0);
                // The name entry runs its own frames: typed from here while they
                // stand in the road's turns.
                SceneDialogInputName& entry = g_sceneSet.dialogInputName;
                ASSERT_TRUE(WaitListening(SceneId::InputName, [](const SceneSet& s) { return s.dialogInputName.inputLockout; }));
                const Picture blank = RunFrames(3);
                ASSERT_EQ(entry.entered, 0);
                KitInjectText(road.language.memberName);
                const Picture typed = RunFrames(2);
                // The typed name stands in the entry's box.
                EXPECT_GT(BrightPixels(typed, 340, 143, 640, 190), BrightPixels(blank, 340, 143, 640, 190) + 30);
                KitInjectKey(KitKey::Return, true);
                KitInjectKey(KitKey::Return, false);
                ASSERT_TRUE(RunUntil([&] { return entry.entered == 1; }, 30)) << "the name entry took no Return";
                ASSERT_TRUE(Choose(1)) << "the name was not asked about";
                // The class, then the second class.
                ASSERT_TRUE(Choose(1)) << "no class was offered";
                ASSERT_TRUE(Choose(2)) << "no second class was offered";
                ASSERT_TRUE(WaitForTown(300)) << "the town never took input after the member";
                KitInjectMouseMove(1270, 715);
                const Picture town = RunFrames(2);
                // The member's slot of the side panel shows the member now.
                EXPECT_TRUE(BoxChanged(road.town, town, 1000, 62, 1270, 118));
                const PlayerChara& m = Block().roster[0];
                EXPECT_EQ(CharaInt(m, CharaField::Status), kMemberStatusInUse);
                EXPECT_EQ(CharaInt(m, CharaField::Appearance), chosen);
                EXPECT_EQ(std::u16string(m.name), road.language.memberName);
                EXPECT_EQ(CharaInt(m, CharaField::MainClass), g_managerGadgetData.UnitCharaGinou[1].baseClass);
                EXPECT_EQ(CharaInt(m, CharaField::SubClass), g_managerGadgetData.UnitCharaGinou[2].baseClass);
                EXPECT_EQ(std::u16string(Block().playerName()), road.language.memberName);
            }};
}

// ---- The cellar ----

// The dungeon's frame takes the party's clicks.
inline bool FieldTakesInput() {
    const SceneRecord& main = Record(SceneId::Main);
    return main.isOpen && main.takesInput && Floor().built && Floor().player != nullptr &&
           !Record(SceneId::DungeonFloor).isOpen && !Record(SceneIdMenuSelecter).isOpen &&
           !Record(SceneId::Alert).isOpen && !g_sceneSet.param.battle.BattleActive;
}

// The field has taken input for a quarter of a second: the floor's title,
// a question or a notice is not about to come up. Notices are clicked away.
inline bool WaitForField(int limit) {
    int still = 0;
    for (int i = 0; i < limit && still < 15; ++i) {
        RunFrames(1);
        DismissNotices();
        still = FieldTakesInput() ? still + 1 : 0;
    }
    return still >= 15;
}

// A bare floor cell of the party's room beside it (no stairs, point or
// symbol), or false.
inline bool BareCellBeside(int* tx, int* ty) {
    const MapArea& room = Floor().areas[static_cast<std::size_t>(Dungeon().StartRoom())];
    const int sx = Floor().player->x, sy = Floor().player->y;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : steps) {
        const int x = sx + d[0], y = sy + d[1];
        if (x < room.roomX0 || x > room.roomX1 || y < room.roomY0 || y > room.roomY1) continue;
        if (Floor().Cell(x, y).fixtureId != -1 || Floor().Cell(x, y).actorId != -1) continue;
        *tx = x;
        *ty = y;
        return true;
    }
    return false;
}

// The party sent onto cell (tx, ty) by a held click on it, until it stands
// there or something (a battle, a question) takes over.
inline void WalkTo(int tx, int ty) {
    ClickCell(tx, ty);
    RunUntil([&] { return (Floor().player->x == tx && Floor().player->y == ty && Floor().player->arrived) ||
                          !FieldTakesInput(); },
             120);
}

inline Stage SetOut() {
    return {"set out", [](Road& road) {
                ASSERT_TRUE(TownTakesInput());
                KitInjectMouseMove(1270, 715);
                const Picture town = RunFrames(2);
                // "Dungeons", the harbor's first command: the list slides in.
                Click(820, 156);
                KitInjectMouseMove(1270, 715);
                const Picture list = RunFrames(40);
                ASSERT_EQ(Record(SceneId::Main).menuDepth, 1) << "the dungeon list did not open";
                EXPECT_TRUE(BoxChanged(town, list, 60, 120, 380, 156)) << "the cellar's row";
                // The cellar's row, rested on then clicked; yes to setting out.
                KitInjectMouseMove(200, 138);
                RunFrames(5);
                Click(200, 138);
                ASSERT_TRUE(Choose(1)) << "setting out was not asked about";
                ASSERT_TRUE(RunUntil([] { return PlayerInt(Block(), PlayerCounter::CurrentDungeon) == 1 && Floor().built; }, 300));
                ASSERT_TRUE(WaitForField(600)) << "the cellar's first floor never took input";
                EXPECT_EQ(PlayerInt(Block(), PlayerCounter::CurrentFloor), 1);
                KitInjectMouseMove(1270, 715);
                const Picture floor = RunFrames(2);
                // The floor is drawn in the field window where the town was.
                EXPECT_TRUE(BoxChanged(road.town, floor, 300, 150, 700, 450));
            }};
}

inline Stage Walk() {
    return {"walk", [](Road&) {
                int tx = 0, ty = 0;
                ASSERT_TRUE(BareCellBeside(&tx, &ty)) << "no bare floor beside the party";
                const int steps = Floor().counters[DungeonFloor::StepCount];
                WalkTo(tx, ty);
                EXPECT_EQ(Floor().player->x, tx);
                EXPECT_EQ(Floor().player->y, ty);
                EXPECT_EQ(Floor().counters[DungeonFloor::StepCount], steps + 1);
            }};
}

inline Stage Gather() {
    return {"gather", [](Road& road) {
                // A gathering point of glow moss beside the party, walked onto.
                int tx = 0, ty = 0;
                ASSERT_TRUE(BareCellBeside(&tx, &ty)) << "no bare floor beside the party";
                ASSERT_NE(PlaceGatheringPoint(tx, ty), nullptr);
                const int gathered = Floor().counters[DungeonFloor::GatheredCount];
                WalkTo(tx, ty);
                const Picture shown = RunFrames(30);
                EXPECT_EQ(Floor().counters[DungeonFloor::GatheredCount], gathered + 1);
                int obtained = 0;
                for (int m = 0; m < 500; ++m)
                    if (Block().materials[m].tripCount > 0) {
                        road.material = m;
                        obtained += Block().materials[m].tripCount;
                    }
                EXPECT_EQ(obtained, 1) << "one find";
                // The find's name plate floats over the party: dark blue, not the brown floor.
                const std::uint32_t plate = At(shown, 400, 262);
                EXPECT_GT(plate & 0xFF, (plate >> 16) & 0xFF) << std::hex << plate;
            }};
}


// ---- A battle ----

inline InterfaceBattle& Battle() { return g_sceneSet.main.battle; }
inline BattleRequest& BattleState() { return g_sceneSet.param.battle; }

// The battle waits for the fight command.
inline bool AwaitsCommand() {
    return !BattleState().turnReady && Battle().Phase() == BattlePhase::TurnRunning && Battle().script.queue.empty();
}

inline Stage Fight() {
    return {"battle", [](Road&) {
                // A symbol of two rats beside the party, walked into.
                int tx = 0, ty = 0;
                ASSERT_TRUE(BareCellBeside(&tx, &ty)) << "no bare floor beside the party";
                const int id = Dungeon().SpawnFoe(11, 1, 1);
                ASSERT_GE(id, 0);
                MapObject& foe = Floor().actors[static_cast<std::size_t>(id)];
                foe.groups[0].individ = 11;
                foe.groups[0].level = 1;
                foe.groups[0].count = 2;
                foe.groups[0].meanCount = 1;
                for (std::size_t g = 1; g < 3; ++g) foe.groups[g].count = 0;
                Dungeon().MoveObjectTo(tx, ty, foe);
                const int won = PlayerInt(Block(), PlayerCounter::BattlesWon);
                const int level = CharaInt(Block().roster[0], CharaField::Level);
                const int experience = CharaInt(Block().roster[0], CharaField::Experience);
                ClickCell(tx, ty);
                ASSERT_TRUE(RunUntil([] { return BattleState().drawReady != 0; }, 300)) << "no battle started";
                ASSERT_TRUE(RunUntil([] { return Battle().commandOffset == 0 && AwaitsCommand(); }, 600))
                    << "the battle never asked for a command";
                const Picture panels = RunFrames(2);
                // The command panel's buttons at the right with their captions.
                EXPECT_GT(BrightPixels(panels, 760, 110, 980, 170), 20);
                // The speed up by the wheel over its switch, the automatic mode on
                // over its own, then the fight command whenever the battle waits for it.
                const auto wheelOver = [](const UIButton& b, int notches) {
                    KitInjectMouseMove((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
                    RunFrames(3);
                    for (int n = 0; n < notches; ++n) {
                        KitInjectMouseWheel(1);
                        RunFrames(4);
                    }
                };
                wheelOver(Battle().buttons4[0], 2);
                EXPECT_EQ(System().options[SystemSave::kOptionBattleSpeed], 2);
                wheelOver(Battle().buttons3[0], 1);
                EXPECT_EQ(System().options[SystemSave::kOptionBattleAuto], 1);
                for (int i = 0; i < 4000 && Battle().Phase() < BattlePhase::Results; ++i) {
                    if (AwaitsCommand()) PumpedClick(865, 138);
                    RunFrames(1);
                }
                ASSERT_EQ(Battle().Phase(), BattlePhase::Results) << "phase " << Battle().Phase();
                EXPECT_EQ(BattleState().outcome, kBattleVictory);
                // The level-up dialog counts the experience in.
                const SceneRecord& levelUp = Record(SceneId::LvUp);
                ASSERT_TRUE(RunUntil([&] { return levelUp.isOpen != 0; }, 600)) << "no level-up dialog";
                const Picture counting = RunFrames(40);
                const std::uint32_t cell = At(counting, 100, 100);
                EXPECT_GT(Channel(cell, 0), Channel(cell, 16)) << "the member's cell on the band " << std::hex << cell;
                ASSERT_TRUE(RunUntil([&] { return levelUp.isOpen == 0; }, 2000));
                const PlayerChara& m = Block().roster[0];
                EXPECT_TRUE(CharaInt(m, CharaField::Level) > level || CharaInt(m, CharaField::Experience) > experience)
                    << "the experience was counted in";
                // The chest: opened by its button, what it held confirmed by clicks.
                ASSERT_TRUE(RunUntil([] { return Battle().resultOffset == 0 && Battle().buttons5[0].placed; }, 400));
                const Picture chest = RunFrames(5);
                EXPECT_TRUE(Near(At(chest, 60, 60), 0x7A4A1E, 8)) << "the closed chest " << std::hex << At(chest, 60, 60);
                const UIButton& open = Battle().buttons5[0];
                PumpedClick((open.x1 + open.x2) / 2, (open.y1 + open.y2) / 2);
                RunFrames(kDecideGap);
                for (int i = 0; i < 3 && !Battle().chest->chestOpened; ++i) {
                    PumpedClick(600, 620);   // no button there: go on
                    RunFrames(kDecideGap);
                }
                ASSERT_EQ(Battle().chest->chestOpened, 1) << "the chest was not opened";
                const Picture opened = RunFrames(2);
                EXPECT_TRUE(Near(At(opened, 60, 60), 0xE0B040, 8)) << "the open chest " << std::hex << At(opened, 60, 60);
                for (int i = 0; i < 6 && BattleState().BattleActive; ++i) {
                    PumpedClick(600, 620);   // no button there: go on
                    RunUntil([] { return !BattleState().BattleActive; }, 40);
                }
                ASSERT_TRUE(RunUntil([] { return !BattleState().BattleActive; }, 300)) << "the battle never ended";
                ASSERT_TRUE(WaitForField(300)) << "the floor never took input after the battle";
                EXPECT_EQ(PlayerInt(Block(), PlayerCounter::BattlesWon), won + 1);
                EXPECT_GT(Block().kills[11], 0);
            }};
}

// ---- Home ----

inline Stage WayHome() {
    return {"way home", [](Road& road) {
                // The way out of the first floor: the up stairs, walked onto.
                MapObject* stairs = FixtureOf(InterfaceDungeon::kUpStairs);
                ASSERT_NE(stairs, nullptr);
                ASSERT_EQ(stairs->active, 1);
                const int tx = stairs->x, ty = stairs->y;
                for (int i = 0; i < 4 && !Record(SceneIdMenuSelecter).isOpen; ++i) {
                    WalkTo(tx, ty);
                    RunFrames(10);
                }
                ASSERT_EQ(Floor().player->x, tx) << Floor().player->y << " " << ty;
                ASSERT_EQ(Floor().player->y, ty);
                // Leave the cellar: its result cover tallies the trip.
                const int before = Funds();
                ASSERT_TRUE(Choose(2)) << "the way out asked nothing";
                const SceneRecord& result = Record(SceneId::DungeonResult);
                ASSERT_TRUE(RunUntil([&] { return result.isOpen != 0; }, 120)) << "no result cover";
                const Picture tally = RunFrames(260);
                EXPECT_GT(BrightPixels(tally, 300, 150, 980, 560), 100) << "the tally's lines";
                ASSERT_TRUE(WaitForTown(1200)) << "the town never took input after the way home";
                EXPECT_EQ(PlayerInt(Block(), PlayerCounter::CurrentDungeon), 0);
                const MaterialRecord& m = Block().materials[road.material];
                EXPECT_EQ(m.tripCount, 0);
                EXPECT_EQ(m.storedCount, 1) << "the find is kept in the town";
                EXPECT_GE(Funds(), before);
                road.fundsHome = Funds();
            }};
}

// ---- The workshop ----

inline Stage Shop() {
    return {"shop", [](Road& road) {
                constexpr int kShortSword = 1;
                KitInjectMouseMove(1270, 715);
                const Picture town = RunFrames(2);
                // The harbor's fourth command opens the crafting list; the short sword is its first row.
                Click(820, 130 + 62 * 3 + 26);
                KitInjectMouseMove(1270, 715);
                const Picture list = RunFrames(40);
                ASSERT_EQ(Record(SceneId::Main).menuDepth, 1) << "the crafting list did not open";
                EXPECT_EQ(g_sceneSet.main.itemList.listId, 60);
                EXPECT_TRUE(BoxChanged(town, list, 130, 150, 390, 188)) << "the short sword's row";
                int owned = 0;
                for (const InventorySlot& slot : Block().inventory) owned += slot.item == kShortSword;
                ASSERT_GE(road.fundsHome, 100) << "the funds pay for the sword";
                Click(260, 168);
                ASSERT_TRUE(Choose(1)) << "making the sword was not asked about";
                RunFrames(5);
                EXPECT_EQ(Funds(), road.fundsHome - 100);
                int now = 0;
                for (int s = 249; s >= 1; --s)
                    if (Block().inventory[s].item == kShortSword) {
                        ++now;
                        if (road.itemSlot == 0) road.itemSlot = s;
                    }
                EXPECT_EQ(now, owned + 1) << "one sword more";
                // A right click closes the list.
                Click(1270, 715, 2);
                ASSERT_TRUE(WaitForTown(120)) << "the town never took input after the workshop";
            }};
}

}  // namespace road
