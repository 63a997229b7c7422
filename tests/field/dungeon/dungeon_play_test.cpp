// Play on a hand-carved floor: the party's walk toward a click, the enemy
// turn's chase and flight, and the two frames of an encounter.
#include <gtest/gtest.h>

#include <initializer_list>
#include <list>
#include <memory>

#include "field/battle/interface_battle.h"
#include "field/battle/interface_battle_end.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"

#include "tests/field/dungeon/dungeon_fixture.h"

namespace {

// Every test here starts from BlankFloor, which clears whatever InitFloor built, so cells, symbols
// and clicks must be added after it. Carve, Foe and Click only add to that floor, and Frames or
// MoveEnemies then play it.
class DungeonPlay : public DungeonTest {
protected:
    // A built floor of rock with the party alone at (x, y).
    void BlankFloor(int x, int y) {
        // Seeding before InitFloor makes the generated floor, and so the state the pools are reset
        // from, the same on every run.
        KitSeedRandom(1);
        ASSERT_TRUE(dungeon_.InitFloor());
        // Everything InitFloor placed is wiped here: cells to rock, both pools back to 300 free
        // entries, every object reinitialised, so only what the test adds stays on the floor.
        for (MapCell& c : F().cells) c.Reset();
        dungeon_.actorPool.Reset(300);
        dungeon_.fixturePool.Reset(300);
        for (MapObject& o : F().actors) o.Init();
        for (MapObject& o : F().fixtures) o.Init();
        // The pools are reset first so the party takes its id from empty pools. An id of 0 or
        // below is treated as a failed spawn.
        const int id = dungeon_.SpawnFoe(InterfaceDungeon::kPlayerSymbol, 1, 1);
        ASSERT_GT(id, 0);
        F().player = &F().actors[static_cast<std::size_t>(id)];
        // The party's cell is carved before the move so it stands on the cell type every helper
        // here carves.
        Carve(x, y);
        dungeon_.MoveObjectTo(x, y, *F().player);
        // Aiming the click at the party's own cell leaves Command no walk to start until a test
        // clicks elsewhere.
        Click(x, y);
        // With FieldResume at 0 the enter and leave requests wait (see
        // TheEnterAndLeaveRequestsWaitWhileACoverShows), so both resume flags are raised for play
        // to run.
        param_->FieldResume = 1;
        param_->CoverResume = 1;
        // The floor's title and opening checks are behind it.
        param_->DungeonRequest[InterfaceDungeon::kTitleShown] = 1;
        param_->DungeonRequest[InterfaceDungeon::kStartChecked] = 1;
    }
    void Carve(int x, int y) { F().Cell(x, y).type = 2; }
    // The range is inclusive at both ends: CarveRow(5, 5, 10) carves the six cells x = 5..10.
    void CarveRow(int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x) Carve(x, y);
    }
    void CarveColumn(int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y) Carve(x, y);
    }
    // The click is stored in pixels, so a cell is turned into the pixel position that CellPixelX
    // and CellPixelY give for it.
    void Click(int x, int y) {
        dungeon_.clickPx = DungeonFloor::CellPixelX(x);
        dungeon_.clickPy = DungeonFloor::CellPixelY(y);
    }
    // The group is drawn from the single candidate 5, which is why the battle request later shows
    // groupEnemy[0] == 5. The cell under the symbol is carved for it.
    MapObject& Foe(int x, int y, bool strong, int level) {
        std::vector<int> candidates{5};
        const int id = dungeon_.SpawnFoeGroup(candidates, false);
        EXPECT_GT(id, 0);
        MapObject& o = F().actors[static_cast<std::size_t>(id)];
        // strong = 1 makes the symbol a FOE: it reaches the battle as foeBattle 1 and title kind
        // 1. The level on group 0 becomes groupLevel[0].
        o.strong = strong ? 1 : 0;
        o.groups[0].level = level;
        Carve(x, y);
        dungeon_.MoveObjectTo(x, y, o);
        return o;
    }
    // One frame is one Command(0) call. Tests pass counts such as 400 or 600, well above what a
    // walk of a few cells takes.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) dungeon_.Command(0);
    }
    // A symbol standing still one cell right of the party at (5, 5), walked
    // into until the encounter is armed.
    void MeetStillSymbol() {
        CarveRow(5, 5, 6);
        MapObject& foe = Foe(6, 5, false, 4);
        foe.behaviourTimer = 1000;   // stands still
        foe.behaviour = 2;
        Click(6, 5);
        for (int frame = 0; frame < 400 && !param_->battle.encounterArmed; ++frame) dungeon_.Command(0);
    }
};

