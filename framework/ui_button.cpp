/*
 * Keeps one on-screen button: Place sets its rectangle from a layout-table child row, its screen
 * row and optional grid and page steps, then draws it once. Covers tests the mouse against that
 * rectangle and the visible, enabled, placed and stale flags. UpdateHover runs each frame and sets
 * focused, hoverFrames, holdCount and the repeat fields from the mouse and a saved option. Draw
 * reads focused to add the ripple rings and a second pulsing pass over the body. ApplyTint sets
 * the brightness that DrawBody and the ripples draw with.
 */
#include "framework/ui_button.h"

#include "framework/gadget_controller.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "tables/table_loader.h"
#include "tables/manager_gadget_data.h"

UIButton::UIButton() { Reset(); }

// Sets only the flags, colours, tint, font, owner values, repeat fields and label; dimmed, the
// rectangle, picture, captions, hoverFrames, holdCount and ripples keep their values.
void UIButton::Reset() {
    visible = 0;
    enabled = 0;
    placed = 0;
    stale = 0;
    focused = 0;
    frameStyle = 1;
    ripplesOn = 1;
    labelColour = KitMakeColor(255, 255, 255);
    secondColour = KitMakeColor(155, 255, 144);
    fillColour = KitMakeColor(0, 0, 0);
    tintRed = tintGreen = tintBlue = 255;
    font = 5;
    userValue = 0;
    repeatInterval = 0;
    repeatNow = 0;
    ownerValueA = 0;
    ownerValueB = 0;
    label.clear();
}

bool UIButton::ApplyTint() {
    // Dimming scales each channel by 144/255; a tint of 200 becomes 200 * 144 / 255 = 112. The
    // brightness is set even when the button is hidden.
    if (dimmed)
        KitSetBrightness(tintRed * 144 / 255, tintGreen * 144 / 255, tintBlue * 144 / 255);
    else
        KitSetBrightness(tintRed, tintGreen, tintBlue);
    return visible != 0;
}

void UIButton::Place(ManagerGraphic* graphic, int child, int pictureId, int column, int row,
                     bool isEnabled, int pageX, int pageY) {
    if (!graphic || !graphic->data) return;
    const ManagerGadgetData& data = *graphic->data;
    const DesignScreenChildRow& c = data.DesignScreenChild[child];
    const DesignScreenRow& s = data.DesignScreen[c.screen];
    // The screen row's origin, the child's offset and the grid step add up; column 2, stepX 100,
    // c.x 40 and s.x 10 give 250.
    int x = column * c.stepX + c.x + s.x;
    if (pageX != -1) x += pageX * s.pageStepX;
    graphic->x1 = x;
    // The graphic keeps the table position, while the button's own rectangle adds the graphic's
    // offset, so Covers compares against the shifted position.
    x1 = graphic->offsetX + x;
    int y = row * c.stepY + c.y + s.y;
    if (pageY != -1) y += pageY * s.pageStepY;
    graphic->y1 = y;
    y1 = graphic->offsetY + y;
    if (pictureId == -1) pictureId = c.image;
    const ImageRow& img = data.Image[pictureId];
    // A missing row is reported, but its width, height and graph are still used.
    if (!img.valid) ReportMissingRow("Image", pictureId);
    x2 = x1 + img.width;
    y2 = y1 + img.height;
    picture = img.graph;
    visible = 1;
    enabled = 1;
    placed = 1;
    stale = 0;
    // A disabled button is drawn dimmed only here; dimmed is restored after the draw, while
    // enabled stays 0 so Covers refuses it.
    const std::uint8_t keptDimmed = dimmed;
    if (!isEnabled) {
        enabled = 0;
        dimmed = 1;   // for this drawing only
    }
    Draw(graphic, graphic->animationCounter, 1.0);
    dimmed = keptDimmed;
    // ApplyTint left the brightness tinted, so it is reset before other drawing.
    KitSetBrightness(255, 255, 255);
}

