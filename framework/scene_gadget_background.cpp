/*
 * Runs background changes and the event-still cross-fade. SceneGadgetBackground::Start records the
 * outgoing and incoming ids and sets three phase countdowns. Update lowers one phase each frame
 * and draws through DrawWipe (cut and tile wipe) or DrawFade (cross-fade). The tile wipe lays
 * subtractively blended tile images over the screen, picked per tile from its delay by
 * WipeImageOut and WipeImageIn. SceneGadgetBackgroundEventCg draws each new still once into work
 * screen row 3 and swaps the old one into row 2; each Update then blends the two across the full
 * screen.
 */
#include "framework/scene_gadget_background.h"

#include <utility>

#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "tables/manager_gadget_data.h"

namespace {

// These are the upper bounds of the ten in-between wipe images. A progress at or below bound i
// picks image first + 1 + i.
constexpr double kWipeBounds[10] = {0.08, 0.17, 0.25, 0.33, 0.42, 0.5, 0.58, 0.67, 0.75, 0.83};

// Maps progress to one of twelve image rows: progress at or below 0 gives first, and progress past
// 0.83 gives first + 11. For example, p = 0.3 fails 0.25 but passes 0.33, so i = 3 and the row is
// first + 4.
int WipeImage(double p, int first) {
    if (p > 1.0) return first + 11;
    if (p <= 0.0) return first;
    for (int i = 0; i < 10; ++i)
        if (p <= kWipeBounds[i]) return first + 1 + i;
    return first + 11;
}

// Only ids 1 through 139 count as backgrounds, so 0 and negative ids never do.
bool IsBackgroundId(int id) { return id >= 1 && id <= 139; }

}  // namespace

int WipeImageOut(double progress) { return WipeImage(progress, 380); }
int WipeImageIn(double progress) { return WipeImage(progress, 392); }

void SceneGadgetBackground::Clear() {
    if (!graphic) return;
    // -1 would release every background, so only real ids are passed on.
    if (IsBackgroundId(previousId)) graphic->UnloadBackground(previousId);
    if (IsBackgroundId(currentId)) graphic->UnloadBackground(currentId);
}

void SceneGadgetBackground::Forget() {
    previousId = currentId = 0;
    phase1 = phase2 = phase3 = 0;
}

void SceneGadgetBackground::Start(int id, int newMode) {
    // Starting the background that is already current does nothing, so a repeated call does not
    // restart its transition.
    if (id == currentId) return;
    previousId = currentId;
    currentId = id;
    mode = newMode;
    length1 = 30.0;
    length2 = 10.0;
    length3 = 20.0;
    tileSize = 32;
    tileRows = 22;
    // A cut zeroes every phase, so the new id draws at once. CrossFade runs only phase1's 30
    // frames. Any other mode runs 30 covering frames, then 20 fully covered, then 10 uncovering.
    if (mode == Cut) {
        phase1 = phase2 = phase3 = 0;
    } else if (mode == CrossFade) {
        phase1 = 30;
        phase2 = phase3 = 0;
    } else {
        phase1 = 30;
        phase2 = 10;
        phase3 = 20;
    }
}

void SceneGadgetBackground::Update(bool resetDraw) {
    // Only one phase drops per frame, in the order phase1, phase3, phase2, so a tile wipe lasts 30
    // + 20 + 10 = 60 frames.
    if (phase1 > 0)
        --phase1;
    else if (phase3 > 0)
        --phase3;
    else if (phase2 > 0)
        --phase2;
    if (!graphic) return;
    if (resetDraw) graphic->Reset();
    graphic->LoadCgSheet(sheet);
    if (mode == Cut || mode == TileWipe)
        DrawWipe();
    else if (mode == CrossFade)
        DrawFade();
}

void SceneGadgetBackground::DrawWipe() {
    // Each plain background returns once phase2 is 0; that is how a cut or a finished wipe draws
    // only the background. While phase3 runs, neither background is drawn under the tiles.
    if (phase1 > 0) {
        graphic->DrawBackground(previousId);
        if (phase2 == 0) return;
    }
    if (phase3 == 0) {
        graphic->DrawBackground(currentId);
        if (phase2 == 0) return;
    }
    if (!graphic->data) return;
    const int tiles = kTileColumns * kTileRows;
    for (int r = 0; r < kTileRows; ++r) {
        for (int c = 0; c < kTileColumns; ++c) {
            // d is the tile's delay in 0..1, counted down each column first: (22c + r) / 880. Tile
            // c = 10, r = 0 gives 0.25, so left columns turn first.
            const double d = static_cast<double>(kTileRows * c + r) / tiles;
            int picture;
            double strength;
            if (phase1 > 0) {
                // e is the frames elapsed; s lags e by up to half the phase length. Example:
                // length1 30, phase1 10, d 0.25 gives e = 20, s = int(20 - 3.75) = 16, and
                // progress 16/15 > 1, which picks the last covering image.
                const int e = static_cast<int>(length1 - phase1);
                const int s = static_cast<int>(e - d * (0.5 * length1));
                picture = WipeImageOut(s / (0.5 * length1));
                strength = (length1 - phase1) / length1;
            } else if (phase3 > 0) {
                picture = WipeImageOut(1.0);
                strength = 1.0;
            } else {
                const int e = static_cast<int>(length2 - phase2);
                const int s = static_cast<int>(e - d * (0.5 * length2));
                picture = WipeImageIn(s / (0.5 * length2));
                strength = phase2 / length2;
            }
            // Strength rises 0 to 1 while covering, stays at 1 while held, and falls back while
            // uncovering.
            ApplyBlendMode(KitBlendSub, strength * 255.0);
            graphic->image = graphic->data->Image[picture].graph;
            graphic->x1 = c * tileSize;
            // Rows start 8 pixels down. Forty 32-pixel columns span 1280 and twenty-two rows span
            // 704.
            graphic->y1 = 8 + r * tileSize;
            graphic->x2 = graphic->x1 + tileSize;
            graphic->y2 = graphic->y1 + tileSize;
            graphic->DrawRect();
        }
    }
    KitSetBlendMode(KitBlendNone, 0);
}

