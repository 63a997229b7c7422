// The paged cursor grid of every menu, the record cursor mover of the choice
// dialog, and the two text records the overlays show.
#include <gtest/gtest.h>

#include "framework/gadget_controller.h"
#include "framework/scene_gadget.h"
#include "framework/scene_param.h"
#include "menus/base/menu_base_project.h"
#include "menus/base/menu_row.h"

namespace {

// GridMenu binds only the context on Reset and always computes pages from depth 2, so each test
// sets the grid shape, page and cursor by hand.
class GridMenu : public MenuBaseProject {
public:
    void Reset() override { BindContext(); }
    void Draw() override {}
    void Build(int list, bool resetCursor) override {
        listId = list;
        UpdatePages(resetCursor, 2);
    }
};

struct GridFixture {
    // The fresh record must be in the context before Reset, because BindContext hands it to the
    // menu's parts; the shape fields are written after Reset so Reset cannot overwrite them, and
    // list 5 makes every cursor read land in record.cursor[5][depth].
    GridFixture(int columns, int rows, int lastPage) {
        GameContext c;
        c.record = &record;
        menu.SetContext(c);
        menu.Reset();
        menu.columns = columns;
        menu.rows = rows;
        menu.lastPage = lastPage;
        menu.listId = 5;
    }
    SceneRecord record;
    GridMenu menu;
};

// A single key press on a grid: its shape (columns, rows, last page), the starting page and
// cursor, the key, and the page and cursor expected afterwards.
struct Move {
    const char* what;
    int columns, rows, lastPage;
    int page, cursor, code;
    int wantPage, wantCursor;
};

TEST(MenuGrid, MovesWrapInsideRowsAndIntoTheNeighbouringPages) {
    using namespace InputCode;
    const Move moves[] = {
        // 3 x 2 cells, pages 0..2
        {"right inside a row", 3, 2, 2, 0, 0, Right, 0, 1},
        {"right on the last column wraps in the row", 3, 2, 2, 0, 2, Right, 0, 0},
        {"left on the first column wraps in the row", 3, 2, 2, 1, 3, Left, 1, 5},
        {"down on the last row goes to the next page", 3, 2, 2, 0, 4, Down, 1, 1},
        {"down on the last page goes to page 0", 3, 2, 2, 2, 5, Down, 0, 2},
        {"up on page 0 goes to the last row of the last page", 3, 2, 2, 0, 1, Up, 2, 4},
        {"up inside a page", 3, 2, 2, 1, 4, Up, 1, 1},
        {"Alt1 in a grid is a step left, not a page", 3, 2, 2, 1, 4, Alt1, 1, 3},
        {"Decide moves nothing", 3, 2, 2, 1, 4, Decide, 1, 4},
        // one column of 15, pages 0..3 (the enemy library)
        {"right turns the page and keeps the row", 1, 15, 3, 0, 7, Right, 1, 7},
        {"left on page 0 goes to the last page", 1, 15, 3, 0, 7, Left, 3, 7},
        {"up on the first row of page 0", 1, 15, 3, 0, 0, Up, 3, 14},
        {"down on the last row of the last page", 1, 15, 3, 3, 14, Down, 0, 0},
        {"Alt2 turns the page forward", 1, 15, 3, 3, 2, Alt2, 0, 2},
        // an empty menu has one page; the cursor still moves over its cells
        {"empty: down from the last row", 3, 2, 0, 0, 4, Down, 0, 1},
        {"empty: up from the first row", 3, 2, 0, 0, 0, Up, 0, 3},
        // a grid that was never set does nothing
        {"no grid", 0, 0, 0, 0, 0, Down, 0, 0},
    };
    // Each case starts from a fresh fixture and moves the cursor at depth 1. Checking that depth 0
    // stays 0 proves only that depth moves. Example: on a 3 x 2 grid, cursor 4 is row 1, column 1,
    // so Down moves to page 1, cursor 1, keeping the column.
    for (const Move& m : moves) {
        GridFixture f(m.columns, m.rows, m.lastPage);
        f.menu.page = m.page;
        f.record.cursor[5][1] = m.cursor;
        f.menu.MoveCursor(m.code, 1);
        EXPECT_EQ(f.menu.page, m.wantPage) << m.what;
        EXPECT_EQ(f.record.cursor[5][1], m.wantCursor) << m.what;
        EXPECT_EQ(f.record.cursor[5][0], 0) << m.what << ": another depth moved";
    }
}

TEST(MenuGrid, PagesFollowTheLastIndex) {
    const struct {
        int lastIndex;
        int wantLastPage;
    } cases[] = {{29, 1}, {30, 2}, {14, 0}, {15, 1}, {-1, 0}};
    // With 3 x 5 = 15 cells a page, last index 29 (30 entries) fills pages 0..1 and 30 needs page
    // 2. Index -1, meaning no entries, still gives last page 0.
    for (const auto& c : cases) {
        GridFixture f(3, 5, 0);
        f.record.lastIndex[5][2] = c.lastIndex;
        f.menu.Build(5, false);
        EXPECT_EQ(f.menu.lastPage, c.wantLastPage) << c.lastIndex + 1 << " entries";
    }
}

TEST(MenuGrid, UpdatePagesResetsAndClamps) {
    GridFixture f(3, 5, 0);
    f.menu.page = 4;
    f.record.cursor[5][2] = 12;
    f.record.lastIndex[5][2] = 20;
    // Without a reset the page is clamped: index 20 over 15 cells makes page 1 the last, so page 4
    // becomes 1 and cursor 12 is kept.
    f.menu.UpdatePages(false, 2);
    EXPECT_EQ(f.menu.page, 1);               // past the last page
    EXPECT_EQ(f.record.cursor[5][2], 12);
    // A reset sends both the page and the depth-2 cursor back to 0.
    f.menu.UpdatePages(true, 2);
    EXPECT_EQ(f.menu.page, 0);
    EXPECT_EQ(f.record.cursor[5][2], 0);
    // The cursor clamp works on depth 2 whatever depth is built.
    f.record.cursor[5][2] = 9;
    f.record.lastIndex[5][2] = 4;
    f.record.cursor[5][0] = 9;
    // Built at depth 0, yet depth 2's cursor 9 is clamped to the last index 4, and depth 0's 9 is
    // left untouched.
    f.menu.UpdatePages(false, 0);
    EXPECT_EQ(f.record.cursor[5][2], 4);
    EXPECT_EQ(f.record.cursor[5][0], 9);
}

TEST(MenuGrid, PageKeysAndTheWheelTurnPagesOnly) {
    using namespace InputCode;
    const struct {
        int lastPage, page, code, wantPage;
    } cases[] = {
        {0, 0, Alt1, 0}, {0, 0, WheelUp, 0},  // one page stays page 0
        {2, 0, Alt1, 1}, {2, 2, WheelDown, 0}, {2, 0, WheelUp, 2}, {2, 1, Alt2, 0},
        {2, 1, Up, 1},
    };
    // TurnPage wraps at both ends (page 2 WheelDown gives 0, page 0 WheelUp gives 2) and ignores
    // Up. The depth-0 cursor must stay 4 in every case.
    for (const auto& c : cases) {
        GridFixture f(3, 2, c.lastPage);
        f.menu.page = c.page;
        f.record.cursor[5][0] = 4;
        f.menu.TurnPage(c.code);
        EXPECT_EQ(f.menu.page, c.wantPage) << "page " << c.page << " code " << c.code;
        EXPECT_EQ(f.record.cursor[5][0], 4);
    }
}

// BindContext sets the slide offset to -1280 and hands the record to the player and navigation
// parts; Cancel steps the menu depth back by one, 2 to 1.
TEST(MenuGrid, BindContextAndCancel) {
    GridFixture f(3, 2, 0);
    EXPECT_EQ(f.menu.slideOffset, -1280);
    EXPECT_EQ(f.menu.player.context.record, &f.record);
    EXPECT_EQ(f.menu.navigation.context.record, &f.record);
    f.record.menuDepth = 2;
    f.menu.Cancel();
    EXPECT_EQ(f.record.menuDepth, 1);
}

TEST(RecordCursor, WrapsOverTheWholeList) {
    const struct {
        const char* what;
        int cursor, depth, cursorDelta, depthDelta;
        int wantCursor, wantDepth;
    } cases[] = {
        {"no choice, down: the first", -1, 0, 1, 0, 0, 0},
        {"no choice, up: the last", -1, 0, -1, 0, 4, 0},
        {"past the last: the first", 4, 0, 1, 0, 0, 0},
        {"deeper: the new depth starts at 0", 3, 0, 0, 1, 0, 1},
        {"above depth 0: the deepest", 3, 0, 0, -1, 0, 9},
        {"below the deepest: depth 0", 3, 9, 0, 1, 0, 0},
    };
    // openValue 9 marks the deepest depth, and last index 4 at every depth makes each list five
    // entries long. Depth 1's cursor is preset to 7 so that stepping deeper shows the new depth
    // starts at 0 rather than keeping 7. Example: cursor -1 stepped up wraps to 4.
    for (const auto& c : cases) {
        SceneRecord r;
        r.openValue = 9;  // the deepest depth, as opening sets it
        r.menuDepth = c.depth;
        r.cursor[0][c.depth] = c.cursor;
        r.cursor[0][1] = 7;
        for (int& last : r.lastIndex[0]) last = 4;
        SceneGadgetScene scene;
        scene.MoveCursor(r, c.cursorDelta, 0, c.depthDelta, 0, 0);
        EXPECT_EQ(r.menuDepth, c.wantDepth) << c.what;
        EXPECT_EQ(r.cursor[0][r.menuDepth], c.wantCursor) << c.what;
    }
}

TEST(RecordCursor, AListOutsideTheTablesIsLeftAlone) {
    SceneRecord r;
    r.listId = 79;
    SceneGadgetScene scene;
    // A list step moves the list id from 79 to 80, and the following cursor step must leave that
    // id as it is.
    scene.MoveCursor(r, 1, 0, 0, 1, 0);
    EXPECT_EQ(r.listId, 80);
    scene.MoveCursor(r, 1, 0, 0, 0, 0);  // no write outside the record
    EXPECT_EQ(r.listId, 80);
}

TEST(OverlayTexts, GuideLinesAndPageChange) {
    ControlGuide guide;
    guide.SetPageChange(0, 0);
    EXPECT_TRUE(guide.GetLine(0).empty());
    EXPECT_EQ(guide.changed, 0);
    guide.SetPageChange(1, 3);
    EXPECT_EQ(guide.GetLine(0), u"PageChange (2)");
    EXPECT_EQ(guide.changed, 1);
    guide.SetLine(9, u"nowhere");  // no such line
    guide.locked = 1;
    guide.SetLine(0, u"replaced");
    guide.SetLine(1, u"added");
    EXPECT_EQ(guide.GetLine(0), u"PageChange (2)");
    EXPECT_TRUE(guide.GetLine(1).empty());
    guide.Clear();
    EXPECT_EQ(guide.locked, 0);
    EXPECT_TRUE(guide.GetLine(0).empty());
    for (int s : guide.slide) EXPECT_EQ(s, ControlGuide::kHidden);

    UpperLogText log;
    // Set stores the text and raises both the shown and the changed flags.
    log.Set(u"A sharp blade");
    EXPECT_EQ(log.GetText(), u"A sharp blade");
    EXPECT_EQ(log.shown, 1);
    EXPECT_EQ(log.changed, 1);
}

TEST(MenuRowRecord, ClearKeepsTheLastTwoDetailLines) {
    // A new row starts with index and value at -1. Clear empties every field set below except the
    // last two detail lines, details[3] and details[4].
    MenuRow row;
    EXPECT_EQ(row.index, -1);
    EXPECT_EQ(row.value, -1);
    row.used = 1;
    row.label = u"Sword";
    for (int i = 0; i < 5; ++i) row.details[i] = u"d";
    row.extraTexts[5] = u"x";
    row.masked = 1;
    row.number = 3;
    row.Clear();
    EXPECT_EQ(row.used, 0);
    EXPECT_TRUE(row.label.empty());
    EXPECT_TRUE(row.details[2].empty());
    EXPECT_EQ(row.details[3], u"d");
    EXPECT_EQ(row.details[4], u"d");
    EXPECT_TRUE(row.extraTexts[5].empty());
    EXPECT_EQ(row.masked, 0);
    EXPECT_EQ(row.number, 0);
}

}  // namespace