void UIButton::UpdateHover(GadgetController* controller, bool& hovered, bool countHold) {
    // An inactive window drops focus and the hold count but leaves hoverFrames and the repeat
    // fields as they were.
    if (KitIsWindowActive() != 1) {
        focused = 0;
        holdCount = 0;
        return;
    }
    const int mx = controller->mouseX, my = controller->mouseY;
    // A point outside this area changes nothing, so focus stays as on the previous frame.
    if (mx < 0 || mx > 1280 || my > 720) return;
    const bool over = Covers(mx, my);
    if (over) {
        // A ripple starts only on the frame focus begins, not on every hovered frame.
        if (ripplesOn && !focused) AddRipple();
        hovered = true;
        ++hoverFrames;
        focused = 1;
        if (countHold) {
            // The hold count rises only while the left button is down on the last three samples,
            // and otherwise falls by one; it is capped at 11.
            if (controller->mouseBefore[0] && controller->mousePrev[0] && controller->mouseNow[0])
                ++holdCount;
            else if (holdCount > 0)
                --holdCount;
            if (holdCount > 10) holdCount = 11;
        }
    } else {
        focused = 0;
        hoverFrames = 0;
        if (countHold) --holdCount;
    }
    // Leaving the button may take the count below zero, and this brings it back to 0.
    if (holdCount < 0) holdCount = 0;
    // Without a file the mode is 0 and repeatNow is cleared. Mode 1 repeats after 60 hovered
    // frames with interval 40, mode 2 after 20 with interval 20, and other values leave both
    // fields unchanged.
    const int mode = controller->file ? controller->file->systemSave.options[SystemSave::kOptionHoldRepeat] : 0;
    switch (mode) {
    case 0: repeatNow = 0; break;
    case 1:
        repeatInterval = 40;
        repeatNow = hoverFrames >= 60 ? 1 : 0;
        break;
    case 2:
        repeatInterval = 20;
        repeatNow = hoverFrames >= 20 ? 1 : 0;
        break;
    default: break;
    }
}

// A ripple ages only while its button is drawn focused, and every hover ages
// it at least once, so a drawn button never holds more than kMaxRipples. A
// button that is hovered but drawn by its owner (the choice rows) never ages
// its ripples: the oldest go, or the list would grow with every hover.
void UIButton::AddRipple() {
    while (ripples.size() >= kMaxRipples) ripples.pop_front();
    ripples.push_back(30);
}

void UIButton::DrawRipples(ManagerGraphic* graphic, double strength) {
    if (!ripplesOn) return;
    for (auto it = ripples.begin(); it != ripples.end();) {
        int& counter = *it;
        // A new ripple is pushed as 30 but cut to 20 on its first draw, so it is drawn 19 times,
        // with counters 19 down to 1, and erased at 0.
        if (counter > 20) counter = 20;
        --counter;
        if (counter <= 0) {
            it = ripples.erase(it);
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // Two rings per ripple; at counter 10 they grow by 10 * 2 * 0.25 = 5 and 10 * 3 * 0.25
            // = 7 pixels each side.
            const int grow = static_cast<int>((20 - counter) * (i + 2) * 0.25);
            graphic->x1 = x1 - grow;
            graphic->y1 = y1 - grow;
            graphic->x2 = x2 + grow;
            graphic->y2 = y2 + grow;
            KitSetBrightness(255, 200, 100);
            // Each ring fades as its counter falls: at counter 10 and strength 1, the add-blend
            // level is 100.
            ApplyBlendMode(KitBlendAdd, counter / 20.0 * strength * 200.0);
            if (picture != 0) {
                graphic->image = picture;
                graphic->DrawRect();
            } else if (frameStyle) {
                graphic->DrawRectBox(true, KitMakeColor(25, 20, 80));
                graphic->DrawRectBox(false, KitMakeColor(155, 55, 155));
            }
        }
        ++it;
    }
}

void UIButton::DrawBody(ManagerGraphic* graphic) {
    if (!ApplyTint()) return;
    // A font of 0 is replaced with 5 and kept.
    if (font == 0) font = 5;
    graphic->x1 = x1;
    graphic->y1 = y1;
    graphic->x2 = x2;
    graphic->y2 = y2;
    if (picture != 0) {
        graphic->image = picture;
        graphic->DrawRect();
    } else if (frameStyle) {
        graphic->DrawRectBox(true, fillColour);
        graphic->DrawRectBox(false, KitMakeColor(125, 125, 125));
    }
    if (!label.empty()) {
        // The graphic's text colour is restored, so the label colour does not leak into later
        // strings.
        const KitColor keptColour = graphic->textColour;
        graphic->x1 = x1 + labelX;
        graphic->y1 = y1 + labelY;
        graphic->textColour = labelColour;
        graphic->DrawString(font, label, true, false);
        graphic->textColour = keptColour;
    }
}

void UIButton::Draw(ManagerGraphic* graphic, int clock, double alpha) {
    if (!visible || !graphic) return;
    ApplyBlendMode(KitBlendAlpha, alpha * 255.0);
    DrawBody(graphic);
    if (focused) {
        DrawRipples(graphic, 1.0);
        // A focused button is drawn a second time over its ripples with the pulsing additive
        // blend, and the blend mode is cleared at the end.
        graphic->SetPulseAddBlend(true, alpha, clock);
        DrawBody(graphic);
    }
    KitSetBlendMode(KitBlendNone, 0);
}
