/*
 * Draws event characters' standing pictures. Show, HideAll and RemoveAll edit the entry list.
 * DrawList, run once a frame, picks the background whose tone colours the characters, slides and
 * fades each entry, drops entries that have left, and calls DrawChara for each. DrawChara loads
 * the character's tatie slot and draws the body rotated about a fixed pivot. It then draws the
 * expression's base, mouth, eyes and brows at the turned face offset, followed by the top layer
 * and a growing appearance overlay.
 */
#include "framework/scene_gadget_chara_graph.h"

#include <cmath>

#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_background.h"
#include "framework/sound_set.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kPivotX = 650, kPivotY = 420;
constexpr double kDegrees = 3.1415927 / 180.0;

// The result is in 0..m-1 even for negative a, so Mod(-1, 36) is 35.
int Mod(int a, int m) {
    const int r = a % m;
    return r < 0 ? r + m : r;
}

// A face part drawn only when its index names a part that was cut.
void DrawPart(const KitImageHandle* parts, int count, int index, int x, int y, double scale, double angle) {
    if (index < 0 || index >= count) return;
    const KitImageHandle h = parts[index];
    if (h > 0) KitDrawImageRotatedAtPivot(x, y, 0, 0, scale, angle, h, 1);
}

}  // namespace

void SceneGadgetCharaGraph::Clear() {
    entries.clear();
    mode = 0;
    fixedMouth = 0;
    frameFlag = 0;
    listClock = 0;
}

void SceneGadgetCharaGraph::TickFades() {
    for (CharaGraphEntry& e : entries)
        if (e.talking > 0) --e.talking;
}

int SceneGadgetCharaGraph::MouthPhase(int clock) {
    // A 36-frame cycle giving frames 1, 2, 1, 0, 1, 2, 1, 0 over runs of 3, 6, 2, 4, 4, 8, 4 and 5
    // frames.
    const int m = Mod(clock, 36);
    if (m <= 2) return 1;
    if (m <= 8) return 2;
    if (m <= 10) return 1;
    if (m <= 14) return 0;
    if (m <= 18) return 1;
    if (m <= 26) return 2;
    if (m <= 30) return 1;
    return 0;
}

int SceneGadgetCharaGraph::EyePhase(int clock, int blinkPhase) {
    // A 240-frame cycle in which each blinkPhase step shifts it by 120 frames, so odd and even
    // list positions are half a cycle apart. Frames run 1 for t 0..3, 2 for 4..10, 1 for 11..13,
    // and 0 otherwise. Example: clock 125 with blinkPhase 1 gives t = 5, frame 2.
    const int t = Mod(clock + 120 * blinkPhase, 240);
    if (t <= 3) return 1;
    if (t <= 10.5) return 2;
    if (t <= 13.5) return 1;
    return 0;
}

