// Class change: the player picks a main class, then a different sub class,
// and confirms both; the classes are written into the member at once.
#pragma once

#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/menu_base_project.h"
#include "menus/menu_row.h"

struct PlayerChara;
class ManagerGadgetData;

// Classes of kind 1 or less are always open; kinds 2 and 3 need the family's
// level 4 and 10; any other kind never opens.
bool IsClassAvailable(const ManagerGadgetData& data, const PlayerChara& member, int classId);

class MenuDialogClass : public MenuBaseProject {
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
    // The list item under the cursor, or -1 when the cursor or item is outside the list.
    int CursorItem() const;
    // Available classes on cells that have a button.
    int ChoosableCount() const;

    MenuRow items[kItems];
    UIButton buttons[kButtons];
};

class SceneDialogClass : public SceneDialogBase {
public:
    SceneDialogClass() {
        menu = &grid;
        menuButtons = grid.buttons;
        menuButtonCount = MenuDialogClass::kButtons;
    }
    void Open() override;
    bool Command(int code) override;

    MenuDialogClass grid;

private:
    void DecideClass();
    void Confirm();
    void StartOver();
    void Cancel();

    int keptMain = 0;
    int keptSub = 0;
    bool asking = false;
};
