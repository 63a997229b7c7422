// The skill tree: levels bought with the member's points, prerequisites and
// family, switching learned skills off, the family pages the wheel flips.
#include <gtest/gtest.h>

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "menus/base/dialog_exchange.h"
#include "menus/member/scene_dialog_skill.h"
#include "tests/menus/dialog_fixture.h"

namespace {

// Index of the scene record the dialog is made under; the Cancel test reads its close state there.
constexpr int kSkillScene = 78;
constexpr int kSlash = 1, kCleave = 2, kSpark = 4, kHidden = 5;

// Builds tables of three classes, five skills and six tree rows. Member 0 of the roster becomes
// the dialog's member: in use, level 1, main class 1 (family 1, which page 0 shows) and sub class
// 3 (family 3, which has no tree rows).
class SkillDialogTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // The tables are filled before MakeScene, so the dialog is made over them.
        MakeTables();
        dialog = MakeScene<SceneDialogSkill>(kSkillScene);
        PlayerChara& m = Member();
        CharaInt(m, CharaField::Status) = kMemberStatusInUse;
        CharaInt(m, CharaField::MainClass) = 1;
        CharaInt(m, CharaField::SubClass) = 3;
        CharaInt(m, CharaField::Level) = 1;
        SelectedMember(*param) = 0;
        SkillDialogClass(*param) = 1;
    }
    void TearDown() override {
        // The dialog is released before the fixture's own teardown, the reverse of the order SetUp
        // made them in.
        dialog.reset();
        DialogFixture::TearDown();
    }
    void MakeTables() {
        // Indexed by class id, so class c gets family c; slot 0 is never read.
        const int families[4] = {0, 1, 2, 3};
        for (int c = 1; c <= 3; ++c) {
            UnitClassRow* row = data->UnitClass.Edit(c);
            row->valid = 1;
            row->ginou = families[c];
        }
        // Slash tops out at 3. Cleave tops out at 2 and needs Slash 2. Skill 3 tops out at 1.
        // Spark has a top of 0 and lies in family 2.
        struct Skill { int id, family, category, maxLevel, grade, pre, preLevel; };
        for (const Skill& s : {Skill{kSlash, 1, 3, 3, 0, 0, 0}, Skill{kCleave, 1, 3, 2, 1, kSlash, 2},
                               Skill{3, 1, 5, 1, 0, 0, 0}, Skill{kSpark, 2, 1, 0, 0, 0, 0},
                               Skill{kHidden, 1, 3, 3, 0, 0, 0}}) {
            UnitSkillRow* row = data->UnitSkill.Edit(s.id);
            row->valid = 1;
            row->family = s.family;
            row->category = s.category;
            row->maxLevel = s.maxLevel;
            row->grade = s.grade;
            row->prerequisite1 = s.pre;
            row->prerequisiteLevel1 = s.preLevel;
            row->coolDown = 20;
        }
        struct Tree { int id, family, line, column, skill; };
        for (const Tree& t : {Tree{1, 1, 0, 0, kSlash}, Tree{2, 1, 1, 3, kCleave}, Tree{3, 1, 0, 1, 3},
                              Tree{4, 2, 0, 0, kSpark}, Tree{5, 1, 6, 0, kHidden}, Tree{6, 1, -1, 0, kHidden}}) {
            UnitSkillTreeRow* row = data->UnitSkillTree.Edit(t.id);
            row->valid = 1;
            row->family = t.family;
            row->gridLine = t.line;
            // The column picks the slot in the row, so every column given here has to be a valid
            // index of slots.
            row->slots[static_cast<std::size_t>(t.column)] = t.skill;
        }
    }
    PlayerChara& Member() { return file->player.roster[0]; }
    int Level(int skill) { return Member().skills[skill].value; }
    // Twelve idle commands follow Open before any test sends input of its own.
    void OpenDialog() {
        dialog->Open();
        for (int i = 0; i < 12; ++i) dialog->Command(InputCode::None);
    }
    // The codes with the mouse resting on the cell of a skill.
    void OnCell(int cell, std::initializer_list<int> codes) {
        // Every button is cleared first, so at most one cell is under the mouse; a negative cell
        // leaves the mouse on no skill at all.
        for (UIButton& b : dialog->grid.buttons) b.focused = 0;
        if (cell >= 0) dialog->grid.buttons[cell].focused = 1;
        for (int code : codes) dialog->Command(code);
    }
    // Line-major: Cell(1, 3) is kColumns + 3.
    int Cell(int line, int column) { return line * MenuDialogSkill::kColumns + column; }

    std::unique_ptr<SceneDialogSkill> dialog;
};

