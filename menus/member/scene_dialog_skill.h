// The skill tree: one page per skill family, a grid of skill cells whose
// levels the wheel raises and lowers, and learned skills switched off and on.
#pragma once

#include <string>

#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/base/menu_base_project.h"
#include "menus/base/menu_row.h"

struct PlayerChara;

struct SkillRow : MenuRow {
    std::u16string effect;
    std::uint8_t atMaxLevel = 0;
    std::uint8_t switchedOff = 0;
};

class MenuDialogSkill : public MenuBaseProject {
public:
    static constexpr int kColumns = 15;
    static constexpr int kRows = 6;
    static constexpr int kCells = kColumns * kRows;
    static constexpr int kLastPage = 7;   // families 1..8
    static constexpr int kTreeRows = 50;

    void Reset() override;
    void Build(int listId, bool resetPage) override;
    void Draw() override;

    // The member the dialog works on; null outside the roster.
    PlayerChara* Member() const;
    // A cell with a skill's button, not a connector's picture.
    bool HoldsSkill(int cell) const;
    // The first hovered cell that holds a skill, -1 for none.
    int HoveredSkillCell() const;
    int Category(int cell) const;

    SkillRow cells[kCells];
    UIButton buttons[kCells];
};

class SceneDialogSkill : public SceneDialogBase {
public:
    SceneDialogSkill() {
        menu = &grid;
        menuButtons = grid.buttons;
        menuButtonCount = MenuDialogSkill::kCells;
    }
    bool Command(int code) override;

    MenuDialogSkill grid;

protected:
    void DecideEntry() override { ToggleSkill(); }
    void PageKey(int code) override;

private:
    // The wheel and the Alt keys: a level down or up on the hovered skill.
    bool ChangeLevel(int code);
    void SwitchFamilyPage();
    void ToggleSkill();
};
