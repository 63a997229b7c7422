/*
 * Draws the shown key-guide lines of the frame's ControlGuide, each as a band picture with its
 * text on a design row. A line with text eases its slide toward 0, but only once every earlier
 * shown line has fully arrived; an empty line eases toward kHidden. The slide and any overflow
 * shift the shared graphic offset, which is put back after each line.
 */
#include "menus/overlays/scene_upper_control.h"

#include <algorithm>

#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kChildBand = 313;

// Line 2 is kept but never shown.
struct GuideLine {
    int line;
    int image;
    int row;
};
constexpr GuideLine kShown[] = {{0, 736, 0}, {1, 735, 1}, {3, 817, 1}};

constexpr int kScreenMargin = 16;

}  // namespace

int SceneUpperControl::TextFont() const { return graphic->data->DesignScreenChild[kChildText].font; }

int SceneUpperControl::RoomRightOfText() const {
    const DesignScreenChildRow& text = graphic->data->DesignScreenChild[kChildText];
    // Screen width 1280 less the margin and the text's absolute x, which is its child's x plus its
    // screen's x.
    return 1280 - kScreenMargin - (text.x + graphic->data->DesignScreen[text.screen].x);
}

void SceneUpperControl::Draw() {
    KitSetBlendMode(KitBlendNone, 0);
    ControlGuide& guide = param->controlGuide;
    // Stays true only while every earlier line with text sits at slide 0, so slide-ins chain from
    // top to bottom.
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
        // A line too long for the room right of its place moves left, its
        // band drawn out under it to where it ends.
        const int reach = std::min(0, RoomRightOfText() - graphic->DrawString(TextFont(), text, false, false));
        graphic->offsetX = keptOffset + slide + reach;
        const ImageRow& band = graphic->data->Image[g.image];
        graphic->PlaceChildX(kChildBand, 0, -1);
        graphic->PlaceChildY(kChildBand, g.row, -1);
        graphic->x2 = graphic->x1 + band.width - reach;
        graphic->y2 = graphic->y1 + band.height;
        graphic->image = band.graph;
        // Twice, as layout pictures are drawn.
        graphic->DrawRect();
        graphic->DrawRect();
        KitSetBrightness(255, 255, 255);
        TextPlacement placement;
        placement.child = kChildText;
        placement.text = text;
        placement.row = g.row;
        graphic->DrawDesignText(placement);
        graphic->offsetX = keptOffset;
    }
}