// From (5, 5) to (8, 7): three steps along row 5 and two down column 8 give stepCount 5. The pixel
// checks show the last step ends exactly on the target cell.
TEST_F(DungeonPlay, ThePartyWalksRowsFirstThenColumnsToTheClick) {
    BlankFloor(5, 5);
    for (int y = 5; y <= 10; ++y) CarveRow(y, 5, 10);
    Click(8, 7);
    Frames(400);
    EXPECT_EQ(F().player->x, 8);
    EXPECT_EQ(F().player->y, 7);
    EXPECT_EQ(F().stepCount, 5);
    EXPECT_EQ(F().player->px, DungeonFloor::CellPixelX(8));
    EXPECT_EQ(F().player->py, DungeonFloor::CellPixelY(7));
}

// Only row 5 and column 5 are carved, and the target (10, 10) lies across rock. The walk ends
// where neither the horizontal nor the vertical step can be taken, and 600 frames leave no doubt
// it has stopped.
TEST_F(DungeonPlay, AWallStopsTheWalkWhereBothStepsAreRefused) {
    BlankFloor(5, 5);
    CarveRow(5, 5, 10);
    CarveColumn(5, 5, 10);
    Click(10, 10);
    Frames(600);
    // Down the column first; at its foot the row to the right is rock.
    EXPECT_EQ(F().player->x, 5);
    EXPECT_EQ(F().player->y, 10);
    EXPECT_EQ(F().stepCount, 5);
}

// The party stands at (5, 5) and the foe at (8, 5): a chase steps it to 7 and a flight to 9. With
// the leader at 20, level 13 is the first case to flee (20 - 13 = 7), and levels 19 and 17 (1 and
// 3 below) chase.
TEST_F(DungeonPlay, AStrongSymbolChasesFleesOrWandersByTheLeadersLevel) {
    CharaInt(M(0), CharaField::Level) = 20;
    struct Case {
        int level, expectedX;
    };
    // 7 or more below the leader it flees; otherwise it chases.
    for (const Case c : {Case{19, 7}, Case{17, 7}, Case{13, 9}, Case{5, 9}}) {
        BlankFloor(5, 5);
        CarveRow(5, 3, 12);
        MapObject& foe = Foe(8, 5, true, c.level);
        foe.behaviourTimer = 3;
        foe.behaviour = 3;
        // Cleared before each call so MoveEnemies plays a fresh enemy turn. It is expected to
        // return true for that turn.
        dungeon_.enemyTurnDone = false;
        EXPECT_TRUE(dungeon_.MoveEnemies());
        EXPECT_EQ(foe.x, c.expectedX) << "level " << c.level;
        EXPECT_EQ(foe.behaviour, 3);
        // A move updates both cells: the new cell holds the foe's id, and (8, 5) keeps it only if
        // the foe stayed there, otherwise -1.
        EXPECT_EQ(F().Cell(foe.x, foe.y).actorId, foe.id);
        EXPECT_EQ(F().Cell(8, 5).actorId, c.expectedX == 8 ? foe.id : -1);
    }
}

