// The pick of one skill for a member's action slot: the learned skills of the
// member's two class families, or no skill. The town stores the pick.
#pragma once

#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/menu_base_project.h"
#include "menus/menu_row.h"

struct PlayerChara;

class MenuDialogSkillAction : public MenuBaseProject {
public:
    static constexpr int kColumns = 4;
    static constexpr int kRows = 12;
    static constexpr int kPerPage = kColumns * kRows;
    static constexpr int kButtons = 45;   // the last three cells of a page have none
    static constexpr int kItems = 100;

    void Reset() override;
    void Build(int listId, bool resetCursor) override;
    void Draw() override;

    PlayerChara* Member() const;
    // The list item of the first hovered button, -1 for none.
    int HoveredItem() const;

    MenuRow items[kItems];
    UIButton buttons[kButtons];
};

class SceneDialogSkillAction : public SceneDialogBase {
public:
    SceneDialogSkillAction() {
        menu = &grid;
        menuButtons = grid.buttons;
        menuButtonCount = MenuDialogSkillAction::kButtons;
    }
    bool Command(int code) override;

    MenuDialogSkillAction grid;

protected:
    void DecideEntry() override;
    void CancelDialog() override;
};