TEST_F(SkillDialogTest, TheMainClassFamilyOpensWithRowsOutsideTheGridSkipped) {
    OpenDialog();
    const MenuDialogSkill& grid = dialog->grid;
    EXPECT_EQ(grid.page, 0);
    EXPECT_EQ(grid.cells[Cell(0, 0)].index, kSlash);
    EXPECT_EQ(grid.cells[Cell(1, 3)].index, kCleave);
    EXPECT_EQ(grid.cells[Cell(0, 1)].index, 3);
    int used = 0;
    for (const SkillRow& row : grid.cells) used += row.used;
    EXPECT_EQ(used, 3);   // the rows on grid lines 6 and -1 show nothing
    // Five points with no achievements: the first level of Slash costs one.
    EXPECT_EQ(CharaInt(Member(), CharaField::FreeSkillPoints), 5);
    // The number shows what the next level costs: 1 for Slash's first level.
    EXPECT_EQ(grid.cells[Cell(0, 0)].number, 1);
    EXPECT_FALSE(grid.cells[Cell(0, 0)].masked);
    EXPECT_TRUE(grid.cells[Cell(1, 3)].masked);   // Slash 2 is needed first
}

// Each case: the levels before, the skill under the mouse, the code, the levels after.
struct LevelCase {
    const char* what;
    int slash, cleave;
    int skill;
    int code;
    int slashAfter, cleaveAfter;
};

// Costs traced from the cases: level n of Slash costs n, and Cleave's first level costs 2. With
// Slash 2 and Cleave 1, 1 + 2 + 2 = 5 points are spent, so Slash 3 is refused. Lowering Slash from
// 2 to 1 drops Cleave to 0, since Cleave needs Slash 2.
TEST_F(SkillDialogTest, LevelsFollowPointsPrerequisitesAndTopLevels) {
    const LevelCase cases[] = {
        {"raise with points left", 0, 0, kSlash, InputCode::WheelUp, 1, 0},
        {"Alt2 raises too", 1, 0, kSlash, InputCode::Alt2, 2, 0},
        {"prerequisite short", 1, 0, kCleave, InputCode::WheelUp, 1, 0},
        {"prerequisite met", 2, 0, kCleave, InputCode::WheelUp, 2, 1},
        {"points short: 3 + 2 spent, level 3 costs 3", 2, 1, kSlash, InputCode::WheelUp, 2, 1},
        {"top level", 3, 0, kSlash, InputCode::WheelUp, 3, 0},
        {"lower", 1, 0, kSlash, InputCode::WheelDown, 0, 0},
        {"lower at 0 stays", 0, 0, kSlash, InputCode::Alt1, 0, 0},
        {"lowering a prerequisite drops what needs it", 2, 1, kSlash, InputCode::WheelDown, 1, 0},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Levels are written before each Open, so every case starts from its own levels on a
        // freshly opened dialog.
        Member().skills[kSlash].value = c.slash;
        Member().skills[kCleave].value = c.cleave;
        OpenDialog();
        // Slash sits in cell (0, 0) and Cleave in cell (1, 3); both codes go out with that cell
        // under the mouse.
        OnCell(c.skill == kSlash ? Cell(0, 0) : Cell(1, 3), {InputCode::None, c.code});
        EXPECT_EQ(Level(kSlash), c.slashAfter);
        EXPECT_EQ(Level(kCleave), c.cleaveAfter);
        // A wheel over a skill moves its level, never the page.
        EXPECT_EQ(dialog->grid.page, 0);
    }
}