void SceneGadgetCharaGraph::DrawChara(int chara, int x, int y, int face, int clock, bool blink, bool talk,
                                      int blinkPhase, double scale, double angle, bool upright,
                                      bool alternate) {
    // Brightness is set from the tone before the face range and body checks, so it is applied even
    // when those checks stop the drawing.
    if (face == kNoFace || !graphic || !data) return;
    const EventCharaRow& row = data->EventChara[chara];
    int pictureId = row.picture;
    // altPicture replaces the picture only when it is non-zero.
    if (alternate && row.altPicture != 0) pictureId = row.altPicture;
    TatieSlot* slot = graphic->LoadCharaTatie(pictureId);
    ApplyBrightness(level * red / 255.0, level * green / 255.0, level * blue / 255.0);
    if (!slot || face <= 0 || face >= 50 || slot->body == -1) return;

    const double ax = x + slot->shiftX * scale;
    const double ay = y + slot->shiftY * scale;
    const double radians = upright ? 0.0 : angle * kDegrees;
    // Where the face parts go: their place in the body, scaled and turned with it.
    const double dx = (slot->faceX - kPivotX) * scale, dy = (slot->faceY - kPivotY) * scale;
    const int fx = static_cast<int>(ax + dx * std::cos(radians) - dy * std::sin(radians));
    const int fy = static_cast<int>(ay + dx * std::sin(radians) + dy * std::cos(radians));
    const int anchorX = static_cast<int>(ax), anchorY = static_cast<int>(ay);

    // A custom picture is the body alone, turned about its own centre, with no face parts, top
    // layer or overlay.
    if (data->ImageCharaTatie[chara].custom) {
        KitDrawImageRotatedAtPivot(anchorX, anchorY, slot->bodyWidth / 2, slot->bodyHeight / 2, scale, radians,
                                   slot->body, 1);
        return;
    }
    KitDrawImageRotatedAtPivot(anchorX, anchorY, kPivotX, kPivotY, scale, radians, slot->body, 1);

    int blend = KitBlendNone, blendParam = 0;
    KitGetBlendMode(&blend, &blendParam);
    // Face parts are drawn only with no blending or fully opaque alpha, so a fading character
    // shows its body and top layer without them.
    if (blend == KitBlendNone || (blend == KitBlendAlpha && blendParam == 255)) {
        // The expression columns count parts from 1: base and brow n are row
        // n - 1 of their column, mouth set m is rows 3m + 1 .. 3m + 3 of part
        // column 1 (row 0 is a brow), eye set e is the e-th run of three frames.
        const ImageCharaTatieFaceRow& expression = data->ImageCharaTatieFace[face];
        DrawPart(slot->base, TatieSlot::kBaseParts, expression.base - 1, fx, fy, scale, radians);
        int mouth = MouthPhase(clock);
        // A still mouth uses Mod(restMouth + 5, 3), so restMouth 1 gives frame 0.
        if (!talk || fixedMouth) mouth = Mod(expression.restMouth + 5, 3);
        // Example: mouth set 2 on frame 1 is part 3*2 + 1 + 1 = 8 of the mouth column.
        DrawPart(slot->mouth, TatieSlot::kMouthParts, 3 * expression.mouth + 1 + mouth, fx, fy, scale, radians);
        const int eye = blink ? EyePhase(clock, blinkPhase) : 0;
        DrawPart(slot->eyes, TatieSlot::kEyeParts, 3 * (expression.eyes - 1) + eye, fx, fy, scale, radians);
        // Brows drop 3 unscaled pixels per eye frame, and only when the expression has eyes.
        const int browDrop = expression.eyes != 0 ? 3 * eye : 0;
        DrawPart(slot->mouth, TatieSlot::kMouthParts, expression.brows - 1, fx, fy + browDrop, scale, radians);
    }
    if (slot->topLayer > 0) KitDrawImageRotatedAtPivot(fx, fy, 0, 0, scale, radians, slot->topLayer, 1);

    EventCharaRow* editable = data->EventChara.Edit(chara);
    // The overlay is drawn at overlayFrame/overlayFrames of full scale. It gains one frame per
    // draw up to overlayFrames, and sound 89 plays when it reaches the frame before the last.
    if (editable && editable->overlayFrames > 0) {
        const double grow = static_cast<double>(editable->overlayFrame) / editable->overlayFrames;
        if (slot->appearance > 0)
            KitDrawImageRotatedAtPivot(anchorX, anchorY, kPivotX, kPivotY, scale * grow, radians,
                                       slot->appearance, 1);
        if (editable->overlayFrame < editable->overlayFrames) {
            ++editable->overlayFrame;
            if (editable->overlayFrame == editable->overlayFrames - 1 && sound) sound->se.Play(89, 1.0);
        }
    }
}

