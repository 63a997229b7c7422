// The draw target: the back screen and the screen picture drawn on, its
// clears, blend state and brightness, reads and writes of its pixels, and
// the drawing's start-up and shut-down.
#include "kit/draw/draw_state.h"

#include "kit/core/fresh_memory.h"

#include <cstdio>
#include <cstdlib>

namespace kit::draw {
namespace {

// Every read back of the drawing comes through here, to be counted.
bool ReadPixels(const SDL_Rect& r, Uint32 format, std::uint32_t* out, int pitchPixels) {
    DrawHeld();
    ReadyToRead(r);
    ++G().readBacks;
    return SDL_RenderReadPixels(Renderer(), &r, format, out, pitchPixels * 4) == 0;
}

// Clears the whole target to black (transparent for screens with alpha).
void ClearTarget() {
    Gfx& g = G();
    SDL_Renderer* ren = Renderer();
    DrawHeld();
    SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_NONE);
    Uint32 fmt = 0;
    SDL_QueryTexture(g.targetTex, &fmt, nullptr, nullptr, nullptr);
    SDL_SetRenderDrawColor(ren, 0, 0, 0, SDL_ISPIXELFORMAT_ALPHA(fmt) ? 0 : 255);
    SDL_RenderClear(ren);
    TargetWritten(g.targetTex, nullptr);
    NoteUnknown();
}

// Kept over a shut-down, so that a driver can ask once the game ended.
long& UncoveredCount() {
    static long count = 0;
    return count;
}

} // namespace

// At least n pixels of a reused buffer. Growing only: a buffer shrunk for
// a small rectangle would be zeroed again page by page for the next large one.
// What it held is not kept; it at least doubles, so a part that grows a
// little each frame is not made anew each frame.
std::uint32_t* Room(Buffer& v, std::size_t n) {
    if (v.size() < n) {
        if (v.capacity() < n) {
            Buffer grown;
            ReserveMapped(grown, std::max(n, 2 * v.capacity()));
            v.swap(grown);
        }
        v.resize(n);
    }
    return v.data();
}

bool ReadRect(const SDL_Rect& r, std::uint32_t* out, Uint32 format) {
    return ReadPixels(r, format, out, r.w);
}

// The draw target's own format. Pixels read back in it and sent back in it
// are copied row by row instead of converted; the top byte of a target
// without alpha is read by no one, and every CPU loop ignores it.
Uint32 TargetFormat() { return G().targetOpaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888; }

bool ReadTargetRect(const SDL_Rect& r, std::uint32_t* out, int pitchPixels) {
    return ReadPixels(r, TargetFormat(), out, pitchPixels);
}

namespace {

void SendRect(const SDL_Rect& r, const std::uint32_t* src, int pitchPixels);

// Of the boxes a copy still waiting goes over, cuts out r: sent first when
// `send`, or left out when what is put there replaces all of it. Past a
// number of boxes the rest is sent at once.
void CutPending(const SDL_Rect& r, bool send) {
    constexpr std::size_t kPendingBoxes = 32;
    Gfx& g = G();
    const Image* img = g.copyPending;
    if (img == nullptr) return;
    std::vector<SDL_Rect>& rest = g.copyPendingRest;
    rest.clear();
    bool cut = false;
    for (const SDL_Rect& box : g.copyPendingBoxes) {
        SDL_Rect in;
        if (!SDL_IntersectRect(&box, &r, &in)) {
            rest.push_back(box);
            continue;
        }
        cut = true;
        if (send) SendRect(in, img->pixels.data() + static_cast<std::size_t>(in.y) * img->w + in.x, img->w);
        // What is left of the box round `in`: above, below, left, right.
        if (in.y > box.y) rest.push_back(SDL_Rect{box.x, box.y, box.w, in.y - box.y});
        if (in.y + in.h < box.y + box.h) rest.push_back(SDL_Rect{box.x, in.y + in.h, box.w, box.y + box.h - (in.y + in.h)});
        if (in.x > box.x) rest.push_back(SDL_Rect{box.x, in.y, in.x - box.x, in.h});
        if (in.x + in.w < box.x + box.w) rest.push_back(SDL_Rect{in.x + in.w, in.y, box.x + box.w - (in.x + in.w), in.h});
    }
    if (!cut) return;
    g.copyPendingUntouched = false;
    g.copyPendingBoxes.swap(rest);
    if (g.copyPendingBoxes.size() > kPendingBoxes) {
        for (const SDL_Rect& box : g.copyPendingBoxes)
            SendRect(box, img->pixels.data() + static_cast<std::size_t>(box.y) * img->w + box.x, img->w);
        g.copyPendingBoxes.clear();
    }
    if (g.copyPendingBoxes.empty()) g.copyPending = nullptr;
}

} // namespace

