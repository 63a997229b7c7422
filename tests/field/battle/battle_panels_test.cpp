// The values the battle panels and enemy pictures read from units, tables and
// the system save, including those outside their ranges, and the drawing
// state a battle starts from.
#include <gtest/gtest.h>

#include <memory>

#include "field/battle/interface_battle.h"
#include "field/battle/interface_battle_phase.h"
#include "framework/manager_graphic.h"
#include "tests/field/battle/battle_fixture.h"

namespace {

TEST(BattlePanelValues, PipsResistancesAndSettingsStayInsideTheirLists) {
    struct Pip {
        double hp;
        int maxHp;
        int black;
    };
    const Pip pips[] = {
        {100, 100, 0},   {50, 100, 10},  {0, 100, 20},   {45, 100, 11}, {99.9, 100, 0},
        {150, 100, 0},   // above max HP after a level drain: no negative rows
        {-5, 100, 20},   // below 0: never more than the pip
        {5, 0, 20},      // a blank HP column: max HP 0 reads as empty
        {5, -3, 20},
    };
    for (const Pip& p : pips)
        EXPECT_EQ(InterfaceBattle::PipBlackRows(p.hp, p.maxHp), p.black) << p.hp << " / " << p.maxHp;

    // Each value goes through all four lookups. Values 0 to 2 give a resist state, an auto picture
    // and a help row; values 0 to 3 give a speed picture; -1, 4 and 99 give 0 in every lookup.
    struct Setting {
        int value, resist, autoPicture, autoHelp, speedPicture;
    };
    const Setting settings[] = {
        {-1, 0, 0, 0, 0},           {0, 0, 1111, 23, 1114}, {1, 1, 1112, 21, 1115},
        {2, 2, 1110, 22, 1116},     {3, 0, 0, 0, 1117},     {4, 0, 0, 0, 0},
        {99, 0, 0, 0, 0},
    };
    for (const Setting& s : settings) {
        EXPECT_EQ(InterfaceBattle::ResistState(s.value), s.resist) << s.value;
        EXPECT_EQ(InterfaceBattle::AutoStatePicture(s.value), s.autoPicture) << s.value;
        EXPECT_EQ(InterfaceBattle::AutoHelpRow(s.value), s.autoHelp) << s.value;
        EXPECT_EQ(InterfaceBattle::SpeedPicture(s.value), s.speedPicture) << s.value;
    }
}

// Gives the battle and its enemy drawer a graphics manager over the same tables. Set 5 is
// requested, loaded and holds picture 77 in poses[0][0], the one picture the lookups can find.
class BattleDrawTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        graphic_ = std::make_unique<ManagerGraphic>();
        graphic_->data = data_.get();
        battle_->context.graphic = graphic_.get();
        battle_->enemyGraph.context.graphic = graphic_.get();
        // Set 5 stands loaded with one picture: variant 1, normal pose.
        ImageEnemyRow& look = *data_->ImageEnemy.Edit(5);
        look.valid = 1;
        look.id = 5;
        look.pose1 = 1;
        EnemySlot& slot = graphic_->enemySlots[5];
        slot.requested = slot.loaded = 1;
        slot.poses[0][0] = 77;
    }
    std::unique_ptr<ManagerGraphic> graphic_;
};

// Only set 5 with variant 1 and pose 0 yields 77; every other case in the table, in range or not,
// yields 0.
TEST_F(BattleDrawTest, EnemyPictureVariantAndSetOutsideTheLoadedSetsGiveNoPicture) {
    struct Case {
        int set, variant, pose, picture;
    };
    const Case cases[] = {
        {5, 1, 0, 77}, {5, 1, 1, 0},  // no hurt picture loaded
        {5, 0, 0, 0},  {5, 11, 0, 0}, {5, -3, 0, 0},
        {6, 1, 0, 0},                 // a set with no ImageEnemy row
        {-1, 1, 0, 0}, {200, 1, 0, 0}, {100000, 1, 0, 0},
        {5, 1, 6, 0},  {5, 1, -1, 0},
    };
    for (const Case& c : cases) {
        // Row 3 is rewritten each round, so only its image and pose differ between cases.
        UnitEnemyIndividRow& row = Enemy(3, u"Rat");
        row.image = c.set;
        row.pose = c.variant;
        EXPECT_EQ(battle_->enemyGraph.PictureOf(3, c.pose), c.picture)
            << "set " << c.set << " variant " << c.variant << " pose " << c.pose;
    }
}

