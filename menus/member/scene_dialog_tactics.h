// Tactics: members put into mirror mode follow a linked member's classes,
// equipment and skills; the wheel on the link button chooses whom.
#pragma once

#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/base/menu_base_project.h"
#include "menus/base/menu_row.h"

struct Player;

// The next member, stepping by +1 or -1 around the roster, that a mirroring
// member f may follow: in use, not mirroring, not f. Its link when none qualifies.
int StepTacticsLink(const Player& player, int f, int step);

class MenuDialogTactics : public MenuBaseProject {
public:
    static constexpr int kRows = 6;
    static constexpr int kItems = 32;

    void Reset() override;
    void Build(int listId, bool resetCursor) override;
    void Draw() override;
    // The member of the first hovered button of a group, -1 for none.
    int HoveredMember(const UIButton* group) const;

    MenuRow items[kItems];
    UIButton modeButtons[kRows];
    UIButton linkButtons[kRows];

private:
    void DrawMemberBox(int child, int row, const PlayerChara& m);
};

class SceneDialogTactics : public SceneDialogBase {
public:
    SceneDialogTactics() {
        menu = &grid;
        menuButtons = grid.modeButtons;
        menuButtonCount = MenuDialogTactics::kRows;
    }
    void Open() override;

    MenuDialogTactics grid;

protected:
    void DecideEntry() override { SwitchMode(); }
    void CancelDialog() override;
    // On a hovered link button, the member followed; elsewhere a page.
    void PageKey(int code) override;

private:
    void SwitchMode();
    bool StepLink(int code);

    int askedMember = -1;
};
