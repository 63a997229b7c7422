// A new game's first frames: the game block cleared, the main scene opened,
// the prologue offered to be skipped once it has been read in some game,
// the prologue started, the system file written, the new game set up, and
// the start and title scenes closed. Draws nothing.
#pragma once

#include <cstdint>

#include "framework/scene_base.h"

class SceneStart : public SceneBase {
public:
    static constexpr int kPrologue = 1666;
    static constexpr int kWaitFrames = 10;
    static constexpr int kFirstStep = -3;
    static constexpr int kFlagEventRunning = 180;

    void Open() override;
    bool Command(int code) override;
    bool DrawReadsScreen() const override { return false; }  // draws nothing

    int step = kFirstStep;
    std::uint8_t skipPrologue = 0;
    int countdown = 0;

private:
    void StepClearAndAsk();
};
