// The item and enemy libraries: every material and every listed enemy, masked
// until the party has owned or defeated it. The entry under the mouse shows
// its texts (and the enemy its picture) and is marked viewed; the viewed
// flags live in the system save, shared by every saved game.
#pragma once

#include <string>

#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/menu_base_project.h"
#include "menus/menu_row.h"

class MenuDialogLibraryItem : public MenuBaseProject {
public:
    static constexpr int kColumns = 4;
    static constexpr int kRows = 12;
    static constexpr int kButtons = kColumns * kRows;
    static constexpr int kEntries = 500;
    static constexpr int kKinds = 15;

    void Reset() override;
    void Build(int listId, bool resetCursor) override;
    void Draw() override;
    void Decide() override {}

    MenuRow entries[kEntries];
    UIButton buttons[kButtons];
    std::u16string caption;
    int obtainedCount = 0;
    int entryCount = 0;
};

class MenuDialogLibraryEnemy : public MenuBaseProject {
public:
    static constexpr int kRows = 15;
    static constexpr int kButtons = kRows;
    static constexpr int kEntries = 200;
    static constexpr int kGroups = 16;
    static constexpr int kTenths = 11;

    void Reset() override;
    void Build(int listId, bool resetCursor) override;
    void Draw() override;
    void Decide() override {}

    MenuRow entries[kEntries];
    UIButton buttons[kButtons];
    std::u16string caption;
    int completedCount = 0;
    int entryCount = 0;

private:
    // Whether some enemy setting places the enemy from tenth s on.
    bool IsSetAt(int enemy, int s) const;
    void AddEntry(int enemy);
    void DrawPicture(int enemy) const;
};

// The two libraries' shared keys and closing: the wheel and the Alt keys
// turn pages, Cancel closes, and closing writes the viewed flags.
class SceneDialogLibrary : public SceneDialogBase {
public:
    void Close() override;

protected:
    // The tick does nothing: the mouse drives the panels while they draw.
    void Tick() override {}
    void CancelDialog() override;
};

class SceneDialogLibraryItem : public SceneDialogLibrary {
public:
    SceneDialogLibraryItem() {
        menu = &list;
        menuButtons = list.buttons;
        menuButtonCount = MenuDialogLibraryItem::kButtons;
    }
    MenuDialogLibraryItem list;
};

class SceneDialogLibraryEnemy : public SceneDialogLibrary {
public:
    SceneDialogLibraryEnemy() {
        menu = &list;
        menuButtons = list.buttons;
        menuButtonCount = MenuDialogLibraryEnemy::kButtons;
    }
    MenuDialogLibraryEnemy list;
};
