// The item and enemy libraries: every material and every listed enemy, masked
// until the party has owned or defeated it. The entry under the mouse shows
// its texts (and the enemy its picture) and is marked viewed; the viewed
// flags live in the system save, shared by every saved game.
#pragma once

#include <string>

#include "menus/dialogs/scene_dialog_list.h"

class MenuDialogLibraryItem : public MenuDialogList<4, 12, 500> {
public:
    static constexpr int kLevels = 15;   // materials are listed by level, 0..14

    void Build(int listId, bool resetCursor) override;
    void Draw() override;

    std::u16string caption;
    int obtainedCount = 0;
    int entryCount = 0;
};

class MenuDialogLibraryEnemy : public MenuDialogList<1, 15, 200> {
public:
    static constexpr int kGroups = 16;
    static constexpr int kTenths = 11;

    void Build(int listId, bool resetCursor) override;
    void Draw() override;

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
template <class List>
class SceneDialogLibrary : public SceneDialogList<List> {
public:
    void Close() override;

protected:
    // The tick does nothing: the mouse drives the panels while they draw.
    void Tick() override {}
    void CancelDialog() override;
};

class SceneDialogLibraryItem : public SceneDialogLibrary<MenuDialogLibraryItem> {};
class SceneDialogLibraryEnemy : public SceneDialogLibrary<MenuDialogLibraryEnemy> {};
