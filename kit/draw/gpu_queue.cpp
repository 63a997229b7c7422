// GPU draws held back until something else needs the target. A screen is
// often drawn over whole by the next layer (the field under the town's
// backdrop, a window's picture twice): a draw that replaces every pixel of
// its box drops the held draws lying inside it, which a GPU on the CPU
// would otherwise shade pixel by pixel. The frames stay the same.
#include "kit/draw/draw_state.h"

#include <cmath>

namespace kit::draw {
namespace {

// Smaller covers are not looked under: the look costs more than it saves.
constexpr int kCoverPixels = 128 * 128;
// Held draws are sent once this many wait.
constexpr std::size_t kHeldMax = 4096;

// The box every pixel of which the draw replaces whatever lay there; empty
// when it blends, turns or lies off whole pixels.
SDL_Rect Replaces(const HeldDraw& d) {
    if (d.blend != SDL_BLENDMODE_NONE) return SDL_Rect{0, 0, 0, 0};
    if (d.img == nullptr) return d.filled ? d.src : SDL_Rect{0, 0, 0, 0};
    if (d.parts || d.angle != 0.0 || d.dst.x != std::floor(d.dst.x) || d.dst.y != std::floor(d.dst.y) ||
        d.dst.w != std::floor(d.dst.w) || d.dst.h != std::floor(d.dst.h) || std::fabs(d.dst.x) > 1e6f ||
        std::fabs(d.dst.y) > 1e6f || d.dst.w > 1e6f || d.dst.h > 1e6f)
        return SDL_Rect{0, 0, 0, 0};
    return SDL_Rect{static_cast<int>(d.dst.x), static_cast<int>(d.dst.y), static_cast<int>(d.dst.w),
                    static_cast<int>(d.dst.h)};
}

// On the software renderer SDL copies a texture onto the target with
// stores that pass the cache by, so the draws over a backdrop read it from
// memory again: a plain copy whose rows are in memory goes in as an upload
// of them instead, which leaves them cached, cut to the target and to SDL's
// clip as SDL cuts a copy. True when it went so.
bool UploadsCopy(const HeldDraw& d) {
    const Gfx& g = G();
    if (!g.software || !g.shortcuts || d.blend != SDL_BLENDMODE_NONE || d.r != 255 || d.g != 255 || d.b != 255 ||
        d.a != 255 || d.angle != 0.0 || d.flip != 0 || d.dst.w != static_cast<float>(d.src.w) ||
        d.dst.h != static_cast<float>(d.src.h) || d.dst.x != std::floor(d.dst.x) || d.dst.y != std::floor(d.dst.y) ||
        std::fabs(d.dst.x) > 1e6f || std::fabs(d.dst.y) > 1e6f)
        return false;
    const std::uint32_t* rows = CopiedRows(d.img, d.tex, d.src);
    if (rows == nullptr) return false;
    SDL_Renderer* ren = Renderer();
    const SDL_Rect to{static_cast<int>(d.dst.x), static_cast<int>(d.dst.y), d.src.w, d.src.h};
    SDL_Rect clip{0, 0, g.targetW, g.targetH};
    if (SDL_RenderIsClipEnabled(ren)) {
        SDL_Rect sdlClip;
        SDL_RenderGetClipRect(ren, &sdlClip);
        if (!SDL_IntersectRect(&clip, &sdlClip, &clip)) return true;
    }
    SDL_Rect part;
    if (!SDL_IntersectRect(&to, &clip, &part)) return true;
    const std::size_t first = static_cast<std::size_t>(d.src.y + part.y - to.y) * d.img->w + (d.src.x + part.x - to.x);
    UploadRect(part, rows + first, d.img->w);
    return true;
}
// A stretched picture with transparency blended or added unturned on a GPU
// (the battle's enemies) is drawn as the whole quad once for each band of
// the target's rows, clipped to the columns its visible pixels may reach
// there: the pixels are SDL's, each shaded once at most, and those that
// can only take transparent texels are not shaded. Neighbouring bands
// whose columns differ little go as one draw (an enemy's twenty or so as
// a few): the pixels a join adds take only transparent texels, which
// leave the target as it was. True when it went so.
bool DrawsStretchedParts(const HeldDraw& d) {
    constexpr int kBandRows = 8;
    constexpr long kMergePixels = 2048;
    Gfx& g = G();
    if (g.software || !g.shortcuts || d.angle != 0.0 || (d.blend != SDL_BLENDMODE_BLEND && d.blend != SDL_BLENDMODE_ADD) ||
        d.tex != d.img->tex || d.img->target || !d.img->hasAlpha || d.img->pixels.empty() || !(d.dst.w > 0) || !(d.dst.h > 0) ||
        std::fabs(d.dst.x) > 1e6f || std::fabs(d.dst.y) > 1e6f || d.dst.w > 1e6f || d.dst.h > 1e6f)
        return false;
    if (!d.img->partsMade) MakeVisibleParts(*d.img);
    // Each of the source's rows: the columns holding its visible pixels.
    std::vector<int>& rows = g.stretchRows;
    rows.assign(static_cast<std::size_t>(d.src.h) * 2, -1);
    for (const SDL_Rect& piece : d.img->visibleParts) {
        SDL_Rect part;
        if (!SDL_IntersectRect(&d.src, &piece, &part)) continue;
        for (int y = part.y - d.src.y; y < part.y + part.h - d.src.y; ++y) {
            int* r = &rows[static_cast<std::size_t>(y) * 2];
            const int a = part.x - d.src.x, b = part.x + part.w - d.src.x;
            if (r[0] < 0 || a < r[0]) r[0] = a;
            if (b > r[1]) r[1] = b;
        }
    }
    SDL_Renderer* ren = Renderer();
    SDL_Rect limit{0, 0, g.targetW, g.targetH};
    const bool clipped = SDL_RenderIsClipEnabled(ren) == SDL_TRUE;
    SDL_Rect kept{0, 0, 0, 0};
    if (clipped) {
        SDL_RenderGetClipRect(ren, &kept);
        if (!SDL_IntersectRect(&limit, &kept, &limit)) return true;
    }
    const double sx = static_cast<double>(d.dst.w) / d.src.w, sy = static_cast<double>(d.dst.h) / d.src.h;
    const bool flipX = (d.flip & SDL_FLIP_HORIZONTAL) != 0, flipY = (d.flip & SDL_FLIP_VERTICAL) != 0;
    const int top = std::max(limit.y, static_cast<int>(std::floor(d.dst.y)) - 1);
    const int bottom = std::min(limit.y + limit.h, static_cast<int>(std::ceil(d.dst.y + d.dst.h)) + 1);
    SDL_Rect pending{0, 0, 0, 0}; // bands joined, not drawn yet
    const auto draw = [&] {
        if (pending.w <= 0) return;
        SDL_RenderSetClipRect(ren, &pending);
        if (d.flip == 0) SDL_RenderCopyF(ren, d.tex, &d.src, &d.dst);
        else SDL_RenderCopyExF(ren, d.tex, &d.src, &d.dst, 0.0, &d.centre, static_cast<SDL_RendererFlip>(d.flip));
    };
    for (int r0 = top; r0 < bottom; r0 += kBandRows) {
        const int r1 = std::min(bottom, r0 + kBandRows);
        // The source rows these target rows may take, a row more each way.
        double t0 = (r0 + 0.5 - d.dst.y) / sy - 1, t1 = (r1 - 0.5 - d.dst.y) / sy + 1;
        if (flipY) {
            const double m = d.src.h - t1;
            t1 = d.src.h - t0;
            t0 = m;
        }
        const int v0 = std::max(0, static_cast<int>(std::floor(t0))), v1 = std::min(d.src.h - 1, static_cast<int>(std::floor(t1)));
        int a = -1, b = -1;
        for (int v = v0; v <= v1; ++v) {
            const int* rr = &rows[static_cast<std::size_t>(v) * 2];
            if (rr[0] < 0) continue;
            a = a < 0 ? rr[0] : std::min(a, rr[0]);
            b = std::max(b, rr[1]);
        }
        if (a < 0) continue;
        // Those columns' place, a texel and two pixels wider each way.
        double u0 = a - 1, u1 = b + 1;
        if (flipX) {
            const double m = d.src.w - u1;
            u1 = d.src.w - u0;
            u0 = m;
        }
        const int x1 = static_cast<int>(std::floor(d.dst.x + u0 * sx)) - 2, x2 = static_cast<int>(std::ceil(d.dst.x + u1 * sx)) + 2;
        const SDL_Rect place{x1, r0, x2 - x1, r1 - r0};
        SDL_Rect clip;
        if (!SDL_IntersectRect(&place, &limit, &clip)) continue;
        if (pending.w > 0 && clip.y == pending.y + pending.h) {
            const int j1 = std::min(pending.x, clip.x), j2 = std::max(pending.x + pending.w, clip.x + clip.w);
            const long added = static_cast<long>(j2 - j1) * (pending.h + clip.h) - static_cast<long>(pending.w) * pending.h -
                               static_cast<long>(clip.w) * clip.h;
            if (added <= kMergePixels) {
                pending = SDL_Rect{j1, pending.y, j2 - j1, pending.h + clip.h};
                continue;
            }
        }
        draw();
        pending = clip;
    }
    draw();
    SDL_RenderSetClipRect(ren, clipped ? &kept : nullptr);
    return true;
}

// A blit passes SDL's clip by: under a clipped mask it goes over the clip's
// part alone, as SDL's copy would.
bool BlitsCopy(const HeldDraw& d) {
    const Gfx& g = G();
    SDL_Rect src = d.src;
    SDL_Rect to{static_cast<int>(d.dst.x), static_cast<int>(d.dst.y), src.w, src.h};
    if (g.maskClip) {
        SDL_Rect in;
        if (!SDL_IntersectRect(&to, &g.maskBox, &in)) return true;
        src = SDL_Rect{src.x + in.x - to.x, src.y + in.y - to.y, in.w, in.h};
        to = in;
    }
    return BlitOntoTarget(*d.img, d.tex, src, to.x, to.y);
}

// True when d, held right after `last`, changes no pixel `last` left: an
// opaque picture blended over its own copy in the same place (the title's
// sky at the glow's strength), or a picture whose pixels are each opaque or
// clear blended again, unscaled, where it was just blended (a window's frame).
bool Repeats(const HeldDraw& d, const HeldDraw& last) {
    if (d.img == nullptr || d.img != last.img || d.img->target || d.blend != SDL_BLENDMODE_BLEND || d.r != 255 ||
        d.g != 255 || d.b != 255 || last.r != 255 || last.g != 255 || last.b != 255 || d.angle != 0.0 ||
        last.angle != 0.0 || d.flip != last.flip || !SDL_RectEquals(&d.src, &last.src) || d.dst.x != last.dst.x ||
        d.dst.y != last.dst.y || d.dst.w != last.dst.w || d.dst.h != last.dst.h)
        return false;
    if (last.blend == SDL_BLENDMODE_NONE)
        return G().targetOpaque && (!d.img->hasAlpha || d.tex == d.img->opaqueTex);
    return last.blend == SDL_BLENDMODE_BLEND && last.tex == d.tex && d.tex == d.img->tex && last.a == 255 &&
           d.a == 255 && d.dst.w == static_cast<float>(d.src.w) && d.dst.h == static_cast<float>(d.src.h) &&
           !d.img->pixels.empty() && OpaqueOrClear(*d.img);
}

} // namespace

bool HoldsDraws() {
    const Gfx& g = G();
    return !g.software && g.shortcuts && !g.maskTest && !g.maskClip;
}

void HoldDraw(const HeldDraw& d) {
    Gfx& g = G();
    if (g.shortcuts && !g.held.empty() && Repeats(d, g.held.back())) return;
    const SDL_Rect cover = Replaces(d);
    if (static_cast<long>(cover.w) * cover.h >= kCoverPixels)
        std::erase_if(g.held, [&cover](const HeldDraw& under) { return Inside(under.bounds, cover); });
    if (g.held.size() >= kHeldMax) DrawHeld();
    g.held.push_back(d);
}

void DrawHeld() {
    Gfx& g = G();
    if (g.held.empty()) return;
    std::vector<HeldDraw> held;
    held.swap(g.held);
    for (const HeldDraw& d : held) MakeDraw(d);
    held.clear();
    g.held.swap(held); // keeps its room
}

// The texture a copy of src takes its texels from: a cut picture's sheet's,
// src moved to the cut's place there, while the sheet is as it was cut and
// its texels those the draw's texture holds.
SDL_Texture* CopiedFrom(const HeldDraw& d, SDL_Rect& src) {
    const Image& img = *d.img;
    if (!d.fromSheet || img.sheet <= 0 || !(d.tex == img.tex || (d.tex == img.opaqueTex && !img.hasAlpha))) return d.tex;
    const Image* sheet = LookupImage(img.sheet);
    if (sheet == nullptr || sheet->stamp != img.sheetStamp || sheet->tex == nullptr) return d.tex;
    SDL_SetTextureBlendMode(sheet->tex, d.blend);
    SDL_SetTextureAlphaMod(sheet->tex, d.a);
    SDL_SetTextureColorMod(sheet->tex, d.r, d.g, d.b);
    src.x += img.sheetX;
    src.y += img.sheetY;
    return sheet->tex;
}

void MakeDraw(const HeldDraw& d) {
    SDL_Renderer* ren = Renderer();
    TargetWritten(G().targetTex, &d.bounds);
    if (d.img == nullptr) {
        // Unblended and filled, a clear of the box: a rasterizer on the CPU
        // would shade each pixel of SDL's fill.
        if (G().glBlits && G().shortcuts && d.filled && d.blend == SDL_BLENDMODE_NONE) {
            SDL_Rect box{0, 0, G().targetW, G().targetH};
            if (SDL_RenderIsClipEnabled(ren)) {
                SDL_Rect clip;
                SDL_RenderGetClipRect(ren, &clip);
                if (!SDL_IntersectRect(&box, &clip, &box)) return;
            }
            if (!SDL_IntersectRect(&box, &d.src, &box)) return;
            if (ClearOnTarget(box, d.r, d.g, d.b, d.a)) return;
        }
        SDL_SetRenderDrawBlendMode(ren, d.blend);
        SDL_SetRenderDrawColor(ren, d.r, d.g, d.b, d.a);
        if (d.filled) SDL_RenderFillRect(ren, &d.src);
        else SDL_RenderDrawRect(ren, &d.src);
        return;
    }
    SDL_Texture* tex = d.tex;
    SDL_SetTextureBlendMode(tex, d.blend);
    SDL_SetTextureAlphaMod(tex, d.a);
    SDL_SetTextureColorMod(tex, d.r, d.g, d.b);
    if (UploadsCopy(d)) return;
    if (d.blit && BlitsCopy(d)) return;
    if (d.parts || d.lit) {
        if (d.parts && !d.img->partsMade) MakeVisibleParts(*d.img);
        // Whole times stretched (see DrawQuadGpu), whole numbers here.
        const float sx = d.dst.w / static_cast<float>(d.src.w), sy = d.dst.h / static_cast<float>(d.src.h);
        for (const SDL_Rect& piece : d.lit ? LitParts(*d.img) : d.img->visibleParts) {
            SDL_Rect part;
            if (!SDL_IntersectRect(&d.src, &piece, &part)) continue;
            const SDL_FRect to{d.dst.x + static_cast<float>(part.x - d.src.x) * sx,
                               d.dst.y + static_cast<float>(part.y - d.src.y) * sy, static_cast<float>(part.w) * sx,
                               static_cast<float>(part.h) * sy};
            SDL_RenderCopyF(ren, CopiedFrom(d, part), &part, &to);
        }
        return;
    }
    if (DrawsStretchedParts(d)) return;
    if (d.angle == 0.0 && d.flip == 0) {
        SDL_Rect src = d.src;
        SDL_RenderCopyF(ren, CopiedFrom(d, src), &src, &d.dst);
    } else {
        SDL_RenderCopyExF(ren, tex, &d.src, &d.dst, d.angle, &d.centre, static_cast<SDL_RendererFlip>(d.flip));
    }
}

} // namespace kit::draw