// The second Setup starts from what a finished battle leaves behind, so each checked value must
// come from Setup itself. That means fade 10 of 10, frame 0, no slide sound played, units, log and
// info offsets at -1000, and list, command and result offsets at 1000.
TEST_F(BattleDrawTest, EverySetupStartsTheSlidesSoundsAndFadeAfresh) {
    Enemy(1, u"Rat");
    Request(0, 1, 1, 1);
    for (int battle = 0; battle < 2; ++battle) {
        param_->battle.BattleActive = 1;
        battle_->Setup();
        EXPECT_EQ(battle_->introFade, 10);
        EXPECT_EQ(battle_->introFadeTotal, 10);
        EXPECT_EQ(battle_->introFrame, 0);
        for (std::uint8_t played : battle_->slideSoundPlayed) EXPECT_EQ(played, 0);
        EXPECT_EQ(battle_->unitsOffset, -1000);
        EXPECT_EQ(battle_->logOffset, -1000);
        EXPECT_EQ(battle_->infoOffset, -1000);
        EXPECT_EQ(battle_->listOffset, 1000);
        EXPECT_EQ(battle_->commandOffset, 1000);
        EXPECT_EQ(battle_->resultOffset, 1000);
        // What a battle leaves behind.
        battle_->introFade = 0;
        battle_->introFadeTotal = 0;
        battle_->introFrame = 11;
        std::fill(std::begin(battle_->slideSoundPlayed), std::end(battle_->slideSoundPlayed), std::uint8_t{1});
        battle_->unitsOffset = battle_->logOffset = 0;
    }
}

// The hurt pose needs HP at or below 45 of 100 and the set's pose2 flag. Moving to picture 78
// starts a crossfade of 30 on group 0. Once taken, the pose survives healing, but the mosaic
// stills switch brings pose 0 back.
TEST_F(BattleDrawTest, TheHurtPoseComesAtFortyFivePerCentAndStaysWhileTheSetHasIt) {
    UnitEnemyIndividRow& row = Enemy(3, u"Rat");
    row.image = 5;
    row.pose = 1;
    graphic_->enemySlots[5].poses[0][1] = 78;
    BattleUnit unit;
    Stand(unit, kSideEnemy, 100);
    unit.enemyRow = 3;

    unit.hp = 46;
    battle_->enemyGraph.Draw(unit, 0);
    EXPECT_EQ(unit.pose, 0);
    EXPECT_EQ(unit.currentPicture, 77);
    unit.hp = 45;
    battle_->enemyGraph.Draw(unit, 0);
    EXPECT_EQ(unit.pose, 0) << "no hurt pose flag in the set";
    data_->ImageEnemy.Edit(5)->pose2 = 1;
    battle_->enemyGraph.Draw(unit, 0);
    EXPECT_EQ(unit.pose, 1);
    EXPECT_EQ(unit.currentPicture, 78);
    EXPECT_EQ(battle_->enemyGraph.groups[0].crossfade, 30) << "the change of picture starts a crossfade";
    unit.hp = 100;   // healing keeps the hurt pose
    battle_->enemyGraph.Draw(unit, 0);
    EXPECT_EQ(unit.pose, 1);
    file_->systemSave.switches[SystemSave::kSwitchMosaicStills] = 1;
    battle_->enemyGraph.Draw(unit, 0);
    EXPECT_EQ(unit.pose, 0);
}

