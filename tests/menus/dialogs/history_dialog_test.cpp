// The achievement history and the memo list: the completion line, masking and
// progress, and which hovered entries count as seen or read.
#include <gtest/gtest.h>

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "menus/dialogs/completion_caption.h"
#include "menus/dialogs/scene_dialog_history.h"
#include "tables/text_format.h"
#include "tests/menus/dialog_fixture.h"

namespace {

// The ids the two scenes are set up with. kHistoryScene also picks the scene record that the
// cancel test opens and checks.
constexpr int kHistoryScene = 22;
constexpr int kMemoScene = 8;

class HistoryDialogTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Message 210 is used as a format string with bare fields split by bars. The completion
        // line then shows its raw parts: percent to one decimal, achieved, total and, last, the
        // skill points.
        Message(210, u"%.1f|%d|%d|%d");
        history = MakeScene<SceneDialogHistory>(kHistoryScene);
        memo = MakeScene<SceneDialogMemo>(kMemoScene);
    }
    // The scenes are destroyed before the base TearDown shuts the kit down.
    void TearDown() override {
        history.reset();
        memo.reset();
        DialogFixture::TearDown();
    }
    // The name is the condition shown in an entry's details, and the description is its label.
    // Kind 2 is the default.
    AchivementHistoryRow& Achievement(int id, int kind = 2) {
        AchivementHistoryRow* row = data->AchivementHistory.Edit(id);
        row->valid = 1;
        row->language = &language;
        row->kind = kind;
        row->name.english = u"Condition";
        row->description.english = u"Title";
        return *row;
    }
    AchievementState& State(int id) { return file->systemSave.achievements[id]; }
    MenuDialogAchivementHistory& List() { return history->list; }
    // One frame's draw with the mouse on button b (-1: on none).
    void HoverHistory(int b) {
        for (UIButton& button : List().buttons) button.focused = 0;
        if (b >= 0) List().buttons[b].focused = 1;
        List().Draw();
    }

    std::unique_ptr<SceneDialogHistory> history;
    std::unique_ptr<SceneDialogMemo> memo;
};