void CoverPending(const SDL_Rect& r) { CutPending(r, false); }

void ReadyToRead(const SDL_Rect& r) {
    Gfx& g = G();
    if (g.copyPending != nullptr && SDL_GetRenderTarget(Renderer()) == g.targetTex) CutPending(r, true);
}

// Copies CPU pixels, in the target's format, onto the current target at r,
// replacing what is there.
void UploadRect(const SDL_Rect& r, const std::uint32_t* src, int pitchPixels) {
    if (r.w <= 0 || r.h <= 0) return;
    CutPending(r, false);
    SendRect(r, src, pitchPixels);
}

namespace {

void SendRect(const SDL_Rect& r, const std::uint32_t* src, int pitchPixels) {
    Gfx& g = G();
    if (r.w <= 0 || r.h <= 0) return;
    DrawHeld();
    TargetWritten(g.targetTex, &r);
    // The software renderer's target is a surface in memory: the pixels go
    // straight into it, once, after the draws queued before them.
    if (g.software && g.shortcuts && SDL_RenderFlush(Renderer()) == 0 &&
        SDL_UpdateTexture(g.targetTex, &r, src, pitchPixels * 4) == 0)
        return;
    const int k = g.targetOpaque ? 1 : 0;
    SDL_Texture*& tex = g.upload[k];
    if (!tex || g.uploadW[k] < r.w || g.uploadH[k] < r.h) {
        if (tex) SDL_DestroyTexture(tex);
        g.uploadW[k] = std::max({g.uploadW[k], r.w, kScreenW});
        g.uploadH[k] = std::max({g.uploadH[k], r.h, kScreenH});
        tex = NewTexture(TargetFormat(), SDL_TEXTUREACCESS_STREAMING, g.uploadW[k], g.uploadH[k]);
        if (!tex) {
            g.uploadW[k] = g.uploadH[k] = 0;
            return;
        }
    }
    SDL_Rect part{0, 0, r.w, r.h};
    SDL_UpdateTexture(tex, &part, src, pitchPixels * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderCopy(Renderer(), tex, &part, &r);
}

} // namespace

// Gives the back screen its pixels back after a present that was not
// followed by a full clear.
void RestoreBack() {
    Gfx& g = G();
    if (!g.backStale) return;
    g.backStale = false;
    DrawHeld();
    SDL_SetRenderTarget(Renderer(), g.back);
    SDL_SetTextureBlendMode(g.shown, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(g.shown, 255, 255, 255);
    SDL_SetTextureAlphaMod(g.shown, 255);
    SDL_RenderCopy(Renderer(), g.shown, nullptr, nullptr);
    SDL_SetRenderTarget(Renderer(), g.targetTex);
    TargetWritten(g.back, nullptr);
    NoteRestored();
}

// A read of the back screen over draws left out gets pixels that are not
// the frame's: reported, as a cover that did not come.
void ReadsBackScreen() {
    Gfx& g = G();
    if (g.targetTex != g.back || !(g.hideDraws || g.coverDue)) return;
    g.coverDue = false;
    ++UncoveredCount();
    std::fprintf(stderr, "kit: the back screen was read over draws left out under a cover\n");
}

// Carries out a clear that is still waiting; every road that reads or
// draws on the target comes through here first.
void ResolveClear() {
    Gfx& g = G();
    ResolveClearIn(SDL_Rect{0, 0, g.targetW, g.targetH});
}

void ResolveClearIn(const SDL_Rect& r) {
    Gfx& g = G();
    if (g.targetTex == g.back) RestoreBack();
    CutPending(r, true);
    if (!g.clearPending) return;
    g.clearPending = false;
    ClearTarget();
}

// Each change of target drops SDL's clip: the mask's clip comes back with
// its target.
void SetTarget(SDL_Texture* tex) {
    if (tex != SDL_GetRenderTarget(Renderer())) DrawHeld();
    SDL_SetRenderTarget(Renderer(), tex);
    const Gfx& g = G();
    if (g.maskClip && tex == g.targetTex) SDL_RenderSetClipRect(Renderer(), &g.maskBox);
}

void FlushAll() {
    DrawHeld();
    ResolveClear();
    ComposeMask();
}

void EndMaskedDrawing() {
    DrawHeld();
    ComposeMask();
}

// `clipsExactly`: SDL clips the draw without moving a drawn pixel. A
// stretched or turned copy is resampled when clipped, so it widens the
// snapshot and draws unclipped.
void BeginGpu(bool clipsExactly, const SDL_Rect* bounds, const SDL_Rect* replaced) {
    Gfx& g = G();
    DrawHeld();
    if (bounds == nullptr) {
        ResolveClear();
    } else if (replaced == nullptr || g.copyPending == nullptr) {
        ResolveClearIn(*bounds);
    } else {
        // Only the ring of bounds round the replaced box.
        const SDL_Rect& b = *bounds;
        const SDL_Rect& r = *replaced;
        const SDL_Rect ring[4] = {{b.x, b.y, b.w, r.y - b.y},
                                  {b.x, r.y + r.h, b.w, b.y + b.h - (r.y + r.h)},
                                  {b.x, r.y, r.x - b.x, r.h},
                                  {r.x + r.w, r.y, b.x + b.w - (r.x + r.w), r.h}};
        for (const SDL_Rect& part : ring)
            if (part.w > 0 && part.h > 0) ResolveClearIn(part);
        ResolveClearIn(SDL_Rect{0, 0, 0, 0});
    }
    FlushCpu();
    if (g.maskTest) TakeSnapshot(!clipsExactly, bounds);
}

} // namespace kit::draw

namespace kit {

using namespace draw;

bool GfxStartUp() {
    Gfx& g = G();
    g = Gfx{};
    UncoveredCount() = 0;
    g.back = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kScreenW, kScreenH);
    if (!g.back) return false;
    g.shown = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kScreenW, kScreenH);
    if (!g.shown) return false;
    g.targetTex = g.back;
    SDL_RendererInfo info{};
    g.software = SDL_GetRendererInfo(Renderer(), &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    g.mask.assign(static_cast<std::size_t>(kScreenW) * kScreenH, 255);
    if (!g.software) {
        g.snapTex = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kScreenW, kScreenH);
        g.maskAlpha = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenW, kScreenH);
        // The mask's alpha replaces snapTex's, its colours stay.
        const SDL_BlendMode alphaOnly =
            SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                       SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD);
        g.gpuMask = g.snapTex && g.maskAlpha && SDL_SetTextureBlendMode(g.maskAlpha, alphaOnly) == 0;
        // OpenGL takes one operation for colour and alpha: the alpha's
        // factors keep the target's.
        g.subtractBlend = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE,
                                                     SDL_BLENDOPERATION_REV_SUBTRACT, SDL_BLENDFACTOR_ZERO,
                                                     SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_REV_SUBTRACT);
        g.gpuSubtract = SDL_SetRenderDrawBlendMode(Renderer(), g.subtractBlend) == 0;
        if (g.snapTex) SDL_SetTextureScaleMode(g.snapTex, SDL_ScaleModeNearest);
        if (g.maskAlpha) SDL_SetTextureScaleMode(g.maskAlpha, SDL_ScaleModeNearest);
        StartGlBlits();
        for (SDL_Texture* tex : {g.back, g.shown, g.snapTex, g.maskAlpha}) StoreInWindowOrder(tex);
    }
    SetTarget(g.back);
    SDL_SetRenderDrawBlendMode(Renderer(), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 255);
    SDL_RenderClear(Renderer());
    return true;
}

