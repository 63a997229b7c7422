// The town's dungeon list: the start floors offered, which dungeons the tabs
// and the story show, the refusals before setting out, and the entry itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "menus/town/menu_main_dungeon_list.h"
#include "framework/scene_set.h"
#include "kit/kit_gfx.h"
#include "tests/common/temp_dir.h"
#include "tests/menus/dialog_fixture.h"

namespace {

// Record index of the main scene; SetUp hands it to the list's context.
constexpr int kMainScene = 29;
using List = MenuMainDungeonList;

TEST(DungeonStartFloors, EveryStepBelowTheDeepestThenTheDeepest) {
    // Per case: the deepest floor reached, the floors the story opened, the dungeon's floor count,
    // and the rows expected.
    struct Case { int reached, opened, floors; std::vector<int> rows; };
    // The cases fit a step of a tenth of the floor count, but at least 2. Rows count up from 1
    // while below the deepest floor, then the deepest itself is added: 50 floors give a step of 5,
    // so 1, 6 and on to 31, then 35. Reached is first held to opened, and nothing opened or
    // nothing reached leaves floor 1 alone.
    const Case cases[] = {
        {35, 35, 50, {1, 6, 11, 16, 21, 26, 31, 35}},
        {1, 1, 30, {1}},
        {7, 7, 20, {1, 3, 5, 7}},
        {0, 3, 3, {1}},                              // never entered
        {50, 35, 50, {1, 6, 11, 16, 21, 26, 31, 35}},  // reached above opened: held to opened
        {9, 0, 30, {1}},                             // nothing opened
        {3, 3, 5, {1, 3}},                           // the step is at least 2
        {200, 200, 10, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 200}},   // ten steps at most
    };
    for (const Case& c : cases) {
        // Packs the three inputs into one trace number, so 35, 35, 50 reads 353550.
        SCOPED_TRACE(c.reached * 10000 + c.opened * 100 + c.floors);
        EXPECT_EQ(List::StartFloors(c.reached, c.opened, c.floors), c.rows);
    }
}

class DungeonListTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Every refusal has the same text, so the refusal test tells its cases apart only by its
        // trace.
        for (int id : {124, 125, 126}) Message(id, u"refused");
        Message(127, u"Go to %s at %d?");
        // Dungeons 1..4 in display groups 2, 1, 1, 3; dungeon 3 belongs to chapter 2.
        const int groups[5] = {0, 2, 1, 1, 3};
        for (int d = 1; d <= 4; ++d) {
            StageDungeonRow* row = data->StageDungeon.Edit(d);
            row->valid = 1;
            row->language = &language;
            row->area = groups[d];
            row->floors = 20;
            // listTab 2 puts dungeon 3 under the chapter 2 tab.
            row->listTab = d == 3 ? 2 : 1;
            row->name.english = u"Dungeon";
        }
        Player& p = file->player;
        CharaInt(p.roster[0], CharaField::Status) = kMemberStatusInUse;
        StatusValue(p.roster[0], kStatusHp, StatusField::Current) = 10;
        // The context ties the list to the fixture's file, tables, graphics, gadget and scene
        // records, and to the main scene's record, all before Reset.
        GameContext context;
        context.record = &param->records[kMainScene];
        context.file = file.get();
        context.data = data.get();
        context.graphic = graphic.get();
        context.sceneGadget = sceneGadget.get();
        context.sceneParam = param.get();
        list.SetContext(context);
        list.Reset();
    }
    // The story opens a dungeon's floors through an episode whose event was seen.
    void Open(int dungeon, int floors, int reached = 0) {
        // Each dungeon gets its own episode row, progress slot and event (101 for dungeon 1).
        // Reached is written as the saved deepest floor.
        ScenarioEpisodeInfoRow* episode = data->ScenarioEpisodeInfo.Edit(dungeon);
        episode->valid = 1;
        episode->progressSlot = dungeon;
        episode->progressValue = floors;
        episode->event = 100 + dungeon;
        file->player.eventSeen[100 + dungeon] = 1;
        file->player.dungeons[dungeon].deepestFloor = reached;
    }
    // The chapter follows the Stage rows whose events were seen.
    void ReachChapter(int chapter) {
        // Chapter r needs the event of Stage row r seen, from row 2 up; chapter 1 marks nothing.
        for (int r = 2; r <= chapter; ++r) {
            data->Stage.Edit(r)->event = 200 + r;
            file->player.eventSeen[200 + r] = 1;
        }
    }
    std::vector<int> Listed() const {
        // Row indexes in list order, with unused rows skipped.
        std::vector<int> ids;
        for (const MenuRow& row : list.dungeonRows)
            if (row.used) ids.push_back(row.index);
        return ids;
    }
    std::vector<int> Floors() const {
        std::vector<int> floors;
        for (const MenuRow& row : list.floorRows)
            if (row.used) floors.push_back(row.index);
        return floors;
    }
    std::int32_t& Counter(int index) { return file->player.counters[index]; }
    // Builds the list page; every test's first build passes true.
    void Build() { list.Build(List::kList, true); }
    SceneRecord& Rec() { return param->records[kMainScene]; }
    std::u16string LastNotice() const {
        const auto& pages = sceneGadget->selecterAlert.pages;
        // Gives an empty string when no alert was raised.
        return pages.empty() ? u"" : pages.back().text;
    }

    MenuMainDungeonList list;
};

