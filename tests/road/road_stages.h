// The stages of the road a player walks between the town first entered and
// the save: a member made through the real dialogs, the cellar set out for
// from the dungeon list, a step, the nearest plain wandering symbol of the
// floor walked into and beaten by mouse with the battle's level-up and chest
// (a lost battle, or a chest's trap that fells the party or ends the
// expedition, carries it home, where the inn revives the member and the party
// sets out again; a hurt member rests in the town first), a walk by mouse to
// one of the floor's own gathering points, the walk back to the stairs, the
// way home past the result cover, a look into Market Row with a share paid
// into a fund, the cellar again for the boss the fund office told of, home to
// the fund's payout, and a sword made in the workshop. Each stage plays
// as a player would, with keys and clicks on drawn buttons, waiting on what
// the game shows rather than on frame counts, and probes what it shows. The way back to the title, a new game from it
// and the load of the saved cell are here too, for the roads that load a game.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "field/dungeon/dungeon_floor.h"
#include "field/battle/interface_battle.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "framework/save_blocks.h"
#include "kit/kit.h"
#include "menus/base/dialog_exchange.h"
#include "tests/common/floor_way.h"
#include "tests/e2e/sample_game.h"
#include "tests/e2e/shot.h"

namespace road {

using namespace sample_game;
using Picture = std::vector<std::uint32_t>;

struct Language {
    const char* name;
    int code;        // the options' language value
    int clicks;      // clicks on the language row from English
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
    int carried = 0;         // units of it carried out of the cellar (the chest may add some)
    int battles = 0;         // battles fought and won on the road
    int gatheredInAll = 0;   // units of it ever found: a chest's trap may have taken some since
    int fundsHome = 0;       // the funds once home for the workshop
    int itemSlot = 0;        // the inventory slot of the item made
    int level = 0;           // the member's level after the battle, its chest's trap included
    int risen = 0;           // the level the cellar's battle lifted the member to
    std::vector<std::int32_t> kills;   // the kill tally after the battle, by enemy kind
    int stored = 0;          // units of it kept in the town once home
    int lost = 0;            // battles lost on the road
    int battlesAtInvesting = 0;   // battles won before the fund was paid into
    int funds = 0;           // the funds as the road last left the town
};

struct Stage {
    const char* name;
    std::function<void(Road&)> play;
};

inline int Funds() { return PlayerInt(Block(), PlayerCounter::Funds); }

// Frames after a Decide before the controller takes the next one, and
// after a direction before the next.
constexpr int kDecideGap = 10, kMoveGap = 9;

// A key held for two frames, then `after` frames more.
inline Picture Tap(int key, int after) {
    KitInjectKey(key, true);
    StepFrames(2);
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

// Saves a stage's picture for a look by eye, when GALVORNE_SHOTS names a
// folder: <folder>/road_<language>_<name>.png.
inline void LookShot(const Road& road, const char* name, const Picture& s) {
    const char* folder = std::getenv("GALVORNE_SHOTS");
    if (folder == nullptr || s.empty()) return;
    Picture opaque = s;
    for (auto& px : opaque) px |= 0xFF000000u;
    KitWritePngFile(std::string(folder) + "/road_" + road.language.name + "_" + name + ".png", 1280, 720, opaque);
}

// The town place's command button of that row clicked, and the side list
// it opens slid in: its picture.
inline Picture OpenSideList(const Road& road, int row, const char* shot) {
    Click(820, 130 + 62 * row + 26);
    KitInjectMouseMove(1270, 715);
    const Picture list = RunFrames(40);
    LookShot(road, shot, list);
    return list;
}

inline bool TownTakesInput() {
    const SceneRecord& main = Record(SceneId::Main);
    return main.isOpen && main.takesInput && main.menuDepth == 0 && PlayerInt(Block(), PlayerCounter::CurrentDungeon) == 0 &&
           !Record(SceneId::Message).isOpen && !Record(SceneIdMenuSelecter).isOpen &&
           !Record(SceneId::EventChoice).isOpen && !Record(SceneId::Alert).isOpen &&
           !Record(SceneId::DungeonResult).isOpen;
}

// The town has taken input for a quarter of a second: no event, question,
// notice or cover is about to come up. Talks are read on and notices
// clicked away, as a player does.
inline bool WaitForTown(int limit) {
    int still = 0;
    TalkReader reader;
    for (int i = 0; i < limit && still < 15; ++i) {
        i += reader.Step() - 1;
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
        StepFrames(1);
        DismissNotices();
    }
    return listens();
}

// ---- Saves ----

constexpr int kSavedCell = 7;   // the save screen's cell the road saves in

// The save or load screen has read its previews and takes input.
inline bool WaitForFileScreen(const SceneDialogFile& screen) {
    return RunUntil([&] { return screen.saveMenu.ready != 0 && screen.inputLockout == 0; }, 300);
}

// Cell 7 of the save or load screen reached with the arrows and decided.
inline bool DecideSavedCell(int scene) {
    Tap(KitKey::Down, kMoveGap);
    Tap(KitKey::Down, kMoveGap);
    Tap(KitKey::Right, kMoveGap);
    if (Record(scene).cursor[0][0] != kSavedCell) return false;
    Tap(KitKey::Return, 1);
    return true;
}

// Escape from anywhere in a game back to the title, past its "press any
// key"; the title's picture then.
inline Picture QuitToTheTitle() {
    // In a game Escape asks first, on "No"; "Yes" drops the game.
    Tap(KitKey::Escape, 1);
    EXPECT_TRUE(Choose(1)) << "Escape asked nothing";
    StepFrames(38);
    EXPECT_EQ(Record(SceneIdTitle).isOpen, 1);
    return Tap(KitKey::Return, 13);
}

// From the title standing still: "Load", cell 7, yes, and the loaded town
// once it takes input.
inline void LoadTheSavedCell() {
    Tap(KitKey::Return, 28);
    Tap(KitKey::Down, 11);
    Tap(KitKey::Down, 12);
    Tap(KitKey::Return, 1);
    ASSERT_TRUE(WaitForFileScreen(g_sceneSet.dialogFileLoad)) << "the load screen never took input";
    ASSERT_TRUE(DecideSavedCell(SceneId::FileLoad));
    ASSERT_TRUE(Choose(1)) << "loading was not asked about";
    ASSERT_TRUE(WaitForTown(300)) << "the loaded town never took input";
}

// From the title standing still, a new game; the skip question, once the
// prologue has been read, is answered "play it".
inline void StartNewGame() {
    ASSERT_EQ(Record(SceneIdTitle).isOpen, 1) << "not on the title";
    Record(SceneId::Start).openRequest = 1;
    ASSERT_TRUE(RunUntil([] { return Record(SceneIdMenuSelecter).isOpen || Record(SceneId::Message).isOpen; }, 200));
    if (Record(SceneIdMenuSelecter).isOpen) {
        ASSERT_TRUE(Choose(2)) << "the skip question";
    }
}

// ---- The town: a member made ----

inline Stage MakeMember() {
    return {"member", [](Road& road) {
                ASSERT_EQ(CharaInt(Block().roster[0], CharaField::Status), 1) << "slot 0 is open";
                // The side panel's open slot asks whether to make a member: yes.
                Click(1100, 59);
                ASSERT_TRUE(Choose(1)) << "the open slot asked nothing";
                DismissNotices();
                // The character dialog: its first look, Return, yes.
                ASSERT_TRUE(WaitListening(SceneId::Chara, [](const SceneSet& s) { return s.dialogChara.inputLockout; }));
                const DesignScreenChildRow& cell = g_managerGadgetData.DesignScreenChild[330];
                Click(cell.x + 100, cell.y + 30);
                const Picture looks = RunFrames(1);
                LookShot(road, "looks", looks);
                // The looks' grid over the town's field window.
                EXPECT_TRUE(BoxChanged(road.town, looks, cell.x, cell.y, cell.x + 200, cell.y + 60));
                StepFrames(kDecideGap);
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
                LookShot(road, "blank", blank);
                ASSERT_EQ(entry.entered, 0);
                KitInjectText(road.language.memberName);
                const Picture typed = RunFrames(2);
                LookShot(road, "typed", typed);
                // The typed name stands in the entry's box.
                EXPECT_GT(BrightPixels(typed, 340, 143, 640, 190), BrightPixels(blank, 340, 143, 640, 190) + 30);
                KitInjectKey(KitKey::Return, true);
                KitInjectKey(KitKey::Return, false);
                ASSERT_TRUE(RunUntil([&] { return entry.entered == 1; }, 30)) << "the name entry took no Return";
                ASSERT_TRUE(Choose(1)) << "the name was not asked about";
                // The class, then the second class.
                ASSERT_TRUE(Choose(1)) << "no class was offered";
                ASSERT_TRUE(Choose(2)) << "no second class was offered";
                // The first member signs the guild's book and opens Market Row: five lines.
                ASSERT_TRUE(WaitForTown(1200)) << "the town never took input after the member";
                EXPECT_EQ(Block().eventSeen[1645], 1) << "the first member's event";
                EXPECT_EQ(Block().eventSeen[85], 1) << "Market Row opened";
                // The command buttons slide back in after the talk.
                StepFrames(60);
                KitInjectMouseMove(1270, 715);
                const Picture town = RunFrames(2);
                LookShot(road, "town", town);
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

// The floor is built and its fade has run out: the floor itself is drawn.
inline bool FloorShown() {
    const int* fade = g_sceneSet.param.FieldFade;
    return Floor().built && Floor().player != nullptr && fade[0] == 0 && fade[1] == 0 && fade[2] == 0;
}

// The dungeon's frame takes the party's clicks, on a floor the player sees.
inline bool FieldTakesInput() {
    const SceneRecord& main = Record(SceneId::Main);
    return main.isOpen && main.takesInput && FloorShown() &&
           !Record(SceneId::DungeonFloor).isOpen && !Record(SceneIdMenuSelecter).isOpen &&
           !Record(SceneId::Alert).isOpen && !g_sceneSet.param.battle.BattleActive;
}

// The field has taken input for a quarter of a second: the floor's title,
// a question or a notice is not about to come up. Notices are clicked away.
inline bool WaitForField(int limit) {
    int still = 0;
    for (int i = 0; i < limit && still < 15; ++i) {
        StepFrames(1);
        DismissNotices();
        still = FieldTakesInput() ? still + 1 : 0;
    }
    return still >= 15;
}


// The party sent onto cell (tx, ty) by a held click on it, until it stands
// there or something (a battle, a question) takes over.
inline void WalkTo(int tx, int ty) {
    ClickCell(tx, ty);
    RunUntil([&] { return (Floor().player->x == tx && Floor().player->y == ty && Floor().player->arrived) ||
                          !FieldTakesInput(); },
             120);
}

// ---- Walking across the floor by mouse ----
//
// The game walks the party toward the clicked cell a row, then a column at a
// time, and stops at rock; it plans no way round. A player clicks along the
// way; so does the road: it plans the way with a search over the floor's
// cells and holds the button on the next cell of it, planned again at every
// cell the party reaches, as the symbols move with each step.

using CellAt = FloorCell;

inline bool Walkable(int x, int y) { return Dungeon().CanPlayerEnter(x, y) == 1; }

// An active object of the floor of the UnitEnemy kind (3 gathering point,
// 4 wandering symbol), or a stairway or exit (kind 2).
inline bool IsKind(const MapObject& o, int kind) {
    return o.active && o.Placed() && g_managerGadgetData.UnitEnemy[o.groups[0].enemy].kind == kind;
}
constexpr int kKindExit = 2, kKindPoint = 3, kKindSymbol = 4;

inline MapObject* FixtureOn(int x, int y) {
    if (!Dungeon().IsInBounds(x, y)) return nullptr;
    return Dungeon().FixtureAt(Floor().Cell(x, y).fixtureId);
}

// The gathering points the party takes standing on (x, y): its own cell's
// and those up and to the left of it, more with the party's reach.
inline int PointsGatheredAt(int x, int y) {
    const int reach = Dungeon().player.skill.MaxPartyPassive(7) + 1;
    int n = 0;
    for (int cy = y - reach; cy <= y + reach - 1; ++cy)
        for (int cx = x - reach; cx <= x + reach - 1; ++cx)
            if (const MapObject* o = FixtureOn(cx, cy); o != nullptr && IsKind(*o, kKindPoint)) ++n;
    return n;
}

// The wandering symbols standing on the floor; an episode's boss, who
// stands still and is met on purpose, is not one of them.
inline std::vector<const MapObject*> Symbols() {
    std::vector<const MapObject*> out;
    for (int id : Dungeon().actorPool.Used()) {
        const MapObject& o = Floor().actors[static_cast<std::size_t>(id)];
        if (&o != Floor().player && IsKind(o, kKindSymbol) && !o.episodeBattle) out.push_back(&o);
    }
    return out;
}

// Cells from a symbol to (x, y), the fewest of all; a large number without symbols.
inline int SymbolDistance(int x, int y) {
    int nearest = 1000;
    for (const MapObject* o : Symbols()) nearest = std::min(nearest, std::abs(o->x - x) + std::abs(o->y - y));
    return nearest;
}

// Cells from a strong symbol to (x, y), the fewest; a large number without one.
inline int StrongSymbolDistance(int x, int y) {
    int nearest = 1000;
    for (const MapObject* o : Symbols())
        if (o->strong) nearest = std::min(nearest, std::abs(o->x - x) + std::abs(o->y - y));
    return nearest;
}

// The shortest way from the party over cells that `pass` lets through to a
// cell `goal` holds for (the goal itself need not pass); empty when there is none.
inline std::vector<CellAt> WayTo(const std::function<bool(int, int)>& goal, const std::function<bool(int, int)>& pass) {
    return FloorWay(Dungeon(), {Floor().player->x, Floor().player->y}, goal, pass);
}

// The floor as text for a failure's message: # rock, . floor, P the party,
// S symbols, g gathering points, < > stairs and exits.
inline std::string FloorPicture() {
    std::string out;
    for (int y = 0; Dungeon().IsInBounds(0, y); ++y) {
        for (int x = 0; Dungeon().IsInBounds(x, y); ++x) {
            char c = Walkable(x, y) ? '.' : '#';
            if (const MapObject* o = FixtureOn(x, y)) c = IsKind(*o, kKindPoint) ? 'g' : IsKind(*o, kKindExit) ? '>' : c;
            if (Dungeon().ActorAt(Floor().Cell(x, y).actorId) != nullptr) c = 'S';
            if (Floor().player->x == x && Floor().player->y == y) c = 'P';
            out += c;
        }
        out += '\n';
    }
    return out;
}

// Where the pointer rests over cell (x, y) of the floor as it is scrolled now.
inline void PointAtCell(const CellAt& c) {
    KitInjectMouseMove(static_cast<int>(DungeonFloor::CellPixelX(c.x) + 36 - Dungeon().scrollX),
                       static_cast<int>(DungeonFloor::CellPixelY(c.y) + 36 - Dungeon().scrollY));
}

// The party walked with the left button held, one planned cell at a time,
// until `done` holds (true) or no way is left or the field stops taking the
// walk (false). `plan` gives the way from where the party stands. A held
// button that has not moved the party for a while (the click fell on the
// frame a talk or notice took the field) is let go and pressed again, on a
// way planned afresh.
inline bool WalkAlong(const std::function<std::vector<CellAt>()>& plan, const std::function<bool()>& done,
                      int limit = 1500) {
    constexpr int kStillFrames = 30;
    const auto party = []() -> const MapObject& { return *Floor().player; };
    CellAt aim{-1, -1};
    bool held = false;
    int still = 0;
    const auto letGo = [&] {
        if (held) KitInjectMouseButton(1, false);
        held = false;
    };
    for (int i = 0; i < limit && !done(); ++i) {
        if (!FieldTakesInput()) {
            // A talk, notice or fade holds the field; the click that closes a
            // notice lets go of the button too. The walk goes on after it.
            letGo();
            DismissNotices();
            StepFrames(1);
            continue;
        }
        const MapObject& at = party();
        if (at.arrived && at.x == aim.x && at.y == aim.y) still = 0;
        else if (at.arrived && ++still >= kStillFrames) {
            letGo();
            still = 0;
            aim = {-1, -1};
        }
        if (aim.x < 0 || (at.arrived && at.x == aim.x && at.y == aim.y)) {
            const std::vector<CellAt> way = plan();
            if (way.empty()) break;
            aim = way.front();
        }
        PointAtCell(aim);
        if (!held) {
            KitInjectMouseButton(1, true);
            held = true;
        }
        StepFrames(1);
    }
    letGo();
    StepFrames(1);
    return done();
}

// WalkAlong where the way may cross stairs: each time the party steps on
// them and their question opens, it answers stay and walks on.
inline bool WalkOverStairs(const std::function<std::vector<CellAt>()>& plan, const std::function<bool()>& done) {
    const auto asked = [] { return Record(SceneIdMenuSelecter).isOpen != 0; };
    for (int leg = 0; leg < 4; ++leg) {
        if (WalkAlong(plan, [&] { return done() || asked(); }) && done()) return true;
        if (!asked()) return false;
        EXPECT_TRUE(Choose(3)) << "the stairs' question had no answer to stay";
        if (!WaitForField(300)) return false;
    }
    return done();
}

// A bare floor cell beside the party (no stairs, point or symbol on it, no
// point gathered from it), or false.
inline bool BareCellBeside(int* tx, int* ty) {
    const int sx = Floor().player->x, sy = Floor().player->y;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : steps) {
        const int x = sx + d[0], y = sy + d[1];
        if (!Walkable(x, y) || FixtureOn(x, y) != nullptr || PointsGatheredAt(x, y) != 0) continue;
        if (Floor().Cell(x, y).actorId != -1) continue;
        *tx = x;
        *ty = y;
        return true;
    }
    return false;
}

// The fund office's greeting, which tells of the cellar's boss.
constexpr int kToldOfTheBoss = 87;

inline Stage SetOut() {
    return {"set out", [](Road& road) {
                ASSERT_TRUE(TownTakesInput());
                KitInjectMouseMove(1270, 715);
                const Picture town = RunFrames(2);
                // "Dungeons", the harbor's first command: the list slides in.
                const Picture list = OpenSideList(road, 0, "list");
                ASSERT_EQ(Record(SceneId::Main).menuDepth, 1) << "the dungeon list did not open";
                EXPECT_TRUE(BoxChanged(town, list, 60, 120, 380, 156)) << "the cellar's row";
                // The cellar's row, rested on then clicked; yes to setting out.
                KitInjectMouseMove(200, 138);
                StepFrames(5);
                Click(200, 138);
                ASSERT_TRUE(Choose(1)) << "setting out was not asked about";
                ASSERT_TRUE(RunUntil([] { return PlayerInt(Block(), PlayerCounter::CurrentDungeon) == 1 && Floor().built; }, 300));
                ASSERT_TRUE(WaitForField(600)) << "the cellar's first floor never took input";
                EXPECT_EQ(PlayerInt(Block(), PlayerCounter::CurrentFloor), 1);
                KitInjectMouseMove(1270, 715);
                const Picture floor = RunFrames(2);
                LookShot(road, "floor", floor);
                // The floor is drawn in the field window where the town was.
                EXPECT_TRUE(BoxChanged(road.town, floor, 300, 150, 700, 450));
                // The Spore Mother waits there once the fund office has told of her.
                EXPECT_EQ(Floor().episodeFoes.empty(), Block().eventSeen[kToldOfTheBoss] == 0);
            }};
}

// Stairs beside the party with no symbol on them, or false.
inline bool StairsBeside(int* tx, int* ty) {
    const int sx = Floor().player->x, sy = Floor().player->y;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : steps) {
        const int x = sx + d[0], y = sy + d[1];
        const MapObject* fixture = FixtureOn(x, y);
        if (!Walkable(x, y) || fixture == nullptr || !IsKind(*fixture, kKindExit)) continue;
        if (Floor().Cell(x, y).actorId != -1) continue;
        *tx = x;
        *ty = y;
        return true;
    }
    return false;
}

inline Stage Walk() {
    return {"walk", [](Road&) {
                // One step: onto bare floor, or where the party arrived in a
                // dead end, onto the stairs beside it, staying when asked.
                int tx = 0, ty = 0;
                const bool bare = BareCellBeside(&tx, &ty);
                if (!bare) {
                    ASSERT_TRUE(StairsBeside(&tx, &ty)) << "no floor beside the party";
                }
                const int steps = Floor().stepCount;
                if (bare) {
                    WalkTo(tx, ty);
                } else {
                    ClickCell(tx, ty);
                    ASSERT_TRUE(RunUntil([] { return Record(SceneIdMenuSelecter).isOpen != 0; }, 200))
                        << "the stairs did not ask";
                    EXPECT_TRUE(Choose(3)) << "the stairs' question had no answer to stay";
                    ASSERT_TRUE(WaitForField(300));
                }
                EXPECT_EQ(Floor().player->x, tx);
                EXPECT_EQ(Floor().player->y, ty);
                EXPECT_EQ(Floor().stepCount, steps + 1);
            }};
}

// Cells the road walks over on the way somewhere else: no stairs, exit or
// gathering point on or up-left of them, and at least `keep` cells from
// every symbol.
inline bool PassesBy(int x, int y, int keep) {
    return FixtureOn(x, y) == nullptr && PointsGatheredAt(x, y) == 0 && SymbolDistance(x, y) >= keep;
}

// The way to a goal cell past the symbols, kept two cells off them where the
// floor allows. A symbol moves a cell after each step of the party, so a
// first step two cells off every symbol is safe: where none is left on the
// way, the party steps aside and back until the symbol has moved on.
inline std::vector<CellAt> WayPastSymbols(const std::function<bool(int, int)>& goal) {
    for (int keep : {3, 2}) {
        std::vector<CellAt> way = WayTo(goal, [keep](int x, int y) { return PassesBy(x, y, keep); });
        if (!way.empty()) return way;
    }
    std::vector<CellAt> way = WayTo(goal, [](int x, int y) { return PassesBy(x, y, 1); });
    if (!way.empty() && SymbolDistance(way[0].x, way[0].y) >= 2) return way;
    // The step aside with the most room behind it (no dead end to be caught
    // in), then the farthest from the symbols.
    const CellAt at{Floor().player->x, Floor().player->y};
    const auto room = [at](CellAt from) {
        std::vector<CellAt> seen{at, from};
        for (std::size_t i = 1; i < seen.size() && seen.size() < 6; ++i)
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const CellAt next{seen[i].x + dx, seen[i].y + dy};
                if (Walkable(next.x, next.y) && std::find(seen.begin(), seen.end(), next) == seen.end())
                    seen.push_back(next);
            }
        return static_cast<int>(seen.size());
    };
    CellAt aside{-1, -1};
    int best = -1;
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const CellAt c{at.x + dx, at.y + dy};
        if (!Walkable(c.x, c.y) || !PassesBy(c.x, c.y, 2)) continue;
        const int score = room(c) * 100 + SymbolDistance(c.x, c.y);
        if (score > best) {
            best = score;
            aside = c;
        }
    }
    if (aside.x >= 0) return {aside};
    if (!way.empty()) return way;
    // Hemmed in: any step off the symbols, as a player would chance it.
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        if (Walkable(at.x + dx, at.y + dy) && PassesBy(at.x + dx, at.y + dy, 1)) return {{at.x + dx, at.y + dy}};
    return {};
}

inline BattleRequest& BattleState();
inline void PlayBattleOut(Road& road);

inline Stage Gather() {
    return {"gather", [](Road& road) {
                // The nearest of the floor's own gathering points, walked to by mouse past
                // the symbols; it is gathered from its cell or the cells right and below it.
                int gathered = 0;
                // The battle's chest may have filled the bag already: the find is what grows.
                std::vector<std::int32_t> carried;
                CellAt point{-1, -1};
                const auto plan = [&point] {
                    const auto goal = [](int x, int y) {
                        const MapObject* on = FixtureOn(x, y);
                        return PointsGatheredAt(x, y) == 1 && (on == nullptr || IsKind(*on, kKindPoint)) &&
                               SymbolDistance(x, y) >= 2;
                    };
                    // Where the stairs close the only way out, the party crosses them.
                    const auto offStairs = [](int x, int y) {
                        const MapObject* on = FixtureOn(x, y);
                        return on == nullptr || !IsKind(*on, kKindExit);
                    };
                    std::vector<CellAt> way = WayTo(goal, offStairs).empty()
                                                  ? WayTo(goal, [](int x, int y) { return SymbolDistance(x, y) >= 1; })
                                                  : WayPastSymbols(goal);
                    if (!way.empty())
                        for (int cy = way.back().y - 1; cy <= way.back().y; ++cy)
                            for (int cx = way.back().x - 1; cx <= way.back().x; ++cx)
                                if (const MapObject* o = FixtureOn(cx, cy); o != nullptr && IsKind(*o, kKindPoint))
                                    point = {cx, cy};
                    return way;
                };
                const auto meets = [] { return BattleState().encounterArmed != 0 || BattleState().BattleActive != 0; };
                // A symbol that walks into the party on the way, or before the find's
                // name plate has faded in, is fought, as a player would, and the party
                // goes for a point again.
                Picture shown;
                const SceneGadgetBackground& talkBackground = g_sceneSet.sceneGadget.background2;
                for (int tries = 0;; ++tries) {
                    ASSERT_LT(tries, 4) << "a symbol came between the party and every find";
                    gathered = Floor().gatheredCount;
                    carried.clear();
                    for (const MaterialRecord& m : Block().materials) carried.push_back(m.tripCount);
                    const bool done = WalkOverStairs(plan, [&] { return Floor().gatheredCount > gathered || meets(); });
                    ASSERT_TRUE(done) << "no gathering point reached\n" << FloorPicture();
                    // A talk that closes over the floor leaves its background up for 30
                    // frames: the plate is looked for once the field shows again.
                    for (int frame = 0; (frame < 30 || (frame < 90 && talkBackground.phase1 > 0)) && !meets(); ++frame)
                        shown = RunFrames(1);
                    if (!meets()) break;
                    ASSERT_NO_FATAL_FAILURE(PlayBattleOut(road));
                }
                LookShot(road, "shown", shown);
                EXPECT_EQ(Floor().gatheredCount, gathered + 1);
                int obtained = 0;
                for (int m = 0; m < 500; ++m)
                    if (Block().materials[m].tripCount > carried[static_cast<std::size_t>(m)]) {
                        road.material = m;
                        obtained += Block().materials[m].tripCount - carried[static_cast<std::size_t>(m)];
                    }
                EXPECT_EQ(obtained, 1) << "one find";
                // The find's name plate floats over the point, a row higher for each
                // plate still floating on its row (one from the way to the battle):
                // dark blue, not the brown floor.
                ASSERT_FALSE(Floor().floatingTexts.empty()) << "no name plate";
                const FloatingText& name = Floor().floatingTexts.back();
                EXPECT_EQ(name.x, point.x);
                EXPECT_LE(name.y, point.y);
                const int sy = static_cast<int>(DungeonFloor::CellPixelY(name.y) - Dungeon().scrollY);
                // Its dark blue band in the rows over the point (the rock, the
                // floor and the veil of unseen cells are not that blue; the
                // mini map at the left is left out).
                int bluish = 0;
                for (int y = std::max(0, sy - 200); y < std::min(540, sy + 40); ++y)
                    for (int x = 240; x < 980; ++x) {
                        const std::uint32_t c = At(shown, x, y);
                        bluish += (c & 0xFF) > ((c >> 16) & 0xFF) + 4 && ((c >> 8) & 0xFF) < 60;
                    }
                EXPECT_GE(bluish, 1000) << "no dark blue name plate over the point";
            }};
}


// ---- A battle ----

inline InterfaceBattle& Battle() { return g_sceneSet.main.battle; }
inline BattleRequest& BattleState() { return g_sceneSet.param.battle; }

// The battle waits for the fight command.
inline bool AwaitsCommand() {
    return !BattleState().turnReady && Battle().Phase() == BattlePhase::TurnRunning && Battle().script.queue.empty();
}

// The level the level-up dialog counts a member of `level` with `experience`
// up to: it passes each threshold, (level + 1) x 100, only when above it.
inline int LevelAfter(int level, long long experience) {
    while (experience > (level + 1LL) * 100) {
        experience -= (level + 1LL) * 100;
        ++level;
    }
    return level;
}

// A chest trap's effect that takes a level from the member it hits.
constexpr int kTrapDrainsLevel = 5;

inline bool PlainSymbolsLeft() {
    for (const MapObject* o : Symbols())
        if (!o->strong) return true;
    return false;
}

inline void ComeDownAgain(Road& road);

// The member has lost half its hit points or more.
inline bool MemberHurt() {
    const PlayerChara& m = Block().roster[0];
    return MemberHp(m) * 2 < MemberMaxHp(m);
}

// A step to a bare neighbouring cell, the farthest from the strong symbols.
inline std::vector<CellAt> StepAwayFromStrongSymbols() {
    const CellAt at{Floor().player->x, Floor().player->y};
    std::vector<CellAt> best;
    int farthest = -1;
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const CellAt c{at.x + dx, at.y + dy};
        if (!Walkable(c.x, c.y) || !PassesBy(c.x, c.y, 1)) continue;
        if (StrongSymbolDistance(c.x, c.y) > farthest) {
            farthest = StrongSymbolDistance(c.x, c.y);
            best = {c};
        }
    }
    return best;
}

