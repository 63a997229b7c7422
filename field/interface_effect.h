// The effect system: particles and screen effects started by staging cues.
#pragma once

#include "framework/interface_base.h"

class InterfaceEffect : public InterfaceBase {
public:
    void Reset() override {}
    void Start(int effectId, int startDelay, int x, int y, double size, const double* xLink,
               const double* yLink, int life) {
        (void)effectId, (void)startDelay, (void)x, (void)y, (void)size, (void)xLink, (void)yLink, (void)life;
    }
    void Update() {}
    void UpdateParticles() {}
    void DrawScreenEffects() {}
};
