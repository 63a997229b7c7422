// Member creation on the side panel, one step per Decide, with the questions
// answered through the choice dialog's record.
#include <cstring>
#include <vector>

#include "field/party/player_fields.h"
#include "menus/base/dialog_exchange.h"
#include "tests/scenario/scenario_world.h"

namespace {

class SideMenuTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        ClearEveryTable(w->data, &w->file.systemSave.language());
        for (int r : {1, 2, 3}) {
            UnitCharaGinouRow& g = *w->data.UnitCharaGinou.Edit(r);
            g.valid = 1;
            g.selectable = 1;
            g.baseClass = r;
            UnitClassRow& c = *w->data.UnitClass.Edit(r);
            c.valid = 1;
            c.ginou = r;
        }
        w->data.UnitClass.Edit(1)->startWeapon = 7;
        w->data.UnitItem.Edit(7)->valid = 1;
        Main().Record().takesInput = 1;
        CharaInt(Slot(), CharaField::Status) = 1;
    }
    SceneMain& Main() { return w->scenes.main; }
    MenuMainSide& Side() { return Main().side; }
    PlayerChara& Slot() { return w->file.player.roster[0]; }
    int Depth() { return Main().Record().menuDepth; }
    // One Decide; a pending question gets `answer`.
    void Step(int answer = 0) {
        SceneParam& param = w->scenes.param;
        if (answer != 0) {
            param.records[SceneIdMenuSelecter].closeStarted = 1;
            w->scenes.sceneGadget.selecterMenu.answer = answer;
        }
        Side().Decide();
    }
    void StepUntilDepthChanges() {
        const int d = Depth();
        for (int i = 0; i < 30 && Depth() == d; ++i) Step();
    }
    // A creation taken through its first steps to the choice of the first class.
    void ToTheClassChoice() {
        Step();
        Step(1);
        Step();
        ChosenAppearance(w->scenes.param) = 2;
        StepUntilDepthChanges();
        StepUntilDepthChanges();
        StepUntilDepthChanges();
    }
    std::vector<int> Offered() {
        std::vector<int> v;
        for (const SelecterChoiceEntry& c : w->scenes.sceneGadget.selecterMenu.choices) v.push_back(c.value);
        return v;
    }
};

TEST_F(SideMenuTest, AMemberIsMadeWithTwoDifferentClasses) {
    Step();
    EXPECT_EQ(Depth(), 0);
    Step(1);
    EXPECT_EQ(Depth(), 1);
    Step();   // the character dialog opens
    EXPECT_EQ(Depth(), 2);
    ChosenAppearance(w->scenes.param) = 2;
    StepUntilDepthChanges();
    EXPECT_EQ(CharaInt(Slot(), CharaField::Appearance), 2);
    NameEntryText(w->scenes.param) = u"Bren";
    StepUntilDepthChanges();
    EXPECT_EQ(std::u16string(Slot().name), u"Bren");
    // The first member is the player: the scenario's "<pl>" is this name now.
    EXPECT_EQ(std::u16string(w->file.player.playerName()), u"Bren");
    StepUntilDepthChanges();   // the class question opens
    EXPECT_EQ(Offered(), (std::vector<int>{1, 2, 3}));
    Step(1);
    EXPECT_EQ(Depth(), 5);
    EXPECT_EQ(CharaInt(Slot(), CharaField::MainClass), 1);
    EXPECT_NE(CharaInt(Slot(), CharaField::WeaponSlot), -1);
    EXPECT_EQ(FamilyPoints(Slot(), 1), 1);
    Step();
    EXPECT_EQ(Offered(), (std::vector<int>{2, 3}));   // never the first class again
    Step(3);
    EXPECT_EQ(CharaInt(Slot(), CharaField::SubClass), 3);
    Step();
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(CharaInt(Slot(), CharaField::Status), kMemberStatusInUse);
    EXPECT_EQ(CharaInt(Slot(), CharaField::Link), -1);
    EXPECT_EQ(Main().Record().takesInput, 1);
}

TEST_F(SideMenuTest, NoOrCancelLeavesTheSlotUntouched) {
    for (int answer : {2, -1}) {
        Step();
        Step(answer);
        EXPECT_EQ(Depth(), 0);
        EXPECT_EQ(CharaInt(Slot(), CharaField::Status), 1);
        EXPECT_EQ(Side().creationRunning, 0);
    }
}

TEST_F(SideMenuTest, WithoutAnAppearanceOrAClassTheCreationIsAbandoned) {
    Step();
    Step(1);
    Step();
    StepUntilDepthChanges();   // the dialog closed with nothing chosen
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(Main().Record().takesInput, 1);
    EXPECT_EQ(CharaInt(Slot(), CharaField::Status), 1);

    // Only one family names a class in the table: the second class has none.
    w->data.UnitCharaGinou.Edit(2)->baseClass = 40;
    w->data.UnitCharaGinou.Edit(3)->valid = 0;
    w->data.UnitClass.Edit(1)->ginou = 700;   // no family record: no point written
    ToTheClassChoice();
    EXPECT_EQ(Offered(), (std::vector<int>{1}));
    Step(1);
    EXPECT_EQ(Depth(), 5);
    Step();
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(CharaInt(Slot(), CharaField::Status), 1);   // open, to be made again
    EXPECT_EQ(Main().Record().takesInput, 1);
}

TEST_F(SideMenuTest, ACreationLeftAtTheSecondClassTakesBackTheStartItems) {
    // One class only: the second-class step has nothing to offer and stops.
    for (int r : {2, 3}) w->data.UnitCharaGinou.Edit(r)->valid = 0;
    const auto carried = [&] {
        int n = 0;
        for (const InventorySlot& s : w->file.player.inventory) n += s.item == 7 ? 1 : 0;
        return n;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ToTheClassChoice();
        Step(1);
        ASSERT_EQ(Depth(), 5);
        EXPECT_EQ(carried(), 1);
        Step();
        EXPECT_EQ(Depth(), 0);
        EXPECT_EQ(carried(), 0);
        EXPECT_EQ(CharaInt(Slot(), CharaField::WeaponSlot), -1);
    }
}

TEST_F(SideMenuTest, TheStatusListShowsKnownStatusesAndForgetsUnknownOnes) {
    for (int s : {3, 7}) w->data.UnitStatusChange.Edit(s)->valid = 1;
    PlayerChara& m = Slot();
    for (int s : {3, 5, 7}) {
        const std::int32_t turns = 2;
        std::memcpy(m.counters + 4 * s, &turns, sizeof turns);
    }
    EXPECT_EQ(Side().ActiveStatuses(m), (std::vector<int>{3, 7}));
    EXPECT_EQ(StatusTurns(m, 5), 0) << "a status the table does not hold is over";
    EXPECT_EQ(StatusTurns(m, 3), 2);
}

}  // namespace
