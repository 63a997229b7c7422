// The shared part of the game's menus: the paged cursor grid, its keys and
// sounds, and the player rules every menu reads.
#pragma once

#include <functional>

#include "field/party/interface_player.h"
#include "menus/base/menu_base.h"

struct MenuRow;
struct SceneRecord;
class UIButton;

// A cell of a grid page as it is drawn: its button, the list entry on it,
// where it stands and whether the mouse is on it.
struct GridCell {
    int button;
    int entry;
    int column;
    int row;
    bool hovered;
};

// The layout child and pictures a grid's cells are drawn with.
struct GridCellLook {
    int child;
    int empty;     // a cell with no entry
    int plain;
    int hovered;
};

class MenuBaseProject : public MenuBase {
public:
    static constexpr int kLists = 80;
    static constexpr int kDepths = 20;

    // The first step of every menu's Reset.
    void BindContext();
    // The Reset of a paged grid menu: bound, its grid, the idle voice's first wait.
    void BindGrid(int gridColumns, int gridRows);

    void MoveCursor(int code, int depth) override;
    void Decide() override;
    void Cancel() override;

    // The end of every Build: the last page from the list's last index.
    void UpdatePages(bool resetCursor, int depth);
    // Alt keys and the wheel turn whole pages; the cursor stays in its cell.
    void TurnPage(int code);
    // A page before the first is the last, one past the last the first.
    void WrapPage();
    // Once a frame: while no talk runs, a common voice line of the situation
    // after the idle countdown, then every 3,000 frames.
    void TickIdleVoice(int situation);
    // The town lists' idle voice, once a frame: while a talk can run and none
    // does, the countdown falls by one and, the frame it reaches 0, the
    // situation's common voice plays and the countdown starts again from 3,000.
    void CountDownIdleVoice(int situation);

    // The owning record's cursor of a list and depth; null outside the tables.
    int* CursorCell(int list, int depth) const;
    int* LastIndexCell(int list, int depth) const;
    int CellsPerPage() const { return rows * columns; }

    int page = 0;
    int lastPage = 0;
    int spareA = 0;
    InterfacePlayer player;
    InterfaceNavigation navigation;
    int columns = 0;
    int rows = 0;
    int listId = 0;
    int spareB = 0;
    int slideOffset = 0;          // the main scene's menus slide in from it
    int idleVoiceCountdown = 0;

protected:
    void PlaySe(int id) const;
    // The list entry of the first hovered of a page's buttons, perPage
    // entries a page; -1 with none hovered or past the list's end.
    int HoveredEntry(const UIButton* pageButtons, int buttonCount, int perPage, int entryCount) const;
    // The page's cells that have buttons, in order: a cell with no entry shows
    // the empty picture; a used entry's button is placed (the hovered picture
    // under the mouse) and `drawEntry` draws the rest of the cell.
    void DrawGridCells(const MenuRow* entries, int entryCount, UIButton* cellButtons, int buttonCount,
                       const GridCellLook& look, const std::function<void(const GridCell&)>& drawEntry) const;
    void DrawEmptyCell(const GridCellLook& look, int column, int row) const;
    // An opaque pane behind a page of rows placed at the layout child with
    // the picture's size, from cell (0, 0) to (lastColumn, lastRow).
    void DrawListBacking(int child, int imageId, int lastColumn, int lastRow) const;
};
