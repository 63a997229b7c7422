// The item and enemy libraries: which entries are listed, masked and opened
// by what the party owned, defeated and achieved, the 200-entry limit, the
// completion line and the viewed flags.
#include <gtest/gtest.h>

#include <vector>

#include "field/party/player_fields.h"
#include "menus/dialogs/scene_dialog_library.h"
#include "tests/menus/dialog_fixture.h"

namespace {

constexpr int kItemScene = 69;
constexpr int kEnemyScene = 68;

class LibraryDialogTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        Message(274, u"%.1f|%d|%d");
        Message(272, u"nowhere");
        Message(273, u"in %s");
        items = MakeScene<SceneDialogLibraryItem>(kItemScene);
        items->Reset();
        enemies = MakeScene<SceneDialogLibraryEnemy>(kEnemyScene);
        enemies->Reset();
        // UnitEnemy 4 is a wandering enemy, 3 a gathering point.
        data->UnitEnemy.Edit(4)->valid = 1;
        data->UnitEnemy.Edit(4)->kind = 4;
        data->UnitEnemy.Edit(3)->valid = 1;
        data->UnitEnemy.Edit(3)->kind = 3;
    }
    void TearDown() override {
        items.reset();
        enemies.reset();
        DialogFixture::TearDown();
    }
    void Material(int id, int kind) {
        UnitMaterialRow* row = data->UnitMaterial.Edit(id);
        row->valid = 1;
        row->language = &language;
        row->level = kind;
        row->name.english = u"Moss";
        row->descriptionEnglish = u"Green<br>Soft";
    }
    UnitEnemyIndividRow& Enemy(int id, int group, int objectKind = 4, int rank = 0) {
        UnitEnemyIndividRow* row = data->UnitEnemyIndivid.Edit(id);
        row->valid = 1;
        row->language = &language;
        row->libraryGroup = group;
        row->objectKind = objectKind;
        row->rank = rank;
        row->name.english = u"Rat";
        row->description.english = u"Small<br>Fast";
        return *row;
    }
    void Setting(int id, int enemy, int firstTenth) {
        StageDungeonEnemySettingRow* row = data->StageDungeonEnemySetting.Edit(id);
        row->valid = 1;
        row->enemy = enemy;
        row->firstTenth = firstTenth;
    }
    std::vector<int> EnemyIds() const {
        std::vector<int> ids;
        for (const MenuRow& row : enemies->list.entries)
            if (row.used) ids.push_back(row.index);
        return ids;
    }

    std::unique_ptr<SceneDialogLibraryItem> items;
    std::unique_ptr<SceneDialogLibraryEnemy> enemies;
};

TEST_F(LibraryDialogTest, MaterialsAreListedByKindAndMaskedUntilObtained) {
    Material(5, 2);
    Material(3, 0);
    Material(9, 2);
    MaterialRecord& owned = file->player.materials[9];
    owned.obtained = 1;
    owned.tripCount = 2;
    owned.storedCount = 5;
    file->player.materials[5].tripCount = 4;   // counted, though never obtained
    MenuDialogLibraryItem& list = items->list;
    list.Build(47, true);
    EXPECT_EQ(list.entries[0].index, 3);
    EXPECT_EQ(list.entries[1].index, 5);
    EXPECT_EQ(list.entries[2].index, 9);
    EXPECT_EQ(list.entries[3].used, 0);
    EXPECT_TRUE(list.entries[1].masked);
    EXPECT_EQ(list.entries[1].label, u"??");
    EXPECT_EQ(list.entries[1].details[0], u"??");
    EXPECT_EQ(list.entries[1].number, 4);
    EXPECT_FALSE(list.entries[2].masked);
    EXPECT_EQ(list.entries[2].details[1], u"Soft");
    EXPECT_EQ(list.entries[2].number, 7);   // the first count and the last added
    EXPECT_TRUE(list.entries[2].isNew);
    EXPECT_EQ(list.caption, u"33.3|1|3");
}

TEST_F(LibraryDialogTest, EmptyLibrariesPrintAZeroCompletion) {
    items->list.Build(47, true);
    EXPECT_EQ(items->list.caption, u"0.0|0|0");
    enemies->list.Build(46, true);
    EXPECT_EQ(enemies->list.caption, u"0.0|0|0");
}

TEST_F(LibraryDialogTest, HoveringAnObtainedMaterialMarksItViewed) {
    Material(1, 0);
    Material(2, 0);
    file->player.materials[1].obtained = 1;
    MenuDialogLibraryItem& list = items->list;
    list.Build(47, true);
    list.buttons[1].focused = 1;   // not obtained
    list.Draw();
    EXPECT_EQ(file->systemSave.materialViewed[2], 0);
    list.buttons[1].focused = 0;
    list.buttons[0].focused = 1;
    list.Draw();
    EXPECT_EQ(file->systemSave.materialViewed[1], 1);
    EXPECT_FALSE(list.entries[0].isNew);
}

TEST_F(LibraryDialogTest, EnemiesAreListedByGroupAndTenthWhenSetSomewhere) {
    Enemy(20, 2);
    Enemy(21, 1);
    Enemy(22, 1, 3);      // a gathering point
    Enemy(23, 1, 4, 4);   // rank 4 is never listed
    Enemy(24, 1);         // set nowhere
    Setting(1, 20, 1);
    Setting(2, 21, 3);
    Setting(3, 21, 5);    // listed once for each tenth it starts at
    Setting(4, 22, 1);
    Setting(5, 23, 1);
    enemies->list.Build(46, true);
    EXPECT_EQ(EnemyIds(), (std::vector<int>{21, 21, 20}));
}