// Row 5 is carved only from 7 to 9: the stairs fixture at 7 and the other symbol at 9 leave the
// foe at 8 no free cell, and the other symbol is boxed in by the foe and rock. Over 200 enemy
// turns neither moves.
TEST_F(DungeonPlay, SymbolsNeverStepOntoFixturesOrOtherSymbols) {
    BlankFloor(3, 3);
    CarveRow(5, 7, 9);
    MapObject& foe = Foe(8, 5, false, 1);
    MapObject& other = Foe(9, 5, false, 1);
    other.active = 1;
    // A kDownStairs spawn goes into the fixture pool, as the index into F().fixtures shows, and a
    // symbol may not step onto it.
    const int stairs = dungeon_.SpawnFoe(InterfaceDungeon::kDownStairs, 2, 1);
    dungeon_.MoveObjectTo(7, 5, F().fixtures[static_cast<std::size_t>(stairs)]);
    for (int turn = 0; turn < 200; ++turn) {
        dungeon_.enemyTurnDone = false;
        dungeon_.MoveEnemies();
        ASSERT_EQ(foe.x, 8);
    }
    EXPECT_EQ(other.x, 9);
}

// On the frame the encounter is armed BattleActive is still 0. Only the next frame raises it and
// copies group 0 (enemy 5, level 4, the group's count) into the battle request.
TEST_F(DungeonPlay, TouchingASymbolRaisesTheBattleRequestOverTwoFrames) {
    BlankFloor(5, 5);
    CarveRow(5, 5, 6);
    MapObject& foe = Foe(6, 5, false, 4);
    Click(6, 5);
    bool armed = false;
    for (int frame = 0; frame < 400 && !param_->battle.BattleActive; ++frame) {
        dungeon_.Command(0);
        if (param_->battle.encounterArmed) {
            armed = true;
            EXPECT_EQ(param_->battle.BattleActive, 0);
        }
    }
    EXPECT_TRUE(armed);
    ASSERT_EQ(param_->battle.BattleActive, 1);
    EXPECT_EQ(param_->battle.setupRequest, 1);
    EXPECT_EQ(param_->battle.groupEnemy[0], 5);
    EXPECT_EQ(param_->battle.groupLevel[0], 4);
    EXPECT_EQ(param_->battle.groupCount[0], foe.groups[0].count);
    // While the battle runs the dungeon starts no other.
    EXPECT_FALSE(dungeon_.CheckEncounter());
}

// EnterDungeon raises kEnterFloor. One Command with FieldResume set builds the floor and clears
// that bit. kLeave then zeroes the dungeon and floor counters and sets game flags 9 and 170.
TEST_F(DungeonPlay, TheEnterAndLeaveRequestsBuildAFloorAndReturnToTown) {
    param_->FieldResume = 1;
    dungeon_.player.map.EnterDungeon(1, 1);
    KitSeedRandom(2);
    dungeon_.Command(0);
    EXPECT_EQ(F().built, 1);
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kEnterFloor], 0);
    param_->DungeonRequest[InterfaceDungeon::kLeave] = 1;
    dungeon_.Command(0);
    EXPECT_EQ(Block().counters[PlayerCounter::CurrentDungeon], 0);
    EXPECT_EQ(Block().counters[PlayerCounter::CurrentFloor], 0);
    EXPECT_EQ(Block().gameFlags[9], 1);
    EXPECT_EQ(Block().gameFlags[170], 1);
}

// With FieldResume at 0 neither request is served: no floor is built, both request bits stay
// raised, and the dungeon counter EnterDungeon set stays at 1.
TEST_F(DungeonPlay, TheEnterAndLeaveRequestsWaitWhileACoverShows) {
    dungeon_.player.map.EnterDungeon(1, 1);
    param_->FieldResume = 0;
    param_->DungeonRequest[InterfaceDungeon::kLeave] = 1;
    dungeon_.Command(0);
    EXPECT_EQ(F().built, 0);
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kEnterFloor], 1);
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kLeave], 1);
    EXPECT_EQ(Block().counters[PlayerCounter::CurrentDungeon], 1);
}

