// The town's look-through lists (the achievement history, the memos, the item
// and enemy libraries): a paged grid of entries, a button a cell, that the
// player only hovers; Decide does nothing.
#pragma once

#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/base/menu_base_project.h"
#include "menus/base/menu_row.h"

template <int Columns, int Rows, int Entries>
class MenuDialogList : public MenuBaseProject {
public:
    static constexpr int kColumns = Columns;
    static constexpr int kRows = Rows;
    static constexpr int kButtons = Columns * Rows;
    static constexpr int kEntries = Entries;

    void Reset() override { BindGrid(kColumns, kRows); }
    void Decide() override {}

    MenuRow entries[kEntries];
    UIButton buttons[kButtons];

protected:
    // The start of every Build: the list named, its entries and buttons blank.
    void ClearList(int list) {
        listId = list;
        for (MenuRow& row : entries) row.Clear();
        for (UIButton& b : buttons) b.Reset();
    }
    // The end of every Build: the last of `count` entries, then the pages.
    void EndList(int count, bool resetCursor) {
        if (int* last = LastIndexCell(listId, 0)) *last = count - 1;
        UpdatePages(resetCursor, 0);
    }
};

// The scene of one list: it runs the list's keys over the list's buttons.
template <class List>
class SceneDialogList : public SceneDialogBase {
public:
    SceneDialogList() {
        menu = &list;
        menuButtons = list.buttons;
        menuButtonCount = List::kButtons;
    }

    List list;

protected:
    void DecideEntry() override {}
};
