// The formation: the member in the clicked party slot changes places with a
// reserve member, unless a link ties that member to the rest of the party.
#pragma once

#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/base/menu_base_project.h"
#include "menus/base/menu_row.h"

struct Player;

// Whether reserve member i may take the place of roster member c.
bool CanTakePlace(const Player& player, int reserve, int replaced);

class MenuDialogPosition : public MenuBaseProject {
public:
    static constexpr int kColumns = 3;
    static constexpr int kRows = 7;
    static constexpr int kPerPage = kColumns * kRows;
    static constexpr int kItems = 32;
    static constexpr int kReserves = 24;

    void Reset() override;
    void Build(int listId, bool resetCursor) override;
    void Draw() override;
    // The list item of the first hovered button, -1 for none.
    int HoveredItem() const;

    MenuRow items[kItems];
    UIButton buttons[kPerPage];
};

class SceneDialogPosition : public SceneDialogBase {
public:
    SceneDialogPosition() {
        menu = &grid;
        menuButtons = grid.buttons;
        menuButtonCount = MenuDialogPosition::kPerPage;
    }
    bool Command(int code) override;

    MenuDialogPosition grid;

protected:
    void DecideEntry() override;
    void CancelDialog() override;
};