TEST_F(DungeonListTest, OpenedDungeonsAreListedByGroupAndTab) {
    Open(1, 3);
    Open(2, 1);
    Open(3, 2);
    // Dungeon 4 stays closed by the story.
    Build();
    // The first build puts the tab on "all" and the chosen floor on 1.
    EXPECT_EQ(Counter(List::kTabFilterCounter), List::kTabAll);
    EXPECT_EQ(Counter(List::kChosenFloorCounter), 1);
    // Group 1 first (dungeons 2 and 3), then group 2 (dungeon 1).
    EXPECT_EQ(Listed(), (std::vector<int>{2, 3, 1}));
    Counter(List::kTabFilterCounter) = List::kTabChapter1;
    Build();
    // The chapter 1 tab drops dungeon 3, the only chapter 2 dungeon.
    EXPECT_EQ(Listed(), (std::vector<int>{2, 1}));
    // The chapter 2 tab is kTabChapter1 + 1, and it lists dungeon 3 alone.
    Counter(List::kTabFilterCounter) = List::kTabChapter1 + 1;
    Build();
    EXPECT_EQ(Listed(), (std::vector<int>{3}));
}

TEST_F(DungeonListTest, ChapterTabsAppearAsTheStoryRises) {
    for (int chapter : {1, 2, 5}) {
        SCOPED_TRACE(chapter);
        ReachChapter(chapter);
        Build();
        int shown = 0;
        for (const UIButton& b : list.tabButtons) shown += b.userValue != 0;
        // Chapter 1 still shows one chapter tab, so chapters 1, 2 and 5 give 2, 3 and 6 tabs,
        // counting "all".
        EXPECT_EQ(shown, 1 + std::max(1, chapter));
        EXPECT_EQ(list.tabButtons[0].userValue, List::kTabAll);
        EXPECT_EQ(list.tabButtons[1].userValue, List::kTabChapter1);
    }
}

TEST_F(DungeonListTest, TheFloorsFollowTheChosenDungeonAndTheSaveIsNotLowered) {
    Open(1, 7, 9);
    Counter(List::kChosenDungeonCounter) = 1;
    Build();
    // 20 floors: a step of 2; reached 9 is held to the 7 opened for the rows only.
    EXPECT_EQ(Floors(), (std::vector<int>{1, 3, 5, 7}));
    // The saved deepest floor stays 9; only the rows are held to 7.
    EXPECT_EQ(file->player.dungeons[1].deepestFloor, 9);
    // A saved dungeon that is 0, negative or past the table reads as none, and the floors fall
    // back to floor 1 alone.
    for (int saved : {0, -3, 50, 1000}) {
        SCOPED_TRACE(saved);
        Counter(List::kChosenDungeonCounter) = saved;
        EXPECT_EQ(list.ChosenDungeon(), 0);
        Build();
        EXPECT_EQ(Floors(), (std::vector<int>{1}));
    }
}

