// Class change: which classes are open, main then a different sub class,
// the confirmation, starting over, and leaving when nothing can be chosen.
#include <gtest/gtest.h>

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "menus/base/dialog_exchange.h"
#include "menus/member/scene_dialog_class.h"
#include "tests/menus/dialog_fixture.h"

namespace {

constexpr int kClassScene = 77;
constexpr int kMenuChoice = 24;

class ClassDialogTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Classes 1..3 always open, 4 needs family level 4, 5 level 10, 6 never.
        const int kinds[7] = {0, 0, 1, 1, 2, 3, 4};
        for (int c = 1; c <= 6; ++c) {
            UnitClassRow* row = data->UnitClass.Edit(c);
            row->valid = 1;
            row->language = &language;
            row->ginou = 2;
            row->unlockKind = kinds[c];
            row->name.english = u"Class";
            row->description.english = u"First line<br>Second line<br>Third";
        }
        dialog = MakeScene<SceneDialogClass>(kClassScene);
        CharaInt(Member(), CharaField::Status) = kMemberStatusInUse;
        CharaInt(Member(), CharaField::MainClass) = 2;
        CharaInt(Member(), CharaField::SubClass) = 3;
        SelectedMember(*param) = 0;
    }
    void TearDown() override {
        dialog.reset();
        DialogFixture::TearDown();
    }
    PlayerChara& Member() { return file->player.roster[0]; }
    SceneRecord& Rec() { return param->records[kClassScene]; }
    void OpenDialog() {
        Rec().isOpen = 1;
        dialog->Open();
        Rec().isOpen = 1;
        for (int i = 0; i < 12; ++i) dialog->Command(InputCode::None);
    }
    // Decide with the mouse on the button of list item b.
    void DecideOn(int b) {
        for (UIButton& button : dialog->grid.buttons) button.focused = 0;
        if (b >= 0 && b < MenuDialogClass::kButtons) dialog->grid.buttons[b].focused = 1;
        dialog->Command(InputCode::None);
        dialog->Command(InputCode::Decide);
    }
    // The choice dialog has closed with this answer; the codes come again.
    void Answer(int value) {
        sceneGadget->selecterMenu.answer = value;
        param->records[kMenuChoice].closeStarted = 1;
        dialog->Command(InputCode::Decide);
    }
    int Main() { return CharaInt(Member(), CharaField::MainClass); }
    int Sub() { return CharaInt(Member(), CharaField::SubClass); }

    std::unique_ptr<SceneDialogClass> dialog;
};

// The arrows move the cursor but hover nothing: Decide takes a class only
// when the button at the cursor is under the mouse.
TEST_F(ClassDialogTest, TheArrowsAloneChooseNoClass) {
    OpenDialog();
    for (int code : {InputCode::Right, InputCode::None, InputCode::Decide}) dialog->Command(code);
    EXPECT_EQ(dialog->grid.CursorItem(), 1);
    EXPECT_EQ(Main(), 0);
    EXPECT_EQ(Rec().menuDepth, 0);
    DecideOn(1);
    EXPECT_EQ(Main(), 2);
}

TEST_F(ClassDialogTest, AvailabilityFollowsTheKindAndTheFamilyLevel) {
    struct Case { int classId, familyLevel; bool open; };
    const Case cases[] = {{1, 0, true}, {2, 0, true}, {4, 3, false}, {4, 4, true}, {5, 9, false},
                          {5, 10, true}, {6, 99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classId * 100 + c.familyLevel);
        FamilyLevel(Member(), 2) = c.familyLevel;
        EXPECT_EQ(IsClassAvailable(*data, Member(), c.classId), c.open);
    }
    // A family outside the records reads as level 0.
    data->UnitClass.Edit(4)->ginou = 77;
    EXPECT_FALSE(IsClassAvailable(*data, Member(), 4));
}

