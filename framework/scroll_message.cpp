/*
 * Advances and draws two lists of notice lines once a frame. Each Update walks its list in order.
 * A line with delay left has it counted down, and the walk ends for that frame. A line whose
 * counters are spent is erased. Any other line has one counter counted down, takes its place among
 * the kept lines as slot, and goes to DrawItem, which colours it, slides it toward its place and
 * draws it with an alpha taken from its counters.
 */
#include "framework/scroll_message.h"

#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "tables/manager_gadget_data.h"

namespace {

// A tenth of the distance, truncated, and one pixel more: never past the target.
void StepToward(int* value, int target) {
    // From 0 toward 50 the steps give 6, 11, 15, 19; once less than ten away, each step is one
    // pixel.
    if (*value == target) return;
    *value += (target - *value) / 10 + (target > *value ? 1 : -1);
}

}  // namespace

void SceneGadgetScrollMessageGroup::Update() {
    if (!graphic) return;
    graphic->LoadCgSheet(kSheet);
    for (ScrollMessageLine& line : lines) {
        // A line keeps its hold only while it, or some line ahead of it, is still fading in; every
        // line ahead of the first fading one loses its hold.
        if (line.fadeIn > 0) break;
        line.hold = 0;
    }
    graphic->x1 = graphic->y1 = graphic->x2 = graphic->y2 = 0;
    int n = 0;
    for (auto it = lines.begin(); it != lines.end();) {
        ScrollMessageLine& line = *it;
        // Returning here leaves this line and every one after it neither counted down nor drawn
        // this frame.
        if (line.delay > 0) {
            --line.delay;
            return;
        }
        // The count-down comes before drawing, so a line entering with fadeIn 10 is drawn with
        // fadeIn 9 down to 0.
        if (line.fadeIn > 0)
            --line.fadeIn;
        else if (line.hold > 0)
            --line.hold;
        else if (line.stay > 0)
            --line.stay;
        else if (line.fadeOut > 0)
            --line.fadeOut;
        else {
            it = lines.erase(it);
            continue;
        }
        // Only kept lines are counted, so the lines after an erased one move up a slot at once.
        line.slot = n;
        DrawItem(line);
        ++n;
        ++it;
    }
}

void SceneGadgetScrollMessageGroup::DrawItem(ScrollMessageLine& line) {
    // Any other kind keeps the colours set last.
    switch (line.colourKind) {
    case 0:
        graphic->textColour = KitMakeColor(255, 255, 255);
        graphic->edgeColour = KitMakeColor(255, 255, 255);
        break;
    case 1:
        graphic->textColour = KitMakeColor(155, 255, 155);
        graphic->edgeColour = KitMakeColor(188, 255, 188);
        break;
    case 2:
        graphic->textColour = KitMakeColor(255, 125, 125);
        graphic->edgeColour = KitMakeColor(255, 155, 155);
        break;
    default: break;
    }
    int targetX;
    if (line.fadeIn > 0 || line.stay > 0) {
        // Fade-in alpha rises 25.5 a frame: fadeIn 9 gives 25.5 and fadeIn 1 gives 229.5.
        ApplyBlendMode(KitBlendAlpha, line.fadeIn > 0 ? (2550 - 255 * line.fadeIn) / 10.0 : 255.0);
        // If DrawString returns 200 here, the line heads for x 1060.
        targetX = 1260 - graphic->DrawString(kFont, line.text, false, false);
    } else {
        // A line holding with no stay left also lands here. At fadeOut 15 the alpha is 127.5.
        ApplyBlendMode(KitBlendAlpha, line.fadeOut * 255 / 30.0);
        targetX = 1280;
    }
    // The line moves vertically only once it sits at its x; slot 2 settles at y 146.
    if (line.lineX != targetX)
        Approach(&line.lineX, targetX, 3.0);
    else
        Approach(&line.lineY, 100 + 23 * line.slot, 3.0);
    graphic->x1 = line.lineX;
    graphic->y1 = line.lineY;
    graphic->DrawString(kFont, line.text, true, false);
    KitSetBlendMode(KitBlendNone, 0);
}

void SceneGadgetScrollMessageQueue::Update() {
    if (!graphic) return;
    graphic->LoadCgSheet(kSheet);
    graphic->ResetDrawState();
    graphic->InitColors();
    int n = 0;
    for (auto it = lines.begin(); it != lines.end();) {
        ScrollMessageLine& line = *it;
        if (line.delay > 0) {
            --line.delay;
            return;
        }
        // Erasing is checked before the count-down, so a line with life 1 is drawn once more at
        // life 0.
        if (line.life < 1) {
            it = lines.erase(it);
            continue;
        }
        --line.life;
        line.slot = n;
        DrawItem(line);
        ++n;
        ++it;
    }
}

void SceneGadgetScrollMessageQueue::DrawItem(ScrollMessageLine& line) {
    static constexpr int kColours[7][3] = {{0, 0, 0},       {255, 255, 155}, {255, 125, 125}, {155, 255, 155},
                                           {215, 215, 255}, {155, 255, 255}, {255, 255, 255}};
    // Row 0 is never read; kind 0 or a kind outside 1 to 6 keeps the colours InitColors set.
    if (line.colourKind >= 1 && line.colourKind <= 6) {
        const int* c = kColours[line.colourKind];
        graphic->textColour = KitMakeColor(c[0], c[1], c[2]);
    }
    if (line.lineX != 50)
        StepToward(&line.lineX, 50);
    else
        StepToward(&line.lineY, 100 + 23 * line.slot);
    double panel = 255, text = 255;
    // A line given life 300 is first drawn at 299 with panel 200 and text 255, and last at 0 with
    // both 0; from 270 down to 30 both stay 255.
    if (line.life >= 271) {
        panel = 200.0 * (300 - line.life);
        text = 255.0 * (300 - line.life);
    } else if (line.life < 30) {
        panel = 200.0 * line.life;
        text = 255.0 * line.life;
    }
    // The panel starts 5 pixels left of the text and is 23 high; 10 characters make it 115 wide.
    if (graphic->data) {
        const ImageRow& row = graphic->data->Image[kPanelImage];
        ApplyBlendMode(KitBlendAlpha, panel);
        graphic->image = row.graph;
        graphic->x1 = line.lineX - 5;
        graphic->y1 = line.lineY;
        graphic->x2 = graphic->x1 + static_cast<int>(line.text.size()) * 23 / 2;
        graphic->y2 = graphic->y1 + 23;
        graphic->DrawRect();
    }
    ApplyBlendMode(KitBlendAlpha, text);
    graphic->x1 = line.lineX;
    graphic->y1 = line.lineY;
    graphic->DrawString(kFont, line.text, true, false);
    KitSetBlendMode(KitBlendNone, 0);
    // Restores the default colours so this line's colour does not carry to the next.
    graphic->InitColors();
}
