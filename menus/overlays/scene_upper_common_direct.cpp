#include "menus/overlays/scene_upper_common_direct.h"

#include "framework/helpers.h"
#include "framework/scene_param.h"

void SceneUpperCommonDirect::Reset() {
    direct.SetContext(Context());
    direct.Reset();
}

void SceneUpperCommonDirect::Draw() {
    if (param->directStop) {
        direct.effect.Stop(-1);
        param->directStop = 0;
    }
    while (!param->directRequests.empty()) {
        const DirectRequest request = param->directRequests.front();
        param->directRequests.pop_front();
        direct.Start(request.directId, request.x, request.y, 0);
    }
    // Two cue steps a frame, so a delay of n lasts n / 2 frames here.
    direct.Update();
    direct.Update();
    direct.effect.Update();
    direct.effect.DrawScreenEffects();
    direct.effect.UpdateParticles();
    ApplyBlendMode(KitBlendNone, 0);
    ApplyBrightness(255, 255, 255);
}