inline Stage Fight() {
    return {"battle", [](Road& road) {
                // The nearest of the floor's own wandering symbols that is not a
                // strong one, walked into by mouse round the stairs, and round the
                // gathering points where the floor allows.
                ASSERT_FALSE(Symbols().empty()) << "no symbol wanders the floor\n" << FloorPicture();
                // A player goes up to rest in the town before a battle with the
                // member hurt, and to a fresh floor where only red ones wander.
                for (int trip = 0; trip < 3 && (MemberHurt() || !PlainSymbolsLeft()); ++trip)
                    ASSERT_NO_FATAL_FAILURE(ComeDownAgain(road));
                const int won = PlayerInt(Block(), PlayerCounter::BattlesWon);
                const int level = CharaInt(Block().roster[0], CharaField::Level);
                const std::vector<std::int32_t> killsBefore(std::begin(Block().kills), std::end(Block().kills));
                const auto plan = [] {
                    // A player makes for a plain symbol, clear of the red strong
                    // ones, while one wanders; else for any.
                    const bool plainOnes = PlainSymbolsLeft();
                    const auto symbol = [plainOnes](int x, int y) {
                        for (const MapObject* o : Symbols())
                            if (o->x == x && o->y == y && !(plainOnes && o->strong)) return true;
                        return false;
                    };
                    std::vector<CellAt> way = WayTo(symbol, [](int x, int y) {
                        return PassesBy(x, y, 0) && StrongSymbolDistance(x, y) >= 2;
                    });
                    if (way.empty()) way = WayTo(symbol, [](int x, int y) { return PassesBy(x, y, 0); });
                    if (way.empty()) way = WayTo(symbol, [](int x, int y) { return FixtureOn(x, y) == nullptr; });
                    // Where a gathering point fills the only corridor, the party
                    // walks over it as a player would, and gathers it on the way.
                    if (way.empty())
                        way = WayTo(symbol, [](int x, int y) {
                            const MapObject* on = FixtureOn(x, y);
                            return on == nullptr || IsKind(*on, kKindPoint);
                        });
                    // Where the stairs close the only way out of a dead end, the
                    // party crosses them and answers their question: stay.
                    if (way.empty()) way = WayTo(symbol, [](int, int) { return true; });
                    // The plain ones shut in behind gathering points for now: a step
                    // aside, away from the strong ones, lets them wander out.
                    if (way.empty() && plainOnes) way = StepAwayFromStrongSymbols();
                    return way;
                };
                const auto meets = [] { return BattleState().encounterArmed != 0 || BattleState().BattleActive != 0; };
                bool met = WalkOverStairs(plan, meets);
                // The symbols left out of reach after a first battle: the party
                // goes up to the town and comes down again to a fresh floor.
                if (!met && road.battles > 0) {
                    ASSERT_NO_FATAL_FAILURE(ComeDownAgain(road));
                    met = WalkOverStairs(plan, meets);
                }
                ASSERT_TRUE(met) << "no symbol was reached\n" << FloorPicture();
                ASSERT_TRUE(RunUntil([] { return BattleState().drawReady != 0; }, 300)) << "no battle started";
                // What the symbol carried: each group one of the floor's own kinds.
                std::vector<std::pair<int, int>> fought;
                for (int g = 0; g < 3; ++g) {
                    const int individ = BattleState().groupEnemy[g], count = BattleState().groupCount[g];
                    if (individ <= 0 || count <= 0) continue;
                    EXPECT_TRUE(Dungeon().IsEnemyOnFloor(individ)) << "enemy " << individ << " wanders another floor";
                    fought.emplace_back(individ, count);
                }
                ASSERT_FALSE(fought.empty()) << "the symbol carried no group";
                ASSERT_TRUE(RunUntil([] { return Battle().commandOffset == 0 && AwaitsCommand(); }, 600))
                    << "the battle never asked for a command";
                const Picture panels = RunFrames(2);
                LookShot(road, "panels", panels);
                // The command panel's buttons at the right with their captions.
                EXPECT_GT(BrightPixels(panels, 760, 110, 980, 170), 20);
                // The speed up by the wheel over its switch, the automatic mode on
                // over its own, then the fight command whenever the battle waits for it.
                const auto wheelOver = [](const UIButton& b, int notches) {
                    KitInjectMouseMove((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
                    StepFrames(3);
                    for (int n = 0; n < notches; ++n) {
                        KitInjectMouseWheel(1);
                        StepFrames(4);
                    }
                };
                // (A later battle of the road finds both as the first left them.)
                if (road.battles == 0) {
                    wheelOver(Battle().buttons4[0], 2);
                    wheelOver(Battle().buttons3[0], 1);
                }
                EXPECT_EQ(System().options[SystemSave::kOptionBattleSpeed], 2);
                EXPECT_EQ(System().options[SystemSave::kOptionBattleAuto], 1);
                for (int i = 0; i < 4000 && Battle().Phase() < BattlePhase::Results; ++i) {
                    if (AwaitsCommand()) PumpedClick(865, 138);
                    StepFrames(1);
                }
                // A lost battle, as a new player may lose one: the game-over cover
                // carries the party home with the member down, for the inn.
                if (Battle().Phase() == BattlePhase::Defeat || Battle().Phase() == BattlePhase::DefeatCover) {
                    ASSERT_TRUE(WaitForTown(2400)) << "the town never took input after the lost battle";
                    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::CurrentDungeon), 0) << "the beaten party is home";
                    EXPECT_EQ(MemberHp(Block().roster[0]), 0) << "the member is down";
                    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::BattlesWon), won);
                    for (std::size_t i = 0; i < std::size(Block().kills); ++i)
                        EXPECT_EQ(Block().kills[i], killsBefore[i]) << "a lost battle's kills of enemy " << i;
                    ++road.lost;
                    return;
                }
                ASSERT_EQ(Battle().Phase(), BattlePhase::Results) << "phase " << Battle().Phase();
                EXPECT_EQ(BattleState().outcome, kBattleVictory);
                // The level-up dialog counts the experience in; the member rises a
                // level, announced in the member's cell.
                const SceneRecord& levelUp = Record(SceneId::LvUp);
                ASSERT_TRUE(RunUntil([&] { return levelUp.isOpen != 0; }, 600)) << "no level-up dialog";
                const PlayerChara& m = Block().roster[0];
                // The experience won waits to be counted in; the level it leads to,
                // where the dialog's last step may add up to 9 points more.
                ASSERT_EQ(CharaInt(m, CharaField::Level), level);
                const long long counted = 1LL * CharaInt(m, CharaField::Experience) + CharaInt(m, CharaField::PendingExperience);
                EXPECT_GT(CharaInt(m, CharaField::PendingExperience), 0) << "no experience was won";
                const int lowest = LevelAfter(level, counted), highest = LevelAfter(level, counted + 9);
                if (lowest > level) {
                    // The last frame before the rise, and the rise's own.
                    Picture counting, shown;
                    for (int i = 0; i < 600 && CharaInt(m, CharaField::Level) == level; ++i) {
                        counting = std::move(shown);
                        shown = RunFrames(1);
                    }
                    ASSERT_FALSE(counting.empty()) << "the level rose as the dialog opened";
                    ASSERT_GT(CharaInt(m, CharaField::Level), level) << "no level was risen";
                    const Picture risen = RunFrames(3);
                    LookShot(road, "risen", risen);
                    const std::uint32_t cell = At(risen, 100, 100);
                    EXPECT_GT(Channel(cell, 0), Channel(cell, 16)) << "the member's cell on the band " << std::hex << cell;
                    EXPECT_EQ(g_sceneSet.dialogLvUp.grid.announcedRow, 0) << "the rise is announced";
                    // The level shown in the member's cell turns.
                    EXPECT_TRUE(BoxChanged(counting, risen, 110, 88, 170, 120)) << "the cell's level";
                    ASSERT_TRUE(RunUntil([&] { return levelUp.isOpen == 0; }, 2000));
                } else {
                    // Too little won to lift the member: the dialog counts it in and closes.
                    ASSERT_TRUE(RunUntil([&] { return levelUp.isOpen == 0; }, 2000));
                }
                road.risen = CharaInt(m, CharaField::Level);
                EXPECT_GE(road.risen, lowest) << counted << " experience counted in";
                EXPECT_LE(road.risen, highest) << counted << " experience counted in";
                // The chest: opened by its button, what it held confirmed by clicks.
                ASSERT_TRUE(RunUntil([] { return Battle().resultOffset == 0 && Battle().buttons5[0].placed; }, 400));
                const Picture chest = RunFrames(5);
                LookShot(road, "chest", chest);
                EXPECT_TRUE(Near(At(chest, 60, 60), 0x7A4A1E, 8)) << "the closed chest " << std::hex << At(chest, 60, 60);
                const UIButton& open = Battle().buttons5[0];
                PumpedClick((open.x1 + open.x2) / 2, (open.y1 + open.y2) / 2);
                StepFrames(kDecideGap);
                // A trap that ends the expedition opens nothing: it carries the
                // party home.
                const auto settled = [] { return Battle().chest->chestOpened || Battle().chest->forcedLeave; };
                for (int i = 0; i < 3 && !settled(); ++i) {
                    PumpedClick(600, 620);   // no button there: go on
                    StepFrames(kDecideGap);
                    // A click the chest did not take yet: the button again.
                    if (!settled() && Battle().buttons5[0].placed) {
                        PumpedClick((open.x1 + open.x2) / 2, (open.y1 + open.y2) / 2);
                        StepFrames(kDecideGap);
                    }
                }
                const bool sentHome = Battle().chest->forcedLeave != 0;
                if (!sentHome) {
                    ASSERT_EQ(Battle().chest->chestOpened, 1) << "the chest was not opened";
                }
                // A level-draining trap that went off takes back part of the
                // rise; any other chest leaves the member where the battle did.
                const InterfaceBattleChest& held = *Battle().chest;
                const bool drains = !held.trapDisarmed && held.chestTrap != 0 &&
                                    g_managerGadgetData.UnitTrap[held.chestTrap].damage == kTrapDrainsLevel;
                road.level = CharaInt(m, CharaField::Level);
                // The trap drains one of the party's slots with HP left; since the
                // inn, which heals every slot, empty ones are among them.
                int slotsStanding = 0;
                for (int k = 0; k < kPartySize; ++k) slotsStanding += MemberHp(Block().roster[k]) >= 1;
                const int drained = std::max(1, road.risen - std::max(1, road.risen / 20));
                if (drains && slotsStanding == 1)
                    EXPECT_EQ(road.level, drained) << "the trap drained a level";
                else if (drains)
                    EXPECT_TRUE(road.level == drained || road.level == road.risen) << "level " << road.level;
                else
                    EXPECT_EQ(road.level, road.risen) << "the chest left the level as the battle did";
                // A trap that fells the last member standing ends the trip: the
                // party is carried home from the cellar.
                const bool felled = Battle().chest->partyWiped != 0;
                if (felled) {
                    EXPECT_EQ(MemberHp(m), 0) << "the trap felled the only member";
                }
                const Picture opened = RunFrames(2);
                LookShot(road, "opened", opened);
                // A trap that went off with its own message, or felled the party,
                // hides the chest: neither closed nor open is drawn.
                // A trap that sends the party home leaves the chest unopened: still closed.
                if (sentHome && !Battle().chest->trapShown) {
                    EXPECT_TRUE(Near(At(opened, 60, 60), 0x7A4A1E, 8)) << "the chest left shut " << std::hex << At(opened, 60, 60);
                } else if (Battle().chest->trapShown || felled) {
                    EXPECT_FALSE(Near(At(opened, 60, 60), 0x7A4A1E, 8)) << "the chest after its trap";
                    EXPECT_FALSE(Near(At(opened, 60, 60), 0xE0B040, 8)) << "the chest after its trap";
                } else
                    EXPECT_TRUE(Near(At(opened, 60, 60), 0xE0B040, 8)) << "the open chest " << std::hex << At(opened, 60, 60);
                for (int i = 0; i < 6 && BattleState().BattleActive; ++i) {
                    PumpedClick(600, 620);   // no button there: go on
                    RunUntil([] { return !BattleState().BattleActive; }, 40);
                }
                ASSERT_TRUE(RunUntil([] { return !BattleState().BattleActive; }, 300)) << "the battle never ended";
                if (felled || sentHome) {
                    // The cellar's result cover, then the town.
                    ASSERT_TRUE(RunUntil([] { return Record(SceneId::DungeonResult).isOpen != 0; }, 300))
                        << "no result cover after the party fell or was sent home";
                    ASSERT_TRUE(WaitForTown(1200)) << "the town never took input after the party came home";
                    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::CurrentDungeon), 0) << "the party is home";
                    if (felled) {
                        EXPECT_EQ(MemberHp(m), 0) << "the member is still down";
                    }
                } else
                    ASSERT_TRUE(WaitForField(300)) << "the floor never took input after the battle";
                EXPECT_EQ(PlayerInt(Block(), PlayerCounter::BattlesWon), won + 1);
                ++road.battles;
                // Every unit fought is tallied under its kind, and nothing else.
                road.kills = killsBefore;
                for (const auto& [individ, count] : fought) road.kills[static_cast<std::size_t>(individ)] += count;
                for (std::size_t i = 0; i < road.kills.size(); ++i)
                    EXPECT_EQ(Block().kills[i], road.kills[i]) << "the kills of enemy " << i;
                // A symbol too weak to lift the member: on to the next, as a
                // player would fight until the first rise.
                if (road.risen == level && !felled && !sentHome && road.battles < 4) Fight().play(road);
            }};
}

