// The save screen (scene 5) and the load screen (scene 2): the slot grid of
// MenuSaveFile over a framed band, shown once its previews are read.
#pragma once

#include "framework/scene_base.h"
#include "menus/dialogs/menu_save_file.h"

class SceneDialogFile : public SceneDialogBase {
public:
    static constexpr int kPreviewReadsPerFrame = 3;

    SceneDialogFile();

    void Open() override;
    bool Command(int code) override;
    void Draw() override;
    bool DrawsBackdropFirst() const override { return true; }

    // The chosen slot's game becomes the live game.
    void LoadGame();

    MenuSaveFile saveMenu;

private:
    bool IsLoadScreen() const { return saveMenu.IsLoadScreen(); }
    void TickCells();
};
