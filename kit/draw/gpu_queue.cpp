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
} // namespace

bool HoldsDraws() {
    const Gfx& g = G();
    return !g.software && g.shortcuts && !g.maskTest && !g.maskClip;
}

void HoldDraw(const HeldDraw& d) {
    Gfx& g = G();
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

void MakeDraw(const HeldDraw& d) {
    SDL_Renderer* ren = Renderer();
    TargetWritten(G().targetTex, &d.bounds);
    if (d.img == nullptr) {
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
    if (d.parts) {
        if (!d.img->partsMade) MakeVisibleParts(*d.img);
        // Whole times stretched (see DrawQuadGpu), whole numbers here.
        const float sx = d.dst.w / static_cast<float>(d.src.w), sy = d.dst.h / static_cast<float>(d.src.h);
        for (const SDL_Rect& piece : d.img->visibleParts) {
            SDL_Rect part;
            if (!SDL_IntersectRect(&d.src, &piece, &part)) continue;
            const SDL_FRect to{d.dst.x + static_cast<float>(part.x - d.src.x) * sx,
                               d.dst.y + static_cast<float>(part.y - d.src.y) * sy, static_cast<float>(part.w) * sx,
                               static_cast<float>(part.h) * sy};
            SDL_RenderCopyF(ren, tex, &part, &to);
        }
        return;
    }
    if (d.angle == 0.0 && d.flip == 0)
        SDL_RenderCopyF(ren, tex, &d.src, &d.dst);
    else
        SDL_RenderCopyExF(ren, tex, &d.src, &d.dst, d.angle, &d.centre, static_cast<SDL_RendererFlip>(d.flip));
}

} // namespace kit::draw