// ---- Back to the cellar after a fall ----

// Where the party came home felled, the inn on the harbor's second command
// revives the member for its price; one sent home standing by a trap finds
// the member healed by the town. Either sets out for the cellar again, and
// fights on until the first rise, as often as the cellar sends it home. A
// party still in the cellar goes on.
inline Stage Revive() {
    return {"inn", [](Road& road) {
                const PlayerChara& m = Block().roster[0];
                for (int trip = 0; trip < 4 && PlayerInt(Block(), PlayerCounter::CurrentDungeon) == 0; ++trip) {
                    ASSERT_TRUE(TownTakesInput());
                    if (MemberHp(m) == 0) {
                        const int before = Funds();
                        Click(820, 130 + 62 * 1 + 26);
                        ASSERT_TRUE(Choose(1)) << "the inn asked nothing";
                        ASSERT_TRUE(WaitForTown(1200)) << "the town never took input after the inn";
                        EXPECT_GT(MemberHp(m), 0) << "the inn revived the member";
                        // A member of a low level costs one coin.
                        EXPECT_EQ(Funds(), before - 1) << "the inn's price";
                    }
                    EXPECT_EQ(MemberHp(m), MemberMaxHp(m)) << "the member sets out hurt";
                    SetOut().play(road);
                    if (testing::Test::HasFatalFailure()) return;
                    if (road.risen < 2) Fight().play(road);
                    if (testing::Test::HasFatalFailure()) return;
                }
                ASSERT_NE(PlayerInt(Block(), PlayerCounter::CurrentDungeon), 0) << "the cellar kept sending the party home";
            }};
}

