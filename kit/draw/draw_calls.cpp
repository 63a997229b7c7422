// The draw calls: pictures placed, stretched and turned, and rectangles,
// each sent to SDL or to one of the kit's own loops.
#include "kit/draw/quad.h"

#include <cmath>

namespace kit::draw {

// True when the quad, unturned, lies over every pixel of the target.
bool CoversTarget(const Quad& q) {
    const Gfx& g = G();
    return q.angle == 0.0 && q.dst.x <= 0.0f && q.dst.y <= 0.0f && q.dst.x == std::floor(q.dst.x) &&
           q.dst.y == std::floor(q.dst.y) && q.dst.w == std::floor(q.dst.w) && q.dst.h == std::floor(q.dst.h) &&
           q.dst.x + q.dst.w >= static_cast<float>(g.targetW) && q.dst.y + q.dst.h >= static_cast<float>(g.targetH);
}

namespace {

// A box holding every pixel the quad may change, a pixel wider all round
// than it reaches; a turned quad, the circle it turns in.
SDL_Rect QuadBounds(const Quad& q) {
    float x1 = q.dst.x, y1 = q.dst.y, x2 = q.dst.x + q.dst.w, y2 = q.dst.y + q.dst.h;
    if (q.angle != 0.0) {
        const float cx = q.dst.x + q.centre.x, cy = q.dst.y + q.centre.y;
        const float rx = std::max(std::fabs(q.centre.x), std::fabs(q.dst.w - q.centre.x));
        const float ry = std::max(std::fabs(q.centre.y), std::fabs(q.dst.h - q.centre.y));
        const float radius = std::sqrt(rx * rx + ry * ry);
        x1 = cx - radius;
        y1 = cy - radius;
        x2 = cx + radius;
        y2 = cy + radius;
    }
    // Far outside the screen the box is only cut to a size ints hold.
    const auto at = [](float v) { return v > -1e6f ? (v < 1e6f ? static_cast<int>(v) : 1000000) : -1000000; };
    const int ix1 = at(std::floor(x1)) - 1, iy1 = at(std::floor(y1)) - 1;
    return SDL_Rect{ix1, iy1, at(std::ceil(x2)) + 1 - ix1, at(std::ceil(y2)) + 1 - iy1};
}

// What SDL draws with in the current blend mode: its blend, alpha and the
// tint (r, gr, b) scaled for a multiply; `none` is the blend of KitBlendNone.
struct SdlBlend {
    SDL_BlendMode mode;
    int alpha;
};
SdlBlend BlendForMode(SDL_BlendMode none, int& r, int& gr, int& b) {
    const Gfx& g = G();
    switch (g.mode) {
    case KitBlendAlpha: return {SDL_BLENDMODE_BLEND, g.param};
    case KitBlendAdd: return {SDL_BLENDMODE_ADD, g.param};
    case KitBlendMul:
        r = r * g.param / 255;
        gr = gr * g.param / 255;
        b = b * g.param / 255;
        return {SDL_BLENDMODE_MUL, 255};
    case KitBlendSub: return {g.subtractBlend, g.param};
    default: return {none, 255};   // KitBlendNone
    }
}

// True when the quad is placed on whole pixels, unturned, unflipped and
// unscaled: each pixel copied is a pixel of the source.
bool Unscaled(const Quad& q) {
    return q.angle == 0.0 && q.flip == 0 && q.dst.w == static_cast<float>(q.src.w) &&
           q.dst.h == static_cast<float>(q.src.h) && q.dst.x == std::floor(q.dst.x) && q.dst.y == std::floor(q.dst.y);
}

// True when the quad is placed on whole pixels, unturned and unflipped,
// its source stretched a whole number of times each way.
bool WholeTimes(const Quad& q) {
    const auto whole = [](float to, int from) {
        return to == std::floor(to) && to < 1e6f && static_cast<int>(to) % from == 0;
    };
    return q.angle == 0.0 && q.flip == 0 && q.dst.x == std::floor(q.dst.x) && q.dst.y == std::floor(q.dst.y) &&
           std::fabs(q.dst.x) < 1e6f && std::fabs(q.dst.y) < 1e6f && whole(q.dst.w, q.src.w) && whole(q.dst.h, q.src.h);
}


void DrawQuadGpu(const Quad& q) {
    Gfx& g = G();
    // Wholly over pixels the mask hides, it changes none the frame keeps.
    if (MaskHidesWhole(QuadBounds(q))) return;
    SDL_Texture* tex = q.img->tex;
    int r = g.br, gr = g.bg, b = g.bb;
    const SdlBlend blend = BlendForMode(q.trans ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE, r, gr, b);
    SDL_BlendMode bm = blend.mode;
    const int alpha = blend.alpha;
    // Without transparency the picture's alpha must not thin it out.
    if (!q.trans && g.mode != KitBlendNone && q.img->hasAlpha) tex = OpaqueTexture(q.img);
    // Blending a picture with no transparent pixel at full opacity gives
    // its own pixels: copy it instead.
    const bool opaqueSource = !q.img->hasAlpha || tex == q.img->opaqueTex || q.img->opaqueNow;
    if (g.shortcuts && bm == SDL_BLENDMODE_BLEND && alpha == 255 && opaqueSource) bm = SDL_BLENDMODE_NONE;
    // Adding only black, or blending only transparent pixels, leaves every
    // pixel as it was, however the picture lies (the side panel's glow,
    // stretched as it fades).
    if (g.shortcuts && !g.software && !q.img->target && !q.img->pixels.empty() &&
        ((bm == SDL_BLENDMODE_ADD && LitParts(*q.img).empty()) ||
         (bm == SDL_BLENDMODE_BLEND && tex == q.img->tex && q.img->visible.w <= 0)))
        return;
    // A copy of a picture without transparency from a texture in the
    // target's format is a copy of rows, not a conversion of pixels.
    if (g.shortcuts && bm == SDL_BLENDMODE_NONE && !q.img->hasAlpha && !q.img->target) tex = OpaqueTexture(q.img);
    // A copy over the whole target replaces a clear that is still waiting.
    if (g.shortcuts && bm == SDL_BLENDMODE_NONE && g.clearPending && !g.maskTest && CoversTarget(q))
        g.clearPending = false;
    // Nor is the frame shown last copied back under it.
    if (g.shortcuts && bm == SDL_BLENDMODE_NONE && g.targetTex == g.back && !g.maskTest && CoversTarget(q))
        g.backStale = false;
    // A plain copy of a whole picture over the whole target: the target
    // holds the picture's pixels after it.
    const bool plainWhole = g.shortcuts && bm == SDL_BLENDMODE_NONE && r == 255 && gr == 255 && b == 255 &&
                            alpha == 255 && !g.maskTest && !g.maskClip && Unscaled(q) && q.src.x == 0 &&
                            q.src.y == 0 && q.src.w == q.img->w && q.src.h == q.img->h && q.dst.x == 0.0f &&
                            q.dst.y == 0.0f && q.src.w == g.targetW && q.src.h == g.targetH;
    // On the software renderer such a copy of a picture whose pixels the
    // kit holds waits (see copyPending); it makes one still waiting moot.
    const bool pends = plainWhole && g.software && g.targetOpaque && !q.img->target && !q.img->hasAlpha &&
                       !q.img->pixels.empty();
    if (pends) g.copyPending = nullptr;
    const SDL_Rect bounds = QuadBounds(q);
    // An unscaled copy replaces every pixel it reaches: of a copy still
    // waiting, nothing there need be sent first.
    const SDL_Rect all{0, 0, g.targetW, g.targetH};
    const SDL_Rect placed{static_cast<int>(q.dst.x), static_cast<int>(q.dst.y), q.src.w, q.src.h};
    SDL_Rect replaced{0, 0, 0, 0};
    const bool replaces = g.shortcuts && bm == SDL_BLENDMODE_NONE && !g.maskClip && Unscaled(q) &&
                          std::fabs(q.dst.x) < 1e6f && std::fabs(q.dst.y) < 1e6f &&
                          SDL_IntersectRect(&placed, &all, &replaced);
    const bool hold = HoldsDraws();
    if (hold) {
        ResolveClear();
        FlushCpu();
    } else {
        BeginGpu(Unscaled(q), &bounds, replaces ? &replaced : nullptr);
    }
    if (pends) {
        if (!CopyNeedsOnly(q.img, g.copyPendingBoxes)) g.copyPendingBoxes.assign(1, SDL_Rect{0, 0, g.targetW, g.targetH});
        if (!g.copyPendingBoxes.empty()) g.copyPending = q.img;
        for (const SDL_Rect& box : g.copyPendingBoxes) TargetWritten(g.targetTex, &box);
        g.copyPendingUntouched = true;
        NoteCopied(q.img);
        return;
    }
    const auto send = [&](const SDL_Rect& src, const SDL_FRect& dst, const SDL_Rect& box) {
        HeldDraw d(box, bm, r, gr, b, alpha);
        d.img = q.img;
        d.tex = tex;
        d.src = src;
        d.dst = dst;
        d.angle = q.angle;
        d.centre = q.centre;
        d.flip = q.flip;
        // Blending or adding a pixel with alpha 0 leaves the target as it was,
        // and an unscaled, unturned copy treats each pixel on its own: such a
        // picture is drawn only over its visible parts. So is one stretched
        // a whole number of times each way on a GPU: each part lands where it
        // lay in the whole and samples the same texels (nearest, at least
        // half a step from a texel's edge).
        d.parts = g.shortcuts && tex == q.img->tex && !q.img->target &&
                  (bm == SDL_BLENDMODE_BLEND || bm == SDL_BLENDMODE_ADD) &&
                  (Unscaled(q) || (!g.software && WholeTimes(q)));
        // Added without its alpha, a picture's black pixels add nothing: it
        // is drawn only over the parts that are not black.
        d.lit = g.shortcuts && bm == SDL_BLENDMODE_ADD && !q.img->target && !q.img->pixels.empty() &&
                (tex == q.img->opaqueTex || !q.img->hasAlpha) && Unscaled(q);
        // A large copy onto a target without alpha, which no pixel's alpha
        // reaches, and whose colours the copy leaves as they are. Under the
        // mask too: its hidden pixels were kept before and come back after.
        d.blit = g.glBlits && g.shortcuts && bm == SDL_BLENDMODE_NONE && g.targetOpaque && r == 255 && gr == 255 &&
                 b == 255 && Unscaled(q) && src.w * src.h >= kBlitPixels;
        // Whole times stretched or unscaled, each pixel samples a texel at
        // least half a step inside it wherever the texels lie.
        d.fromSheet = g.shortcuts && !g.software && (Unscaled(q) || WholeTimes(q));
        if (hold) HoldDraw(d);
        else MakeDraw(d);
    };
    if (plainWhole && CopyNeedsOnly(q.img, g.copyBoxes)) {
        // The target holds this picture but for what was drawn over it since.
        for (const SDL_Rect& box : g.copyBoxes)
            send(box, SDL_FRect{static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(box.w),
                                static_cast<float>(box.h)},
                 box);
    } else {
        NoteDrawn(bounds);
        send(q.src, q.dst, bounds);
    }
    if (plainWhole) NoteCopied(q.img);
    if (replaces) CoverPending(replaced);
}

// Smaller tinted pictures stay SDL's: a read back and write back of their
// box costs about what SDL's blit does (a particle).
constexpr long kTintPixels = 64 * 64;

// An unscaled picture at whole pixels tinted, thinned, added or multiplied
// onto an opaque target, on the software renderer (a menu's tinted
// buttons and bands): SDL's modulated blit divides at every pixel, where
// the kit's rows give its pixels and the box's read and write back are
// copies of rows. SDL's unmodulated blend of a picture with transparency
// stays SDL's (or DrawQuadOver's).
bool TintsSoftly(const Quad& q) {
    const Gfx& g = G();
    if (!g.software || !g.shortcuts || !g.targetOpaque || q.img->target || q.img->pixels.empty() || !Unscaled(q) ||
        static_cast<long>(q.src.w) * q.src.h < kTintPixels)
        return false;
    const bool tinted = g.br != 255 || g.bg != 255 || g.bb != 255;
    if (g.mode == KitBlendAlpha) return tinted || g.param < 255;
    return g.mode == KitBlendAdd || g.mode == KitBlendMul || (g.mode == KitBlendNone && tinted);
}

// An unmodulated picture with transparency stretched, unturned and
// unflipped, to a place wholly on an opaque target, on the software
// renderer (the battle's enemies): SDL blends as it stretches with its
// modulated blits' arithmetic, a division at every pixel, which
// DrawQuadSoft repeats, also with no batch open.
bool StretchesSoftly(const Quad& q) {
    const Gfx& g = G();
    if (!g.software || !g.shortcuts || !g.targetOpaque || q.img->target || q.img->pixels.empty() || !q.trans ||
        !q.img->hasAlpha || q.angle != 0.0 || q.flip != 0)
        return false;
    if (!(g.mode == KitBlendNone || (g.mode == KitBlendAlpha && g.param == 255)) || g.br != 255 || g.bg != 255 || g.bb != 255)
        return false;
    if (q.dst.w == static_cast<float>(q.src.w) && q.dst.h == static_cast<float>(q.src.h)) return false;
    const int x = static_cast<int>(q.dst.x), y = static_cast<int>(q.dst.y);
    return x >= 0 && y >= 0 && x + static_cast<int>(q.dst.w) <= g.targetW && y + static_cast<int>(q.dst.h) <= g.targetH;
}

// True when the quad replaces every pixel of the target.
bool ReplacesTarget(const Quad& q) {
    const Gfx& g = G();
    if (g.maskTest || !CoversTarget(q) || g.br != 255 || g.bg != 255 || g.bb != 255) return false;
    if (g.mode != KitBlendNone && !(g.mode == KitBlendAlpha && g.param == 255)) return false;
    return !q.trans || !q.img->hasAlpha || q.img->opaqueNow;
}

int DrawQuad(const Quad& q) {
    if (q.src.w <= 0 || q.src.h <= 0 || !(q.dst.w > 0) || !(q.dst.h > 0)) return 0;
    if (HiddenDraw(ReplacesTarget(q))) return 0;
    // Blended or added at strength 0 a picture changes no pixel (a fade's
    // first frames): every renderer and loop leaves the target as it was.
    if (G().shortcuts && (G().mode == KitBlendAlpha || G().mode == KitBlendAdd) && G().param == 0) return 0;
    if (G().mode == KitBlendSub && !G().gpuSubtract) SubtractQuadCpu(q);
    else if (BlendsCaptureSoftly(q)) MixQuadCpu(q);
    else if (FadesCaptureSoftly(q)) DrawCaptureSoft(q);
    else if (FadesOverClear(q) || BlendsLargeSoftly(q)) DrawQuadRows(q, q.img->pixels.data());
    else if (TintsSoftly(q)) {
        // Opened for this picture alone, the batch ends with it (as text's does).
        const bool alone = !G().cpuActive;
        DrawQuadRows(q, q.img->pixels.data());
        if (alone) FlushCpu();
    }
    else if (CopiesIntoBatch(q)) CopyIntoBatch(q);
    else if (OverQuad(q) && G().cpuActive) DrawQuadOver(q);
    else if (OverQuad(q) && OverPaysAlone(q)) {
        // Opened for this picture alone, the batch ends with it: left open,
        // the draws after it join it wherever they are, and a batch that
        // spreads reads back and sends more than SDL's blits cost.
        DrawQuadOver(q);
        FlushCpu();
    }
    else if (!G().cpuActive && StretchesSoftly(q)) {
        // The batch opened for this picture alone ends with it.
        DrawQuadSoft(q);
        FlushCpu();
    }
    else if (StretchesOverEdge(q)) {
        const bool alone = !G().cpuActive;
        DrawStretchedOver(q);
        if (alone) FlushCpu();
    }
    else if (SoftQuad(q)) DrawQuadSoft(q);
    else DrawQuadGpu(q);
    return 0;
}

Image* DrawableImage(int handle) {
    if (!IsStarted()) return nullptr;
    Image* img = LookupImage(handle);
    // A screen picture cannot be drawn onto itself.
    if (!img || img->tex == G().targetTex) return nullptr;
    return img;
}

} // namespace
} // namespace kit::draw

