#include "menus/overlays/scene_upper_control.h"

#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "kit/kit.h"

namespace {

constexpr int kChildBand = 313;
constexpr int kChildText = 314;

// Line 2 is kept but never shown.
struct GuideLine {
    int line;
    int image;
    int row;
};
constexpr GuideLine kShown[] = {{0, 736, 0}, {1, 735, 1}, {3, 817, 1}};

}  // namespace

void SceneUpperControl::Draw() {
    KitSetBlendMode(KitBlendNone, 0);
    ControlGuide& guide = param->controlGuide;
    bool arrived = true;
    const int keptOffset = graphic->offsetX;
    for (const GuideLine& g : kShown) {
        int& slide = guide.slide[g.line];
        const std::u16string& text = guide.lines[g.line];
        if (!text.empty()) {
            if (arrived) Approach(&slide, 0, 2.0);
            if (slide != 0) arrived = false;
        } else {
            Approach(&slide, ControlGuide::kHidden, 3.0);
        }
        graphic->offsetX = keptOffset + slide;
        graphic->DrawDesignImage(kChildBand, 0, g.row, g.image, true, -1, -1, -1);
        TextPlacement placement;
        placement.child = kChildText;
        placement.text = text;
        placement.row = g.row;
        graphic->DrawDesignText(placement);
        graphic->offsetX = keptOffset;
    }
}
