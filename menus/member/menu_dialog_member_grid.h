// The grid the class change and the skill action pick share: a list of up to
// 100 items for the selected member, 4 by 12 cells a page, of which the last
// three have no button.
#pragma once

#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/base/menu_base_project.h"
#include "menus/base/menu_row.h"

struct PlayerChara;

class MenuDialogMemberGrid : public MenuBaseProject {
public:
    static constexpr int kColumns = 4;
    static constexpr int kRows = 12;
    static constexpr int kPerPage = kColumns * kRows;
    static constexpr int kButtons = 45;   // the last three cells of a page have none
    static constexpr int kItems = 100;

    void Reset() override;

    PlayerChara* Member() const;

    MenuRow items[kItems];
    UIButton buttons[kButtons];
};

// The scene of one member grid: the menu dialog's keys over the grid's
// buttons, the page kept inside the grid's pages.
template <class Grid>
class SceneDialogMemberGrid : public SceneDialogBase {
public:
    SceneDialogMemberGrid() {
        menu = &grid;
        menuButtons = grid.buttons;
        menuButtonCount = Grid::kButtons;
    }
    bool Command(int code) override {
        if (!SceneDialogBase::Command(code)) return false;
        grid.WrapPage();
        return true;
    }

    Grid grid;
};
