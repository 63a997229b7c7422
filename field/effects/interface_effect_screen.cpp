// The screen-wide layers of the running effect groups: the table-driven
// picture and the five built-in effects (bursts, flashes, a frozen and shaken
// copy of the screen, a red alarm).
#include <algorithm>
#include <cmath>

#include "field/effects/effect_math.h"
#include "field/effects/interface_effect.h"
#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kScreenW = 1280, kScreenH = 720;
constexpr int kEffectBurst = 20, kEffectFlashFreeze = 15, kEffectRedAlarm = 16, kEffectShake = 19,
              kEffectTint = 2;
constexpr int kBurstImage = 35;
// The sheets of the pictures the groups draw, loaded on the first draw.
constexpr int kSheets[] = {51, 54};
constexpr int kWorkPicture = 1;
constexpr KitColor kWhite = KitMakeColor(255, 255, 255);

// Half turns of the burst: pi on four frames of five, 2 pi on the third.
double BurstAngle(int frameCounter) {
    static constexpr int kWobble[5] = {3, 2, 7, 4, 1};
    const int w = kWobble[((frameCounter % 5) + 5) % 5];
    return kEffectPi * std::trunc(1 + 0.2 * w);
}

void DrawWholeScreen(KitImageHandle work) { KitDrawImageStretched(0, 0, kScreenW, kScreenH, work, 0); }

void CopyScreen(KitImageHandle work) { KitCopyDrawTargetToImage(0, 0, kScreenW, kScreenH, work); }

// The captured screen held. While more than a fifth of the hold (ratio) is
// left it is drawn whole, an additive layer (stronger with steps, tinted by
// full red and greenBlue) and a faint veil go over it, and the result is kept
// for the next frame; after that it fades out in the brightness already set.
void DrawHeldScreen(InterfaceEffect& effect, KitImageHandle work, double ratio, double steps, int greenBlue) {
    if (ratio > 0.2) {
        const int k = std::min(EffectTrunc(steps), 50);
        const double a = 1 - std::pow(2.0, -k);
        ApplyBlendMode(KitBlendNone, 0);
        KitSetBrightness(255, 255, 255);
        DrawWholeScreen(work);
        KitSetBrightness(255, greenBlue, greenBlue);
        ApplyBlendMode(KitBlendAdd, a * 255);
        // The additive layer is left empty; its random offsets are drawn all the same.
        for (int i = 0; i < 2; ++i) {
            (void)(effect.RandomPercent(kScreenW) - effect.RandomPercent(kScreenW));
            (void)(effect.RandomPercent(kScreenH) - effect.RandomPercent(kScreenH));
        }
        ApplyBlendMode(KitBlendAlpha, 5);
        KitDrawRectangle(0, 0, kScreenW, kScreenH, kWhite, 1);
        CopyScreen(work);
    } else {
        ApplyBlendMode(KitBlendAlpha, ratio / 0.2 * 255);
        DrawWholeScreen(work);
    }
}

}  // namespace

void InterfaceEffect::DecodeSheetsAhead() {
    if (!context.graphic) return;
    for (int sheet : kSheets) context.graphic->DecodeCgSheetAhead(sheet);
}

void InterfaceEffect::DrawScreenEffects() {
    if (groups.empty()) return;
    frameCounter = frameCounter >= 599 ? 0 : frameCounter + 1;
    randomCursor = 0;
    if (!context.data || !context.graphic) return;
    ManagerGraphic& graphic = *context.graphic;
    for (int sheet : kSheets) graphic.LoadCgSheet(sheet);
    const KitImageHandle burst = context.data->Image[kBurstImage].graph;
    for (EffectGroup& group : groups) {
        if (group.startDelay != 0) continue;
        KitSetBrightness(255, 255, 255);
        const int total = std::max(1, group.lifeTotal);
        switch (group.effectId) {
            case kEffectBurst: {
                const double scale = ((group.lifeTotal - group.life) * 0.065 + 1) * 2.25 * 1.2;
                ApplyBlendMode(KitBlendAdd, EffectTriangle(group.life, total) * 255);
                KitDrawImageRotated(540, 360, scale, BurstAngle(frameCounter), burst, 1, 0);
                break;
            }
            case kEffectFlashFreeze: DrawFlashFreeze(group); break;
            case kEffectRedAlarm: DrawRedAlarm(group); break;
            case kEffectShake: DrawShake(group); break;
            case kEffectTint:
                // The tint colour is never given by a start: white.
                ApplyBlendMode(KitBlendAdd, EffectTriangle(group.life, total) * 200);
                KitSetBrightness(255, 255, 255);
                break;
            default: DrawTablePicture(group); break;
        }
        graphic.image = 0;
    }
}

