// The screen mask: the pixels it shows and hides, kept as a recipe of
// steps the game draws again every frame, and the masks set before.
#include "kit/draw/draw_state.h"

#include <cstring>

namespace kit::draw {
namespace {

std::size_t made = 0;

// Fills a rectangle of the mask (already clipped to the screen).
void FillMask(int x1, int y1, int x2, int y2, bool visible) {
    Gfx& g = G();
    for (int y = y1; y < y2; ++y)
        std::fill_n(g.mask.begin() + static_cast<std::ptrdiff_t>(y) * kScreenW + x1, std::max(0, x2 - x1),
                    static_cast<std::uint8_t>(visible ? 255 : 0));
    g.boxesValid = false;
}

// Marks a picture's drawn pixels visible; px holds its w x h pixels.
void MaskPicture(int x, int y, int w, int h, const std::uint32_t* px) {
    Gfx& g = G();
    // The picture's part on the screen; the mask holds only 0 and 255, so
    // marking a drawn pixel visible is an OR, which runs in vector steps.
    const int i1 = std::max(0, -x), i2 = std::min(w, kScreenW - x);
    const int j1 = std::max(0, -y), j2 = std::min(h, kScreenH - y);
    for (int j = j1; j < j2; ++j) {
        const std::uint32_t* src = px + static_cast<std::size_t>(j) * w + i1;
        std::uint8_t* m = g.mask.data() + static_cast<std::size_t>(y + j) * kScreenW + (x + i1);
        for (int i = 0; i < i2 - i1; ++i) m[i] |= static_cast<std::uint8_t>(0u - static_cast<std::uint32_t>((src[i] >> 24) != 0));
    }
    g.boxesValid = false;
}

// Adds a step to the recipe; a recipe that only grows is carried out and
// given up, the steps after it going straight to the mask.
void KeepMaskStep(const MaskStep& step) {
    Gfx& g = G();
    g.recipe.push_back(step);
    g.recipePending = true;
    if (g.recipe.size() < 256) return;
    SyncMask();
    g.recipeWhole = false;
    g.appliedValid = false;
}

} // namespace

// The visible part's box and the hidden part's box of the mask on a w x h
// target. The mask holds only 0 and 255, so each row's first and last of
// either are found by the C library's byte searches.
void FindMaskBoxes(int w, int h) {
    Gfx& g = G();
    int x1 = w, y1 = h, x2 = 0, y2 = 0;
    int vx1 = w, vy1 = h, vx2 = 0, vy2 = 0;
    const auto widen = [w](const std::uint8_t* row, int y, int value, int& bx1, int& by1, int& bx2, int& by2) {
        const void* first = std::memchr(row, value, static_cast<std::size_t>(w));
        if (first == nullptr) return;
        const void* last = memrchr(row, value, static_cast<std::size_t>(w));
        bx1 = std::min(bx1, static_cast<int>(static_cast<const std::uint8_t*>(first) - row));
        bx2 = std::max(bx2, static_cast<int>(static_cast<const std::uint8_t*>(last) - row) + 1);
        by1 = std::min(by1, y);
        by2 = y + 1;
    };
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = g.mask.data() + static_cast<std::size_t>(y) * kScreenW;
        widen(row, y, 255, vx1, vy1, vx2, vy2);
        widen(row, y, 0, x1, y1, x2, y2);
    }
    g.hiddenBox = x1 < x2 ? SDL_Rect{x1, y1, x2 - x1, y2 - y1} : SDL_Rect{0, 0, 0, 0};
    g.maskBox = vx1 < vx2 ? SDL_Rect{vx1, vy1, vx2 - vx1, vy2 - vy1} : SDL_Rect{0, 0, 0, 0};
    g.boxesValid = true;
    g.boxesW = w;
    g.boxesH = h;
}

