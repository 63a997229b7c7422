// The game-over cover: the music stops, a picture fades in, the title falls
// and bounces into place, and after a hold everything fades out and closes.
#pragma once

#include "framework/scene_base.h"

class SceneCoverGameOver : public SceneBase {
public:
    static constexpr int kImageBack = 1210;
    static constexpr int kImageTitle = 1211;
    static constexpr int kSound = 68;

    void Open() override;
    // Every code of the frame, the tick included, is one step of the sequence.
    bool Command(int code) override;
    void Draw() override;
    void ResetTimers();

    int fadeIn = 0, hold = 0, fadeOut = 0;
    double fadeInLength = 0, fadeOutLength = 0, holdLength = 0;
    int dropWait = 0;          // frames before the title falls
    double dropY = 0, dropSpeed = 0;
};