namespace kit {

using namespace draw;

bool DrawsCopiesSoftly() {
    const Gfx& g = G();
    return g.software && g.shortcuts && g.targetOpaque &&
           (g.mode == KitBlendNone || g.mode == KitBlendAlpha || g.mode == KitBlendAdd);
}

bool DrawsPartsAsOne() {
    const Gfx& g = G();
    return !g.software && g.shortcuts;
}

// The modes DrawsCopiesSoftly allows, as ApplyBlendToTexture sets them: an
// untinted blend at full strength is SDL's per-pixel-alpha blit
// (SoftOverRow); the rest its modulated blits (SoftTintRow).
void DrawCopiesSoft(const SoftCopy* copies, std::size_t n, const SDL_Rect& bounds) {
    Gfx& g = G();
    const SoftOp op = g.mode == KitBlendAdd ? SoftOp::Add : SoftOp::Blend;
    const int modA = g.mode == KitBlendNone ? 255 : g.param;
    if (modA == 0 || n == 0) return;
    // A batch opened for these copies alone ends with them: their box is
    // read and written back, and the draws after them stay SDL's.
    const bool alone = !g.cpuActive;
    int x1 = bounds.x, y1 = bounds.y, x2 = bounds.x + bounds.w, y2 = bounds.y + bounds.h;
    if (OpenCpuBox(x1, y1, x2, y2)) {
        for (std::size_t i = 0; i < n; ++i) {
            const SoftCopy& c = copies[i];
            const int cx1 = std::max(c.x, x1), cy1 = std::max(c.y, y1);
            const int cx2 = std::min(c.x + c.src.w, x2), cy2 = std::min(c.y + c.src.h, y2);
            if (cx1 >= cx2 || cy1 >= cy2) continue;
            const int r = Clamp255(c.r), gr = Clamp255(c.g), b = Clamp255(c.b);
            const bool over = op == SoftOp::Blend && modA == 255 && r == 255 && gr == 255 && b == 255;
            for (int y = cy1; y < cy2; ++y) {
                const std::uint32_t* from =
                    c.pixels + static_cast<std::size_t>(c.src.y + y - c.y) * c.pitch + c.src.x + (cx1 - c.x);
                std::uint32_t* to = g.cpu.data() + static_cast<std::size_t>(y) * g.targetW + cx1;
                if (over) SoftOverRow(to, from, cx2 - cx1);
                else SoftTintRow(op, to, from, cx2 - cx1, modA, r, gr, b);
            }
            MarkDirty(cx1, cy1, cx2, cy2);
        }
    }
    if (alone) FlushCpu();
}

} // namespace kit

