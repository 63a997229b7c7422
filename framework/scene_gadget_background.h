// Full-screen backgrounds and their changes: cut, tile wipe and cross-fade.
#pragma once

#include <cstdint>
#include <list>

#include "framework/scene_gadget_base.h"
#include "kit/kit.h"

// The Image rows of the tile wipe: covering (380..391) and uncovering (392..403).
int WipeImageOut(double progress);
int WipeImageIn(double progress);

class SceneGadgetBackground : public SceneGadgetBase {
public:
    enum Mode : int { Cut = 0, TileWipe = 1, CrossFade = 2 };
    static constexpr int kTileColumns = 40;
    static constexpr int kTileRows = 22;

    SceneGadgetBackground() { sheet = 14; }   // the wipe tiles live on sheet 14
    void Reset() override {}
    void Clear() override;
    // Nothing shown and no change running: after a restart, new game or load
    // the last game's picture must not come back over the next game's field.
    void Forget();
    void Start(int id, int mode);
    void Update(bool resetDraw);
    void DrawWipe();
    void DrawFade();

    int phase1 = 0, phase2 = 0, phase3 = 0;
    double length1 = 30.0, length2 = 10.0, length3 = 20.0;
    int tileSize = 32;
    int tileRows = 22;
    int previousId = 0;
    int currentId = 0;
    int mode = 0;
};

// An event picture; the scenario's picture commands drive the fields after
// the transition ones. The new still is drawn once into the work screen of
// ImageMakeScreen row 3, the one before it kept in row 2.
class SceneGadgetBackgroundEventCg : public SceneGadgetBase {
public:
    static constexpr double kFadeFrames = 30.0;

    void Reset() override;
    void Clear() override;
    // Changes the still (ImageStillDetail row, 0 none): mode 0 cut, 2 a
    // 30-frame cross-fade from the previous one.
    void Start(int still, int newMode);
    // Once a frame while stills may show: counts the cross-fade down and
    // draws it over the screen.
    void Update();

    int phase1 = 0, phase2 = 0, phase3 = 0;   // phase1: the cross-fade's frames left
    double length1 = 30.0, length2 = 10.0, length3 = 20.0;
    int tileSize = 0;
    int tileRows = 0;
    int previousStill = 0;
    int shownStill = 0;
    int mode = 0;
    std::list<int> queue;
    std::uint8_t effectSwitch = 0;
    std::uint8_t effectLatched = 0;
    std::uint8_t shown = 1;
    int marks[4] = {-1, -1, -1, -1};
    int counters[4] = {};
    double position = 0;
    KitImageHandle pictures[2] = {};

private:
    void DrawIntoWorkScreen(int still);
};