void SceneGadgetBackground::DrawFade() {
    // f is the share of the fade still left: 1 at the start, 0 once phase1 runs out. The old
    // background is drawn opaque under the new one at (1 - f) * 255; phase1 15 of 30 gives 127.5.
    const double f = phase1 / length1;
    if (phase1 > 0) {
        ApplyBlendMode(KitBlendAlpha, 255);
        graphic->DrawBackgroundF(previousId);
    }
    ApplyBlendMode(KitBlendAlpha, (1.0 - f) * 255.0);
    // Only real ids are loaded, and a handle of -1 is skipped.
    if (IsBackgroundId(currentId) && graphic->data) {
        graphic->LoadBackground(currentId);
        const KitImageHandle h = graphic->data->ImageBackground[currentId].graph;
        if (h != -1) KitDrawImageStretched(0, 0, 1280, 720, h, 0);
    }
}

void SceneGadgetBackgroundEventCg::Reset() {
    sheet = 14;
    mode = 0;
}

void SceneGadgetBackgroundEventCg::Clear() {
    // Its ids are stills, not backgrounds; 0 must not release every still.
    if (graphic) {
        if (previousStill > 0) graphic->UnloadStill(previousStill);
        if (shownStill > 0) graphic->UnloadStill(shownStill);
    }
    previousStill = 0;
    shownStill = 0;
    queue.clear();
    length1 = 30.0;
    length2 = 10.0;
    length3 = 20.0;
    for (int& m : marks) m = -1;
    phase1 = phase2 = phase3 = 0;
    tileSize = tileRows = 0;
    mode = 0;
    effectSwitch = 0;
    effectLatched = 0;
    shown = 1;
    for (int& c : counters) c = 0;
    position = 0;
    for (KitImageHandle& p : pictures) p = 0;
}

void SceneGadgetBackgroundEventCg::Start(int still, int newMode) {
    // Returns early when the still is already shown or when graphic or data is missing.
    if (still == shownStill || !graphic || !data) return;
    mode = newMode;
    tileSize = 32;
    tileRows = 22;
    // The still before the outgoing one is released first. Both work screens are then made sure
    // of, and swapping their handles moves the outgoing picture into row 2 so row 3 can take the
    // new one.
    if (previousStill > 0) graphic->UnloadStill(previousStill);
    graphic->GetMakeScreen(2);
    graphic->GetMakeScreen(3);
    previousStill = shownStill;
    shownStill = still;
    std::swap(data->ImageMakeScreen.Edit(2)->graph, data->ImageMakeScreen.Edit(3)->graph);
    DrawIntoWorkScreen(still);
    // Mode 2 sets a 30-frame fade and mode 0 cuts. Any other mode returns here, before counters
    // and position are reset.
    if (mode == 2) {
        phase1 = static_cast<int>(kFadeFrames);
        length1 = kFadeFrames;
    } else if (mode == 0) {
        phase1 = 0;
    } else {
        return;
    }
    for (int& c : counters) c = 0;
    position = 0;
}

void SceneGadgetBackgroundEventCg::DrawIntoWorkScreen(int still) {
    const KitScreenHandle screen = data->ImageMakeScreen[3].graph;
    if (screen <= 0) return;
    KitSetDrawTarget(screen);
    KitClearDrawTarget();
    KitSetBrightness(255, 255, 255);
    // Copied rather than added: adding keeps the cleared screen's alpha at 0,
    // and a screen drawn with its alpha would then never show the still.
    KitSetBlendMode(KitBlendNone, 0);
    graphic->DrawStill(still, 0, 0, 0, file && file->systemSave.switches[SystemSave::kSwitchMosaicStills] != 0);
    KitSetBlendMode(KitBlendNone, 0);
    KitSetDrawTarget(KitBackScreen);
}

void SceneGadgetBackgroundEventCg::Update() {
    // The fade counts down even when the pointers are missing.
    if (phase1 > 0) --phase1;
    if (!graphic || !data) return;
    // A window switch releases the work screens: the shown still is drawn again.
    if (shownStill > 0 && data->ImageMakeScreen[3].graph == 0) {
        graphic->GetMakeScreen(3);
        DrawIntoWorkScreen(shownStill);
    }
    const KitImageHandle kept = data->ImageMakeScreen[2].graph;
    const KitImageHandle fresh = data->ImageMakeScreen[3].graph;
    // left is the share of the fade remaining, and a zero length1 gives 0 instead of dividing.
    const double left = length1 > 0 ? phase1 / length1 : 0.0;
    KitSetBrightness(255, 255, 255);
    if (phase1 > 0 && previousStill > 0 && kept > 0) {
        // Towards no still the old one thins out; towards another it stays under the new one.
        ApplyBlendMode(KitBlendAlpha, shownStill > 0 ? 255.0 : left * 255.0);
        KitDrawImageStretched(0, 0, 1280, 720, kept, 1);
    }
    if (shownStill > 0 && fresh > 0) {
        // When phase1 is 0, left is 0 and the new still draws fully opaque.
        ApplyBlendMode(KitBlendAlpha, (1.0 - left) * 255.0);
        KitDrawImageStretched(0, 0, 1280, 720, fresh, 1);
    }
    KitSetBlendMode(KitBlendNone, 0);
}
