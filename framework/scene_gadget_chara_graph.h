// Characters' standing pictures with their expressions, blinking and talking.
#pragma once

#include <cstdint>
#include <list>

#include "framework/scene_gadget_base.h"

class SceneGadgetBackground;

// One portrait on screen; the scenario's portrait drawing adds and moves them.
struct CharaGraphEntry {
    int chara = 0;
    int face = 0;
    std::uint8_t shown = 0;
    int side = 0;        // 1 left, 2 right
    int startX = 0;
    // The mouth moves while this is above 0; TickFades lowers it once a
    // frame. Nothing in the game raises it, so the pictures in the list
    // keep their mouths still; it stays as the frame's countdown and the
    // draw's talking flag read it.
    int talking = 0;
    double x = 0;
    double alpha = 0;
};

class SceneGadgetCharaGraph : public SceneGadgetBase {
public:
    static constexpr int kNoFace = 28;

    void Clear() override;
    // Lowers every entry's talking counter that is above 0.
    void TickFades();
    // The scenario's list operations: side 0 chooses the side opposite the
    // last one shown, 1 left, 2 right.
    void Show(int chara, int face, int side);
    void HideAll();
    void RemoveAll();
    void DrawChara(int chara, int x, int y, int face, int clock, bool blink, bool talk, int blinkPhase,
                   double scale, double angle, bool upright, bool alternate);
    // The event characters over the field, once a frame: the second
    // background is current while it shows a picture (unless a still is
    // up), the list slides and fades, leaving entries are dropped.
    void DrawList(SceneGadgetBackground* first, SceneGadgetBackground* second, bool stillShown,
                  bool alternativeOption);
    // The tone of a background (ImageBackground column 8) as multipliers.
    void SetTone(int tone);

    // The mouth and eye frames (0..2) for an animation clock.
    static int MouthPhase(int clock);
    static int EyePhase(int clock, int blinkPhase);

    SceneGadgetBackground* background = nullptr;
    int mode = 0;
    std::list<CharaGraphEntry> entries;
    int level = 255, red = 255, green = 255, blue = 255;
    std::uint8_t fixedMouth = 0;
    std::uint8_t frameFlag = 0;   // the list was drawn this frame
    int listClock = 0;            // 0..6000
};
