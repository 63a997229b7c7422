// The member panel's actions driven by replayed Decides and the wheel.
#include "field/party/player_fields.h"
#include "menus/base/dialog_exchange.h"
#include "framework/gadget_controller.h"
#include "tests/scenario/scenario_world.h"

namespace {

class MemberPanelTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        ClearEveryTable(w->data, &w->file.systemSave.language());
        w->scenes.param.FieldResume = 1;
        SceneRecord& rec = Main().Record();
        rec.isOpen = 1;
        rec.takesInput = 1;
        rec.listId = 58;
        rec.cursor[57][0] = 2;
        PlayerChara& u = U();
        CharaInt(u, CharaField::Status) = kMemberStatusInUse;
        CharaInt(u, CharaField::Level) = 10;
        CharaInt(u, CharaField::Appearance) = 1;
    }
    SceneMain& Main() { return w->scenes.main; }
    PlayerChara& U() { return w->file.player.roster[2]; }
    int Depth() { return Main().Record().menuDepth; }
    void Decide(int answer = 0) {
        if (answer != 0) {
            w->scenes.param.records[SceneIdMenuSelecter].closeStarted = 1;
            w->scenes.sceneGadget.selecterMenu.answer = answer;
        }
        Main().Command(InputCode::Decide);
    }
    void DecideUntilDepthChanges() {
        const int d = Depth();
        for (int i = 0; i < 30 && Depth() == d; ++i) Decide();
    }
};

TEST_F(MemberPanelTest, ACancelledSkillActionLeavesTheSlotAndFreesTheTown) {
    Main().skillActionButtons[1].focused = 1;
    CharaInt(U(), CharaField::ActionSlot + 1) = 44;
    Decide();
    EXPECT_EQ(Depth(), 1);
    EXPECT_EQ(Main().Record().takesInput, 0);
    // The stand-in dialog closed without a choice.
    w->scenes.param.records[31].openRequest = 0;
    Decide();
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(Main().Record().takesInput, 1);
    EXPECT_EQ(CharaInt(U(), CharaField::ActionSlot + 1), 44);

    // A choice replaces the slot and clears the same skill elsewhere.
    CharaInt(U(), CharaField::ActionSlot) = 9;
    Decide();
    ChosenActionSkill(w->scenes.param) = 9;
    Decide();
    EXPECT_EQ(CharaInt(U(), CharaField::ActionSlot + 1), 9);
    EXPECT_EQ(CharaInt(U(), CharaField::ActionSlot), 0);
}

TEST_F(MemberPanelTest, ARemakeFreesTheMembersLookAndKeepsItWhenNothingIsChosen) {
    Main().actionButtons[0].focused = 1;
    Decide();
    EXPECT_EQ(Depth(), 1);
    Decide();          // the member menu opens
    Decide(1);         // remake
    EXPECT_EQ(Depth(), 2);
    Decide(3);         // not yes: back to the idle town
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(Main().Record().takesInput, 1);

    Decide();
    Decide();
    Decide(1);
    Decide(1);         // yes: the member's look is free while the dialog is open
    EXPECT_EQ(Depth(), 3);
    EXPECT_EQ(CharaInt(U(), CharaField::Appearance), 0);
    Decide();          // the character dialog opens
    EXPECT_EQ(ChosenAppearance(w->scenes.param), 0);
    EXPECT_EQ(CharaInt(U(), CharaField::Appearance), 0);
    // Closed with nothing chosen (no look was free): look and level stay.
    DecideUntilDepthChanges();
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(CharaInt(U(), CharaField::Appearance), 1);
    EXPECT_EQ(CharaInt(U(), CharaField::Level), 10);

    // The member's own look chosen again is a remake too.
    for (const int look : {1, 5}) {
        Decide();
        Decide();
        Decide(1);
        Decide(1);
        Decide();
        ChosenAppearance(w->scenes.param) = look;
        DecideUntilDepthChanges();
        EXPECT_EQ(CharaInt(U(), CharaField::Appearance), look);
    }
    EXPECT_EQ(CharaInt(U(), CharaField::Level), 6);   // 10 x 0.8 = 8, 8 x 0.8 = 6.4
}

TEST_F(MemberPanelTest, TheWheelSpendsFreePointsOnly) {
    Main().abilityButtons[0].focused = 1;
    Main().abilityButtons[0].userValue = 11;
    StatusValue(U(), kStatusFreePoints, StatusField::Invested) = 0;
    Main().Command(InputCode::WheelUp);
    EXPECT_EQ(StatusValue(U(), 11, StatusField::Invested), 0);
    StatusValue(U(), 11, StatusField::Invested) = 3;
    Main().Command(InputCode::WheelDown);
    EXPECT_EQ(StatusValue(U(), 11, StatusField::Invested), 2);
    Main().abilityButtons[0].userValue = kStatusFreePoints;
    Main().Command(InputCode::WheelDown);   // the free points themselves do not move
    EXPECT_EQ(StatusValue(U(), 11, StatusField::Invested), 2);
}

TEST_F(MemberPanelTest, AnOpenQuestionIsNotBegunAgainByARepeatedDecide) {
    Main().toolButtons[5].focused = 1;
    SceneGadgetSelecterFlex& ask = w->scenes.sceneGadget.selecterMenu;
    Decide();
    ASSERT_EQ(ask.pages.size(), 1u);
    ASSERT_EQ(ask.choices.size(), 2u);
    // Still waiting for the answer: the pages the dialog shows stay as they are.
    ask.AddText(u"still shown", 61, -1);
    Decide();
    EXPECT_EQ(ask.pages.size(), 2u);
    EXPECT_EQ(ask.choices.size(), 2u);
    EXPECT_EQ(Depth(), 0);
    Decide(1);
    EXPECT_EQ(Depth(), 1);
}

TEST_F(MemberPanelTest, ARenameKeepsSurrogatePairsWhole) {
    Main().toolButtons[5].focused = 1;
    struct Case {
        std::u16string typed;
        std::u16string kept;
    };
    const std::u16string fourteen(14, u'a');
    const Case cases[] = {
        {u"Bren", u"Bren"},
        {fourteen + u"\U0001F600", fourteen},           // the pair would end at unit 16
        {u"b" + fourteen + u"\U0001F600", u"b" + fourteen},
        {u"\U0001F600" + std::u16string(13, u'c'), u"\U0001F600" + std::u16string(13, u'c')},
        {u"", u"\U0001F600" + std::u16string(13, u'c')},   // nothing typed keeps the name
    };
    for (const Case& k : cases) {
        Decide();
        Decide(1);
        ASSERT_EQ(Depth(), 1);
        w->scenes.param.records[SceneIdMenuSelecter].closeStarted = 0;
        w->scenes.param.records[SceneIdMenuSelecter].openRequest = 0;
        Decide();
        NameEntryText(w->scenes.param) = k.typed;
        DecideUntilDepthChanges();
        ASSERT_EQ(Depth(), 0);
        const std::u16string name(U().name);
        EXPECT_EQ(name, k.kept);
        EXPECT_EQ(U().name[15], u'\0');
    }
}

}  // namespace

namespace {

TEST_F(MemberPanelTest, ThePanelPlacesItsFiveHeadings) {
    Main().memberPanelSlide = 0;
    for (UIButton& b : Main().toolButtons) b.placed = 0;
    Main().Draw();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Main().toolButtons[i].placed, 1) << "tool button " << i;
}

}  // namespace