// A battle on the way, fought with the fight command, its level-up counted
// in and its chest opened; its wins, kills and level go into the road's tally.
inline void PlayBattleOut(Road& road) {
    ASSERT_TRUE(RunUntil([] { return BattleState().drawReady != 0; }, 300)) << "no battle started";
    for (int g = 0; g < 3; ++g)
        if (BattleState().groupEnemy[g] > 0 && BattleState().groupCount[g] > 0)
            road.kills[static_cast<std::size_t>(BattleState().groupEnemy[g])] += BattleState().groupCount[g];
    for (int i = 0; i < 6000 && BattleState().BattleActive; ++i) {
        if (AwaitsCommand()) PumpedClick(865, 138);
        else if (Battle().resultOffset == 0 && Battle().buttons5[0].placed && !Battle().chest->chestOpened) {
            const UIButton& open = Battle().buttons5[0];
            PumpedClick((open.x1 + open.x2) / 2, (open.y1 + open.y2) / 2);
        } else if (i % 20 == 0)
            PumpedClick(600, 620);   // no button there: go on
        StepFrames(1);
    }
    ASSERT_FALSE(BattleState().BattleActive) << "the battle on the way never ended";
    ASSERT_EQ(BattleState().outcome, kBattleVictory);
    ++road.battles;
    road.level = CharaInt(Block().roster[0], CharaField::Level);
    ASSERT_TRUE(WaitForField(300)) << "the floor never took input after the battle on the way";
}