// A load leaves the floor cleared with no request raised. Two frames build the floor from the
// saved dungeon and floor counters and place the party on it.
TEST_F(DungeonPlay, AGameLoadedOnAFloorBuildsTheFloorItStandsOn) {
    // As a load leaves it: the dungeon and floor saved, nothing built, no request.
    param_->FieldResume = 1;
    param_->CoverResume = 1;
    F().Clear();
    KitSeedRandom(5);
    Frames(2);
    EXPECT_EQ(F().built, 1);
    ASSERT_NE(F().player, nullptr);
    EXPECT_EQ(Block().counters[PlayerCounter::CurrentDungeon], 1);
}

// Resetting the scene parameters between the arming frame and the battle frame clears
// encounterArmed, so five frames on a new floor neither start a battle nor request its setup.
TEST_F(DungeonPlay, ARestartBetweenTheTwoFramesOfAnEncounterDisarmsIt) {
    BlankFloor(5, 5);
    MeetStillSymbol();
    ASSERT_EQ(param_->battle.encounterArmed, 1);
    // Escape: the scene parameters start over, and a new expedition meets no symbol.
    param_->Reset();
    BlankFloor(5, 5);
    Frames(5);
    EXPECT_EQ(param_->battle.BattleActive, 0);
    EXPECT_EQ(param_->battle.setupRequest, 0);
}

// While FieldFade[0] is nonzero, 100 frames of Command neither move the party toward the click nor
// count a step.
TEST_F(DungeonPlay, NothingMovesWhileTheFieldFadeRuns) {
    BlankFloor(5, 5);
    CarveRow(5, 5, 9);
    Click(9, 5);
    param_->FieldFade[0] = 30;
    Frames(100);
    EXPECT_EQ(F().player->x, 5);
    EXPECT_EQ(F().stepCount, 0);
}

// The build waits only on the first fade entry: with {1, 30, 30} nothing is built, and once entry
// 0 reaches 0 the next frame builds, although entries 1 and 2 are still 30.
TEST_F(DungeonPlay, ANewFloorIsBuiltOnceTheFadeOutEndsNotAfterTheWholeFade) {
    param_->FieldResume = 1;
    dungeon_.player.map.EnterDungeon(1, 1);
    KitSeedRandom(2);
    const int fade[3] = {1, 30, 30};
    std::copy(std::begin(fade), std::end(fade), param_->FieldFade);
    dungeon_.Command(0);
    EXPECT_EQ(F().built, 0);
    // Black from here on: the floor is built under the hold and fades in.
    param_->FieldFade[0] = 0;
    dungeon_.Command(0);
    EXPECT_EQ(F().built, 1);
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kEnterFloor], 0);
}

// Counts the wandering symbols handed out on the floor.
int SymbolCount(InterfaceDungeon& d, DungeonFloor& f) {
    int n = 0;
    // Every used actor id except the party's is counted, including symbols that are inactive or
    // have no cell, such as the one an M-key battle creates.
    for (int id : d.actorPool.Used())
        if (&f.actors[static_cast<std::size_t>(id)] != f.player) ++n;
    return n;
}