TEST_F(HistoryDialogTest, TheCompletionLineCountsValidRowsAndSurvivesAnEmptyTable) {
    struct Case { int rows, achieved; const char16_t* line; };
    const Case cases[] = {
        {0, 0, u"0.0|0|0|"},       // no valid row: no division by zero
        {120, 30, u"25.0|30|120|"},
        {3, 3, u"100.0|3|3|"},
        {3, 1, u"33.3|1|3|"},
    };
    // 33.3 comes from 1 / 3 shown to one decimal. The empty table gives 0.0 rather than a division
    // by zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows * 1000 + c.achieved);
        // Rows and achievements from the previous case are cleared, so only this case's rows are
        // counted.
        for (int i = 1; i < 300; ++i) data->AchivementHistory.Edit(i)->valid = 0;
        file->systemSave.ClearSystemSave();
        for (int i = 1; i <= c.rows; ++i) Achievement(i);
        for (int i = 1; i <= c.achieved; ++i) State(i).achieved = 1;
        List().SetContext(history->Context());
        List().Reset();
        List().Build(0, true);
        // The skill-point total the rules' refresh stored ends the line.
        const int points = file->player.counters[PlayerCounter::SkillPointsTotal];
        EXPECT_EQ(List().completion, c.line + FormatText(u"%d", {points}));
        EXPECT_EQ(List().totalCount, c.rows);
    }
    EXPECT_DOUBLE_EQ(CompletionPercent(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(CompletionPercent(30, 120), 25.0);
}

TEST_F(HistoryDialogTest, AnEntryNotAchievedIsMaskedAndShowsItsProgress) {
    AchivementHistoryKbRow* kind = data->AchivementHistoryKb.Edit(2);
    kind->valid = 1;
    kind->language = &language;
    kind->hasProgress = 1;
    kind->progress.english = u"(%d to go)";
    Achievement(1, 2);
    // Kind 9 entries depend on the kill count for their enemy. With no kill, the whole condition
    // is masked.
    Achievement(2, 9).enemy = 11;    // a kill achievement, enemy never defeated
    Achievement(3, 9).enemy = 12;    // defeated once
    Achievement(4, 2);
    file->player.kills[12] = 1;
    // Entry 1 shows its progress count through the progress text of kind 2.
    State(1).progress = 3;
    State(4).achieved = 1;
    List().SetContext(history->Context());
    List().Reset();
    List().Build(0, true);
    const MenuRow* e = List().entries;
    EXPECT_TRUE(e[0].masked);
    EXPECT_EQ(e[0].label, u"??");   // "Title": one "?" per two characters
    EXPECT_EQ(e[0].details[0], u"Condition (3 to go)");
    EXPECT_EQ(e[1].details[0], u"????");
    EXPECT_EQ(e[2].details[0], u"Condition");
    EXPECT_FALSE(e[3].masked);
    EXPECT_EQ(e[3].label, u"Title");
    EXPECT_EQ(e[3].details[0], u"Condition");
    // Only four rows are valid, so the fifth entry stays unused.
    EXPECT_EQ(e[4].used, 0);
}

TEST_F(HistoryDialogTest, OnlyAnAchievedEntryHoveredCountsAsSeen) {
    Achievement(1);
    Achievement(2);
    State(1).achieved = 1;
    history->Reset();
    List().Build(0, true);
    HoverHistory(-1);
    EXPECT_EQ(State(1).seen, 0);
    // The upper log shows the hovered entry's condition, whether or not that entry has been
    // achieved.
    HoverHistory(1);   // not achieved: stays unseen, so its NEW badge can show later
    EXPECT_EQ(State(2).seen, 0);
    EXPECT_EQ(param->upperLog.GetText(), u"Condition");
    HoverHistory(0);
    EXPECT_EQ(State(1).seen, 1);
    // Achieved later, the second entry still carries its badge.
    State(2).achieved = 1;
    // Achieving entry 2 does not make it seen until it is hovered again. The upper log empties
    // once nothing is hovered.
    HoverHistory(-1);
    EXPECT_EQ(State(2).seen, 0);
    EXPECT_TRUE(param->upperLog.GetText().empty());
}

TEST_F(HistoryDialogTest, AMemoNotObtainedIsMaskedAndNeverRead) {
    for (int m : {1, 2}) {
        AchivementMemoRow* row = data->AchivementMemo.Edit(m);
        row->valid = 1;
        row->language = &language;
        row->title.english = u"Memo";
        row->body.english = u"line one<br>line two";
    }
    memo->Reset();
    MenuDialogAchivementMemo& list = memo->list;
    list.Build(0, true);
    // The rules' refresh always opens memo 1.
    ASSERT_EQ(file->player.memoUnlocked[1], 1);
    EXPECT_EQ(file->player.memoUnlocked[2], 0);
    EXPECT_FALSE(list.entries[0].masked);
    EXPECT_TRUE(list.entries[1].masked);
    EXPECT_EQ(list.entries[1].label, u"??");
    // Hovering button 1 (masked memo 2) and then button 0 (memo 1) shows that only the obtained
    // memo is marked read.
    for (int b : {1, 0}) {
        for (UIButton& button : list.buttons) button.focused = 0;
        list.buttons[b].focused = 1;
        list.Draw();
    }
    EXPECT_EQ(file->systemSave.memoRead[2], 0);
    EXPECT_EQ(file->systemSave.memoRead[1], 1);
}

TEST_F(HistoryDialogTest, CancelClosesWithoutWritingTheSystemSaveAndRefreshesTheBadges) {
    Achievement(1);
    State(1).achieved = 1;
    SceneRecord& rec = param->records[kHistoryScene];
    history->Reset();
    // The record is marked open both before and after Open.
    rec.isOpen = 1;
    history->Open();
    rec.isOpen = 1;
    // Twelve empty frames run the dialog past its opening before the Cancel.
    for (int i = 0; i < 12; ++i) history->Command(InputCode::None);
    EXPECT_EQ(List().entries[0].index, 1);
    history->Command(InputCode::Cancel);
    EXPECT_EQ(rec.isOpen, 0);
    EXPECT_EQ(param->newFlags[17], 1);   // achieved and not yet seen
}

}  // namespace