using namespace kit;
using namespace kit::draw;

int KitDrawImage(int x, int y, KitImageHandle h, int trans) {
    Image* img = DrawableImage(h);
    if (!img) return -1;
    Quad q{img, {0, 0, img->w, img->h}, {float(x), float(y), float(img->w), float(img->h)}, 0.0, {0, 0}, 0, trans != 0};
    return DrawQuad(q);
}

int KitDrawImagePartStretched(int x1, int y1, int x2, int y2, int srcX, int srcY, int srcW, int srcH,
                              KitImageHandle h, int trans) {
    Image* img = DrawableImage(h);
    if (!img) return -1;
    if (srcW <= 0 || srcH <= 0 || srcX < 0 || srcY < 0 || srcX > img->w - srcW || srcY > img->h - srcH)
        return -1;
    if (x1 == x2 || y1 == y2) return 0;
    // A reversed rectangle mirrors the picture.
    int flip = 0;
    if (x2 < x1) {
        std::swap(x1, x2);
        flip |= SDL_FLIP_HORIZONTAL;
    }
    if (y2 < y1) {
        std::swap(y1, y2);
        flip |= SDL_FLIP_VERTICAL;
    }
    Quad q{img, {srcX, srcY, srcW, srcH}, {float(x1), float(y1), float(x2 - x1), float(y2 - y1)}, 0.0, {0, 0}, flip, trans != 0};
    return DrawQuad(q);
}

