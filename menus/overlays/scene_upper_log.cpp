/*
 * Draws the band and then the frame's upper log text over it at their design children, only while
 * the log is marked shown.
 */
#include "menus/overlays/scene_upper_log.h"

#include "framework/manager_graphic.h"
#include "kit/kit.h"

namespace {
constexpr int kChildText = 279;
constexpr int kChildBand = 280;
}  // namespace

void SceneUpperLog::Draw() {
    if (!param->upperLog.shown) return;
    KitSetBlendMode(KitBlendNone, 0);
    for (int pass = 0; pass < 2; ++pass) graphic->DrawDesignImage(kChildBand, 0, 0, -1, true, -1, -1, -1);
    KitSetBrightness(255, 255, 255);
    // Colours are reset so the band's drawing does not tint the text.
    graphic->InitColors();
    TextPlacement text;
    text.child = kChildText;
    text.text = param->upperLog.text;
    graphic->DrawDesignText(text);
}