bool InterfaceEffect::CopiesScreen() const {
    for (const EffectGroup& group : groups)
        if (group.effectId == kEffectFlashFreeze || group.effectId == kEffectRedAlarm || group.effectId == kEffectShake)
            return true;
    return false;
}

void InterfaceEffect::CaptureOnce(EffectGroup& group, int work) {
    if (group.captured) return;
    CopyScreen(work);
    group.captured = 1;
}

void InterfaceEffect::DrawFlashFreeze(EffectGroup& group) {
    const KitImageHandle work = context.graphic->GetMakeGraph(kWorkPicture);
    const int elapsed = EffectTrunc(group.lifeTotal - group.life);
    if (elapsed < 40) {
        // Two white flashes, the second captures afresh for the freeze.
        const int step = elapsed < 20 ? elapsed : elapsed - 20;
        if (elapsed >= 20) group.captured = 0;
        ApplyBlendMode(KitBlendAdd, TriangleCurve(step, 20) * 255);
        KitDrawRectangle(0, 0, kScreenW, kScreenH, kWhite, 1);
        KitDrawImageRotated(640, 360, 2.8, BurstAngle(frameCounter), context.data->Image[kBurstImage].graph, 1, 0);
        return;
    }
    CaptureOnce(group, work);
    // Frozen for the rest of the life; 40 frames of life would divide by 0.
    DrawHeldScreen(*this, work, group.life / std::max(1, group.lifeTotal - 40), group.life, 255);
}

void InterfaceEffect::DrawRedAlarm(EffectGroup& group) {
    const KitImageHandle work = context.graphic->GetMakeGraph(kWorkPicture);
    KitSetBrightness(255, 0, 0);
    const double ratio = group.life / std::max(1, group.lifeTotal);
    CaptureOnce(group, work);
    DrawHeldScreen(*this, work, ratio, group.lifeTotal - group.life, 0);
    KitSetBrightness(255, 255, 255);
}

void InterfaceEffect::DrawShake(EffectGroup& group) {
    const KitImageHandle work = context.graphic->GetMakeGraph(kWorkPicture);
    ApplyBlendMode(KitBlendNone, 200);
    CaptureOnce(group, work);
    const int reach = EffectTrunc(2 * group.life);
    const int dx = RandomPercent(reach) - RandomPercent(reach);
    const int dy = RandomPercent(reach) - RandomPercent(reach);
    DrawWholeScreen(work);
    ApplyBlendMode(KitBlendAlpha, 200);
    KitDrawImageStretched(dx, dy, dx + kScreenW, dy + kScreenH, work, 0);
}

void InterfaceEffect::DrawTablePicture(EffectGroup& group) {
    const ManagerGadgetData& data = *context.data;
    const EffectRow& row = data.Effect[group.effectId];
    // No picture, or one outside the Image table: nothing to draw.
    if (row.image == 0 || !data.Image.Contains(row.image) || data.Image[row.image].graph <= 0) return;
    ManagerGraphic& graphic = *context.graphic;
    const int total = std::max(1, group.lifeTotal);
    const double t = 1 - group.life / total;
    KitSetBrightness(row.red, row.green, row.blue);
    if (row.centred) {
        graphic.x1 = 0;
        graphic.y1 = 0;
        graphic.x2 = kScreenW;
        graphic.y2 = kScreenH;
    } else {
        const int edge = EffectTrunc(t * group.size);
        graphic.x1 = EffectTrunc(group.x) - edge / 2;
        graphic.y1 = EffectTrunc(group.y) - edge / 2;
        graphic.x2 = graphic.x1 + edge;
        graphic.y2 = graphic.y1 + edge;
    }
    double alpha = row.alphaStart + t * (row.alphaEnd - row.alphaStart);
    if (row.alphaCurve) alpha = row.alphaStart + EffectTriangle(group.life, total) * (row.alphaEnd - row.alphaStart);
    const int blend = TableBlendToKit(row.blend);
    if (blend >= 0) ApplyBlendMode(blend, alpha * 255);
    graphic.image = data.Image[row.image].graph;
    graphic.DrawRect();
    if (row.blend == 4) {
        ApplyBlendMode(KitBlendAdd, alpha * 255);
        graphic.DrawRect();
    }
}