TEST_F(DungeonListTest, HoveringADungeonChoosesItAndResetsTheFloor) {
    Open(1, 7, 7);
    Open(2, 3, 3);
    Build();
    const std::vector<int> listed = Listed();   // 2, then 1
    ASSERT_EQ(listed.size(), 2u);
    list.dungeonButtons[1].focused = 1;
    // UpdateTabs reads the focused buttons; hovering dungeon button 1 chooses listed[1].
    list.UpdateTabs();
    EXPECT_EQ(Counter(List::kChosenDungeonCounter), listed[1]);
    list.dungeonButtons[1].focused = 0;
    list.floorButtons[2].focused = 1;
    list.UpdateTabs();
    // Floor button 2 is the third offered row of 1, 3, 5, 7, so floor 5.
    EXPECT_EQ(Counter(List::kChosenFloorCounter), 5);
    list.floorButtons[2].focused = 0;
    list.dungeonButtons[0].focused = 1;
    list.UpdateTabs();
    EXPECT_EQ(Counter(List::kChosenDungeonCounter), listed[0]);
    // Choosing another dungeon puts the floor back on 1.
    EXPECT_EQ(Counter(List::kChosenFloorCounter), 1);
}

TEST_F(DungeonListTest, SettingOutIsRefusedWithoutADungeonOrAStandingParty) {
    // Depth 1 is the list taking input; a refusal must leave it there.
    Rec().menuDepth = 1;
    Player& p = file->player;
    struct Case { int dungeon; int slot0Status; int hp; int text; };
    // The cases: no chosen dungeon, slot 0 not in use, and slot 0 at 0 HP.
    const Case cases[] = {
        {0, kMemberStatusInUse, 10, 124},
        {1, 1, 10, 125},
        {1, kMemberStatusInUse, 0, 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sceneGadget->selecterAlert.pages.clear();
        Counter(List::kChosenDungeonCounter) = c.dungeon;
        CharaInt(p.roster[0], CharaField::Status) = c.slot0Status;
        StatusValue(p.roster[0], kStatusHp, StatusField::Current) = c.hp;
        list.Decide();
        EXPECT_EQ(LastNotice(), u"refused");
        EXPECT_EQ(Rec().menuDepth, 1);
        EXPECT_EQ(p.counters[PlayerCounter::CurrentDungeon], 0);
    }
}

TEST_F(DungeonListTest, ASavedFloorIsHeldToTheFloorsOffered) {
    Open(1, 7, 7);   // offered: 1, 3, 5, 7
    // A saved floor falls to the highest offered floor not above it, so 4 gives 3, and 50 or the
    // int maximum gives 7; a floor below 1 rises to 1.
    struct Case { int saved, offered; } cases[] = {{-3, 1}, {4, 3}, {7, 7}, {50, 7}, {2147483647, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        Counter(List::kChosenDungeonCounter) = 1;
        Counter(List::kChosenFloorCounter) = c.saved;
        Build();
        EXPECT_EQ(Counter(List::kChosenFloorCounter), c.offered);
    }
}

TEST_F(DungeonListTest, AYesWaitsThroughTheFadeThenEntersTheChosenFloor) {
    Open(1, 3, 3);
    Counter(List::kChosenDungeonCounter) = 1;
    Counter(List::kChosenFloorCounter) = 3;
    // State the entry is expected to clear: a met entry, and a built floor with its counters set.
    file->playerCache.met[11] = 1;
    param->floor.built = 1;
    for (int i = 0; i < 10; ++i) param->floor.Counter(i) = 4;
    Rec().menuDepth = 1;
    Rec().takesInput = 1;
    // The first Decide opens the question and takes input away from the list.
    list.Decide();   // the question opens
    EXPECT_EQ(Rec().takesInput, 0);
    sceneGadget->selecterMenu.answer = 1;
    // closeStarted with answer 1 is a yes; depth 2 is the wait before entering.
    param->records[SceneIdMenuSelecter].closeStarted = 1;
    list.Decide();
    EXPECT_EQ(Rec().menuDepth, 2);
    EXPECT_EQ(Rec().takesInput, 0);
    int calls = 0;
    // Capped at 100 calls, so a list that never leaves depth 2 fails instead of hanging.
    while (Rec().menuDepth == 2 && calls < 100) {
        list.Decide();
        ++calls;
    }
    EXPECT_EQ(calls, 11);   // ten frames' wait, then the fade starts
    // The eleventh call sets FieldFade[0] to 30 and leaves depth 2.
    EXPECT_EQ(param->FieldFade[0], 30);
    // The dungeon's first backdrop is loaded under the fade, not on the
    // frame that saves and enters.
    const int waiting = InterfaceDungeon::kWaitingBackground;
    EXPECT_EQ(data->ImageBackground[waiting].graph, 0);
    // Thirty more calls load the backdrop while the fade value is still set.
    for (int i = 0; i < 30; ++i) list.Decide();
    EXPECT_NE(data->ImageBackground[waiting].graph, 0);
    EXPECT_EQ(file->player.counters[PlayerCounter::CurrentDungeon], 0);   // the fade has not run
    // With FieldFade[0] at 0, the next Decide saves and enters the chosen dungeon and floor.
    param->FieldFade[0] = 0;
    list.Decide();
    EXPECT_EQ(file->player.counters[PlayerCounter::CurrentDungeon], 1);
    EXPECT_EQ(file->player.counters[PlayerCounter::CurrentFloor], 3);
    EXPECT_EQ(file->playerCache.met[11], 0);
    EXPECT_EQ(param->floor.built, 0);
    EXPECT_EQ(param->floor.stepCount, 0);
    EXPECT_EQ(param->DungeonRequest[InterfaceDungeon::kEnterFloor], 1);
    EXPECT_EQ(Rec().takesInput, 1);
}

// The floor title opens on the floor's first frames after the fade-in; its
// sheet is cut on the loading thread from the fade's start, so its first
// draw only takes it: here the file is gone by then.
TEST_F(DungeonListTest, TheFloorTitlesSheetIsCutAheadOverTheFade) {
    std::filesystem::path previous;
    // Enters a fresh temp folder, so the relative resource path is written there; the previous
    // folder is restored at the end.
    const std::filesystem::path dir = EnterTempDir("galvorne-dungeon-list", &previous);
    ASSERT_FALSE(dir.empty());
    const std::string sheet = "resource/cg/imagearchive_" + std::to_string(SceneId::DungeonFloor) + ".png";
    std::filesystem::create_directories("resource/cg");
    // A 32 by 16 sheet in one colour.
    ASSERT_TRUE(KitWritePngFile(sheet, 32, 16, std::vector<std::uint32_t>(32 * 16, 0xff204060u)));
    ImageRow& title = *data->Image.Edit(900);
    title.valid = 1;
    title.sheet = SceneId::DungeonFloor;
    title.width = 16;
    title.height = 16;
    // Drops any pictures already decoded ahead, so the count below holds only what this entry
    // queues.
    KitDropImagesDecodedAhead();
    Open(1, 3, 3);
    Counter(List::kChosenDungeonCounter) = 1;
    Counter(List::kChosenFloorCounter) = 1;
    Rec().menuDepth = 2;
    while (Rec().menuDepth == 2) list.Decide();
    // Waits up to 500 times 10 ms for the loading thread to finish both pictures.
    for (int wait = 0; wait < 500 && kit::PicturesDecodedAheadWaiting() < 2; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 2u) << "the backdrop and the sheet";
    // With the file gone, LoadCgSheet can only get a graph from the picture decoded ahead.
    std::filesystem::remove(sheet);
    graphic->LoadCgSheet(SceneId::DungeonFloor);
    EXPECT_GT(data->Image[900].graph, 0);
    // The decoded pictures are dropped before leaving the folder, so none carry over into later
    // tests.
    KitDropImagesDecodedAhead();
    LeaveTempDir(dir, previous);
}

// The list sets the page line only; no key line of its own.
TEST_F(DungeonListTest, TheListSetsNoSecondGuideLine) {
    Message(289, u"keys");
    Open(1, 5);
    Build();
    list.Draw();
    EXPECT_TRUE(param->controlGuide.GetLine(1).empty());
}

}  // namespace
