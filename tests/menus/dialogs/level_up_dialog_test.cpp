// The level-up dialog over empty tables: the experience won counts into the
// members, levels and family ranks rise, and the dialog closes by itself.
#include <gtest/gtest.h>

#include "field/party/player_fields.h"
#include "tests/menus/title_world.h"

namespace {

// The table pins the step a bar fills per frame: never below 10, even with nothing pending or a
// zero threshold. On a 3000 bar, 600 pending moves 20 a step and 9000 moves 100; 250 pending still
// moves only 10.
TEST(LevelUpStep, WholeStepsOfATenthOfABarOrMore) {
    struct Case {
        int threshold, pending, step;
    } cases[] = {
        {200, 25, 10},       // the last step adds 10 though 5 were left
        {200, 250, 10},
        {3000, 250, 10},     // a small gain moves slowly even on a long bar
        {3000, 9000, 100},
        {3000, 600, 20},
        {0, 0, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SceneDialogLvUp::TransferStep(c.threshold, c.pending), c.step) << c.threshold << " " << c.pending;
}

class LevelUpTest : public TitleWorldTest {
protected:
    // Marks roster slot i as in use with the given level and current HP. HP 0 gives a downed
    // member, as the gains test needs.
    PlayerChara& Member(int i, int level, int hp) {
        PlayerChara& m = w->file.player.roster[i];
        CharaInt(m, CharaField::Status) = kMemberStatusInUse;
        CharaInt(m, CharaField::Level) = level;
        StatusValue(m, kStatusHp, StatusField::Current) = hp;
        return m;
    }
    SceneDialogLvUp& Dialog() { return w->scenes.dialogLvUp; }
    // Opens the dialog and lets its lock-out pass.
    void Open() {
        // The request is taken on the next frame, so one frame is enough before the open flag is
        // checked.
        Rec(SceneId::LvUp).openRequest = 1;
        Frames(1);
        ASSERT_EQ(Rec(SceneId::LvUp).isOpen, 1);
    }
};

// At level 1 the bar holds 200, so 250 pending gives a rise with 250 - 200 = 50 left over, and a
// level 2 bar of 300.
TEST_F(LevelUpTest, CountsToLevelTwoAndClosesByItself) {
    PlayerChara& m = Member(0, 1, 10);
    CharaInt(m, CharaField::PendingExperience) = 250;
    Open();
    EXPECT_EQ(CharaInt(m, CharaField::NextLevel), 200);
    Frames(60);
    EXPECT_EQ(CharaInt(m, CharaField::Level), 2);
    EXPECT_EQ(CharaInt(m, CharaField::Experience), 50);
    EXPECT_EQ(CharaInt(m, CharaField::NextLevel), 300);
    EXPECT_EQ(CharaInt(m, CharaField::PendingExperience), 0);
    // Row 0 is the member who rose, so the rise was announced on that member's cell.
    EXPECT_EQ(Dialog().grid.announcedRow, 0);
    EXPECT_EQ(Rec(SceneId::LvUp).isOpen, 1);
    // 120 quiet frames, then it closes.
    Frames(130);
    EXPECT_EQ(Rec(SceneId::LvUp).isOpen, 0);
}

// The dialog takes no keys, so it names none: the menu dialogs' key line
// stays off it.
TEST_F(LevelUpTest, ShowsNoKeyGuide) {
    // A real key text is put in message 289, so an empty guide line shows the dialog leaves it out
    // rather than finding nothing to print.
    SystemMessageRow& keys = *w->data.SystemMessage.Edit(289);
    keys.valid = 1;
    keys.language = &w->file.systemSave.language();
    keys.text.english = u"Arrows: choose";
    PlayerChara& m = Member(0, 1, 10);
    CharaInt(m, CharaField::PendingExperience) = 250;
    Open();
    Frames(20);
    // Both are asserted first, so the empty line is checked on an open dialog that would take
    // input.
    ASSERT_EQ(Dialog().inputLockout, 0);
    ASSERT_EQ(Rec(SceneId::LvUp).isOpen, 1);
    EXPECT_TRUE(w->scenes.param.controlGuide.GetLine(1).empty()) << "a key guide on a dialog that takes no keys";
}

// CountFrame is called directly, so no pending gain is moved. A rise needs experience above the
// threshold: 200 stays at level 1, while 201 rises and keeps 1.
TEST_F(LevelUpTest, ExactlyTheThresholdDoesNotRaiseTheLevel) {
    PlayerChara& m = Member(0, 1, 10);
    CharaInt(m, CharaField::Experience) = 200;
    Open();
    Dialog().CountFrame();
    EXPECT_EQ(CharaInt(m, CharaField::Level), 1);
    CharaInt(m, CharaField::Experience) = 201;
    Dialog().CountFrame();
    EXPECT_EQ(CharaInt(m, CharaField::Level), 2);
    EXPECT_EQ(CharaInt(m, CharaField::Experience), 1);
}

// The member at HP 0 gets nothing moved from either pending store. The member set at level 300 is
// cut to 255, whose bar is 0 and whose experience stays 0 though 40 was pending.
TEST_F(LevelUpTest, DownMembersKeepTheirGainsAndTopLevelNeedsNothing) {
    PlayerChara& down = Member(0, 4, 0);
    CharaInt(down, CharaField::PendingExperience) = 500;
    FamilyPendingExperience(down, 1) = 70;
    PlayerChara& top = Member(1, 300, 10);
    CharaInt(top, CharaField::Experience) = 999;
    CharaInt(top, CharaField::PendingExperience) = 40;
    Open();
    for (int i = 0; i < 5; ++i) Dialog().CountFrame();
    EXPECT_EQ(CharaInt(down, CharaField::PendingExperience), 500);
    EXPECT_EQ(FamilyPendingExperience(down, 1), 70);
    EXPECT_EQ(CharaInt(top, CharaField::Level), 255);
    EXPECT_EQ(CharaInt(top, CharaField::NextLevel), 0);
    EXPECT_EQ(CharaInt(top, CharaField::Experience), 0);
}

// Only family 2 has a row. Family 3's 101 stays untouched. Family 5, with no row, still has its 7
// points cut to the member's level 2, and its 40 experience dropped.
TEST_F(LevelUpTest, FamiliesRankUpOnlyWhereTheyExistAndNeverPastTheLevel) {
    w->data.UnitCharaGinou.Edit(2)->valid = 1;
    PlayerChara& m = Member(0, 2, 10);
    FamilyExperience(m, 2) = 101;
    FamilyExperience(m, 3) = 101;   // no row for family 3
    FamilyPoints(m, 5) = 7;
    FamilyExperience(m, 5) = 40;
    Open();
    Dialog().CountFrame();
    // 101 experience in family 2 gives one point with 1 left, so a point takes 100.
    EXPECT_EQ(FamilyPoints(m, 2), 1);
    EXPECT_EQ(FamilyExperience(m, 2), 1);
    EXPECT_EQ(FamilyPoints(m, 3), 0);
    EXPECT_EQ(FamilyExperience(m, 3), 101);
    EXPECT_EQ(FamilyPoints(m, 5), 2);
    EXPECT_EQ(FamilyExperience(m, 5), 0);
    FamilyExperience(m, 2) = 500;
    Dialog().CountFrame();
    // Points stop at the member's level.
    EXPECT_EQ(FamilyPoints(m, 2), 2);
    // At the level cap the leftover experience is cleared rather than kept for later.
    Dialog().CountFrame();
    EXPECT_EQ(FamilyPoints(m, 2), 2);
    EXPECT_EQ(FamilyExperience(m, 2), 0);
}

// Members 0 and 3 both rise in the same count. Only row 0 is announced and only one voice plays,
// but each rise sends its own effect request.
TEST_F(LevelUpTest, OnlyTheFirstRiseOfAFrameIsAnnouncedButEveryOneShowsItsEffect) {
    PlayerChara& a = Member(0, 1, 10);
    PlayerChara& b = Member(3, 1, 10);
    CharaInt(a, CharaField::Experience) = 250;
    CharaInt(b, CharaField::Experience) = 250;
    Open();
    w->scenes.param.directRequests.clear();
    Dialog().CountFrame();
    EXPECT_EQ(CharaInt(a, CharaField::Level), 2);
    EXPECT_EQ(CharaInt(b, CharaField::Level), 2);
    EXPECT_EQ(Dialog().grid.announcedRow, 0);
    EXPECT_EQ(w->scenes.param.directRequests.size(), 2u);
    EXPECT_EQ(Dialog().voicePlayed, 1);
}

// With 26 members there are two pages, and member 25 sits on the unseen page. Member 2's rise is
// announced and page 0 stays. The single effect lands 115 px right of cell 2, with none for member
// 25.
TEST_F(LevelUpTest, ARiseOnAPageNotShownPlaysNoEffectOverAnotherMembersCell) {
    for (int i = 0; i < 26; ++i) Member(i, 1, 10);
    CharaInt(w->file.player.roster[2], CharaField::Experience) = 300;
    CharaInt(w->file.player.roster[25], CharaField::Experience) = 300;
    Open();
    w->scenes.param.directRequests.clear();
    Dialog().CountFrame();
    EXPECT_EQ(CharaInt(w->file.player.roster[25], CharaField::Level), 2);
    EXPECT_EQ(Dialog().grid.announcedRow, 2);
    EXPECT_EQ(Dialog().grid.page, 0);
    ASSERT_EQ(w->scenes.param.directRequests.size(), 1u);
    EXPECT_EQ(w->scenes.param.directRequests.front().x, Dialog().grid.CellX(2) + 115);
}

// When the only rise is on page 1, announcing it turns the grid to that page.
TEST_F(LevelUpTest, AnAnnouncedReserveBringsItsPageIntoView) {
    for (int i = 0; i < 26; ++i) Member(i, 1, 10);
    CharaInt(w->file.player.roster[25], CharaField::Experience) = 300;
    Open();
    Dialog().CountFrame();
    EXPECT_EQ(Dialog().grid.announcedRow, 25);
    EXPECT_EQ(Dialog().grid.page, 1);
}

}  // namespace