// ---- Home ----

// The party walked by mouse straight to cell `to` until `there` holds: round
// the stairs and gathering points where the floor allows, over them where
// not (the stairs' question answered stay). A wandering symbol met on the
// way is fought, as a player would. Whether `there` came to hold.
inline bool WalkStraightTo(Road& road, CellAt to, const std::function<bool()>& there) {
    const auto goal = [to](int x, int y) { return CellAt{x, y} == to; };
    const auto plan = [goal] {
        const std::function<bool(int, int)> passes[] = {
            [](int x, int y) { return PassesBy(x, y, 0); },
            [](int x, int y) { return FixtureOn(x, y) == nullptr; },
            [](int x, int y) {
                const MapObject* on = FixtureOn(x, y);
                return on == nullptr || IsKind(*on, kKindPoint);
            },
            [](int, int) { return true; }};
        for (const auto& pass : passes)
            if (std::vector<CellAt> way = WayTo(goal, pass); !way.empty()) return way;
        return std::vector<CellAt>{};
    };
    const auto meets = [] { return BattleState().encounterArmed != 0 || BattleState().BattleActive != 0; };
    for (int leg = 0; leg < 8 && !there(); ++leg) {
        WalkOverStairs(plan, [&] { return there() || meets(); });
        if (!there() && meets()) {
            PlayBattleOut(road);
            if (testing::Test::HasFatalFailure()) return false;
        }
    }
    return there();
}

