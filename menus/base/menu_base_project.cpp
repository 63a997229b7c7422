/*
 * Gives the game's grid menus their shared cursor, paging, sound and drawing behaviour. Each
 * list's cursor and last index live in the owning scene record, in tables indexed by list id and
 * depth, so the menu keeps only the page, the last page and the grid size. After binding,
 * UpdatePages derives the last page from the record's last index, and key handlers then move the
 * cursor cell or turn pages, wrapping at either end. Drawing helpers place a page's cell buttons,
 * and the idle-voice methods count frames between voice lines.
 */
#include "menus/base/menu_base_project.h"

#include "framework/gadget_controller.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "framework/ui_button.h"
#include "kit/kit.h"
#include "menus/base/menu_row.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/table_loader.h"

namespace {
constexpr int kCursorSound = 62;
constexpr int kDecideSound = 16;
constexpr int kCancelSound = 17;
constexpr int kSlideStart = -1280;
// The dialogs build their lists at this depth, so the clamp always uses it.
constexpr int kBuildDepth = 2;
constexpr int kIdleVoiceFirst = 1200;
constexpr int kIdleVoiceRepeat = 3000;
}  // namespace

void MenuBaseProject::BindContext() {
    spareA = 0;
    player.SetContext(context);
    player.Reset();
    navigation.SetContext(context);
    navigation.Reset();
    slideOffset = kSlideStart;
}

void MenuBaseProject::BindGrid(int gridColumns, int gridRows) {
    BindContext();
    columns = gridColumns;
    rows = gridRows;
    // BindContext has already reset everything else; the first idle voice waits 1200 frames.
    idleVoiceCountdown = kIdleVoiceFirst;
}

int* MenuBaseProject::CursorCell(int list, int depth) const {
    // Returns null when there is no record or when list and depth fall outside the 80 by 20
    // tables.
    if (context.record == nullptr || list < 0 || list >= kLists || depth < 0 || depth >= kDepths) return nullptr;
    return &context.record->cursor[list][depth];
}

int* MenuBaseProject::LastIndexCell(int list, int depth) const {
    if (context.record == nullptr || list < 0 || list >= kLists || depth < 0 || depth >= kDepths) return nullptr;
    return &context.record->lastIndex[list][depth];
}

void MenuBaseProject::PlaySe(int id) const {
    if (context.sound) context.sound->se.Play(id, 1.0);
}

int MenuBaseProject::HoveredEntry(const UIButton* pageButtons, int buttonCount, int perPage, int entryCount) const {
    for (int b = 0; b < buttonCount; ++b)
        if (pageButtons[b].focused) {
            const int entry = page * perPage + b;
            return entry >= 0 && entry < entryCount ? entry : -1;
        }
    return -1;
}

void MenuBaseProject::MoveCursor(int code, int depth) {
    int* cell = CursorCell(listId, depth);
    if (cell == nullptr || columns < 1 || rows < 1) return;
    // A cell index is row * columns + column. With 3 columns and 2 rows, cell 5 is row 1, column
    // 2; Down makes row 2, which wraps to row 0 of the next page (page 0 after the last), and the
    // cell becomes 2.
    int row = *cell / columns;
    int column = *cell % columns;
    int newPage = page;
    switch (code) {
        case InputCode::Up: --row; break;
        case InputCode::Down: ++row; break;
        case InputCode::Left:
        case InputCode::Alt1:
            --column;
            // In a single column the column wrap changes nothing, so left and right turn the page
            // instead.
            if (columns == 1) --newPage;
            break;
        case InputCode::Right:
        case InputCode::Alt2:
            ++column;
            if (columns == 1) ++newPage;
            break;
        default: return;
    }
    // Columns wrap inside their row; rows wrap into the neighbouring page.
    if (column < 0) column = columns - 1;
    if (row < 0) {
        row = rows - 1;
        --newPage;
    }
    if (column > columns - 1) column = 0;
    if (row > rows - 1) {
        row = 0;
        ++newPage;
    }
    if (newPage < 0) newPage = lastPage;
    if (newPage > lastPage) newPage = 0;
    PlaySe(kCursorSound);
    page = newPage;
    *cell = row * columns + column;
}

void MenuBaseProject::Decide() { PlaySe(kDecideSound); }

void MenuBaseProject::Cancel() {
    if (context.record) --context.record->menuDepth;
    PlaySe(kCancelSound);
}

void MenuBaseProject::UpdatePages(bool resetCursor, int depth) {
    if (resetCursor) {
        if (int* cell = CursorCell(listId, depth)) *cell = 0;
        page = 0;
    }
    const int* last = LastIndexCell(listId, depth);
    // With 12 cells a page and last index 13, the last page is 1. A missing record or an empty
    // grid gives 0, and the page is pulled back within range.
    lastPage = (last != nullptr && CellsPerPage() > 0) ? *last / CellsPerPage() : 0;
    if (lastPage < 0) lastPage = 0;
    if (page > lastPage) page = lastPage;
    // After a rebuild, the cursor at build depth is clamped to the last index, so a shorter list
    // cannot leave it past its end. Both cells pass the same bounds check, so lastAtBuild is
    // non-null whenever cursor is.
    int* cursor = CursorCell(listId, kBuildDepth);
    const int* lastAtBuild = LastIndexCell(listId, kBuildDepth);
    if (cursor != nullptr && *cursor > *lastAtBuild) *cursor = *lastAtBuild;
}

