// The town's dungeon list: chapter tabs, the dungeons the story has opened
// and the floors the party may start at. After a yes/no question it waits
// through the field fade, writes the automatic saves and sets out, one step
// per replayed Decide.
#pragma once

#include <vector>

#include "framework/ui_button.h"
#include "menus/base/menu_base_project.h"
#include "menus/base/menu_row.h"

class MenuMainDungeonList : public MenuBaseProject {
public:
    static constexpr int kList = 67;
    static constexpr int kDungeons = 50;
    static constexpr int kFloorRows = 11;
    static constexpr int kButtons = 11;
    static constexpr int kTabAll = 867;
    static constexpr int kTabChapter1 = 945;
    // Player counters of the list's choice (offset 187,824 + 4 x index).
    static constexpr int kTabFilterCounter = 225;     // 188,724
    static constexpr int kChosenDungeonCounter = 226; // 188,728
    static constexpr int kChosenFloorCounter = 227;   // 188,732

    void Reset() override;
    void Build(int listId, bool resetCursor) override;
    void Draw() override;
    void Decide() override;
    // Once a frame while the list is open: the buttons act on hovering.
    void UpdateTabs();

    // The floors a dungeon offers to start at: every step-th floor below the
    // deepest reached (at most ten), then that floor itself. Reached is held
    // to the floors the story opened, at least 1; the saved value is not changed.
    static std::vector<int> StartFloors(int reached, int opened, int floorCount);
    // The chosen dungeon; a saved value outside 1..49 reads as none.
    int ChosenDungeon() const;
    // A floor the list offers for the dungeon: the deepest offered one not
    // above `floor`, else the first.
    int OfferedFloor(int dungeon, int floor) const;

    MenuRow dungeonRows[kDungeons];
    MenuRow floorRows[kFloorRows];
    UIButton tabButtons[kButtons];
    UIButton dungeonButtons[kButtons];
    UIButton floorButtons[kButtons];
    int stepCountdown = 0;

private:
    std::int32_t& Counter(int index) const;
    // The start floors offered for a dungeon, {1} for none or a closed one.
    std::vector<int> FloorsOf(int dungeon) const;
    void Ask(int dungeon);
    void Notice(int text) const;
};
