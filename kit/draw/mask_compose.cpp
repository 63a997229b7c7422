// What masked drawing keeps: the snapshot of the hidden pixels taken when
// it begins, and their return when it ends, on the GPU or on the CPU.
#include "kit/draw/draw_state.h"

#include <cstring>

namespace kit::draw {
namespace {

// Boxes holding every hidden pixel of the mask's hidden box: bands of rows,
// and in each the runs of columns holding one, runs closer than a gap
// joined. A window-shaped mask over the whole screen, the field's, then
// costs the GPU its frame, not the screen. Kept while the mask is.
const std::vector<SDL_Rect>& HiddenParts() {
    Gfx& g = G();
    const SDL_Rect& box = g.hiddenBox;
    if (g.hiddenPartsValid && g.appliedValid && g.hiddenPartsRecipe == g.applied &&
        SDL_RectEquals(&g.hiddenPartsBox, &box))
        return g.hiddenParts;
    constexpr int kBand = 16, kGap = 64;
    g.hiddenParts.clear();
    g.hiddenWhole.clear();
    if (g.composeCols.size() < static_cast<std::size_t>(box.w)) g.composeCols.resize(static_cast<std::size_t>(box.w));
    std::uint8_t* cols = g.composeCols.data();
    for (int by = box.y; by < box.y + box.h; by += kBand) {
        const int ey = std::min(box.y + box.h, by + kBand);
        std::fill_n(cols, box.w, std::uint8_t{0});
        for (int y = by; y < ey; ++y) SoftMaskKinds(cols, g.mask.data() + static_cast<std::size_t>(y) * kScreenW + box.x, box.w);
        for (int x = 0; x < box.w;) {
            if (!(cols[x] & 1)) {
                ++x;
                continue;
            }
            int end = x;
            bool whole = true;
            for (; end < box.w && (cols[end] & 1); ++end) whole &= !(cols[end] & 2);
            SDL_Rect* last = g.hiddenParts.empty() ? nullptr : &g.hiddenParts.back();
            if (last != nullptr && last->y == by && x - (last->x + last->w - box.x) < kGap) {
                // The gap between holds shown pixels.
                last->w = box.x + end - last->x;
                g.hiddenWhole.back() = false;
            } else {
                g.hiddenParts.push_back(SDL_Rect{box.x + x, by, end - x, ey - by});
                g.hiddenWhole.push_back(whole);
            }
            x = end;
        }
    }
    g.hiddenPartsValid = g.appliedValid;
    g.hiddenPartsRecipe.assign(g.applied.begin(), g.applied.end());
    g.hiddenPartsBox = box;
    return g.hiddenParts;
}

// Copies the hidden pixels of a box of the target into the same box of snapTex.
void SnapOnGpu(const SDL_Rect& r) {
    Gfx& g = G();
    if (r.w <= 0 || r.h <= 0) return;
    // On OpenGL, blits: a rasterizer on the CPU would shade SDL's copies.
    std::vector<SDL_Rect>& parts = g.composeParts;
    parts.clear();
    for (const SDL_Rect& part : HiddenParts()) {
        SDL_Rect p;
        if (SDL_IntersectRect(&part, &r, &p)) parts.push_back(p);
    }
    if (parts.empty()) return;
    if (g.shortcuts) {
        DrawHeld();
        SDL_SetRenderTarget(Renderer(), g.snapTex);
        const bool blitted = BlitBoxesOntoTarget(g.targetTex, parts.data(), parts.size());
        SetTarget(g.targetTex);
        if (blitted) return;
    }
    bool begun = false;
    for (const SDL_Rect& p : parts) {
        if (!begun) {
            begun = true;
            SDL_SetRenderTarget(Renderer(), g.snapTex);
            SDL_SetTextureBlendMode(g.targetTex, SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(g.targetTex, 255, 255, 255);
            SDL_SetTextureAlphaMod(g.targetTex, 255);
        }
        SDL_RenderCopy(Renderer(), g.targetTex, &p, &p);
    }
    if (begun) SetTarget(g.targetTex);
}

// Puts the snapshot's hidden pixels in r back on the GPU: the mask goes into
// snapTex's alpha (255 hidden, 0 shown), and snapTex is blended over the target.
void ComposeMaskOnGpu(const SDL_Rect& r) {
    Gfx& g = G();
    const SDL_Rect part{0, 0, r.w, r.h};
    if (!g.appliedValid || g.maskAlphaRecipe != g.applied || !SDL_RectEquals(&g.maskAlphaBox, &r)) {
        std::uint32_t* alpha = Room(g.composed, static_cast<std::size_t>(r.w) * r.h);
        for (int y = 0; y < r.h; ++y) {
            const std::uint8_t* __restrict m = g.mask.data() + static_cast<std::size_t>(r.y + y) * kScreenW + r.x;
            std::uint32_t* __restrict out = alpha + static_cast<std::size_t>(y) * r.w;
            for (int x = 0, w = r.w; x < w; ++x) out[x] = m[x] != 0 ? 0u : 0xff000000u;
        }
        if (SDL_UpdateTexture(g.maskAlpha, &part, alpha, r.w * 4) == 0 && g.appliedValid) {
            g.maskAlphaRecipe.assign(g.applied.begin(), g.applied.end());
            g.maskAlphaBox = r;
        } else {
            g.maskAlphaRecipe.clear();
            g.maskAlphaBox = SDL_Rect{0, 0, 0, 0};
        }
    }
    // Only the parts holding a hidden pixel: elsewhere the blend keeps the
    // target. Parts hidden whole take the snapshot's pixels as they are: on
    // OpenGL by a blit, without the mask's alpha or the blend.
    std::vector<SDL_Rect>& parts = g.composeParts;
    std::vector<SDL_Rect>& whole = g.composeWhole;
    parts.clear();
    whole.clear();
    const std::vector<SDL_Rect>& hiddenParts = HiddenParts();
    for (std::size_t i = 0; i < hiddenParts.size(); ++i) {
        SDL_Rect p;
        if (!SDL_IntersectRect(&hiddenParts[i], &r, &p)) continue;
        (g.shortcuts && g.glBlits && g.hiddenWhole[i] ? whole : parts).push_back(p);
    }
    if (!whole.empty()) {
        DrawHeld();
        SetTarget(g.targetTex);
        if (BlitBoxesOntoTarget(g.snapTex, whole.data(), whole.size())) {
            for (const SDL_Rect& p : whole) TargetWritten(g.targetTex, &p);
        } else {
            parts.insert(parts.end(), whole.begin(), whole.end());
        }
    }
    SDL_SetRenderTarget(Renderer(), g.snapTex);
    for (const SDL_Rect& p : parts) {
        const SDL_Rect from{p.x - r.x, p.y - r.y, p.w, p.h};
        SDL_RenderCopy(Renderer(), g.maskAlpha, &from, &p);
    }
    SetTarget(g.targetTex);
    SDL_SetTextureBlendMode(g.snapTex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(g.snapTex, 255, 255, 255);
    SDL_SetTextureAlphaMod(g.snapTex, 255);
    for (const SDL_Rect& p : parts) {
        SDL_RenderCopy(Renderer(), g.snapTex, &p, &p);
        TargetWritten(g.targetTex, &p);
    }
}

// The runs the software renderer's compose puts back over rows y1..y2 of
// the snapshot's box: band by band, the runs of columns holding a hidden
// pixel (runs closer than a gap joined), each marked `mixed` when it holds
// a shown pixel too. Kept while the mask and the rows are: the field's
// mask is the same frame after frame.
const std::vector<ComposeRun>& ComposeRuns(int y1, int y2) {
    Gfx& g = G();
    constexpr int kBand = 16, kGap = 64;
    const SDL_Rect& r = g.snapRect;
    const SDL_Rect rows{r.x, y1, r.w, y2 - y1};
    if (g.composeRunsValid && g.appliedValid && g.composeRunsRecipe == g.applied && SDL_RectEquals(&g.composeRunsRows, &rows))
        return g.composeRuns;
    g.composeRuns.clear();
    if (g.composeCols.size() < static_cast<std::size_t>(r.w)) g.composeCols.resize(static_cast<std::size_t>(r.w));
    std::uint8_t* cols = g.composeCols.data();
    for (int by = y1; by < y2; by += kBand) {
        const int ey = std::min(y2, by + kBand);
        // 1 where a column holds a hidden pixel, 2 where it holds a shown one.
        std::fill_n(cols, r.w, std::uint8_t{0});
        for (int y = by; y < ey; ++y) SoftMaskKinds(cols, g.mask.data() + static_cast<std::size_t>(y) * kScreenW + r.x, r.w);
        for (int x = 0; x < r.w;) {
            while (x < r.w && !(cols[x] & 1)) ++x;
            if (x == r.w) break;
            const int a = x;
            int b = x;
            bool mixed = false;
            while (x < r.w) {
                if (cols[x] & 1) {
                    mixed |= (cols[x] & 2) != 0;
                    b = ++x;
                    continue;
                }
                int gapEnd = x;
                while (gapEnd < r.w && !(cols[gapEnd] & 1)) ++gapEnd;
                if (gapEnd == r.w || gapEnd - x >= kGap) break;
                mixed = true; // the gap's shown pixels are kept as drawn
                x = gapEnd;
            }
            x = b;
            g.composeRuns.push_back(ComposeRun{SDL_Rect{r.x + a, by, b - a, ey - by}, mixed});
        }
    }
    g.composeRunsValid = g.appliedValid;
    g.composeRunsRecipe.assign(g.applied.begin(), g.applied.end());
    g.composeRunsRows = rows;
    return g.composeRuns;
}

// The software renderer's compose over rows y1..y2 of the snapshot's box,
// over the runs of ComposeRuns but those `done` holds (put back in a CPU
// batch), so a window-shaped mask costs its edges, not its rows. Reads back from memory are cheap there; the compose counts
// as one. A run hidden throughout is sent back without being read.
void ComposeMaskInBands(int y1, int y2, const SDL_Rect& done) {
    Gfx& g = G();
    const SDL_Rect& r = g.snapRect;
    ++g.readBacks;
    for (const ComposeRun& run : ComposeRuns(y1, y2)) {
        const SDL_Rect& part = run.part;
        if (done.w > 0 && Inside(part, done)) continue;
        const std::uint32_t* kept = g.snap.data() + static_cast<std::size_t>(part.y - r.y) * r.w + (part.x - r.x);
        if (!run.mixed) {
            UploadRect(part, kept, r.w);
            continue;
        }
        std::uint32_t* now = Room(g.composed, static_cast<std::size_t>(part.w) * part.h);
        ReadyToRead(part);
        if (SDL_RenderReadPixels(Renderer(), &part, TargetFormat(), now, part.w * 4) != 0) return;
        for (int y = 0; y < part.h; ++y)
            SoftKeepHidden(now + static_cast<std::size_t>(y) * part.w, kept + static_cast<std::size_t>(y) * r.w,
                           g.mask.data() + static_cast<std::size_t>(part.y + y) * kScreenW + part.x, part.w);
        UploadRect(part, now, part.w);
    }
}

// The part of the target where masked drawing may change a hidden pixel:
// the hidden box, within the clip.
SDL_Rect SnapLimit() {
    const Gfx& g = G();
    SDL_Rect r = g.hiddenBox;
    if (g.maskClip && !SDL_IntersectRect(&g.hiddenBox, &g.maskBox, &r)) r = SDL_Rect{0, 0, 0, 0};
    return r;
}

// Reads the hidden pixels of `area` into buf, which holds the box `box`
// (pitch box.w): only the parts holding one, the rest of buf left as it
// was. Compose reads the snapshot at hidden pixels alone, and a
// window-shaped mask hides its edges, not its middle.
// The parts count as one read back, as the compose's do.
bool ReadHiddenPixels(const SDL_Rect& area, std::uint32_t* buf, const SDL_Rect& box) {
    DrawHeld();
    ++G().readBacks;
    for (const SDL_Rect& part : HiddenParts()) {
        SDL_Rect p;
        if (!SDL_IntersectRect(&part, &area, &p)) continue;
        std::uint32_t* at = buf + static_cast<std::size_t>(p.y - box.y) * box.w + (p.x - box.x);
        ReadyToRead(p);
        if (SDL_RenderReadPixels(Renderer(), &p, TargetFormat(), at, box.w * 4) != 0) return false;
    }
    return true;
}

// Widens the snapshot in snapTex to hold `need` as well. Pixels of the
// limit outside the snapshot have not been drawn on since masked drawing
// began (each draw's box was taken in first), so they are copied now.
void GrowSnapOnGpu(SDL_Rect need, const SDL_Rect* bounds) {
    Gfx& g = G();
    if (bounds != nullptr && !SDL_IntersectRect(&need, bounds, &need)) return;
    if (need.w <= 0 || need.h <= 0) return;
    const SDL_Rect old = g.snapRect;
    if (old.w <= 0 || old.h <= 0) {
        SnapOnGpu(need);
        g.snapRect = need;
        return;
    }
    SDL_Rect r;
    SDL_UnionRect(&old, &need, &r);
    if (SDL_RectEquals(&r, &old)) return;
    const SDL_Rect bands[4] = {{r.x, r.y, r.w, old.y - r.y},
                               {r.x, old.y + old.h, r.w, r.y + r.h - (old.y + old.h)},
                               {r.x, old.y, old.x - r.x, old.h},
                               {old.x + old.w, old.y, r.x + r.w - (old.x + old.w), old.h}};
    for (const SDL_Rect& band : bands) SnapOnGpu(band);
    g.snapRect = r;
}

} // namespace

// Takes the snapshot of the hidden pixels masked drawing may touch. A GPU
// draw is clipped to the visible part's box, so the hidden pixels inside
// it are enough; a CPU batch writes rows of the target back whole, so
// `whole` widens the snapshot to every hidden pixel (those outside the box
// have not changed, the clip kept them). On a GPU the snapshot grows draw
// by draw over the boxes they may change (`bounds`, none: anywhere), and
// masked drawing then costs the area drawn, not the hidden area.
void TakeSnapshot(bool whole, const SDL_Rect* bounds) {
    Gfx& g = G();
    if (g.snapValid && g.snapOnGpu) {
        if (whole && g.maskClip) {
            g.maskClip = false;
            SDL_RenderSetClipRect(Renderer(), nullptr);
        }
        GrowSnapOnGpu(SnapLimit(), bounds);
        return;
    }
    if (g.snapValid && (!g.maskClip || !whole)) return;
    if (!g.snapValid) {
        SyncMask();
        int w = std::min(g.targetW, kScreenW), h = std::min(g.targetH, kScreenH);
        if (!g.boxesValid || g.boxesW != w || g.boxesH != h) FindMaskBoxes(w, h);
        g.snapValid = true;
        // With nothing visible a clip would be empty, which SDL reads as none.
        SDL_Rect within;
        const bool clipHelps = !SDL_IntersectRect(&g.hiddenBox, &g.maskBox, &within) || !SDL_RectEquals(&within, &g.hiddenBox);
        g.maskClip = g.shortcuts && !whole && g.maskBox.w > 0 && g.hiddenBox.w > 0 && clipHelps;
        const SDL_Rect r = SnapLimit();
        g.snapOnGpu = g.gpuMask && g.shortcuts && g.targetOpaque;
        if (g.snapOnGpu) {
            g.snapRect = SDL_Rect{0, 0, 0, 0};
            GrowSnapOnGpu(r, bounds);
        } else {
            g.snapRect = r;
            std::uint32_t* snap = Room(g.snap, static_cast<std::size_t>(r.w) * r.h);
            if (r.w > 0 && !ReadHiddenPixels(r, snap, r)) g.snapRect = SDL_Rect{0, 0, 0, 0};
        }
        if (g.maskClip) SDL_RenderSetClipRect(Renderer(), &g.maskBox);
        return;
    }
    // Widen a clipped snapshot to the whole hidden box.
    const SDL_Rect old = g.snapRect;
    const SDL_Rect r = g.hiddenBox;
    g.maskClip = false;
    SDL_RenderSetClipRect(Renderer(), nullptr);
    std::uint32_t* wide = Room(g.wideSnap, static_cast<std::size_t>(r.w) * r.h);
    if (r.w <= 0 || !ReadHiddenPixels(r, wide, r)) {
        g.snapRect = SDL_Rect{0, 0, 0, 0};
        return;
    }
    for (int y = 0; y < old.h; ++y)
        std::copy_n(g.snap.data() + static_cast<std::size_t>(y) * old.w, old.w,
                    wide + static_cast<std::size_t>(old.y - r.y + y) * r.w + (old.x - r.x));
    std::swap(g.snap, g.wideSnap);
    g.snapRect = r;
}

// Puts the hidden pixels back as they were when masked drawing began.
void ComposeMask() {
    Gfx& g = G();
    // On the software renderer an open CPU batch may take hidden pixels
    // back itself and reach the target once with them, instead of being
    // sent, read back in bands and sent again.
    const bool intoBatch = g.cpuActive && g.snapValid && g.software && g.shortcuts && !g.snapOnGpu;
    if (!intoBatch) FlushCpu();
    if (!g.snapValid) return;
    g.snapValid = false;
    if (g.maskClip) {
        g.maskClip = false;
        SDL_RenderSetClipRect(Renderer(), nullptr);
    }
    const SDL_Rect& r = g.snapRect;
    if (r.w <= 0 || r.h <= 0) {
        FlushCpu();
        return;
    }
    SyncMask();
    if (g.snapOnGpu) {
        ComposeMaskOnGpu(r);
        return;
    }
    // Rows without a hidden pixel keep what was drawn: only the rows from
    // the first to the last with one are read back and sent back, and in
    // each only the run from its first to its last hidden pixel is put back.
    const auto maskRow = [&g, &r](int y) { return g.mask.data() + static_cast<std::size_t>(y) * kScreenW + r.x; };
    const auto hides = [&r, &maskRow](int y) { return std::memchr(maskRow(y), 0, static_cast<std::size_t>(r.w)) != nullptr; };
    int y1 = r.y, y2 = r.y + r.h;
    while (y1 < y2 && !hides(y1)) ++y1;
    while (y2 > y1 && !hides(y2 - 1)) --y2;
    if (y1 >= y2) {
        FlushCpu();
        return;
    }
    if (g.software && g.shortcuts) {
        // Runs inside what the open batch drew take their hidden pixels back
        // there and reach the target with it; the rest are put back after.
        SDL_Rect drawn{0, 0, 0, 0};
        if (intoBatch && g.dirtyX1 < g.dirtyX2 && g.dirtyY1 < g.dirtyY2) {
            drawn = SDL_Rect{g.dirtyX1, g.dirtyY1, g.dirtyX2 - g.dirtyX1, g.dirtyY2 - g.dirtyY1};
            SettleCpu();
            for (const ComposeRun& run : ComposeRuns(y1, y2)) {
                if (!Inside(run.part, drawn)) continue;
                const SDL_Rect& p = run.part;
                for (int y = p.y; y < p.y + p.h; ++y)
                    SoftKeepHidden(g.cpu.data() + static_cast<std::size_t>(y) * g.targetW + p.x,
                                   g.snap.data() + static_cast<std::size_t>(y - r.y) * r.w + (p.x - r.x),
                                   g.mask.data() + static_cast<std::size_t>(y) * kScreenW + p.x, p.w);
            }
        }
        FlushCpu();
        ComposeMaskInBands(y1, y2, drawn);
        return;
    }
    const SDL_Rect rows{r.x, y1, r.w, y2 - y1};
    std::uint32_t* now = Room(g.composed, static_cast<std::size_t>(rows.w) * rows.h);
    if (!ReadTargetRect(rows, now, rows.w)) return;
    for (int y = y1; y < y2; ++y) {
        const std::uint8_t* m = maskRow(y);
        const void* first = std::memchr(m, 0, static_cast<std::size_t>(r.w));
        if (first == nullptr) continue;
        const int a = static_cast<int>(static_cast<const std::uint8_t*>(first) - m);
        const int b = static_cast<int>(static_cast<const std::uint8_t*>(memrchr(m, 0, static_cast<std::size_t>(r.w))) - m) + 1;
        std::uint32_t* out = now + static_cast<std::size_t>(y - y1) * rows.w;
        const std::uint32_t* kept = g.snap.data() + static_cast<std::size_t>(y - r.y) * r.w;
        if (std::memchr(m + a, 255, static_cast<std::size_t>(b - a)) == nullptr) {
            std::copy_n(kept + a, b - a, out + a);
            continue;
        }
        SoftKeepHidden(out + a, kept + a, m + a, b - a);
    }
    UploadRect(rows, now, rows.w);
}

} // namespace kit::draw