void GfxShutDown() {
    Gfx& g = G();
    g.held.clear();
    ForgetBatch();
    StopDrawThreads();
    if (Renderer()) {
        StopGlBlits();
        SetTarget(nullptr);
        if (g.back) SDL_DestroyTexture(g.back);
        if (g.shown) SDL_DestroyTexture(g.shown);
        if (g.snapTex) SDL_DestroyTexture(g.snapTex);
        if (g.maskAlpha) SDL_DestroyTexture(g.maskAlpha);
        for (SDL_Texture* t : g.upload)
            if (t) SDL_DestroyTexture(t);
        for (const Gfx::SpareScreen& spare : g.spares) SDL_DestroyTexture(spare.tex);
        ReleaseOverlayRows();
    }
    g = Gfx{};
    g.targetTex = nullptr;
}

void SetDrawShortcuts(bool on) {
    if (IsStarted() && Renderer()) FlushAll();
    G().shortcuts = on;
}

// ---- kit_internal.h drawing access ----
// True when a draw on the target is to be left out: it lies under a cover
// still to come. Otherwise the first use of the back screen after hidden
// draws settles their cover, which `covers` says whether it is.
bool HiddenDraw(bool covers) {
    Gfx& g = G();
    if (g.targetTex != g.back) return false;
    if (g.hideDraws) return true;
    if (!g.coverDue) return false;
    g.coverDue = false;
    if (!covers) {
        ++UncoveredCount();
        std::fprintf(stderr, "kit: draws were left out under a cover that did not come; this frame misses them\n");
    }
    return false;
}