// Holding M for up to five frames starts exactly one battle: the symbol count rises by one, and
// the party's cell points at a symbol that is not Placed. Escaping then deactivates that symbol
// and clears the party cell and kKeyEncounter.
TEST_F(DungeonPlay, TheMKeyCallsUpOneBattleOnThePartysCellThatLeavesNoSymbolBehind) {
    BlankFloor(5, 5);
    CarveRow(5, 5, 6);
    const int before = SymbolCount(dungeon_, F());
    KitInjectKey(KitKey::M, true);
    for (int frame = 0; frame < 5 && !param_->battle.BattleActive; ++frame) dungeon_.Command(0);
    KitInjectKey(KitKey::M, false);
    ASSERT_EQ(param_->battle.BattleActive, 1);
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kKeyEncounter], 1);
    // One symbol, on the party's cell, with no cell of its own; held M makes no second.
    EXPECT_EQ(SymbolCount(dungeon_, F()), before + 1);
    MapObject* foe = dungeon_.ActorAt(F().PlayerCell()->actorId);
    ASSERT_NE(foe, nullptr);
    EXPECT_FALSE(foe->Placed());
    EXPECT_EQ(param_->battle.groupEnemy[0], 5);

    // The party runs: the symbol goes and none comes in its place.
    auto battle = std::make_unique<InterfaceBattle>();
    battle->SetContext(Context());
    battle->Reset();
    InterfaceBattleEnd end;
    end.SetContext(Context());
    end.Reset();
    end.Bind(battle.get());
    param_->battle.escaped = 1;
    end.FinishBattle();
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kKeyEncounter], 0);
    EXPECT_EQ(F().PlayerCell()->actorId, -1);
    EXPECT_EQ(foe->active, 0);
    dungeon_.enemyTurnDone = false;
    dungeon_.MoveEnemies();
    // Still before + 1: the inactive symbol's id stays in use, and the enemy turn adds no
    // replacement.
    EXPECT_EQ(SymbolCount(dungeon_, F()), before + 1);
}

// An inactive symbol already on the party's cell holds the M key back: no symbol is added, and
// neither the key request nor the encounter is raised.
TEST_F(DungeonPlay, TheMKeyWaitsWhileASymbolStandsOnThePartysCell) {
    BlankFloor(5, 5);
    MapObject& foe = Foe(5, 5, false, 4);
    foe.active = 0;   // stands there, but meets nobody
    const int before = SymbolCount(dungeon_, F());
    KitInjectKey(KitKey::M, true);
    dungeon_.Command(0);
    KitInjectKey(KitKey::M, false);
    EXPECT_EQ(SymbolCount(dungeon_, F()), before);
    EXPECT_EQ(param_->DungeonRequest[InterfaceDungeon::kKeyEncounter], 0);
    EXPECT_EQ(param_->battle.encounterArmed, 0);
}

TEST_F(DungeonPlay, AFloorKeepsTheEnemyPicturesItsSymbolsAndEncountersAskedFor) {
    // Symbols of UnitEnemy row 4 ask for the picture of individual 4; the
    // candidate (individual 5) is drawn in battle from picture 6.
    Individ(4, 2);
    // Pictures 3, 6 and 9 are marked valid. Building the floor drops slot 3, loaded earlier, and
    // loads 9 for the floor's symbols, while 6, used only in battle, stays unloaded.
    for (int picture : {3, 6, 9}) data_->ImageEnemy.Edit(picture)->valid = 1;
    data_->UnitEnemyIndivid.Edit(4)->image = 9;
    data_->UnitEnemyIndivid.Edit(5)->image = 6;
    auto graphic = std::make_unique<ManagerGraphic>();
    graphic->data = data_.get();
    dungeon_.context.graphic = graphic.get();
    graphic->LoadEnemyGraph(3);   // met on an earlier floor
    BlankFloor(5, 5);
    const EnemySlot* slots = graphic->enemySlots;
    EXPECT_EQ(slots[3].loaded, 0);
    EXPECT_EQ(slots[9].loaded, 1);
    EXPECT_EQ(slots[6].loaded, 0);

    MeetStillSymbol();
    ASSERT_EQ(param_->battle.encounterArmed, 1);
    // Arming the encounter requests slot 6 without loading it.
    EXPECT_EQ(slots[6].requested, 1);
    EXPECT_EQ(slots[6].loaded, 0) << "decoded ahead, loaded by the battle's first draw of it";
    graphic->LoadEnemyGraph(6);
    // A symbol placed later on the floor sweeps again and keeps both.
    dungeon_.PlaceEnemies(1);
    EXPECT_EQ(slots[6].loaded, 1);
    EXPECT_EQ(slots[9].loaded, 1);
    // Cleared before `graphic` is destroyed at the end of the test, so the dungeon's context is
    // left with no pointer to a freed manager.
    dungeon_.context.graphic = nullptr;
}

}  // namespace

