// The stairs and exit questions and the floor map, played on the main
// scene's dungeon in a running scene set.
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "tests/field/dungeon/dungeon_fixture.h"
#include "tests/scenario/scenario_world.h"

namespace {

// The values the selecter returns for each choice. The cancel case below answers -1.
constexpr int kGo = 1, kLeave = 2, kStay = 3;

// Runs on the main scene's dungeon inside a full scene set, so prompts go through the shared
// selecter and alert gadgets and the scene records.
class DungeonPrompt : public ScenarioTest {
protected:
    // Every table is cleared and only the dungeon rows and messages 84..94 are added back. The
    // main scene is opened and set to take input, and floor 1 of dungeon 1 is built from a fixed
    // seed.
    void SetUp() override {
        ScenarioTest::SetUp();
        ClearEveryTable(w->data, &w->file.systemSave.language());
        dungeon_rows::Add(w->data);
        for (int id = 84; id <= 94; ++id) {
            SystemMessageRow& row = *w->data.SystemMessage.Edit(id);
            row.valid = 1;
            // Each message reads "text" plus the last digit of its id: id 87 gives "text 7", and
            // ids 84 and 94 share "text 4".
            const std::u16string text = u"text " + std::u16string(1, static_cast<char16_t>(u'0' + id % 10));
            row.text = TextGroup{text, text, text, text};
        }
        Block().counters[PlayerCounter::CurrentDungeon] = 1;
        Block().counters[PlayerCounter::CurrentFloor] = 1;
        SceneRecord& rec = Main().Record();
        rec.isOpen = 1;
        rec.takesInput = 1;
        KitSeedRandom(5);
        ASSERT_TRUE(D().InitFloor());
        // Cleared after the build so no case starts from an arrival by the up stairs.
        Request(InterfaceDungeon::kArrivedUp) = 0;
    }
    SceneMain& Main() { return w->scenes.main; }
    InterfaceDungeon& D() { return Main().dungeon; }
    DungeonFloor& F() { return w->scenes.param.floor; }
    Player& Block() { return w->file.player; }
    std::uint8_t& Request(int b) { return w->scenes.param.DungeonRequest[b]; }
    SceneGadgetSelecterFlex& Ask() { return w->scenes.sceneGadget.selecterMenu; }
    // Puts the party on the fixture of the individual.
    void StandOn(int individ) {
        for (int id : D().fixturePool.Used()) {
            MapObject& o = F().fixtures[static_cast<std::size_t>(id)];
            if (o.groups[0].individ != individ || !o.active) continue;
            D().MoveObjectTo(o.x, o.y, *F().player);
            return;
        }
        FAIL() << "no fixture " << individ;
    }
    // The dialog has closed with this answer.
    void Answer(int value) {
        w->scenes.param.records[SceneIdMenuSelecter].closeStarted = 1;
        Ask().answer = value;
    }
};

// Each case steps onto a way, lets the first CheckPrompts open the question, then answers. Leaving
// raises kLeave and opens record 26. Going up or down moves the floor counter and raises
// kEnterFloor, and arriving upward also raises kArrivedUp. Staying or cancelling changes nothing
// but kPromptAnswered.
TEST_F(DungeonPrompt, EachWayAsksItsQuestionAndActsOnTheAnswer) {
    struct Case {
        const char* name;
        int individ, floor, answer;
        std::size_t choices;
        bool acted;
        int floorAfter, enter, leave, up, answered;
    };
    const Case cases[] = {
        {"way out of floor 1, leave", 101, 1, kLeave, 2, true, 1, 0, 1, 0, 1},
        {"up stairs, go up", 101, 2, kGo, 2, true, 1, 1, 0, 1, 1},
        {"down stairs, go down", 108, 1, kGo, 2, true, 2, 1, 0, 0, 1},
        {"down stairs of the last floor, stay", 108, 3, kStay, 1, false, 3, 0, 0, 0, 1},
        {"up stairs, cancelled", 101, 2, -1, 2, false, 2, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block().counters[PlayerCounter::CurrentFloor] = c.floor;
        // All nine request bits and record 26's open request are cleared, so each case reads only
        // what its own answer raised.
        for (int b = 0; b < 9; ++b) Request(b) = 0;
        w->scenes.param.records[26].openRequest = 0;
        StandOn(c.individ);
        D().OnPlayerStep();
        // The first frame opens the question; the dialog answers later.
        EXPECT_FALSE(D().CheckPrompts());
        EXPECT_EQ(Ask().choices.size(), c.choices);
        // The kGo choice decides with sound 101, every other choice with 16.
        for (const SelecterChoiceEntry& choice : Ask().choices) EXPECT_EQ(choice.decideSound, choice.value == kGo ? 101 : 16);
        EXPECT_EQ(Main().Record().takesInput, 0);
        Answer(c.answer);
        EXPECT_EQ(D().CheckPrompts(), c.acted);
        EXPECT_EQ(Block().counters[PlayerCounter::CurrentFloor], c.floorAfter);
        EXPECT_EQ(Request(InterfaceDungeon::kEnterFloor), c.enter);
        EXPECT_EQ(Request(InterfaceDungeon::kLeave), c.leave);
        EXPECT_EQ(Request(InterfaceDungeon::kArrivedUp), c.up);
        EXPECT_EQ(Request(InterfaceDungeon::kPromptAnswered), c.answered);
        EXPECT_EQ(w->scenes.param.records[26].openRequest, c.leave);
        // Input comes back to the main scene in every case, the cancelled one included.
        EXPECT_EQ(Main().Record().takesInput, 1);
    }
    // Set by the third case's descent from floor 1 to 2.
    EXPECT_EQ(Block().dungeons[1].deepestFloor, 2);
}

// The later CheckPrompts, before the dialog closes, does not refill the page the dialog already
// turned.
TEST_F(DungeonPrompt, TheQuestionIsBuiltOnceSoItsTextPageStaysRead) {
    StandOn(108);
    D().OnPlayerStep();
    EXPECT_FALSE(D().CheckPrompts());
    ASSERT_EQ(Ask().pages.size(), 1u);
    // The dialog shows the page and Decide turns it; the dungeon asks again
    // on a later frame before the dialog has closed.
    Ask().pages.pop_front();
    EXPECT_FALSE(D().CheckPrompts());
    EXPECT_TRUE(Ask().pages.empty());
    Answer(kGo);
    EXPECT_TRUE(D().CheckPrompts());
    EXPECT_EQ(Block().counters[PlayerCounter::CurrentFloor], 2);
}

// Any entry in episodeFoes keeps the down stairs from offering choices or opening the selecter.
TEST_F(DungeonPrompt, DownStairsStaySilentWhileABossIsLeft) {
    F().episodeFoes.push_back(1);
    StandOn(108);
    D().OnPlayerStep();
    EXPECT_FALSE(D().CheckPrompts());
    EXPECT_TRUE(Ask().choices.empty());
    EXPECT_EQ(w->scenes.param.records[SceneIdMenuSelecter].openRequest, 0);
}

// The alert shows one page and raises kPromptAnswered, which holds it back until the party arrives
// again. No choices are offered.
TEST_F(DungeonPrompt, AnExitWithoutTheSkillTellsSoOncePerArrival) {
    StandOn(109);
    D().OnPlayerStep();
    EXPECT_FALSE(D().CheckPrompts());
    EXPECT_EQ(w->scenes.sceneGadget.selecterAlert.pages.size(), 1u);
    EXPECT_EQ(Request(InterfaceDungeon::kPromptAnswered), 1);
    EXPECT_TRUE(Ask().choices.empty());
}

// Stepping onto individual 6 recounts storyFloors from 0 to 1 and opens no question.
TEST_F(DungeonPrompt, AGatheringPointUnderThePartyRecountsTheOpenFloorsAndAsksNothing) {
    StandOn(6);
    D().OnPlayerStep();
    Block().dungeons[1].storyFloors = 0;
    EXPECT_FALSE(D().CheckPrompts());
    EXPECT_EQ(Block().dungeons[1].storyFloors, 1);
    EXPECT_TRUE(Ask().choices.empty());
}

// Episode 10 waits in the dungeon on floor 1 with a boss of individual 5.
void AddEpisode(ManagerGadgetData& data) {
    ScenarioEpisodeInfoRow& row = *data.ScenarioEpisodeInfo.Edit(10);
    row.valid = 1;
    row.event = 500;
    row.spare19 = 16;
    row.spare13 = 2;
    row.spare23 = 1;
    row.spare24 = 1;
    // Bgm 3 and enemy 5 come back on the placed boss as episodeBgm 3 and groups[1].individ 5.
    ScenarioEpisodeInfoBattleRow& battle = *data.ScenarioEpisodeInfoBattle.Edit(10);
    battle.valid = 1;
    battle.bgm = 3;
    battle.levelBonus = 5;
    battle.enemy = 5;
}

// The boss is built into episodeFoes, placed and active. Its music is kept loaded. The town's
// pending 77 survives the build untouched.
TEST_F(DungeonPrompt, AnEpisodeBossIsPlacedAndOnlyItsOwnQueueEntryLeaves) {
    AddEpisode(w->data);
    std::list<int>& queue = w->scenes.sceneGadget.eventTown.episodeQueue;
    queue = {77};   // the town's own pending episode
    KitSeedRandom(9);
    ASSERT_TRUE(D().InitFloor());
    ASSERT_EQ(F().episodeFoes.size(), 1u);
    const MapObject& boss = F().actors[static_cast<std::size_t>(F().episodeFoes.front())];
    EXPECT_TRUE(boss.Placed());
    EXPECT_EQ(boss.active, 1);
    EXPECT_EQ(boss.episodeBattle, 1);
    EXPECT_EQ(boss.episode, 10);
    EXPECT_EQ(boss.episodeBgm, 3);
    EXPECT_EQ(boss.groups[1].individ, 5);
    EXPECT_EQ(boss.groups[1].count, 1);
    EXPECT_EQ(w->data.SoundBgm[3].keepLoaded, 1);
    EXPECT_EQ(queue, std::list<int>{77});
    // With a boss left the down stairs neither ask nor show on the map.
    StandOn(108);
    D().OnPlayerStep();
    EXPECT_FALSE(D().CheckPrompts());
    EXPECT_TRUE(Ask().choices.empty());
}

// With roomCount 0 there is no cell for the boss, so episodeFoes stays empty and the episode queue
// holds nothing.
TEST_F(DungeonPrompt, ABossWithNoCellDoesNotShutTheStairs) {
    AddEpisode(w->data);
    // One room: nowhere away from the start room.
    w->data.StageDungeon.Edit(1)->roomCount = 0;
    KitSeedRandom(9);
    ASSERT_TRUE(D().InitFloor());
    EXPECT_TRUE(F().episodeFoes.empty());
    EXPECT_TRUE(w->scenes.sceneGadget.eventTown.episodeQueue.empty());
}

// The whole 26 x 26 block is open floor in area 0, which is already revealed. The party at (10,
// 10) draws columns and rows 4..15, and an area just beside a drawn, seen cell is revealed: 3 and
// 16 are, 2 and 17 are not.
TEST_F(DungeonPrompt, TheFloorMapRevealsAreasBesideSeenFloorInItsWindow) {
    for (MapCell& c : F().cells) c.Reset();
    for (MapArea& a : F().areas) a.Reset();
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 26; ++x) {
            MapCell& c = F().Cell(x, y);
            c.type = 2;
            c.area = 0;
            c.hidden = 0;
        }
    F().areas[0].revealed = 1;
    D().MoveObjectTo(10, 10, *F().player);
    struct Probe {
        int x, y;
        bool revealed;
    };
    // The window of (6, 6) draws columns and rows 4..15 around (10, 10):
    // six before the party's and five after.
    const Probe probes[] = {{3, 10, true},  {2, 10, false}, {16, 10, true}, {17, 10, false},
                            {10, 3, true},  {10, 2, false}, {10, 16, true}, {10, 17, false},
                            {3, 12, false}};
    int area = 1;
    for (const Probe& p : probes) {
        // Each probe cell gets its own area, numbered 1..9, so every reveal is read on its own.
        F().Cell(p.x, p.y).area = area;
        F().areas[static_cast<std::size_t>(area)].id = area;
        ++area;
    }
    // A hidden cell reveals nothing beside it.
    F().Cell(4, 12).hidden = 1;
    D().mapMini.Draw();
    area = 1;
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(F().areas[static_cast<std::size_t>(area)].revealed != 0, p.revealed);
        ++area;
    }
    EXPECT_EQ(w->file.systemSave.options[100], 3);
}

}  // namespace