SDL_Texture* BackScreenTexture() {
    RestoreBack();
    return G().back;
}
SDL_Texture* DrawTargetTexture() { return G().targetTex; }
int DrawTargetHandle() { return G().targetHandle; }
void DrawTargetSize(int* w, int* h) {
    if (w) *w = G().targetW;
    if (h) *h = G().targetH;
}

bool FlushPendingDraws(const SDL_Rect* bounds) {
    if (!IsStarted() || !Renderer()) return false;
    BeginGpu(true, bounds);
    TargetWritten(G().targetTex, bounds);
    if (bounds) NoteDrawn(*bounds);
    else NoteUnknown();
    return true;
}

bool ApplyBlendToTexture(SDL_Texture* texture, int r, int g, int b) {
    Gfx& s = G();
    if (!texture) return false;
    SDL_BlendMode bm = SDL_BLENDMODE_BLEND;
    int alpha = 255;
    switch (s.mode) {
    case KitBlendAlpha: alpha = s.param; break;
    case KitBlendAdd: bm = SDL_BLENDMODE_ADD; alpha = s.param; break;
    case KitBlendMul:
        bm = SDL_BLENDMODE_MUL;
        r = r * s.param / 255;
        g = g * s.param / 255;
        b = b * s.param / 255;
        break;
    case KitBlendSub: return false;
    default: break;
    }
    SDL_SetTextureBlendMode(texture, bm);
    SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(alpha));
    SDL_SetTextureColorMod(texture, static_cast<Uint8>(Clamp255(r)), static_cast<Uint8>(Clamp255(g)),
                           static_cast<Uint8>(Clamp255(b)));
    return true;
}

} // namespace kit

using namespace kit;
using namespace kit::draw;

// ---- Drawing ----
int KitSetDrawTarget(int handle) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    SDL_Texture* tex;
    int w, h;
    if (handle == KitBackScreen) {
        tex = g.back;
        w = kScreenW;
        h = kScreenH;
    } else {
        Image* img = LookupImage(handle);
        if (!img || !img->screen) return -1;
        img->opaqueNow = false; // what is drawn on it next may not be
        PixelsChanged(img);
        tex = img->tex;
        w = img->w;
        h = img->h;
    }
    if (tex != g.targetTex) {
        FlushAll();
        g.targetTex = tex;
        g.targetW = w;
        g.targetH = h;
        Uint32 fmt = 0;
        SDL_QueryTexture(tex, &fmt, nullptr, nullptr, nullptr);
        g.targetOpaque = !SDL_ISPIXELFORMAT_ALPHA(fmt);
    }
    g.targetHandle = handle;
    SetTarget(tex);
    return 0;
}

