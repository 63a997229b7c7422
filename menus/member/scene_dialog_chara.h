// The choice of a member's appearance among the characters on offer,
// player-made ones included; characters someone already wears are grey.
#pragma once

#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/base/menu_base_project.h"
#include "menus/base/menu_row.h"

class MenuDialogChara : public MenuBaseProject {
public:
    static constexpr int kColumns = 3;
    static constexpr int kRows = 6;
    static constexpr int kPerPage = kColumns * kRows;
    static constexpr int kItems = 500;

    void Reset() override;
    void Build(int listId, bool resetCursor) override;
    void Draw() override;
    // The list item of the first hovered button, -1 for none.
    int HoveredItem() const;
    // Listed characters nobody wears.
    int ChoosableCount() const;

    MenuRow items[kItems];
    UIButton buttons[kPerPage];
};

class SceneDialogChara : public SceneDialogBase {
public:
    SceneDialogChara() {
        menu = &grid;
        menuButtons = grid.buttons;
        menuButtonCount = MenuDialogChara::kPerPage;
    }
    void Open() override;

    MenuDialogChara grid;

protected:
    void DecideEntry() override { Choose(); }
    void CancelDialog() override;
    void PageKey(int code) override;

private:
    void Choose();

    int askedItem = -1;
    int keptAppearance = 0;
};
