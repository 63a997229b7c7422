// The skeleton every menu dialog runs on: Open builds the menu at its depth,
// the lock-out lasts until the band is open, keys reach the menu's grid.
#include <gtest/gtest.h>

#include "framework/gadget_controller.h"
#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/base/menu_base_project.h"
#include "scenario/manager_event.h"
#include "tests/menus/dialog_fixture.h"

namespace {

constexpr int kHistory = 22;  // 5 x 14 cells, built at depth 2, cursor at depth 0

class CountingMenu : public MenuBaseProject {
public:
    void Reset() override { BindGrid(5, 14); }
    void Draw() override { ++draws; }
    void Build(int list, bool resetCursor) override {
        listId = list;
        builtAtDepth = context.record->menuDepth;
        for (int i = 0; i < entries; ++i) context.record->lastIndex[list][builtAtDepth] = i;
        UpdatePages(resetCursor, builtAtDepth);
    }
    void Decide() override { ++decides; }

    int entries = 3;
    int builtAtDepth = -1;
    int draws = 0;
    int decides = 0;
};

class TestMenuDialog : public SceneDialogBase {
public:
    TestMenuDialog() {
        menu = &grid;
        menuButtons = buttons;
        menuButtonCount = 70;
    }
    CountingMenu grid;
    UIButton buttons[70];
};

class DialogBaseTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        dialog = MakeScene<TestMenuDialog>(kHistory);
    }
    void TearDown() override {
        dialog.reset();
        DialogFixture::TearDown();
    }
    void SetFrameHeight(int height) {
        ImageRow* frame = data->Image.Edit(FindMenuDialog(kHistory)->frameImage);
        frame->valid = 1;
        frame->height = height;
    }
    // One frame: the tick and the codes, then the draw.
    void DialogFrame(std::initializer_list<int> codes = {}) {
        dialog->Command(InputCode::None);
        for (int code : codes) dialog->Command(code);
        dialog->Draw();
    }
    SceneRecord& Rec() { return param->records[kHistory]; }

    std::unique_ptr<TestMenuDialog> dialog;
};

TEST_F(DialogBaseTest, TheTableNamesTheThirteenMenuDialogs) {
    int found = 0;
    for (int id = 0; id < 100; ++id) found += FindMenuDialog(id) != nullptr;
    EXPECT_EQ(found, 13);
    EXPECT_EQ(FindMenuDialog(68)->listId, 46);
    EXPECT_EQ(FindMenuDialog(68)->openSound, -1);
    EXPECT_EQ(FindMenuDialog(24), nullptr);  // the choice dialog runs its own steps
}

TEST_F(DialogBaseTest, ResetHandsTheMenuTheScenesContext) {
    EXPECT_EQ(dialog->grid.context.record, &Rec());
    EXPECT_EQ(dialog->grid.context.graphic, graphic.get());
    EXPECT_EQ(dialog->grid.slideOffset, -1280);
    EXPECT_EQ(dialog->grid.columns, 5);
}

TEST_F(DialogBaseTest, OpenBuildsAtDepthTwoThenKeepsTheCursorAtItsDepth) {
    Rec().cursor[0][2] = 7;
    dialog->grid.page = 3;
    dialog->Open();
    EXPECT_EQ(dialog->grid.builtAtDepth, 2);
    EXPECT_EQ(Rec().menuDepth, 0);
    EXPECT_EQ(Rec().listId, 0);
    EXPECT_EQ(dialog->grid.page, 0);
    EXPECT_EQ(dialog->inputLockout, 10);
    EXPECT_EQ(dialog->bandHeight, 0);
    ASSERT_EQ(dialog->buttonGroups.size(), 1u);
    EXPECT_EQ(dialog->buttonGroups.front().second, 70);
    dialog->Open();  // every open registers its buttons afresh
    EXPECT_EQ(dialog->buttonGroups.size(), 1u);
}

TEST_F(DialogBaseTest, InputWaitsForTheLockOutAndTheBandToOpen) {
    const struct {
        int frameHeight;
        bool longerThanTen;
    } cases[] = {{0, false}, {40, true}, {600, true}};
    for (const auto& c : cases) {
        SetFrameHeight(c.frameHeight);
        dialog->Open();
        int frame = 0;
        while (Rec().isOpen && frame < 100) {
            ++frame;
            DialogFrame({InputCode::Cancel});
        }
        EXPECT_GT(frame, 10) << c.frameHeight;
        EXPECT_EQ(frame > 11, c.longerThanTen) << c.frameHeight;
        EXPECT_EQ(dialog->bandHeight, c.frameHeight);
        Rec().closing = 0;
    }
}

TEST_F(DialogBaseTest, KeysReachTheMenuOnceOpen) {
    SetFrameHeight(0);
    dialog->Open();
    for (int i = 0; i < 10; ++i) DialogFrame();
    EXPECT_EQ(dialog->grid.draws, 1);  // the menu draws from the frame the lock-out ends
    DialogFrame({InputCode::Right, InputCode::Down});
    EXPECT_EQ(Rec().cursor[0][0], 6);
    DialogFrame({InputCode::Alt1, InputCode::WheelDown});  // one page: page 0 stays
    EXPECT_EQ(dialog->grid.page, 0);
    DialogFrame({InputCode::Decide});
    EXPECT_EQ(dialog->grid.decides, 1);
    // The arrows move the cursor only: no button looks or acts focused.
    for (int i = 0; i < 70; ++i) EXPECT_EQ(dialog->buttons[i].focused, 0) << i;
    // The button under the mouse becomes the cursor on the tick.
    dialog->buttons[2].focused = 1;
    DialogFrame();
    EXPECT_EQ(Rec().cursor[0][0], 2);
}

}  // namespace
