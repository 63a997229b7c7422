// The achievement history and the memo list: two read-only lists. Hovering
// an achieved achievement or an obtained memo marks it seen, which clears the
// NEW badges on the town's command buttons once the dialog closes.
#pragma once

#include <string>

#include "menus/dialogs/scene_dialog_list.h"

class MenuDialogAchivementHistory : public MenuDialogList<5, 14, 300> {
public:
    void Build(int listId, bool resetCursor) override;
    void Draw() override;

    std::u16string completion;
    int achievedCount = 0;
    int totalCount = 0;
};

class MenuDialogAchivementMemo : public MenuDialogList<2, 14, 50> {
public:
    static constexpr int kBodyLines = 17;

    void Build(int listId, bool resetCursor) override;
    void Draw() override;
};

class SceneDialogHistory : public SceneDialogList<MenuDialogAchivementHistory> {
protected:
    void Tick() override;
    void CancelDialog() override;
};

class SceneDialogMemo : public SceneDialogList<MenuDialogAchivementMemo> {
protected:
    void Tick() override;
    void CancelDialog() override;
};