// The way out of the first floor: the up stairs, walked to by mouse past the
// symbols, until their question is asked.
inline void WalkToTheUpStairs(Road& road) {
    const MapObject* stairs = FixtureOf(InterfaceDungeon::kUpStairs);
    ASSERT_NE(stairs, nullptr);
    ASSERT_EQ(stairs->active, 1);
    const CellAt up{stairs->x, stairs->y};
    const auto atUp = [up](int x, int y) { return CellAt{x, y} == up; };
    const auto asked = [] { return Record(SceneIdMenuSelecter).isOpen != 0; };
    const auto plan = [atUp] { return WayPastSymbols(atUp); };
    const auto through = [atUp] { return WayTo(atUp, [](int x, int y) { return PassesBy(x, y, 0); }); };
    // A symbol that keeps to the only corridor home is fought, as a
    // player would, and the way past the rest taken up again.
    for (int leg = 0; leg < 3 && !WalkAlong(plan, asked, 2000); ++leg) {
        if (WalkAlong(through, [] { return BattleState().encounterArmed != 0 || BattleState().BattleActive != 0; }))
            PlayBattleOut(road);
    }
    // Where gathering points or other stairs close the way, straight over them.
    const auto there = [up] {
        return Record(SceneIdMenuSelecter).isOpen != 0 && CellAt{Floor().player->x, Floor().player->y} == up;
    };
    if (!there()) WalkStraightTo(road, up, there);
    ASSERT_EQ((CellAt{Floor().player->x, Floor().player->y}), up) << FloorPicture();
}

