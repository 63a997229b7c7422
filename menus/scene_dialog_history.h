// The achievement history and the memo list: two read-only lists. Hovering
// an achieved achievement or an obtained memo marks it seen, which clears the
// NEW badges on the town's command buttons once the dialog closes.
#pragma once

#include <string>

#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/menu_base_project.h"
#include "menus/menu_row.h"

// The achievement history list: a 5-by-14 button grid over up to 300 entries, with counts of
// achieved and total entries.
class MenuDialogAchivementHistory : public MenuBaseProject {
public:
    static constexpr int kColumns = 5;
    static constexpr int kRows = 14;
    static constexpr int kButtons = kColumns * kRows;
    // The 300 entries outnumber the 70 buttons of one grid.
    static constexpr int kEntries = 300;

    void Reset() override;
    void Build(int listId, bool resetCursor) override;
    void Draw() override;

    MenuRow entries[kEntries];
    UIButton buttons[kButtons];
    std::u16string completion;
    int achievedCount = 0;
    int totalCount = 0;
};

// The memo list: a 2-by-14 button grid over up to 50 entries.
class MenuDialogAchivementMemo : public MenuBaseProject {
public:
    static constexpr int kColumns = 2;
    static constexpr int kRows = 14;
    static constexpr int kButtons = kColumns * kRows;
    static constexpr int kEntries = 50;
    static constexpr int kBodyLines = 17;

    void Reset() override;
    void Build(int listId, bool resetCursor) override;
    void Draw() override;

    MenuRow entries[kEntries];
    UIButton buttons[kButtons];
};

// The history dialog scene, driving the history list through the dialog base.
class SceneDialogHistory : public SceneDialogBase {
public:
    SceneDialogHistory() {
        menu = &list;
        menuButtons = list.buttons;
        // The base takes its buttons and their count from the list's 70 (5 × 14) buttons.
        menuButtonCount = MenuDialogAchivementHistory::kButtons;
    }

protected:
    void Tick() override;
    // Deciding an entry does nothing, as the list is read-only.
    void DecideEntry() override {}
    void CancelDialog() override;

public:
    MenuDialogAchivementHistory list;
};

// The memo dialog scene, driving the memo list through the dialog base.
class SceneDialogMemo : public SceneDialogBase {
public:
    SceneDialogMemo() {
        menu = &list;
        menuButtons = list.buttons;
        // The base takes its buttons and their count from the list's 28 (2 × 14) buttons.
        menuButtonCount = MenuDialogAchivementMemo::kButtons;
    }

protected:
    void Tick() override;
    void DecideEntry() override {}
    void CancelDialog() override;

public:
    MenuDialogAchivementMemo list;
};
