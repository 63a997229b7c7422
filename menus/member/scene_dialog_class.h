// Class change: the player picks a main class, then a different sub class,
// and confirms both; the classes are written into the member at once.
#pragma once

#include "menus/member/menu_dialog_member_grid.h"

class ManagerGadgetData;

// Classes of kind 1 or less are always open; kinds 2 and 3 need the family's
// level 4 and 10; any other kind never opens.
bool IsClassAvailable(const ManagerGadgetData& data, const PlayerChara& member, int classId);

class MenuDialogClass : public MenuDialogMemberGrid {
public:
    void Build(int listId, bool resetCursor) override;
    void Draw() override;

    // The list item under the cursor, or -1 when the cursor or item is outside the list.
    int CursorItem() const;
    // Available classes on cells that have a button.
    int ChoosableCount() const;
};

class SceneDialogClass : public SceneDialogMemberGrid<MenuDialogClass> {
public:
    void Open() override;

protected:
    // The class under the cursor, or the answer to the confirmation.
    void DecideEntry() override;
    void CancelDialog() override;

private:
    void DecideClass();
    void Confirm();
    void StartOver();

    int keptMain = 0;
    int keptSub = 0;
    bool asking = false;
};