// Up to the town and out again for a fresh first floor: the member rests on
// the way, and the floor's symbols are new.
inline void ComeDownAgain(Road& road) {
    ASSERT_NO_FATAL_FAILURE(WalkToTheUpStairs(road));
    ASSERT_TRUE(Choose(2)) << "the way out asked nothing";
    ASSERT_TRUE(RunUntil([] { return Record(SceneId::DungeonResult).isOpen != 0; }, 120)) << "no result cover";
    ASSERT_TRUE(WaitForTown(1200)) << "the town never took input after leaving the cellar";
    // The town heals a standing member while it takes input.
    EXPECT_EQ(MemberHp(Block().roster[0]), MemberMaxHp(Block().roster[0])) << "the town healed the member";
    SetOut().play(road);
}

// Out of the cellar by the up stairs, its result cover tallied (`shot`
// names its picture), until the cover has closed in the town: the find
// carried is kept there.
inline void LeaveTheCellar(Road& road, const char* shot) {
    ASSERT_NO_FATAL_FAILURE(WalkToTheUpStairs(road));
    road.carried = Block().materials[road.material].tripCount;
    road.gatheredInAll = Block().materials[road.material].totalGathered;
    EXPECT_GE(road.gatheredInAll, road.carried);
    // What the town keeps of it already: a fall earlier on the road
    // may have carried some home.
    const int stored = Block().materials[road.material].storedCount;
    ASSERT_TRUE(Choose(2)) << "the way out asked nothing";
    const SceneRecord& result = Record(SceneId::DungeonResult);
    ASSERT_TRUE(RunUntil([&] { return result.isOpen != 0; }, 120)) << "no result cover";
    const Picture tally = RunFrames(260);
    LookShot(road, shot, tally);
    EXPECT_GT(BrightPixels(tally, 300, 150, 980, 560), 100) << "the tally's lines";
    const auto inTown = [&] { return result.isOpen == 0 && PlayerInt(Block(), PlayerCounter::CurrentDungeon) == 0; };
    ASSERT_TRUE(RunUntil(inTown, 1200)) << "the result cover never gave way to the town";
    const MaterialRecord& m = Block().materials[road.material];
    EXPECT_EQ(m.tripCount, 0);
    EXPECT_EQ(m.storedCount, stored + road.carried) << "the find is kept in the town";
    road.stored = m.storedCount;
}

inline Stage WayHome() {
    return {"way home", [](Road& road) {
                const int before = Funds();
                ASSERT_NO_FATAL_FAILURE(LeaveTheCellar(road, "tally"));
                EXPECT_GE(road.carried, 1) << "the find is carried";
                ASSERT_TRUE(WaitForTown(1200)) << "the town never took input after the way home";
                EXPECT_GE(Funds(), before);
                road.fundsHome = Funds();
            }};
}

// ---- Market Row ----

constexpr int kSmithsFund = 1;   // the fund list's first row
constexpr int kInvested = 10;

// A place button clicked, then frames until the party stands in that place.
inline bool GoToPlace(int x, int y, int place) {
    KitInjectMouseMove(x, y);
    StepFrames(6);
    Click(x, y);
    KitInjectMouseMove(1270, 715);
    return RunUntil([place] { return PlayerInt(Block(), PlayerCounter::CurrentTownPlace) == place; }, 120);
}

// Home from the cellar, the party looks into Market Row, opened by the first
// member: the fund office greets it, the fund list is opened and a share
// paid into its first fund, the enemy library is opened and closed, and it
// goes back to the harbor, where from now on the town collects what the
// funds earn.
inline Stage Market() {
    return {"market", [](Road& road) {
                constexpr int kHarbor = 1, kMarketRow = 2;
                ASSERT_TRUE(TownTakesInput());
                ASSERT_TRUE(GoToPlace(360, 158, kMarketRow)) << "no Market Row button";
                ASSERT_TRUE(RunUntil([] { return Record(SceneId::Message).isOpen != 0; }, 300))
                    << "no greeting at the fund office";
                ASSERT_TRUE(WaitForTown(2000)) << "the town never took input in Market Row";
                EXPECT_EQ(Block().eventSeen[87], 1) << "the fund office's greeting";
                // The command buttons slide back in after the talk.
                StepFrames(60);
                KitInjectMouseMove(1270, 715);
                const Picture market = RunFrames(2);
                LookShot(road, "market", market);
                // The market's first command opens the fund list.
                const Picture funds = OpenSideList(road, 0, "funds");
                ASSERT_EQ(Record(SceneId::Main).menuDepth, 1) << "the fund list did not open";
                EXPECT_EQ(g_sceneSet.main.fundList.listId, 71);
                EXPECT_TRUE(BoxChanged(market, funds, 130, 150, 390, 188)) << "the fund list's first row";
                // The smiths' fund, its first row, takes a small share of the road's
                // funds: from now on each won battle earns it a tenth of that.
                const int beforeInvesting = Funds();
                ASSERT_GE(beforeInvesting, kInvested) << "the funds pay for the share";
                Click(260, 125);
                ASSERT_TRUE(Choose(kInvested)) << "investing was not asked about";
                KitInjectMouseMove(1270, 715);
                const Picture invested = RunFrames(20);
                LookShot(road, "invested", invested);
                EXPECT_EQ(Funds(), beforeInvesting - kInvested);
                EXPECT_EQ(Block().funds[kSmithsFund].invested, kInvested);
                EXPECT_TRUE(BoxChanged(funds, invested, 400, 108, 505, 142)) << "the fund's sum in its row";
                EXPECT_TRUE(BoxChanged(funds, invested, 1010, 595, 1160, 630)) << "the funds shown";
                road.battlesAtInvesting = road.battles;
                Click(1270, 715, 2);
                ASSERT_TRUE(WaitForTown(120)) << "the town never took input after the fund list";
                // The third command, the enemy library: the kinds fought are named,
                // with the road's kills.
                Click(820, 130 + 62 * 2 + 26);
                const SceneRecord& library = Record(SceneId::LibraryEnemy);
                ASSERT_TRUE(RunUntil([&] { return library.isOpen != 0; }, 120)) << "the enemy library did not open";
                KitInjectMouseMove(1270, 715);
                const Picture enemies = RunFrames(40);
                LookShot(road, "library", enemies);
                const MenuDialogLibraryEnemy& list = g_sceneSet.dialogLibraryEnemy.list;
                int fought = 0;
                for (int n = 0; n < list.entryCount; ++n) {
                    const MenuRow& row = list.entries[n];
                    EXPECT_EQ(row.number, road.kills[static_cast<std::size_t>(row.index)]) << "enemy " << row.index;
                    fought += row.number > 0;
                }
                EXPECT_GE(fought, 1) << "the cellar's enemies in the library";
                // Its completion counts kill achievements, which the town marks at the harbor.
                const int completedAtFirst = list.completedCount;
                EXPECT_TRUE(BoxChanged(market, enemies, 0, 100, 640, 400)) << "the library's list";
                Tap(KitKey::X, 1);
                ASSERT_TRUE(RunUntil([&] { return library.isOpen == 0; }, 120)) << "the library did not close";
                ASSERT_TRUE(WaitForTown(120)) << "the town never took input after the library";
                // Back at the harbor; no battle won since the investment, nothing earned.
                const int before = Funds();
                ASSERT_TRUE(GoToPlace(140, 158, kHarbor)) << "no harbor button";
                ASSERT_TRUE(WaitForTown(600)) << "the town never took input at the harbor";
                EXPECT_GE(Funds(), before);
                EXPECT_EQ(Block().funds[kSmithsFund].accruedIncome, 0.0);
                // The harbor's check marks the kill achievements the road's tally
                // reached, and the library built now counts them.
                int reached = 0;
                for (const AchivementHistoryRow& row : g_managerGadgetData.AchivementHistory)
                    if (row.valid && row.id > 0 && row.kind == 9 && row.enemy >= 0 &&
                        static_cast<std::size_t>(row.enemy) < road.kills.size()) {
                        reached += road.kills[static_cast<std::size_t>(row.enemy)] >= row.target;
                    }
                EXPECT_GE(reached, 1) << "the road's kills reach a kill achievement";
                const auto marked = [] {
                    int n = 0;
                    for (const AchivementHistoryRow& row : g_managerGadgetData.AchivementHistory)
                        n += row.valid && row.id > 0 && row.kind == 9 && System().achievements[row.id].achieved;
                    return n;
                };
                EXPECT_TRUE(RunUntil([&] { return marked() == reached; }, 120)) << "kill achievements " << marked();
                g_sceneSet.dialogLibraryEnemy.list.Build(46, true);
                EXPECT_EQ(list.completedCount, reached);
                EXPECT_GT(list.completedCount, completedAtFirst) << "the library's completion rose";
            }};
}

