/*
 * Keeps a list of numbers that show for kLife frames each. Add queues one, Update counts lives
 * down and drops them unless paused, and Draw shows each number with the font and label its kind
 * selects. Draw saves the blend mode before the numbers and restores it after them.
 */
#include "framework/damage_number.h"

#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "tables/manager_gadget_data.h"

bool SceneGadgetDamage::KindStyle(int kind, int* numberFont, int* label) {
    static constexpr int kFonts[10] = {6, 8, -1, 6, -1, 6, 7, 15, 15, 6};
    static constexpr int kLabels[10] = {-1, -1, -1, -1, -1, 1212, 1214, 1213, 1224, 1225};
    // Only kinds 0 to 9 are shown; kinds 2 and 4 have no font and draw nothing. Kinds 5 to 9 also
    // draw a label image.
    if (kind < 0 || kind > 9 || kFonts[kind] == -1) return false;
    *numberFont = kFonts[kind];
    *label = kLabels[kind];
    return true;
}

void SceneGadgetDamage::Add(int x, int y, int number, int kind, int extraInt, double extraReal) {
    DamageEntry e;
    e.x = x;
    e.y = y;
    e.number = number;
    e.kind = kind;
    e.life = kLife;
    e.extraInt = extraInt;
    e.extraReal = extraReal;
    e.rise = 50.0;
    entries.push_back(e);
}

void SceneGadgetDamage::Update(bool paused) {
    if (paused) return;
    for (auto it = entries.begin(); it != entries.end();) {
        --it->life;
        if (it->life < 1)
            it = entries.erase(it);
        else
            ++it;
    }
}

void SceneGadgetDamage::Draw() {
    if (!graphic) return;
    graphic->LoadCgSheet(kSheet);
    // Each number sets its own strength; the draws after them keep theirs
    // (a fading number would leave the screen's frame see-through).
    int blend = KitBlendNone, blendParam = 0;
    KitGetBlendMode(&blend, &blendParam);
    for (DamageEntry& e : entries) DrawOne(e);
    KitSetBlendMode(blend, blendParam);
}

void SceneGadgetDamage::DrawOne(DamageEntry& e) {
    // Strength follows the remaining life, e.g. life 3 gives 3*255/7.5 = 102.
    ApplyBlendMode(KitBlendAlpha, e.life * 255 / 7.5);
    int font = 0, label = -1;
    if (KindStyle(e.kind, &font, &label)) {
        graphic->LoadNumberFont(font);
        Approach(&e.rise, 3.0, 3.0);
        // The rise starts at 50, so a new number sits at e.y. As the rise moves toward 3 and e.y
        // drops by one each draw, the number climbs.
        const int numberY = static_cast<int>(e.y + e.rise - 50);
        graphic->x1 = e.x;
        graphic->y1 = numberY;
        graphic->DrawNumber(font, e.number, -1, false, -1, -1, -1);
        --e.y;
        if (label != -1 && graphic->data) {
            const ImageRow& row = graphic->data->Image[label];
            graphic->image = row.graph;
            graphic->x1 = e.x;
            // The label sits 23 pixels above the number.
            graphic->y1 = numberY - 23;
            graphic->x2 = graphic->x1 + row.width;
            graphic->y2 = graphic->y1 + row.height;
            graphic->DrawRect();
        }
    }
    // Kind 9 skips the colour reset and leaves colours and brightness as they are.
    if (e.kind != 9) {
        graphic->InitColors();
        KitSetBrightness(255, 255, 255);
    }
}