int KitClearDrawTarget(const void* rect) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    if (HiddenDraw(!rect && !g.maskTest)) return 0;
    // A full clear makes the stale back screen's pixels moot.
    if (!rect && g.targetTex == g.back && g.shortcuts && !g.maskTest) g.backStale = false;
    // So is a copy still waiting.
    if (!rect && g.shortcuts && !g.maskTest) g.copyPending = nullptr;
    FlushAll();
    if (!rect) {
        // Screens with alpha clear to transparent, the rest to black.
        if (g.shortcuts && !g.maskTest) {
            g.clearPending = true;
            TargetWritten(g.targetTex, nullptr);
        } else {
            ClearTarget();
        }
    } else {
        SDL_Renderer* ren = Renderer();
        SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_NONE);
        Uint32 fmt = 0;
        SDL_QueryTexture(g.targetTex, &fmt, nullptr, nullptr, nullptr);
        SDL_SetRenderDrawColor(ren, 0, 0, 0, SDL_ISPIXELFORMAT_ALPHA(fmt) ? 0 : 255);
        // {left, top, right, bottom}
        const int* r = static_cast<const int*>(rect);
        SDL_Rect rr{std::min(r[0], r[2]), std::min(r[1], r[3]), std::abs(r[2] - r[0]), std::abs(r[3] - r[1])};
        SDL_RenderFillRect(ren, &rr);
        TargetWritten(g.targetTex, &rr);
        NoteDrawn(rr);
    }
    return 0;
}

int KitGetDrawTarget() { return G().targetHandle; }

int KitDrawTargetIsCleared() { return IsStarted() && G().clearPending ? 1 : 0; }

int KitSetBlendMode(int mode, int param) {
    if (mode < KitBlendNone || mode > KitBlendMul) return -1;
    Gfx& g = G();
    // Leaving subtract ends its batch; the next GPU draw would do it anyway.
    g.mode = mode;
    g.param = Clamp255(param);
    return 0;
}

int KitGetBlendMode(int* mode, int* param) {
    if (mode) *mode = G().mode;
    if (param) *param = G().param;
    return 0;
}

int KitSetBrightness(int r, int g, int b) {
    G().br = Clamp255(r);
    G().bg = Clamp255(g);
    G().bb = Clamp255(b);
    return 0;
}

int KitHideBackScreenDraws(int on) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    // A clear or copy back still waiting stays so: nothing reaches the back
    // screen until the cover, whose backdrop mostly makes it moot.
    if (on && !g.hideDraws) {
        DrawHeld();
        ComposeMask();
    }
    if (!on && g.hideDraws) g.coverDue = true;
    g.hideDraws = on != 0;
    return 0;
}

long KitUncoveredHiddenDraws() { return UncoveredCount(); }

int KitPrepareFrameBufferPiece() {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    const std::size_t screen = static_cast<std::size_t>(kScreenW) * kScreenH;
    g.readBackOf = nullptr;
    for (Buffer* v : {&g.cpu, &g.readBack, &g.composed, &g.snap}) {
        // Written through once now: under a hypervisor even mapped pages
        // cost microseconds each at their first write, which the first
        // dialog's read back of the screen paid (4 ms).
        const bool fresh = v->capacity() < screen;
        std::uint32_t* px = Room(*v, screen);
        if (!fresh) continue;
        std::fill_n(px, screen, 0u);
        return 1;
    }
    if (!g.blurPrepared) {
        PrepareBlurWork(g.blurWork, kScreenW, kScreenH);
        g.blurPrepared = true;
        return 1;
    }
    // The first backdrop captures take them (see MakeTargetImage).
    if (g.spares.size() < kPreparedScreens && Renderer()) {
        SDL_Texture* tex = NewTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kScreenW, kScreenH);
        if (tex) {
            g.spares.push_back(Gfx::SpareScreen{tex, true});
            return 1;
        }
    }
    return 0;
}

int KitPrepareFrameBuffers() {
    int piece = 0;
    while ((piece = KitPrepareFrameBufferPiece()) == 1) {
    }
    return piece;
}
