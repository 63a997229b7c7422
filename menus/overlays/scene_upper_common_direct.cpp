/*
 * Each frame, a pending stop request first stops the effects, then each queued request starts one
 * direct at its position in arrival order, then all directs step and draw.
 */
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
        // Cleared after use, so one request stops the effects only once.
        param->directStop = 0;
    }
    while (!param->directRequests.empty()) {
        const DirectRequest request = param->directRequests.front();
        param->directRequests.pop_front();
        direct.Start(request.directId, request.x, request.y, 0);
    }
    direct.StepAndDraw();
    // Neutral blend and brightness are restored so the effects leave nothing on what draws next.
    ApplyBlendMode(KitBlendNone, 0);
    ApplyBrightness(255, 255, 255);
}