TEST_F(SkillDialogTest, OnlyLearnedSkillsSwitchOff) {
    OpenDialog();
    Member().skills[kSlash].flag = 1;
    OnCell(Cell(0, 0), {InputCode::Decide});
    EXPECT_EQ(Member().skills[kSlash].flag, 0);   // level 0: cleared, not toggled
    OnCell(Cell(0, 0), {InputCode::Decide});
    EXPECT_EQ(Member().skills[kSlash].flag, 0);
    // Once the skill has a level, Decide toggles the flag, and the cell's switchedOff follows it.
    Member().skills[kSlash].value = 1;
    OnCell(Cell(0, 0), {InputCode::Decide});
    EXPECT_EQ(Member().skills[kSlash].flag, 1);
    EXPECT_EQ(dialog->grid.cells[Cell(0, 0)].switchedOff, 1);
    OnCell(Cell(0, 0), {InputCode::Decide});
    EXPECT_EQ(Member().skills[kSlash].flag, 0);
}

TEST_F(SkillDialogTest, TheWheelOffEverySkillFlipsBetweenTheTwoClassFamilies) {
    // Sub class 2 gives family 2, a second page to flip to.
    CharaInt(Member(), CharaField::SubClass) = 2;
    OpenDialog();
    // With the mouse on no skill the wheel turns the page; page 1 holds Spark at cell 0.
    OnCell(-1, {InputCode::WheelUp});
    EXPECT_EQ(dialog->grid.page, 1);
    EXPECT_EQ(dialog->grid.cells[0].index, kSpark);
    EXPECT_EQ(data->UnitSkill[kSpark].maxLevel, 1);   // a top level below 1 reads as 1
    OnCell(-1, {InputCode::WheelDown});
    EXPECT_EQ(dialog->grid.page, 0);
    // Both classes of one family: the page stays.
    CharaInt(Member(), CharaField::SubClass) = 1;
    // Alt1 is sent while both classes share family 1, so there is no second page to turn to.
    OnCell(-1, {InputCode::Alt1});
    EXPECT_EQ(dialog->grid.page, 0);
    OnCell(-1, {InputCode::Cancel});
    // Any of three states counts: a close requested, a close under way, or the record already
    // shut.
    EXPECT_TRUE(param->records[kSkillScene].closeRequest || param->records[kSkillScene].closing ||
                !param->records[kSkillScene].isOpen);
}

TEST_F(SkillDialogTest, AMemberOutsideTheRosterShowsAnEmptyTree) {
    // Roster index 40 lies past the roster; no cell is filled, and the wheel and Decide on cell
    // (0, 0) find nothing to act on.
    SelectedMember(*param) = 40;
    OpenDialog();
    OnCell(Cell(0, 0), {InputCode::WheelUp, InputCode::Decide});
    for (const SkillRow& row : dialog->grid.cells) EXPECT_FALSE(row.used);
}

// The arrows move a cursor the tree does not show: with the mouse on no
// skill the wheel turns the family page, and no level moves, neither on the
// skill nor on the connector the cursor passed. A button still focused on a
// connector's cell (placed there on another page) buys nothing either.
TEST_F(SkillDialogTest, TheWheelSpendsNoPointOnWhatIsNotShown) {
    CharaInt(Member(), CharaField::SubClass) = 2;
    OpenDialog();
    // On page 0 the connector cell holds skill 3.
    const int connector = Cell(0, 1);
    ASSERT_EQ(dialog->grid.cells[connector].index, 3);
    // Right and Left move the unseen cursor over the connector and back. The wheel then turns the
    // page, and no level moves.
    OnCell(-1, {InputCode::Right, InputCode::None, InputCode::Left, InputCode::None, InputCode::WheelUp});
    EXPECT_EQ(dialog->grid.page, 1);
    EXPECT_EQ(Level(3), 0);
    EXPECT_EQ(Level(kSlash), 0);
    EXPECT_EQ(CharaInt(Member(), CharaField::FreeSkillPoints), 5);
    // A second wheel turns back to page 0 for the focused-button checks.
    OnCell(-1, {InputCode::WheelUp});
    ASSERT_EQ(dialog->grid.page, 0);
    // Each of the three codes, sent with the connector's button focused, leaves skill 3's level,
    // its flag and the five points as they were.
    for (int code : {InputCode::WheelUp, InputCode::Alt2, InputCode::Decide}) {
        OnCell(connector, {code});
        EXPECT_EQ(Level(3), 0) << code;
        EXPECT_EQ(Member().skills[3].flag, 0) << code;
        EXPECT_EQ(CharaInt(Member(), CharaField::FreeSkillPoints), 5) << code;
    }
}

}  // namespace