void SceneGadgetCharaGraph::Show(int chara, int face, int side) {
    // 0 and -1 are ignored.
    if (chara == 0 || chara == -1) return;
    // An entry already in the list takes the new face and is shown. A non-zero side moves it, and
    // every other entry on its side is hidden.
    for (CharaGraphEntry& e : entries) {
        if (e.chara != chara) continue;
        e.face = face;
        e.shown = 1;
        if (side != 0) e.side = side;
        for (CharaGraphEntry& other : entries)
            if (&other != &e && other.side == e.side) other.shown = 0;
        return;
    }
    // A new entry with side 0 goes left after a right-side last entry, and right otherwise,
    // including on an empty list.
    if (side == 0) side = (!entries.empty() && entries.back().side == 2) ? 1 : 2;
    for (CharaGraphEntry& other : entries)
        if (other.side == side) other.shown = 0;
    CharaGraphEntry entry;
    entry.chara = chara;
    entry.face = face;
    entry.shown = 1;
    entry.side = side;
    // Entries start off their side's target, at -200 or 490, and DrawList slides them in.
    entry.startX = side == 1 ? -200 : 490;
    entry.x = entry.startX;
    entries.push_back(entry);
}

void SceneGadgetCharaGraph::HideAll() {
    for (CharaGraphEntry& e : entries) e.shown = 0;
}

void SceneGadgetCharaGraph::RemoveAll() { entries.clear(); }

void SceneGadgetCharaGraph::SetTone(int tone) {
    switch (tone) {
        case 1: level = 245; red = 255; green = 235; blue = 235; break;   // warm
        case 2: level = 245; red = 235; green = 235; blue = 255; break;   // cold
        case 3: level = red = green = blue = 245; break;
        default: level = red = green = blue = 255; break;
    }
}

void SceneGadgetCharaGraph::DrawList(SceneGadgetBackground* first, SceneGadgetBackground* second, bool stillShown,
                                     bool alternativeOption) {
    // While a still is shown, the background chosen earlier is kept. Choosing the second one
    // clears frameFlag, so the list draws on this call.
    if (!stillShown) {
        if (second != nullptr && second->currentId > 0) {
            background = second;
            frameFlag = 0;
        } else {
            background = first;
        }
    }
    if (frameFlag) return;
    frameFlag = 1;
    KitSetBlendMode(KitBlendNone, 0);
    // listClock wraps to 0 after 6000 and drives both mouths and blinks.
    if (++listClock > 6000) listClock = 0;
    if (background == nullptr || data == nullptr) return;
    SetTone(data->ImageBackground[background->currentId].tone);
    int number = 0;
    for (auto it = entries.begin(); it != entries.end();) {
        CharaGraphEntry& e = *it;
        // Left entries move towards -416 when shown or -200 when hidden, and are dropped once
        // hidden and below -198. Hidden right entries move 10 pixels a frame until they pass 1279.
        if (e.side == 1) {
            Approach(&e.x, e.shown ? -416.0 : -200.0, 3.0);
            if (!e.shown && e.x < -198) {
                it = entries.erase(it);
                continue;
            }
        } else if (e.shown) {
            Approach(&e.x, 140.0, 3.0);
        } else {
            e.x += 10;
            if (e.x > 1279) {
                it = entries.erase(it);
                continue;
            }
        }
        // Alpha moves towards 255 with rate 4 when shown and towards 0 with rate 2 when hidden.
        Approach(&e.alpha, e.shown ? 255.0 : 0.0, e.shown ? 4.0 : 2.0);
        const bool alternative = alternativeOption || data->EventChara[e.chara].useAltPicture;
        KitSetBlendMode(KitBlendAlpha, static_cast<int>(e.alpha));
        // Each entry is drawn at its x plus the pivot, upright and unscaled, with its list
        // position as the blink phase.
        DrawChara(e.chara, static_cast<int>(e.x) + kPivotX, kPivotY, e.face, listClock, true, e.talking > 0, number,
                  1.0, 0.0, true, alternative);
        ++number;
        ++it;
    }
    KitSetBlendMode(KitBlendNone, 0);
}