void MenuBaseProject::TurnPage(int code) {
    switch (code) {
        case InputCode::Alt1:
        case InputCode::WheelDown: ++page; break;
        case InputCode::Alt2:
        case InputCode::WheelUp: --page; break;
        default: return;
    }
    WrapPage();
    if (lastPage >= 1) PlaySe(kCursorSound);
}

void MenuBaseProject::WrapPage() {
    if (page < 0) page = lastPage;
    if (page > lastPage) page = 0;
}

void MenuBaseProject::DrawGridCells(const MenuRow* entries, int entryCount, UIButton* cellButtons, int buttonCount,
                                    const GridCellLook& look,
                                    const std::function<void(const GridCell&)>& drawEntry) const {
    ManagerGraphic* g = context.graphic;
    if (columns < 1) return;
    for (int b = 0; b < buttonCount; ++b) {
        // With 3 columns and 2 rows, button 4 on page 1 shows entry 10 at column 1, row 1. Buttons
        // past the list's end draw nothing.
        const int entry = page * CellsPerPage() + b;
        if (entry >= entryCount) break;
        const int column = b % columns, row = b / columns;
        if (!entries[entry].used) {
            DrawEmptyCell(look, column, row);
            continue;
        }
        const bool hovered = cellButtons[b].focused != 0;
        cellButtons[b].Place(g, look.child, hovered ? look.hovered : look.plain, column, row, true, -1, -1);
        drawEntry(GridCell{b, entry, column, row, hovered});
    }
}

// The empty-cell picture is shared by lists of several cell widths: it is
// drawn over the cell's own button rectangle, so that it stays inside its
// column instead of running into the next one or the dialog's frame.
void MenuBaseProject::DrawEmptyCell(const GridCellLook& look, int column, int row) const {
    ManagerGraphic* g = context.graphic;
    const ManagerGadgetData& data = *g->data;
    const ImageRow& cell = data.Image[look.plain];
    // Without a plain cell picture there is no size to fit, so the empty picture falls back to the
    // layout child's own placement.
    if (!cell.valid) {
        g->DrawDesignImage(look.child, column, row, look.empty, false, -1, -1, -1);
        return;
    }
    const ImageRow& empty = data.Image[look.empty];
    if (!empty.valid) ReportMissingRow("Image", look.empty);
    g->PlaceChildX(look.child, column, -1);
    g->PlaceChildY(look.child, row, -1);
    g->x2 = g->x1 + cell.width;
    g->y2 = g->y1 + cell.height;
    g->image = empty.graph;
    // The empty picture is drawn at full brightness and then again at 144, and brightness is set
    // back to 255 for later draws.
    g->DrawRect();
    KitSetBrightness(144, 144, 144);
    g->DrawRect();
    KitSetBrightness(255, 255, 255);
}

void MenuBaseProject::TickIdleVoice(int situation) {
    if (context.event != nullptr && !context.event->EventMessageList.empty()) return;
    // The countdown is checked before it falls, so a first wait of 1200 plays on the 1201st call.
    // A missing scene gadget skips the voice but still restarts the wait.
    if (idleVoiceCountdown > 0) {
        --idleVoiceCountdown;
        return;
    }
    if (context.sceneGadget != nullptr) context.sceneGadget->voiceCommon.Play(situation);
    idleVoiceCountdown = kIdleVoiceRepeat;
}

void MenuBaseProject::CountDownIdleVoice(int situation) {
    if (context.event == nullptr || !context.event->EventMessageList.empty()) return;
    // Here the countdown falls first, so the voice plays on the 1200th call after BindGrid.
    // Without an event manager it never counts at all.
    if (--idleVoiceCountdown > 0) return;
    context.sceneGadget->voiceCommon.Play(situation);
    idleVoiceCountdown = kIdleVoiceRepeat;
}

// Whatever stands behind a list (a member's large portrait) would show
// through and between its rows as streaks.
void MenuBaseProject::DrawListBacking(int child, int imageId, int lastColumn, int lastRow) const {
    constexpr int kMargin = 8;
    ManagerGraphic* g = context.graphic;
    const ImageRow& picture = g->data->Image[imageId];
    // The pane runs from 8 pixels before cell (0, 0) to 8 pixels past the last cell's picture. It
    // is filled opaque and leaves the blend mode at none.
    const int right = g->PlaceChildX(child, lastColumn, -1) + picture.width + kMargin;
    const int bottom = g->PlaceChildY(child, lastRow, -1) + picture.height + kMargin;
    g->x1 = g->PlaceChildX(child, 0, -1) - kMargin;
    g->y1 = g->PlaceChildY(child, 0, -1) - kMargin;
    g->x2 = right;
    g->y2 = bottom;
    KitSetBlendMode(KitBlendNone, 0);
    g->DrawRectBox(true, KitMakeColor(16, 16, 24));
}