namespace {

// The four cases cover the title kinds: plain 0, FOE 1, boss 2, and FOE with boss 1, so strength
// outranks the episode. Only the boss cases bring in the episode's title, its music, the pre-event
// flag and the after-victory event 2482.
TEST_F(DungeonPlay, TheEncounterTakesTheSymbolsKindIntoTheBattle) {
    ScenarioEpisodeInfoBattleRow& episodeBattle = *data_->ScenarioEpisodeInfoBattle.Edit(7);
    episodeBattle.valid = 1;
    episodeBattle.battleName = u"The Warden";
    episodeBattle.afterVictoryEvent = 2482;
    SceneGadgetSet gadgets;
    ScenarioEpisodeInfoRow& episode = *data_->ScenarioEpisodeInfo.Edit(7);
    episode.valid = 1;
    episode.eventInBattle = 1;   // told in the battle: nothing starts before it
    struct Case {
        const char* what;
        bool strong, episode;
        int titleKind;
    };
    const Case cases[] = {
        {"a plain symbol", false, false, 0},
        {"a FOE", true, false, 1},
        {"an episode's boss", false, true, 2},
        {"a FOE that is an episode's boss", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These request fields and the gadget list carry over from the previous case, and
        // BlankFloor does not touch them, so they are reset here.
        param_->battle.BattleActive = 0;
        param_->battle.episodeBgm = 0;
        param_->battle.encounterArmed = 0;
        gadgets.eventTown.episodeBattles.clear();
        // The gadget set is detached while BlankFloor builds the floor and attached only
        // afterwards.
        dungeon_.context.sceneGadget = nullptr;
        BlankFloor(5, 5);
        // Only the town-event list of the gadgets is looked at.
        dungeon_.context.sceneGadget = &gadgets;
        CarveRow(5, 5, 6);
        MapObject& foe = Foe(6, 5, c.strong, 4);
        foe.episodeBattle = c.episode ? 1 : 0;
        foe.episode = c.episode ? 7 : 0;
        // A non-boss symbol carries -1 here, yet the request ends with episodeBgm 0, so the -1
        // does not reach the battle.
        foe.episodeBgm = c.episode ? 44 : -1;
        foe.behaviourTimer = 1000;   // stands still
        foe.behaviour = 2;
        Click(6, 5);
        for (int frame = 0; frame < 400 && !param_->battle.BattleActive; ++frame) dungeon_.Command(0);
        const BattleRequest& b = param_->battle;
        ASSERT_EQ(b.BattleActive, 1);
        EXPECT_EQ(b.titleKind, c.titleKind);
        EXPECT_EQ(b.foeBattle, c.strong ? 1 : 0);
        EXPECT_EQ(b.episodeBattle, c.episode ? 1 : 0);
        EXPECT_EQ(b.episode, c.episode ? 7 : 0);
        EXPECT_EQ(b.episodeLink, -1);
        EXPECT_EQ(b.preEventStarted, c.episode ? 1 : 0);
        EXPECT_EQ(file_->playerCache.met[5], 1);   // the group-0 enemy is met
        if (c.episode) {
            EXPECT_EQ(b.episodeBgm, 44);
            EXPECT_EQ(b.title, u"The Warden");
            // The boss's story follows the win.
            EXPECT_EQ(gadgets.eventTown.episodeBattles, (std::list<int>{2482}));
        } else {
            EXPECT_TRUE(gadgets.eventTown.episodeBattles.empty());
            EXPECT_EQ(b.episodeBgm, 0);
            EXPECT_EQ(b.title, u"-");
        }
    }
}

}  // namespace
