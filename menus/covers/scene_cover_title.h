// The title covers over the field: the battle title and the floor title fade
// in, hold and fade out, and a key during the hold starts the fade-out.
#pragma once

#include "framework/scene_base.h"

class SceneCoverTitle : public SceneCoverBase {
public:
    bool Command(int code) override;
    void Close() override;

protected:
    // Opens with the given hold; the fades take 20 frames each.
    void OpenFor(int holdFrames);
    // A picture at a layout child's column slot, at the cover's opacity; -1 takes the child's own.
    void DrawPicture(int child, int imageId, int column = 0);
};

class SceneCoverBattleTitle : public SceneCoverTitle {
public:
    static constexpr int kHoldFrames = 120;

    void Open() override { OpenFor(kHoldFrames); }
    void Draw() override;
    // The picture a battle announces itself with; 0 for none.
    static int TitleImage(int titleKind, int bossGroupEnemy);
    // The same for a battle request: an episode's boss stands in group 1.
    static int TitleImage(const BattleRequest& battle);
};

class SceneCoverDungeonFloor : public SceneCoverTitle {
public:
    static constexpr int kHoldFrames = 240;

    void Open() override { OpenFor(kHoldFrames); }
    void Draw() override;
    // The digit pictures of a floor number and their suffix, by slot from the left.
    struct FloorDigits {
        int child = 0;      // the layout child whose column steps place the slots
        int count = 0;      // digits, then the suffix at slot count
        int images[3] = {};
    };
    static FloorDigits DigitsOf(int floor);
};
