// The pick of one skill for a member's action slot: the learned skills of the
// member's two class families, or no skill. The town stores the pick.
#pragma once

#include "menus/member/menu_dialog_member_grid.h"

class MenuDialogSkillAction : public MenuDialogMemberGrid {
public:
    void Build(int listId, bool resetCursor) override;
    void Draw() override;

    // The list item of the first hovered button, -1 for none.
    int HoveredItem() const;
};

class SceneDialogSkillAction : public SceneDialogMemberGrid<MenuDialogSkillAction> {
protected:
    void DecideEntry() override;
    void CancelDialog() override;
};