// After 200 draws, group 1's drawnY has settled above 60 with battleY at 120. After TickGroups the
// second unit keeps its own pose 0.
TEST_F(BattleDrawTest, WhenTheShownUnitFallsTheNextTakesOverTheGroupsPictureWhereItStands) {
    UnitEnemyIndividRow& row = Enemy(3, u"Rat");
    row.image = 5;
    row.pose = 1;
    data_->ImageEnemy.Edit(5)->pose2 = 1;
    data_->ImageEnemy.Edit(5)->battleY = 120;
    graphic_->enemySlots[5].poses[0][1] = 78;
    BattleUnit first, second;
    for (BattleUnit* u : {&first, &second}) {
        Stand(*u, kSideEnemy, 100);
        u->enemyRow = 3;
    }
    first.hp = 30;   // hurt
    for (int i = 0; i < 200; ++i) battle_->enemyGraph.Draw(first, 1);
    const double settled = battle_->enemyGraph.groups[1].drawnY;
    EXPECT_GT(settled, 60.0);
    battle_->enemyGraph.TickGroups();
    // The next unit of the group is drawn in its own pose, from where the picture stood.
    battle_->enemyGraph.Draw(second, 1);
    EXPECT_EQ(second.pose, 0);
    EXPECT_EQ(battle_->enemyGraph.groups[1].drawnY, settled);
    EXPECT_EQ(battle_->enemyGraph.groups[1].crossfade, 30) << "from the hurt picture to the normal one";
    // A new battle's groups rise into place again.
    battle_->enemyGraph.ResetGroups();
    EXPECT_EQ(battle_->enemyGraph.groups[1].drawnY, 0.0);
}

TEST_F(BattleDrawTest, HelpLinesFormatTheEscapeChanceAndSkipSettingsOutsideTheirLists) {
    InterfaceBattlePhase phase;
    phase.SetContext(battle_->context);
    phase.Reset();
    phase.Bind(battle_.get());
    // Writes a valid SystemMessage row with the given text, which is where DrawCommands takes its
    // help lines.
    auto message = [&](int id, const std::u16string& text) {
        SystemMessageRow& row = *data_->SystemMessage.Edit(id);
        row.valid = 1;
        row.id = id;
        row.text.english = text;
    };
    // A translated row that forgot to double its percent sign prints it as written.
    message(19, u"Escape %d% <%s>");
    message(21, u"auto on call");
    Stand(battle_->partyUnits[0], kSideParty);
    // Focus on buttons2[1] selects the escape help line: its %d becomes 70, and the lone % and the
    // <%s> stay as written.
    battle_->buttons2[1].focused = 1;
    battle_->DrawCommands();
    EXPECT_EQ(param_->upperLog.GetText(), u"Escape 70% <%s>");

    // An auto setting outside 0..2 shows no help line of its own.
    battle_->buttons2[1].focused = 0;
    battle_->buttons3[0].focused = 1;
    param_->upperLog.Clear();
    // Settings 7 and -1 leave upperLog empty. Setting 1 shows row 21, since AutoHelpRow maps 1 to
    // 21.
    for (int setting : {7, -1}) {
        file_->systemSave.options[SystemSave::kOptionBattleAuto] = setting;
        battle_->DrawCommands();
        EXPECT_EQ(param_->upperLog.GetText(), u"") << setting;
    }
    file_->systemSave.options[SystemSave::kOptionBattleAuto] = 1;
    battle_->DrawCommands();
    EXPECT_EQ(param_->upperLog.GetText(), u"auto on call");
}

// The loops treat units 0, 8 and 16 onward as the slots of groups 0, 1 and 2. Only group 0 gets a
// button: group 1's unit is down, and group 2's first slot is only Reset and never stood.
TEST_F(BattleDrawTest, AGroupButtonNeedsAUnitPresentAndNotDown) {
    // Group 0 stands, group 1's only unit is down, group 2 holds a nameless slot.
    Stand(battle_->enemyUnits[0], kSideEnemy);
    Stand(battle_->enemyUnits[8], kSideEnemy).down = 1;
    for (int j = 1; j < kEnemyGroupSlots; ++j) battle_->enemyUnits[j].down = battle_->enemyUnits[8 + j].down = 1;
    for (int j = 0; j < kEnemyGroupSlots; ++j) {
        battle_->enemyUnits[16 + j].Reset();
        battle_->enemyUnits[16 + j].down = j > 0;
    }
    // The placed flags are cleared first, so a placed flag can only come from this DrawEnemyList
    // call.
    for (UIButton& b : battle_->buttons1) b.placed = 0;
    battle_->DrawEnemyList();
    EXPECT_EQ(battle_->buttons1[0].placed, 1);
    EXPECT_EQ(battle_->buttons1[1].placed, 0);
    EXPECT_EQ(battle_->buttons1[2].placed, 0);
}

}  // namespace