TEST_F(ClassDialogTest, OpeningClearsBothClassesAndMasksClosedOnes) {
    OpenDialog();
    EXPECT_EQ(Main(), 0);
    EXPECT_EQ(Sub(), 0);
    const MenuRow& closed = dialog->grid.items[3];   // class 4
    EXPECT_EQ(closed.index, 4);
    EXPECT_TRUE(closed.masked);
    EXPECT_EQ(closed.label, u"??");   // one "?" per two characters
    EXPECT_EQ(closed.details[0], u"?????");
    EXPECT_EQ(closed.details[2], u"Third");
    EXPECT_FALSE(dialog->grid.items[0].masked);
}

TEST_F(ClassDialogTest, MainThenADifferentSubThenYesCloses) {
    OpenDialog();
    DecideOn(3);   // class 4 is closed
    EXPECT_EQ(Main(), 0);
    DecideOn(0);
    EXPECT_EQ(Main(), 1);
    EXPECT_EQ(Rec().menuDepth, 1);
    DecideOn(0);   // the main class again: ignored
    EXPECT_EQ(Sub(), 0);
    DecideOn(-1);  // nothing under the mouse
    EXPECT_EQ(Sub(), 0);
    DecideOn(2);
    EXPECT_EQ(Sub(), 3);
    EXPECT_EQ(Rec().menuDepth, 2);
    EXPECT_EQ(Rec().takesInput, 0);
    // The frame's Decide comes again and asks.
    dialog->Command(InputCode::Decide);
    EXPECT_EQ(param->records[kMenuChoice].openRequest, 1);
    EXPECT_EQ(sceneGadget->selecterMenu.choices.size(), 2u);
    Answer(1);
    EXPECT_EQ(Main(), 1);
    EXPECT_EQ(Sub(), 3);
    EXPECT_EQ(Rec().takesInput, 1);
    EXPECT_TRUE(Rec().closeRequest || !Rec().isOpen || Rec().closing);
}

TEST_F(ClassDialogTest, NoOrCancelStartsOver) {
    for (int answer : {2, -1}) {
        SCOPED_TRACE(answer);
        OpenDialog();
        DecideOn(0);
        DecideOn(1);
        dialog->Command(InputCode::Decide);
        Answer(answer);
        EXPECT_EQ(Main(), 0);
        EXPECT_EQ(Sub(), 0);
        EXPECT_EQ(Rec().menuDepth, 0);
    }
    // Cancel at the sub class step starts over too; at depth 0 the player stays.
    OpenDialog();
    DecideOn(0);
    dialog->Command(InputCode::Cancel);
    EXPECT_EQ(Main(), 0);
    EXPECT_EQ(Rec().menuDepth, 0);
    Rec().closeRequest = 0;
    dialog->Command(InputCode::Cancel);
    EXPECT_EQ(Rec().closeRequest, 0);
    EXPECT_EQ(Main(), 0);
}

TEST_F(ClassDialogTest, TheCellsWithoutAButtonCannotBeChosen) {
    for (int c = 7; c < 60; ++c) {
        UnitClassRow* row = data->UnitClass.Edit(c);
        row->valid = 1;
        row->unlockKind = 0;
    }
    OpenDialog();
    for (int cursor : {45, 46, 47}) {
        *dialog->grid.CursorCell(0, 0) = cursor;
        dialog->Command(InputCode::Decide);
        EXPECT_EQ(Main(), 0);
    }
    dialog->grid.page = 1;
    *dialog->grid.CursorCell(0, 0) = 44;   // item 92: outside the rows filled
    dialog->Command(InputCode::Decide);
    EXPECT_EQ(Main(), 0);
}

TEST_F(ClassDialogTest, WithFewerThanTwoOpenClassesCancelLeavesWithTheOldClasses) {
    for (int c = 2; c <= 3; ++c) data->UnitClass.Edit(c)->unlockKind = 4;
    OpenDialog();
    EXPECT_EQ(dialog->grid.ChoosableCount(), 1);
    EXPECT_EQ(Main(), 0);
    dialog->Command(InputCode::Cancel);
    EXPECT_EQ(Main(), 2);
    EXPECT_EQ(Sub(), 3);
    EXPECT_TRUE(Rec().closeRequest || !Rec().isOpen || Rec().closing);
}

}  // namespace