int KitDrawImageStretched(int x1, int y1, int x2, int y2, KitImageHandle h, int trans) {
    Image* img = DrawableImage(h);
    if (!img) return -1;
    return KitDrawImagePartStretched(x1, y1, x2, y2, 0, 0, img->w, img->h, h, trans);
}

int KitDrawImageRotatedAtPivotXY(int x, int y, int px, int py, double scaleX, double scaleY, double angle,
                                 KitImageHandle h, int trans, int mirror) {
    Image* img = DrawableImage(h);
    if (!img) return -1;
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || !std::isfinite(angle)) return -1;
    int flip = 0;
    if ((mirror != 0) != (scaleX < 0)) flip |= SDL_FLIP_HORIZONTAL;
    if (scaleY < 0) flip |= SDL_FLIP_VERTICAL;
    double sx = std::abs(scaleX), sy = std::abs(scaleY);
    // The pivot is a point of the picture: it stays on that point when mirrored.
    double lpx = (flip & SDL_FLIP_HORIZONTAL) ? img->w - px : px;
    double lpy = (flip & SDL_FLIP_VERTICAL) ? img->h - py : py;
    Quad q{img,
           {0, 0, img->w, img->h},
           {float(x - lpx * sx), float(y - lpy * sy), float(img->w * sx), float(img->h * sy)},
           angle * 180.0 / kPi,
           {float(lpx * sx), float(lpy * sy)},
           flip,
           trans != 0};
    return DrawQuad(q);
}

