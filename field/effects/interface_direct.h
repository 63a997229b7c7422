// Timed cues of a direct id: the DirectInfo rows that share it play music,
// a jingle or a sound effect, or start a screen effect, each after its delay.
#pragma once

#include <list>

#include "field/effects/interface_effect.h"
#include "framework/interface_base.h"

struct DirectCue {
    int rowIndex = 0;
    int directId = 0;
    int delay = 0;          // updates left before the cue fires
    int lifeOverride = 0;   // an effect's life; 0 keeps the Effect row's
    int rowId = 0;
    int x = 0, y = 0;
    int size = 0;
};

class InterfaceDirect : public InterfaceBase {
public:
    // Passes the context to the effect, resets it, then Clear.
    void Reset() override;
    // Queues every cue of the direct at the position; size goes to its effects.
    void Start(int directId, int x, int y, int size);
    // The pictures a later Start of directId draws, decoded ahead meanwhile.
    void DecodeAhead(int directId);
    // Counts the cues down and fires the due ones; true while cues remain.
    bool Update();
    // One frame of a direct on screen: two cue steps (a delay of n lasts
    // n / 2 frames), then the effects stepped and drawn.
    void StepAndDraw();
    void FireCue(const DirectCue& cue);
    // Drops every cue and clears the effect.
    void Clear();
    // True when drawing it may capture the screen: a capturing effect runs,
    // or a cue still to fire may start one.
    bool MayCopyScreen() const { return !cues.empty() || effect.CopiesScreen(); }

    InterfaceEffect effect;
    std::list<DirectCue> cues;
};
