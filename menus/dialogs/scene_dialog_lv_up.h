// The level-up dialog after a battle: the experience won counts into the
// members frame by frame, levels and skill-family ranks rise as the bars
// fill, each rise is announced, and the dialog closes by itself once nothing
// is left to count and no talk runs.
#pragma once

#include "framework/scene_base.h"
#include "menus/base/menu_base_project.h"
#include "menus/base/menu_row.h"

struct PlayerChara;

class MenuDialogLvUp : public MenuBaseProject {
public:
    static constexpr int kColumns = 3;
    static constexpr int kRows = 8;
    static constexpr int kPerPage = kColumns * kRows;
    static constexpr int kItems = 32;
    static constexpr int kAnnounceFrames = 60;

    void Reset() override;
    void Build(int listId, bool resetCursor) override;
    void Draw() override;
    // Shows the member's row for a while, unless another one still shows;
    // its page comes into view.
    void Announce(int row);
    // Top-left of the row's cell on its page.
    int CellX(int row);
    int CellY(int row);

    MenuRow items[kItems];
    int announcedRow = -1;
    int announceCountdown = 0;
};

class SceneDialogLvUp : public SceneDialogBase {
public:
    static constexpr int kLingerFrames = 120;
    static constexpr int kMaxLevel = 255;

    SceneDialogLvUp() { menu = &grid; }
    void Open() override;
    bool Command(int code) override;

    // One step of a tally: the experience that moves from pending into the
    // bar this frame, for a bar of `threshold`.
    static int TransferStep(int threshold, int pending);
    // One frame of counting; whether anything changed.
    bool CountFrame();

    MenuDialogLvUp grid;
    int linger = 0;
    std::uint8_t voicePlayed = 0;

private:
    bool CountLevel(PlayerChara& m, int row);
    bool CountFamilies(PlayerChara& m, int row);
    void Celebrate(int directId, int row);
};