int KitDrawImageRotatedAtPivot(int x, int y, int px, int py, double scale, double angle, KitImageHandle h,
                               int trans, int mirror) {
    return KitDrawImageRotatedAtPivotXY(x, y, px, py, scale, scale, angle, h, trans, mirror);
}

int KitDrawImageRotated(int cx, int cy, double scale, double angle, KitImageHandle h, int trans, int mirror) {
    Image* img = DrawableImage(h);
    if (!img) return -1;
    if (!std::isfinite(scale) || !std::isfinite(angle)) return -1;
    int flip = mirror ? SDL_FLIP_HORIZONTAL : 0;
    if (scale < 0) {
        flip ^= SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL;
        scale = -scale;
    }
    double w = img->w * scale, hh = img->h * scale;
    Quad q{img,
           {0, 0, img->w, img->h},
           {float(cx - w / 2), float(cy - hh / 2), float(w), float(hh)},
           angle * 180.0 / kPi,
           {float(w / 2), float(hh / 2)},
           flip,
           trans != 0};
    return DrawQuad(q);
}

int KitDrawRectangle(int x1, int y1, int x2, int y2, KitColor color, int filled) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2) return 0;
    if (HiddenDraw(false)) return 0;
    int r = (((color >> 16) & 255) * g.br + 127) / 255;
    int gr = (((color >> 8) & 255) * g.bg + 127) / 255;
    int b = ((color & 255) * g.bb + 127) / 255;
    if (g.mode == KitBlendSub && !g.gpuSubtract) {
        int cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
        if (!OpenCpuBox(cx1, cy1, cx2, cy2)) return 0;
        for (int y = cy1; y < cy2; ++y) {
            for (int x = cx1; x < cx2; ++x) {
                bool edge = x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1;
                if (!filled && !edge) continue;
                auto& d = g.cpu[static_cast<std::size_t>(y) * g.targetW + x];
                d = Subtract(d, r, gr, b, g.param);
            }
        }
        MarkDirty(cx1, cy1, cx2, cy2);
        return 0;
    }
    if (FillsSoftly(x1, y1, x2, y2, filled != 0)) {
        FillRectSoft(x1, y1, x2, y2, r, gr, b);
        return 0;
    }
    const SDL_Rect rect{x1, y1, x2 - x1, y2 - y1};
    const SDL_Rect bounds{rect.x - 1, rect.y - 1, rect.w + 2, rect.h + 2};
    if (MaskHidesWhole(bounds)) return 0;
    const bool hold = HoldsDraws();
    if (hold) {
        ResolveClear();
        FlushCpu();
    } else {
        BeginGpu(true, &bounds);
    }
    const SdlBlend blend = BlendForMode(SDL_BLENDMODE_NONE, r, gr, b);
    HeldDraw d(bounds, blend.mode, r, gr, b, blend.alpha);
    d.src = rect;
    d.filled = filled != 0;
    NoteDrawn(bounds);
    if (hold) HoldDraw(d);
    else MakeDraw(d);
    return 0;
}