// Makes the mask hold the recipe, unless it does already: the mask it holds
// is kept, and the recipe's taken from the kept ones or drawn. A recipe
// always starts with a fill of the whole screen, so what the mask held
// before does not matter to it.
void SyncMask() {
    Gfx& g = G();
    if (!g.recipePending) return;
    g.recipePending = false;
    if (g.appliedValid && g.applied == g.recipe) return;
    std::vector<std::uint8_t> freed;
    if (g.appliedValid) {
        if (g.kept.size() >= kKeptMasks) {
            freed = std::move(g.kept.front().mask);
            g.kept.erase(g.kept.begin());
        }
        g.kept.push_back(KeptMask{std::move(g.applied), std::move(g.mask), g.maskBox, g.hiddenBox, g.boxesValid, g.boxesW, g.boxesH});
    }
    const auto hit = std::find_if(g.kept.begin(), g.kept.end(), [&g](const KeptMask& k) { return k.recipe == g.recipe; });
    if (hit != g.kept.end()) {
        g.mask = std::move(hit->mask);
        g.maskBox = hit->maskBox;
        g.hiddenBox = hit->hiddenBox;
        g.boxesValid = hit->boxesValid;
        g.boxesW = hit->boxesW;
        g.boxesH = hit->boxesH;
        g.kept.erase(hit);
    } else {
        ++made;
        const std::size_t n = static_cast<std::size_t>(kScreenW) * kScreenH;
        if (g.mask.size() != n) g.mask = freed.size() == n ? std::move(freed) : std::vector<std::uint8_t>(n);
        for (const MaskStep& step : g.recipe) {
            if (step.img) MaskPicture(step.x1, step.y1, step.img->w, step.img->h, step.img->pixels.data());
            else FillMask(step.x1, step.y1, step.x2, step.y2, step.visible != 0);
        }
    }
    g.applied = g.recipe;
    g.appliedValid = true;
}

// True when a GPU draw reaching only `box` is to be left out under the mask:
// every pixel of the box on the target is hidden, so whatever it drew would
// be put back from the snapshot (the field's tiles beside its window).
// The snapshot is then not grown over it either: those pixels stay as they
// were. Not on the software renderer, whose roads are its own.
bool MaskHidesWhole(const SDL_Rect& box) {
    Gfx& g = G();
    if (g.software || !g.shortcuts || !g.maskTest) return false;
    const SDL_Rect target{0, 0, g.targetW, g.targetH};
    SDL_Rect on;
    if (!SDL_IntersectRect(&box, &target, &on)) return true;
    if (on.x + on.w > kScreenW || on.y + on.h > kScreenH) return false;
    SyncMask();
    for (int y = on.y; y < on.y + on.h; ++y)
        if (std::memchr(g.mask.data() + static_cast<std::size_t>(y) * kScreenW + on.x, 255, static_cast<std::size_t>(on.w)) != nullptr)
            return false;
    return true;
}

} // namespace kit::draw

std::size_t kit::MasksMade() { return draw::made; }

using namespace kit;
using namespace kit::draw;

int KitMaskFillRectangle(int x1, int y1, int x2, int y2, int visible) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    EndMaskedDrawing();
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, kScreenW);
    y2 = std::min(y2, kScreenH);
    const MaskStep step{x1, y1, x2, y2, visible ? 1 : 0, nullptr, 0};
    if (x1 == 0 && y1 == 0 && x2 == kScreenW && y2 == kScreenH) {
        g.recipe.assign(1, step);
        g.recipeWhole = true;
        g.recipePending = true;
    } else if (g.recipeWhole) {
        KeepMaskStep(step);
    } else {
        FillMask(x1, y1, x2, y2, visible != 0);
        g.appliedValid = false;
    }
    return 0;
}

int KitMaskDrawImage(int x, int y, KitImageHandle h) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    Image* img = LookupImage(h);
    if (!img) return -1;
    // A screen picture is read below: a clear waiting on it is made first.
    if (img->target) FlushAll();
    else EndMaskedDrawing();
    if (g.recipeWhole && !img->target) {
        KeepMaskStep(MaskStep{x, y, 0, 0, 1, img, img->version});
        return 0;
    }
    // A screen picture's pixels may change unseen: the mask takes them now.
    SyncMask();
    const std::uint32_t* px = PixelsOf(img, g.readBack);
    if (!px) return -1;
    MaskPicture(x, y, img->w, img->h, px);
    g.recipeWhole = false;
    g.appliedValid = false;
    return 0;
}

int KitReadyMask() {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    EndMaskedDrawing();
    SyncMask();
    if (!g.boxesValid || g.boxesW != kScreenW || g.boxesH != kScreenH) FindMaskBoxes(kScreenW, kScreenH);
    return 0;
}

int KitSetMaskTest(int on) {
    if (!IsStarted()) return -1;
    EndMaskedDrawing();
    G().maskTest = on != 0;
    return 0;
}