// ---- The workshop ----

inline Stage Shop() {
    return {"shop", [](Road& road) {
                constexpr int kShortSword = 1;
                KitInjectMouseMove(1270, 715);
                const Picture town = RunFrames(2);
                // The harbor's fourth command opens the crafting list; the short sword is its first row.
                const Picture list = OpenSideList(road, 3, "workshop");
                ASSERT_EQ(Record(SceneId::Main).menuDepth, 1) << "the crafting list did not open";
                EXPECT_EQ(g_sceneSet.main.itemList.listId, 60);
                EXPECT_TRUE(BoxChanged(town, list, 130, 150, 390, 188)) << "the short sword's row";
                int owned = 0;
                for (const InventorySlot& slot : Block().inventory) owned += slot.item == kShortSword;
                ASSERT_GE(road.fundsHome, 100) << "the funds pay for the sword";
                Click(260, 168);
                ASSERT_TRUE(Choose(1)) << "making the sword was not asked about";
                StepFrames(5);
                EXPECT_EQ(Funds(), road.fundsHome - 100);
                int now = 0;
                for (int s = 249; s >= 1; --s)
                    if (Block().inventory[s].item == kShortSword) {
                        ++now;
                        if (road.itemSlot == 0) road.itemSlot = s;
                    }
                EXPECT_EQ(now, owned + 1) << "one sword more";
                StepFrames(20);
                EXPECT_EQ(g_sceneSet.param.records[SceneId::Alert].isOpen, 0) << "a craft raises no notice";
                // A right click closes the list.
                Click(1270, 715, 2);
                ASSERT_TRUE(WaitForTown(120)) << "the town never took input after the workshop";
                road.funds = Funds();
            }};
}

// ---- The Spore Mother ----

constexpr int kBossWarning = 2481, kBossFallen = 2482;

// The floor's episode boss, or null.
inline const MapObject* EpisodeSymbol() {
    for (int id : Floor().episodeFoes) {
        const MapObject* o = Floor().Actor(id);
        if (o != nullptr && o->active && o->episodeBattle) return o;
    }
    return nullptr;
}

// Down the cellar again as the fund office told: the Spore Mother stands on
// the first floor. The party walks straight to her (fighting a symbol met on
// the way), hears the warning, beats her, and her story follows. Home by the up stairs, the harbor pays out what the smiths'
// fund earned with the road's battles since the investment.
inline Stage Boss() {
    return {"boss", [](Road& road) {
                SetOut().play(road);
                if (testing::Test::HasFatalFailure()) return;
                const MapObject* boss = EpisodeSymbol();
                ASSERT_NE(boss, nullptr) << "the Spore Mother is not on the floor\n" << FloorPicture();
                const auto met = [] {
                    return (BattleState().encounterArmed != 0 || BattleState().BattleActive != 0) &&
                           BattleState().episodeBattle;
                };
                const bool reached = WalkStraightTo(road, {boss->x, boss->y}, met);
                if (testing::Test::HasFatalFailure()) return;
                ASSERT_TRUE(reached) << "the Spore Mother was not met\n" << FloorPicture();
                // Her warning is told before the battle, which opens as an episode's.
                ASSERT_TRUE(RunUntil([] { return BattleState().BattleActive && BattleState().drawReady; }, 900))
                    << "no battle with her";
                EXPECT_EQ(Block().eventSeen[kBossWarning] & 1, 1) << "the warning was told";
                const Picture title = RunFrames(30);
                LookShot(road, "boss", title);
                EXPECT_GT(BrightPixels(title, 340, 300, 940, 420), 500) << "the episode battle's title";
                ASSERT_NO_FATAL_FAILURE(PlayBattleOut(road));
                // Back on the floor her story is told in the talk window.
                const auto told = [] { return (Block().eventSeen[kBossFallen] & 1) != 0 && Record(SceneId::Message).isOpen; };
                ASSERT_TRUE(RunUntil(told, 900)) << "the story after the victory never came";
                const Picture story = RunFrames(40);
                LookShot(road, "fallen", story);
                EXPECT_GT(BrightPixels(story, 240, 585, 900, 660), 150) << "the story's line";
                ASSERT_TRUE(WaitForField(900)) << "the floor never took input after her story";
                EXPECT_EQ(EpisodeSymbol(), nullptr) << "she is gone";
                // Each battle won since the investment earned the fund a share of it.
                const FundRecord& fund = Block().funds[kSmithsFund];
                const double share = g_managerGadgetData.AchivementFund[kSmithsFund].incomeRate * kInvested / 100.0;
                const auto earned = [&] { return std::min<double>(kInvested, share * (road.battles - road.battlesAtInvesting)); };
                EXPECT_EQ(fund.accruedIncome, earned());
                // (A symbol met on the way home earns it one more.)
                ASSERT_NO_FATAL_FAILURE(LeaveTheCellar(road, "tally again"));
                EXPECT_EQ(fund.accruedIncome, earned());
                const int income = static_cast<int>(earned());
                EXPECT_GE(income, 1) << "the fund earns within the road";
                // The harbor's check pays it out, the debt first served its part.
                int home = Funds(), owed = PlayerInt(Block(), PlayerCounter::Debt);
                const auto paid = [&] {
                    if (fund.accruedIncome == 0.0) return true;
                    home = Funds();
                    owed = PlayerInt(Block(), PlayerCounter::Debt);
                    return false;
                };
                ASSERT_TRUE(RunUntil(paid, 1200)) << "the fund never paid out";
                EXPECT_EQ(Funds() - home + owed - PlayerInt(Block(), PlayerCounter::Debt), income) << "the payout";
                EXPECT_GT(Funds(), home) << "the payout reached the funds";
                ASSERT_TRUE(RunUntil([] { return Record(SceneId::Message).isOpen != 0; }, 120)) << "the payout was not told";
                const Picture payout = RunFrames(30);
                LookShot(road, "payout", payout);
                EXPECT_GT(BrightPixels(payout, 240, 585, 900, 660), 100) << "the payout's line";
                ASSERT_TRUE(WaitForTown(1200)) << "the town never took input after the payout";
                // The command buttons slide back in after the talk.
                StepFrames(60);
                road.fundsHome = Funds();
            }};
}

}  // namespace road
