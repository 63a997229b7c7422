// The timing of a cover that fades in, holds and fades out on counters of
// its own, beside the base cover's timers.
#pragma once

#include <string>

struct InterfaceTransition {
    void Start(std::u16string caption, int fadeInFrames, int holdFrames, int fadeOutFrames) {
        text = std::move(caption);
        fadeIn = fadeInFrames;
        hold = holdFrames;
        fadeOut = fadeOutFrames;
        fadeInLength = fadeInFrames;
        holdLength = holdFrames;
        fadeOutLength = fadeOutFrames;
    }

    std::u16string text;
    int fadeIn = 0, fadeOut = 0, hold = 0;
    double fadeInLength = 0, fadeOutLength = 0, holdLength = 0;
};