TEST_F(LibraryDialogTest, AKillOpensTheEntryOnlyWithItsAchievementReached) {
    Enemy(20, 1);
    Enemy(21, 1);
    Enemy(22, 1);
    for (int e : {20, 21, 22}) Setting(e, e, 1);
    file->player.kills[21] = 2;
    file->player.kills[22] = 1;
    AchivementHistoryRow* achievement = data->AchivementHistory.Edit(5);
    achievement->valid = 1;
    achievement->kind = 9;
    achievement->enemy = 22;
    StageDungeonRow* stage = data->StageDungeon.Edit(1);
    stage->valid = 1;
    stage->language = &language;
    stage->area = 1;
    stage->name.english = u"Cellar";
    file->player.dungeons[1].deepestFloor = 1;
    MenuDialogLibraryEnemy& list = enemies->list;
    list.Build(46, true);
    const MenuRow* e = list.entries;
    // Never defeated: masked.
    EXPECT_EQ(e[0].label, u"?");
    EXPECT_FALSE(e[0].hasDetails);
    // Defeated, no achievement attached: open and new.
    EXPECT_EQ(e[1].label, u"Rat");
    EXPECT_TRUE(e[1].hasDetails);
    EXPECT_TRUE(e[1].isNew);
    EXPECT_EQ(e[1].number, 2);
    EXPECT_EQ(e[1].extraTexts[0], u"in Cellar");
    // Defeated, its achievement not reached: named, but no details and no badge.
    EXPECT_EQ(e[2].label, u"Rat");
    EXPECT_FALSE(e[2].hasDetails);
    EXPECT_FALSE(e[2].isNew);
    EXPECT_EQ(list.caption, u"0.0|0|3");
    file->systemSave.achievements[5].achieved = 1;
    list.Build(46, true);
    EXPECT_TRUE(list.entries[2].hasDetails);
    EXPECT_EQ(list.caption, u"33.3|1|3");
    // Hovering the open entry marks it viewed.
    list.buttons[2].focused = 1;
    list.Draw();
    EXPECT_EQ(file->systemSave.enemyViewed[22], 1);
}

TEST_F(LibraryDialogTest, TheEnemyListStopsAtTwoHundredEntries) {
    // 150 enemies set at two tenths each would make 300 entries.
    for (int e = 1; e <= 150; ++e) {
        Enemy(e, 0);
        Setting(2 * e, e, 0);
        Setting(2 * e + 1, e, 1);
    }
    enemies->list.Build(46, true);
    EXPECT_EQ(enemies->list.entryCount, 200);
    EXPECT_EQ(enemies->list.entries[199].used, 1);
    EXPECT_EQ(*enemies->list.LastIndexCell(46, 0), 199);
}

// The arrow keys move a cursor nobody sees: no cell lights up for the frame,
// and no entry is shown or marked viewed without the mouse.
TEST_F(LibraryDialogTest, ArrowKeysFocusNoMaterial) {
    for (int id : {1, 2, 3}) {
        Material(id, 0);
        file->player.materials[id].obtained = 1;
    }
    items->Open();
    items->inputLockout = 0;
    items->Command(InputCode::None);
    for (int code : {InputCode::Right, InputCode::Down, InputCode::Left}) {
        items->Command(code);
        items->list.Draw();
        for (const UIButton& b : items->list.buttons) EXPECT_EQ(b.focused, 0) << code;
    }
    for (int id : {1, 2, 3}) {
        EXPECT_EQ(file->systemSave.materialViewed[id], 0) << id;
        EXPECT_TRUE(items->list.entries[id - 1].isNew) << id;
    }
}

// The enemy library draws its panel picture (layout 543) under the list.
TEST_F(LibraryDialogTest, TheEnemyLibraryDrawsItsPanel) {
    const KitScreenHandle panel = KitCreateScreenImage(20, 20, 0);
    KitSetDrawTarget(panel);
    KitDrawRectangle(0, 0, 20, 20, KitMakeColor(250, 250, 250), 1);
    KitSetDrawTarget(KitBackScreen);
    ImageRow* image = data->Image.Edit(412);
    image->valid = 1;
    image->graph = panel;
    image->width = 20;
    image->height = 20;
    DesignScreenChildRow* child = data->DesignScreenChild.Edit(543);
    child->valid = 1;
    child->image = 412;
    child->x = 100;
    child->y = 100;
    KitClearDrawTarget(nullptr);
    enemies->list.Build(46, true);
    enemies->list.Draw();
    std::vector<std::uint32_t> screen;
    ASSERT_TRUE(KitReadBackScreen(screen));
    EXPECT_EQ(screen[110 * 1280 + 110] & 0xFFFFFF, 0xFAFAFAu);
}

// A menu dialog draws its menu and no key line of its own: the question
// above it sets the only one.
TEST_F(LibraryDialogTest, TheDialogSetsNoSecondGuideLine) {
    Message(289, u"keys");
    Material(1, 0);
    items->Open();
    items->inputLockout = 0;
    items->Draw();
    EXPECT_TRUE(param->controlGuide.GetLine(1).empty());
}

}  // namespace
