// Kit drawing: pictures, draw targets, blend modes, brightness, the screen
// mask and presenting the back screen.
//
// Everything is drawn with SDL's built-in blend modes, so the software
// renderer gives the same pixels as a GPU one. Two things SDL's built-in
// modes cannot do are done on the CPU on the software renderer, and with
// custom blends on a GPU: subtractive blending (consecutive subtract draws
// are batched on a copy of the target and written back once) and the mask
// (the hidden pixels are restored from a snapshot taken when drawing began).
#include "kit/kit.h"
#include "kit/draw/blur.h"
#include "kit/kit_gfx.h"
#include "kit/kit_internal.h"
#include "kit/sound/sound_internal.h"
#include "kit/core/fresh_memory.h"
#include "kit/draw/soft_bands.h"
#include "kit/draw/soft_blend.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <new>
#include <cstring>

namespace kit {
namespace {

constexpr double kPi = 3.14159265358979323846;

// One step of drawing the mask: a filled rectangle or a picture's pixels.
struct MaskStep {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, visible = 0;
    Image* img = nullptr;
    std::uint32_t version = 0;
    bool operator==(const MaskStep&) const = default;
};

// A mask set before, kept with its visible and hidden boxes.
struct KeptMask {
    std::vector<MaskStep> recipe;
    std::vector<std::uint8_t> mask;
    SDL_Rect maskBox{0, 0, 0, 0}, hiddenBox{0, 0, 0, 0};
    bool boxesValid = false;
    int boxesW = 0, boxesH = 0;
};

// The town's side panel, the talk window's face and the guide panel each
// set their own mask every frame: this many are kept and looked up instead
// of being drawn again.
constexpr std::size_t kKeptMasks = 4;

// Constructs new elements without a value: the buffers below never keep
// what they held, so zeroing them as they grow is only a pass over fresh
// memory.
template <class T>
struct LeftUnset : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = LeftUnset<U>;
    };
    LeftUnset() = default;
    template <class U>
    LeftUnset(const LeftUnset<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
// A reused pixel buffer (see Room).
using Buffer = std::vector<std::uint32_t, LeftUnset<std::uint32_t>>;

// A picture's part tinted, thinned and premultiplied for the CPU copy (see
// DrawQuadSoft), kept with what it was made from.
struct SourcePart {
    const Image* img = nullptr; // none: an empty place
    std::uint32_t version = 0;
    SDL_Rect src{0, 0, 0, 0};
    SoftOp op = SoftOp::Copy;
    int modA = 0, mr = 0, mg = 0, mb = 0;
    bool useAlpha = false;
    Buffer px;
    bool pending = false; // a recorded draw reads px
    long recording = -1;  // px is made by part `job` of this recording (see SoftBatch)
    int job = -1;
};

// The particles an emitter starts together share picture, tint and strength
// through their lives: the parts of this many draws are kept.
constexpr std::size_t kKeptParts = 16;
// Screen-sized textures kept when let go: 3.5 MB each.
constexpr std::size_t kSpareScreens = 3;

// Recorded draws and the part buffers they hold are drawn once they take
// this much memory.
constexpr std::size_t kBatchBytes = std::size_t{16} << 20;

struct Gfx {
    SDL_Texture* back = nullptr;
    // The frame shown last: present swaps it with the back screen, so a
    // dialog's backdrop is the finished frame the player saw, for free.
    // The back screen is then stale until a full clear or, if anything
    // reads or draws on it first, a copy back of the frame shown.
    SDL_Texture* shown = nullptr;
    bool shownValid = false;
    bool backStale = false;
    // Streaming, for CPU results: one in each target format, so that a
    // read-back and its upload are plain copies of rows.
    SDL_Texture* upload[2] = {nullptr, nullptr};
    int uploadW[2] = {0, 0}, uploadH[2] = {0, 0};

    int targetHandle = KitBackScreen;
    SDL_Texture* targetTex = nullptr;
    int targetW = kScreenW, targetH = kScreenH;

    int mode = KitBlendNone;
    int param = 255;

    // A full clear of the target waits for the next drawing: a copy of an
    // opaque picture over the whole target makes it unnecessary.
    bool clearPending = false;
    // Off only in tests that compare the shortcuts with the plain road.
    bool shortcuts = true;
    // The software renderer: turned and stretched pictures are drawn into
    // the CPU copy of the target (SDL would make temporary surfaces for each).
    bool software = false;
    bool targetOpaque = true; // the target has no alpha channel
    int br = 255, bg = 255, bb = 255;
    int loadFlag = 0;

    // Subtract batch: a CPU copy of the whole target.
    bool cpuActive = false;
    Buffer cpu;
    int dirtyX1 = 0, dirtyY1 = 0, dirtyX2 = 0, dirtyY2 = 0; // empty when x1 >= x2
    SDL_Rect cpuValid{0, 0, 0, 0}; // the part of `cpu` read back so far (see CpuNeed)
    Buffer cpuKept; // CPU pixels kept aside over a read back

    // Mask: 255 visible, 0 hidden; the snapshot holds the target's pixels
    // under the hidden area from before masked drawing began.
    std::vector<std::uint8_t> mask;
    bool maskTest = false;
    // Draws on the back screen left out under a cover (see KitHideBackScreenDraws).
    bool hideDraws = false;
    bool coverDue = false;
    bool snapValid = false;
    SDL_Rect snapRect{0, 0, 0, 0};
    Buffer snap;
    Buffer wideSnap; // where a widened snapshot is built
    // While the snapshot covers only the visible part's box, draws are
    // clipped to that box: a small hole in a hidden screen (a face, a
    // panel) then costs a read-back of the hole, not of the screen.
    bool maskClip = false;
    SDL_Rect maskBox{0, 0, 0, 0};   // the visible part's box
    SDL_Rect hiddenBox{0, 0, 0, 0}; // the hidden part's box
    // The boxes above hold for the mask as it is, on a target this size.
    bool boxesValid = false;
    int boxesW = 0, boxesH = 0;
    // The game draws the same mask every frame: a fill of the whole screen
    // and the steps after it are kept as a recipe and carried out only when
    // the mask is used and the recipe differs from the one it holds.
    std::vector<MaskStep> recipe;
    bool recipeWhole = false;       // the recipe starts with a fill of the whole screen
    bool recipePending = false;     // the mask does not hold the recipe yet
    std::vector<MaskStep> applied;  // the recipe the mask holds
    bool appliedValid = false;
    std::vector<KeptMask> kept;     // masks held before, the latest last
    // On a GPU the snapshot stays there: a copy of the target's pixels in
    // snapTex, put back through the mask as alpha (255 where hidden) by a
    // blend, which gives the CPU's select exactly, without a read back.
    // Only on targets without alpha: the blend would change theirs.
    bool gpuMask = false;           // the renderer can do it
    bool snapOnGpu = false;         // the snapshot taken is in snapTex
    SDL_Texture* snapTex = nullptr; // screen size, target
    SDL_Texture* maskAlpha = nullptr; // screen size, streaming
    // On a GPU subtract is a blend of its own (target minus source times
    // alpha, the target's alpha kept), not a CPU batch read back: the
    // effects' turned particles would each read back their box.
    bool gpuSubtract = false;
    SDL_BlendMode subtractBlend = SDL_BLENDMODE_NONE;

    // Reused read-back buffers: a screen-sized allocation for each draw
    // costs more than the draw. They only grow (see Room).
    Buffer readBack;
    // The target picture readBack holds as read, until it is drawn on:
    // a capture faded in over several frames is read back once.
    const Image* readBackOf = nullptr;
    Buffer composed;
    std::vector<std::uint8_t> composeCols; // see ComposeMaskInBands
    BlurWork blurWork;
    // Screen-sized target textures let go, kept for the next ones asked for
    // (at most kSpareScreens): a dialog's backdrop is let go at each close
    // and made again at the next open, a battle makes three screens, and a
    // fresh texture is memory the system zeroes page by page.
    struct SpareScreen {
        SDL_Texture* tex;
        bool alpha;
    };
    std::vector<SpareScreen> spares;
    long readBacks = 0; // see KitReadBacksSinceStart
    SourcePart parts[kKeptParts];
    std::size_t nextPart = 0; // the place the next part made takes
    Buffer partScratch; // a part not kept
    bool scratchPending = false; // a recorded draw reads partScratch
    // Part buffers a recorded draw still reads, replaced by fresh ones for
    // the draws after it; reused once the batch is drawn.
    std::vector<Buffer> retiredParts, spareParts;
    std::size_t retiredBytes = 0;
};

Gfx& G() {
    static Gfx g;
    return g;
}

// Turned and stretched pictures recorded for the CPU copy (see SettleCpu).
SoftBatch& Batch() {
    static SoftBatch batch;
    return batch;
}

int Clamp255(int v) { return std::clamp(v, 0, 255); }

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

// Every read back of the drawing comes through here, to be counted.
bool ReadPixels(const SDL_Rect& r, Uint32 format, std::uint32_t* out, int pitchPixels) {
    ++G().readBacks;
    return SDL_RenderReadPixels(Renderer(), &r, format, out, pitchPixels * 4) == 0;
}

bool ReadRect(const SDL_Rect& r, std::uint32_t* out, Uint32 format = SDL_PIXELFORMAT_ARGB8888) {
    return ReadPixels(r, format, out, r.w);
}

// The draw target's own format. Pixels read back in it and sent back in it
// are copied row by row instead of converted; the top byte of a target
// without alpha is read by no one, and every CPU loop ignores it.
Uint32 TargetFormat() { return G().targetOpaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888; }

bool ReadTargetRect(const SDL_Rect& r, std::uint32_t* out, int pitchPixels) {
    return ReadPixels(r, TargetFormat(), out, pitchPixels);
}

// Copies CPU pixels, in the target's format, onto the current target at r,
// replacing what is there.
void UploadRect(const SDL_Rect& r, const std::uint32_t* src, int pitchPixels) {
    Gfx& g = G();
    if (r.w <= 0 || r.h <= 0) return;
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
        tex = SDL_CreateTexture(Renderer(), TargetFormat(), SDL_TEXTUREACCESS_STREAMING, g.uploadW[k], g.uploadH[k]);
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

// Clears the whole target to black (transparent for screens with alpha).
void ClearTarget() {
    Gfx& g = G();
    SDL_Renderer* ren = Renderer();
    SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_NONE);
    Uint32 fmt = 0;
    SDL_QueryTexture(g.targetTex, &fmt, nullptr, nullptr, nullptr);
    SDL_SetRenderDrawColor(ren, 0, 0, 0, SDL_ISPIXELFORMAT_ALPHA(fmt) ? 0 : 255);
    SDL_RenderClear(ren);
}

// Gives the back screen its pixels back after a present that was not
// followed by a full clear.
void RestoreBack() {
    Gfx& g = G();
    if (!g.backStale) return;
    g.backStale = false;
    SDL_SetRenderTarget(Renderer(), g.back);
    SDL_SetTextureBlendMode(g.shown, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(g.shown, 255, 255, 255);
    SDL_SetTextureAlphaMod(g.shown, 255);
    SDL_RenderCopy(Renderer(), g.shown, nullptr, nullptr);
    SDL_SetRenderTarget(Renderer(), g.targetTex);
}

// Kept over a shut-down, so that a driver can ask once the game ended.
long& UncoveredCount() {
    static long count = 0;
    return count;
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
    if (g.targetTex == g.back) RestoreBack();
    if (!g.clearPending) return;
    g.clearPending = false;
    ClearTarget();
}

// Lets the part buffers the recorded draws read be changed again.
void ReleaseParts() {
    Gfx& g = G();
    for (SourcePart& p : g.parts) p.pending = false;
    g.scratchPending = false;
    // Kept for the next batch: a fresh buffer for each particle's part is
    // an allocation and a page fault.
    for (auto& v : g.retiredParts) g.spareParts.push_back(std::move(v));
    g.retiredParts.clear();
    g.retiredBytes = 0;
}

// Draws the recorded pictures into the CPU copy. Every other road that
// reads or writes the copy, or ends the batch, comes through here first.
void SettleCpu() {
    Gfx& g = G();
    if (Batch().Empty()) return;
    Batch().Draw(g.cpu.data(), g.targetW, g.targetH);
    ReleaseParts();
}

// Drops the recorded draws, and the kept parts they were to make.
void ForgetBatch() {
    Batch().Clear();
    for (SourcePart& p : G().parts)
        if (p.pending) p.img = nullptr;
    ReleaseParts();
}

void FlushCpu() {
    Gfx& g = G();
    if (!g.cpuActive) return;
    SettleCpu();
    g.cpuActive = false;
    if (g.dirtyX1 >= g.dirtyX2 || g.dirtyY1 >= g.dirtyY2) return;
    SDL_Rect r{g.dirtyX1, g.dirtyY1, g.dirtyX2 - g.dirtyX1, g.dirtyY2 - g.dirtyY1};
    UploadRect(r, g.cpu.data() + static_cast<std::size_t>(r.y) * g.targetW + r.x, g.targetW);
}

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

// Each change of target drops SDL's clip: the mask's clip comes back with
// its target.
void SetTarget(SDL_Texture* tex) {
    SDL_SetRenderTarget(Renderer(), tex);
    const Gfx& g = G();
    if (g.maskClip && tex == g.targetTex) SDL_RenderSetClipRect(Renderer(), &g.maskBox);
}

// Copies a box of the target into the same box of snapTex.
void SnapOnGpu(const SDL_Rect& r) {
    Gfx& g = G();
    if (r.w <= 0 || r.h <= 0) return;
    SDL_SetRenderTarget(Renderer(), g.snapTex);
    SDL_SetTextureBlendMode(g.targetTex, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(g.targetTex, 255, 255, 255);
    SDL_SetTextureAlphaMod(g.targetTex, 255);
    SDL_RenderCopy(Renderer(), g.targetTex, &r, &r);
    SetTarget(g.targetTex);
}

// Takes the snapshot of the hidden pixels masked drawing may touch. A GPU
// draw is clipped to the visible part's box, so the hidden pixels inside
// it are enough; a CPU batch writes rows of the target back whole, so
// `whole` widens the snapshot to every hidden pixel (those outside the box
// have not changed, the clip kept them).
void TakeSnapshot(bool whole) {
    Gfx& g = G();
    if (g.snapValid && (!g.maskClip || !whole)) return;
    if (!g.snapValid) {
        SyncMask();
        int w = std::min(g.targetW, kScreenW), h = std::min(g.targetH, kScreenH);
        if (!g.boxesValid || g.boxesW != w || g.boxesH != h) FindMaskBoxes(w, h);
        g.snapValid = true;
        // With nothing visible a clip would be empty, which SDL reads as none.
        g.maskClip = g.shortcuts && !whole && g.maskBox.w > 0 && g.hiddenBox.w > 0 &&
                     (g.maskBox.w < g.hiddenBox.w || g.maskBox.h < g.hiddenBox.h);
        SDL_Rect r = g.hiddenBox;
        if (g.maskClip && !SDL_IntersectRect(&g.hiddenBox, &g.maskBox, &r)) r = SDL_Rect{0, 0, 0, 0};
        g.snapRect = r;
        g.snapOnGpu = g.gpuMask && g.shortcuts && g.targetOpaque;
        if (g.snapOnGpu) {
            SnapOnGpu(r);
        } else {
            std::uint32_t* snap = Room(g.snap, static_cast<std::size_t>(r.w) * r.h);
            if (r.w > 0 && !ReadTargetRect(r, snap, r.w)) g.snapRect = SDL_Rect{0, 0, 0, 0};
        }
        if (g.maskClip) SDL_RenderSetClipRect(Renderer(), &g.maskBox);
        return;
    }
    // Widen a clipped snapshot to the whole hidden box.
    const SDL_Rect old = g.snapRect;
    const SDL_Rect r = g.hiddenBox;
    g.maskClip = false;
    SDL_RenderSetClipRect(Renderer(), nullptr);
    if (g.snapOnGpu) {
        // The clipped box is in snapTex already; the bands round it have
        // not changed since, the clip kept them.
        const SDL_Rect bands[4] = {{r.x, r.y, r.w, old.y - r.y},
                                   {r.x, old.y + old.h, r.w, r.y + r.h - (old.y + old.h)},
                                   {r.x, old.y, old.x - r.x, old.h},
                                   {old.x + old.w, old.y, r.x + r.w - (old.x + old.w), old.h}};
        for (const SDL_Rect& band : bands) SnapOnGpu(band);
        g.snapRect = r;
        return;
    }
    std::uint32_t* wide = Room(g.wideSnap, static_cast<std::size_t>(r.w) * r.h);
    if (r.w <= 0 || !ReadTargetRect(r, wide, r.w)) {
        g.snapRect = SDL_Rect{0, 0, 0, 0};
        return;
    }
    for (int y = 0; y < old.h; ++y)
        std::copy_n(g.snap.data() + static_cast<std::size_t>(y) * old.w, old.w,
                    wide + static_cast<std::size_t>(old.y - r.y + y) * r.w + (old.x - r.x));
    std::swap(g.snap, g.wideSnap);
    g.snapRect = r;
}

// Puts the snapshot's hidden pixels in r back on the GPU: the mask goes into
// snapTex's alpha (255 hidden, 0 shown), and snapTex is blended over the target.
void ComposeMaskOnGpu(const SDL_Rect& r) {
    Gfx& g = G();
    std::uint32_t* alpha = Room(g.composed, static_cast<std::size_t>(r.w) * r.h);
    for (int y = 0; y < r.h; ++y) {
        const std::uint8_t* __restrict m = g.mask.data() + static_cast<std::size_t>(r.y + y) * kScreenW + r.x;
        std::uint32_t* __restrict out = alpha + static_cast<std::size_t>(y) * r.w;
        for (int x = 0, w = r.w; x < w; ++x) out[x] = m[x] != 0 ? 0u : 0xff000000u;
    }
    const SDL_Rect part{0, 0, r.w, r.h};
    SDL_UpdateTexture(g.maskAlpha, &part, alpha, r.w * 4);
    SDL_SetRenderTarget(Renderer(), g.snapTex);
    SDL_RenderCopy(Renderer(), g.maskAlpha, &part, &r);
    SetTarget(g.targetTex);
    SDL_SetTextureBlendMode(g.snapTex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(g.snapTex, 255, 255, 255);
    SDL_SetTextureAlphaMod(g.snapTex, 255);
    SDL_RenderCopy(Renderer(), g.snapTex, &r, &r);
}

// The software renderer's compose over rows y1..y2 of the snapshot's box:
// band by band, over the runs of columns holding a hidden pixel (runs
// closer than a gap joined), so a window-shaped mask costs its edges, not
// its rows. Reads back from memory are cheap there; the compose counts as
// one. A run hidden throughout is sent back without being read.
void ComposeMaskInBands(int y1, int y2) {
    Gfx& g = G();
    constexpr int kBand = 16, kGap = 64;
    const SDL_Rect& r = g.snapRect;
    ++g.readBacks;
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
            const SDL_Rect part{r.x + a, by, b - a, ey - by};
            const std::uint32_t* kept = g.snap.data() + static_cast<std::size_t>(by - r.y) * r.w + a;
            if (!mixed) {
                UploadRect(part, kept, r.w);
                continue;
            }
            std::uint32_t* now = Room(g.composed, static_cast<std::size_t>(part.w) * part.h);
            if (SDL_RenderReadPixels(Renderer(), &part, TargetFormat(), now, part.w * 4) != 0) return;
            for (int y = 0; y < part.h; ++y)
                SoftKeepHidden(now + static_cast<std::size_t>(y) * part.w, kept + static_cast<std::size_t>(y) * r.w,
                               g.mask.data() + static_cast<std::size_t>(by + y) * kScreenW + part.x, part.w);
            UploadRect(part, now, part.w);
        }
    }
}

// Puts the hidden pixels back as they were when masked drawing began.
void ComposeMask() {
    Gfx& g = G();
    FlushCpu();
    if (!g.snapValid) return;
    g.snapValid = false;
    if (g.maskClip) {
        g.maskClip = false;
        SDL_RenderSetClipRect(Renderer(), nullptr);
    }
    const SDL_Rect& r = g.snapRect;
    if (r.w <= 0 || r.h <= 0) return;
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
    if (y1 >= y2) return;
    if (g.software && g.shortcuts) {
        ComposeMaskInBands(y1, y2);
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

void FlushAll() {
    ResolveClear();
    ComposeMask();
}

// `clipsExactly`: SDL clips the draw without moving a drawn pixel. A
// stretched or turned copy is resampled when clipped, so it widens the
// snapshot and draws unclipped.
void BeginGpu(bool clipsExactly = true) {
    Gfx& g = G();
    ResolveClear();
    FlushCpu();
    if (g.maskTest) TakeSnapshot(!clipsExactly);
}

// Where CPU drawing may change pixels: under a clipped mask only the
// visible part's box (every pixel outside it is hidden), else the target.
SDL_Rect CpuClip() {
    const Gfx& g = G();
    return g.maskClip ? g.maskBox : SDL_Rect{0, 0, g.targetW, g.targetH};
}

// `clipped`: the caller keeps its pixels inside CpuClip, so a clipped
// mask's snapshot need not widen to every hidden pixel, and only the
// clip's pixels are read back.
void BeginCpu(bool clipped = false) {
    Gfx& g = G();
    if (g.cpuActive) { // a clear always ends the batch first
        if (g.maskTest && !clipped) TakeSnapshot(true);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(g.targetW) * g.targetH;
    Room(g.cpu, n);
    if (g.clearPending && g.shortcuts && !g.maskTest) {
        // The target is about to be cleared: start from the cleared pixels
        // instead of clearing and reading them back.
        g.clearPending = false;
        std::fill_n(g.cpu.begin(), n, g.targetOpaque ? 0xff000000u : 0u);
        g.cpuActive = true;
        g.cpuValid = SDL_Rect{0, 0, g.targetW, g.targetH};
        g.dirtyX1 = g.dirtyY1 = 0;
        g.dirtyX2 = g.targetW;
        g.dirtyY2 = g.targetH;
        return;
    }
    ResolveClear();
    if (g.maskTest) TakeSnapshot(!clipped);
    // Pixels are read back as draws need them: a lone tile costs its own
    // pixels, not the screen's.
    g.cpuValid = SDL_Rect{0, 0, 0, 0};
    g.cpuActive = true;
    g.dirtyX1 = g.targetW;
    g.dirtyY1 = g.targetH;
    g.dirtyX2 = g.dirtyY2 = 0;
}

// Makes the CPU copy hold the target's pixels over x1..x2 x y1..y2 (inside
// the target) before a draw changes them, reading back only what it lacks
// (on the software renderer, all it lacks once it must grow). The copy grows
// as one box; pixels drawn on the CPU are never read over.
bool CpuNeed(int x1, int y1, int x2, int y2) {
    Gfx& g = G();
    const SDL_Rect need{x1, y1, x2 - x1, y2 - y1};
    const SDL_Rect v = g.cpuValid;
    const auto read = [&g](const SDL_Rect& r) {
        return r.w <= 0 || r.h <= 0 ||
               ReadTargetRect(r, g.cpu.data() + static_cast<std::size_t>(r.y) * g.targetW + r.x, g.targetW);
    };
    if (v.w <= 0 || v.h <= 0) {
        if (!read(need)) return false;
        g.cpuValid = need;
        return true;
    }
    if (x1 >= v.x && y1 >= v.y && x2 <= v.x + v.w && y2 <= v.y + v.h) return true;
    SettleCpu();
    if (g.software) {
        // A batch that draws in a second place mostly goes on to draw all
        // over (the effects' particles): the whole target comes in one read,
        // the pixels drawn so far kept aside and put back over it.
        std::uint32_t* kept = Room(g.cpuKept, static_cast<std::size_t>(v.w) * v.h);
        const auto rowOf = [&g, &v](int y) { return g.cpu.data() + static_cast<std::size_t>(v.y + y) * g.targetW + v.x; };
        for (int y = 0; y < v.h; ++y) std::copy_n(rowOf(y), v.w, kept + static_cast<std::size_t>(y) * v.w);
        const SDL_Rect all{0, 0, g.targetW, g.targetH};
        const bool ok = read(all);
        for (int y = 0; y < v.h; ++y) std::copy_n(kept + static_cast<std::size_t>(y) * v.w, v.w, rowOf(y));
        if (!ok) return false;
        g.cpuValid = all;
        return true;
    }
    SDL_Rect u;
    SDL_UnionRect(&v, &need, &u);
    // The union less the box already held: bands above and below, strips beside.
    const SDL_Rect parts[4] = {{u.x, u.y, u.w, v.y - u.y},
                               {u.x, v.y + v.h, u.w, u.y + u.h - (v.y + v.h)},
                               {u.x, v.y, v.x - u.x, v.h},
                               {v.x + v.w, v.y, u.x + u.w - (v.x + v.w), v.h}};
    for (const SDL_Rect& r : parts)
        if (!read(r)) return false;
    g.cpuValid = u;
    return true;
}

void MarkDirty(int x1, int y1, int x2, int y2) {
    Gfx& g = G();
    g.dirtyX1 = std::min(g.dirtyX1, x1);
    g.dirtyY1 = std::min(g.dirtyY1, y1);
    g.dirtyX2 = std::max(g.dirtyX2, x2);
    g.dirtyY2 = std::max(g.dirtyY2, y2);
}

// dst - src x a, per channel, flooring at 0; a on 0..255. Alpha stays.
inline std::uint32_t Subtract(std::uint32_t dst, int r, int gr, int b, int a) {
    int dr = static_cast<int>((dst >> 16) & 255) - (r * a + 127) / 255;
    int dg = static_cast<int>((dst >> 8) & 255) - (gr * a + 127) / 255;
    int db = static_cast<int>(dst & 255) - (b * a + 127) / 255;
    return (dst & 0xff000000u) | (static_cast<std::uint32_t>(std::max(dr, 0)) << 16) |
           (static_cast<std::uint32_t>(std::max(dg, 0)) << 8) | static_cast<std::uint32_t>(std::max(db, 0));
}

// src x a + dst x (255 - a), rounded per channel; a on 0..255. The blend of
// SDL's software blitters truncates twice (the premultiplied source, then the
// thinned target), so a captured screen blended over itself again and again
// (the blurred backdrops) drifts darker and towards blue; this does not.
inline std::uint32_t Mix(std::uint32_t dst, int r, int gr, int b, int a) {
    const int k = 255 - a;
    const int dr = (r * a + static_cast<int>((dst >> 16) & 255) * k + 127) / 255;
    const int dg = (gr * a + static_cast<int>((dst >> 8) & 255) * k + 127) / 255;
    const int db = (b * a + static_cast<int>(dst & 255) * k + 127) / 255;
    const int da = a + (static_cast<int>(dst >> 24) * k + 127) / 255;
    return static_cast<std::uint32_t>(da) << 24 | static_cast<std::uint32_t>(dr) << 16 |
           static_cast<std::uint32_t>(dg) << 8 | static_cast<std::uint32_t>(db);
}

// A target picture drawn on, or let go: its pixels are read again.
void ForgetReadBack(const Image* img) {
    if (G().readBackOf == img) G().readBackOf = nullptr;
}

// Pixels of a picture; screen and blank pictures are read back from the GPU.
const std::uint32_t* PixelsOf(Image* img, Buffer& scratch) {
    if (!img->target) return img->pixels.data();
    Gfx& g = G();
    // The draw target changes under draws without a word: never kept.
    const bool keep = &scratch == &g.readBack && img->tex != g.targetTex;
    if (keep && g.readBackOf == img) return scratch.data();
    if (&scratch == &g.readBack) g.readBackOf = nullptr;
    const std::size_t n = static_cast<std::size_t>(img->w) * img->h;
    std::uint32_t* px = Room(scratch, n);
    SetTarget(img->tex);
    SDL_Rect all{0, 0, img->w, img->h};
    bool ok = ReadRect(all, px);
    SetTarget(G().targetTex);
    if (!ok) return nullptr;
    if (!img->hasAlpha)
        for (std::size_t i = 0; i < n; ++i) px[i] |= 0xff000000u;
    if (keep) g.readBackOf = img;
    return px;
}

SDL_Texture* OpaqueTexture(Image* img) {
    if (img->opaqueTex) return img->opaqueTex;
    if (img->pixels.empty()) return img->tex;
    if (!img->hasAlpha) {
        // Every pixel is opaque already: only the format changes.
        img->opaqueTex = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, img->w, img->h);
        if (!img->opaqueTex) return img->tex;
        SDL_UpdateTexture(img->opaqueTex, nullptr, img->pixels.data(), img->w * 4);
        SDL_SetTextureScaleMode(img->opaqueTex, SDL_ScaleModeNearest);
        return img->opaqueTex;
    }
    std::vector<std::uint32_t> p = img->pixels;
    for (auto& v : p) v |= 0xff000000u;
    img->opaqueTex = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, img->w, img->h);
    if (!img->opaqueTex) return img->tex;
    SDL_UpdateTexture(img->opaqueTex, nullptr, p.data(), img->w * 4);
    SDL_SetTextureScaleMode(img->opaqueTex, SDL_ScaleModeNearest);
    return img->opaqueTex;
}

SDL_Rect VisibleBox(const Image& img) {
    if (!img.hasAlpha) return SDL_Rect{0, 0, img.w, img.h};
    int x1 = img.w, y1 = img.h, x2 = 0, y2 = 0;
    for (int y = 0; y < img.h; ++y) {
        const std::uint32_t* row = img.pixels.data() + static_cast<std::size_t>(y) * img.w;
        int first = 0;
        while (first < img.w && (row[first] >> 24) == 0) ++first;
        if (first == img.w) continue;
        int last = img.w - 1;
        while ((row[last] >> 24) == 0) --last;
        x1 = std::min(x1, first);
        x2 = std::max(x2, last + 1);
        y1 = std::min(y1, y);
        y2 = y + 1;
    }
    return x1 < x2 ? SDL_Rect{x1, y1, x2 - x1, y2 - y1} : SDL_Rect{0, 0, 0, 0};
}

// The boxes of VisibleParts: rows are taken in bands, and in each band the
// columns holding a pixel with alpha above 0 make runs; runs closer than a
// gap are joined, since blending a few hidden pixels costs less than one
// more copy. A band with the same runs as the one above lengthens its boxes.
void MakeVisibleParts(Image& img) {
    constexpr int kBand = 4, kGap = 48;
    img.partsMade = true;
    img.visibleParts.clear();
    const SDL_Rect& box = img.visible;
    if (box.w <= 0 || box.h <= 0) return;
    std::vector<std::uint8_t> used(static_cast<std::size_t>(box.w));
    std::vector<SDL_Rect> runs, above;
    std::size_t aboveFirst = 0; // where the band above's boxes start in visibleParts
    for (int y0 = box.y; y0 < box.y + box.h; y0 += kBand) {
        const int y1 = std::min(y0 + kBand, box.y + box.h);
        std::fill(used.begin(), used.end(), std::uint8_t{0});
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* row = img.pixels.data() + static_cast<std::size_t>(y) * img.w + box.x;
            for (int x = 0; x < box.w; ++x) used[static_cast<std::size_t>(x)] |= static_cast<std::uint8_t>((row[x] >> 24) != 0);
        }
        runs.clear();
        for (int x = 0; x < box.w;) {
            if (!used[static_cast<std::size_t>(x)]) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < box.w && used[static_cast<std::size_t>(end)]) ++end;
            if (!runs.empty() && x - (runs.back().x + runs.back().w - box.x) < kGap)
                runs.back().w = box.x + end - runs.back().x;
            else
                runs.push_back(SDL_Rect{box.x + x, y0, end - x, y1 - y0});
            x = end;
        }
        const bool same = !runs.empty() && runs.size() == above.size() &&
                          std::equal(runs.begin(), runs.end(), above.begin(), [](const SDL_Rect& a, const SDL_Rect& b) {
                              return a.x == b.x && a.w == b.w;
                          });
        if (same) {
            for (std::size_t i = 0; i < runs.size(); ++i) img.visibleParts[aboveFirst + i].h += y1 - y0;
            continue;
        }
        aboveFirst = img.visibleParts.size();
        img.visibleParts.insert(img.visibleParts.end(), runs.begin(), runs.end());
        above = runs;
    }
}

// One textured draw: the source part src placed in dst, turned by angle
// degrees (clockwise) about dst's point centre, flipped inside dst.
struct Quad {
    Image* img;
    SDL_Rect src;
    SDL_FRect dst;
    double angle;
    SDL_FPoint centre;
    int flip; // SDL_RendererFlip bits
    bool trans;
};

// Draws a quad into the CPU copy of the target, each pixel combined by
// `combine` (Subtract or Mix) with the picture's colour and alpha.
// With rowMix (the combine is Mix), an opaque untinted picture is mixed a
// row at a time.
template <class Combine>
void DrawQuadCpu(const Quad& q, Combine combine, bool rowMix = false) {
    Gfx& g = G();
    const std::uint32_t* px = PixelsOf(q.img, g.readBack);
    if (!px) return;
    BeginCpu(true);
    if (!g.cpuActive) return;
    const SDL_Rect clip = CpuClip();
    int p = g.param;
    int r0 = g.br, g0 = g.bg, b0 = g.bb;
    bool opaque = !q.trans || !q.img->hasAlpha;
    if (q.angle == 0.0) {
        // Unturned (the tile wipe): source columns and rows looked up once.
        int x1 = std::max(clip.x, static_cast<int>(std::ceil(q.dst.x - 0.5)));
        int y1 = std::max(clip.y, static_cast<int>(std::ceil(q.dst.y - 0.5)));
        int x2 = std::min(clip.x + clip.w, static_cast<int>(std::ceil(q.dst.x + q.dst.w - 0.5)));
        int y2 = std::min(clip.y + clip.h, static_cast<int>(std::ceil(q.dst.y + q.dst.h - 0.5)));
        if (x1 >= x2 || y1 >= y2 || !CpuNeed(x1, y1, x2, y2)) return;
        SettleCpu();
        auto sourceIndex = [](int i, float start, float len, int srcLen, bool flipped) {
            double u = (i + 0.5 - start) * srcLen / len;
            if (flipped) u = srcLen - u;
            return std::clamp(static_cast<int>(u), 0, srcLen - 1);
        };
        static std::vector<int> cols; // kept: no allocation per draw
        cols.resize(static_cast<std::size_t>(x2 - x1));
        for (int x = x1; x < x2; ++x)
            cols[static_cast<std::size_t>(x - x1)] = q.src.x + sourceIndex(x, q.dst.x, q.dst.w, q.src.w, q.flip & SDL_FLIP_HORIZONTAL);
        const bool rows = rowMix && opaque && r0 == 255 && g0 == 255 && b0 == 255 && p > 0 && p < 255;
        for (int y = y1; y < y2; ++y) {
            int v = q.src.y + sourceIndex(y, q.dst.y, q.dst.h, q.src.h, q.flip & SDL_FLIP_VERTICAL);
            const std::uint32_t* srow = px + static_cast<std::size_t>(v) * q.img->w;
            std::uint32_t* drow = g.cpu.data() + static_cast<std::size_t>(y) * g.targetW;
            if (rows) {
                SoftMixRow(drow + x1, srow, cols.data(), x2 - x1, p);
                continue;
            }
            for (int x = x1; x < x2; ++x) {
                std::uint32_t s = srow[cols[static_cast<std::size_t>(x - x1)]];
                int a = ((opaque ? 255 : static_cast<int>(s >> 24)) * p + 127) / 255;
                if (a == 0) continue;
                int sr = (static_cast<int>((s >> 16) & 255) * r0 + 127) / 255;
                int sg = (static_cast<int>((s >> 8) & 255) * g0 + 127) / 255;
                int sb = (static_cast<int>(s & 255) * b0 + 127) / 255;
                drow[x] = combine(drow[x], sr, sg, sb, a);
            }
        }
        MarkDirty(x1, y1, x2, y2);
        return;
    }
    double rad = q.angle * kPi / 180.0;
    double cs = std::cos(rad), sn = std::sin(rad);
    double cx = q.dst.x + q.centre.x, cy = q.dst.y + q.centre.y;
    // Bounding box of the turned rectangle.
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    for (int i = 0; i < 4; ++i) {
        double lx = (i & 1 ? q.dst.x + q.dst.w : q.dst.x) - cx;
        double ly = (i & 2 ? q.dst.y + q.dst.h : q.dst.y) - cy;
        double X = cx + lx * cs - ly * sn, Y = cy + lx * sn + ly * cs;
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    }
    int x1 = std::max(clip.x, static_cast<int>(std::floor(minX))), y1 = std::max(clip.y, static_cast<int>(std::floor(minY)));
    int x2 = std::min(clip.x + clip.w, static_cast<int>(std::ceil(maxX))), y2 = std::min(clip.y + clip.h, static_cast<int>(std::ceil(maxY)));
    if (x1 >= x2 || y1 >= y2 || !CpuNeed(x1, y1, x2, y2)) return;
    SettleCpu();
    bool any = false;
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            double lx = dx * cs + dy * sn + cx - q.dst.x;
            double ly = -dx * sn + dy * cs + cy - q.dst.y;
            if (lx < 0 || ly < 0 || lx >= q.dst.w || ly >= q.dst.h) continue;
            double u = lx * q.src.w / q.dst.w, v = ly * q.src.h / q.dst.h;
            if (q.flip & SDL_FLIP_HORIZONTAL) u = q.src.w - u;
            if (q.flip & SDL_FLIP_VERTICAL) v = q.src.h - v;
            int iu = std::clamp(static_cast<int>(u), 0, q.src.w - 1);
            int iv = std::clamp(static_cast<int>(v), 0, q.src.h - 1);
            std::uint32_t s = px[static_cast<std::size_t>(q.src.y + iv) * q.img->w + q.src.x + iu];
            int a = opaque ? 255 : static_cast<int>(s >> 24);
            a = (a * p + 127) / 255;
            if (a == 0) continue;
            int sr = (static_cast<int>((s >> 16) & 255) * r0 + 127) / 255;
            int sg = (static_cast<int>((s >> 8) & 255) * g0 + 127) / 255;
            int sb = (static_cast<int>(s & 255) * b0 + 127) / 255;
            auto& d = g.cpu[static_cast<std::size_t>(y) * g.targetW + x];
            d = combine(d, sr, sg, sb, a);
            any = true;
        }
    }
    if (any) MarkDirty(x1, y1, x2, y2);
}

// Source column (or row) for each of n target columns of a stretch of len
// source pixels, stepped in 16.16 from half a step as SDL's scaled blit does.
void StretchTable(int n, int len, bool flipped, std::vector<int>& out) {
    out.resize(static_cast<std::size_t>(n));
    const std::uint64_t inc = (static_cast<std::uint64_t>(len) << 16) / static_cast<std::uint64_t>(n);
    std::uint64_t pos = inc / 2;
    for (int i = 0; i < n; ++i, pos += inc) {
        const int v = std::min(static_cast<int>(pos >> 16), len - 1);
        out[static_cast<std::size_t>(flipped ? n - 1 - i : i)] = v;
    }
}

// Whether a quad can be drawn into the CPU copy of the target with the
// software renderer's own arithmetic. Turned, stretched and mirrored
// pictures always are (SDL would build temporary surfaces for each);
// plain copies only while a batch is open, so an odd picture between
// GPU draws costs no read-back. The software renderer cuts a rectangle
// at fractions down to whole pixels, as DrawQuadSoft does.
bool SoftQuad(const Quad& q) {
    const Gfx& g = G();
    if (!g.software || !g.shortcuts || !g.targetOpaque || q.img->target || q.img->pixels.empty()) return false;
    if (g.mode != KitBlendNone && g.mode != KitBlendAlpha && g.mode != KitBlendAdd && g.mode != KitBlendMul) return false;
    // An unmodulated blend of a picture with transparency takes SDL's own
    // approximate blitter; leave it to SDL.
    const bool blend = g.mode == KitBlendAlpha || (g.mode == KitBlendNone && q.trans);
    if (blend && q.trans && q.img->hasAlpha && (g.mode == KitBlendNone || g.param == 255) && g.br == 255 &&
        g.bg == 255 && g.bb == 255)
        return false;
    // A turned multiply goes through SDL's temporary surfaces, which the
    // kit does not repeat.
    const bool turned = q.angle != 0.0 || q.flip != 0;
    if (turned) return g.mode != KitBlendMul;
    if (q.dst.w != static_cast<float>(q.src.w) || q.dst.h != static_cast<float>(q.src.h)) return true;
    return g.cpuActive;
}

// The source part of a quad as SoftSourceRow makes it, over the source
// columns u1..u2 and rows v1..v2; a part of the whole source is kept, and
// taken again by a draw of the same picture, tint and strength. It is made
// by the first recorded draw that reads it (`job`, -1 when made already).
const std::uint32_t* MakeSourcePart(const Quad& q, SoftOp op, int modA, int mr, int mg, int mb, bool useAlpha, int u1,
                                    int u2, int v1, int v2, int& job) {
    Gfx& g = G();
    const bool whole = u1 == 0 && v1 == 0 && u2 == q.src.w && v2 == q.src.h;
    const auto same = [&](const SourcePart& p) {
        return p.img == q.img && p.version == q.img->version && SDL_RectEquals(&p.src, &q.src) && p.op == op &&
               p.modA == modA && p.mr == mr && p.mg == mg && p.mb == mb && p.useAlpha == useAlpha;
    };
    Buffer* out = &g.partScratch;
    bool* pending = &g.scratchPending;
    if (whole) {
        for (SourcePart& p : g.parts)
            if (same(p)) {
                p.pending = true;
                job = p.recording == Batch().Recording() ? p.job : -1;
                return p.px.data();
            }
        SourcePart& p = g.parts[g.nextPart++ % kKeptParts];
        p.img = q.img, p.version = q.img->version, p.src = q.src, p.op = op;
        p.modA = modA, p.mr = mr, p.mg = mg, p.mb = mb, p.useAlpha = useAlpha;
        out = &p.px;
        pending = &p.pending;
    }
    if (*pending) {
        // A recorded draw still reads the buffer: it keeps it until drawn.
        Buffer fresh;
        if (!g.spareParts.empty()) {
            fresh = std::move(g.spareParts.back());
            g.spareParts.pop_back();
        }
        g.retiredBytes += out->capacity() * sizeof(std::uint32_t);
        g.retiredParts.push_back(std::move(*out));
        *out = std::move(fresh);
    }
    *pending = true;
    std::uint32_t* part = Room(*out, static_cast<std::size_t>(q.src.w) * q.src.h);
    SoftPart made;
    made.src = q.img->pixels.data() + static_cast<std::size_t>(q.src.y) * q.img->w + q.src.x;
    made.pitch = q.img->w;
    made.out = part;
    made.w = q.src.w;
    made.u1 = u1, made.u2 = u2, made.v1 = v1, made.v2 = v2;
    made.op = op, made.modA = modA, made.mr = mr, made.mg = mg, made.mb = mb, made.useAlpha = useAlpha;
    job = Batch().AddPart(made);
    if (whole) {
        SourcePart& p = g.parts[(g.nextPart - 1) % kKeptParts];
        p.recording = Batch().Recording();
        p.job = job;
    }
    return part;
}

// The software blit a quad takes in the current mode: its operation, the
// strength and tint its source is modulated by, and whether the source's
// own alpha counts. False when it draws nothing (no strength).
struct SoftMode {
    SoftOp op = SoftOp::Blend;
    int modA = 255, mr = 255, mg = 255, mb = 255;
    bool useAlpha = false;
};

bool SoftModeOf(const Quad& q, SoftMode& m) {
    const Gfx& g = G();
    m = SoftMode{};
    m.mr = g.br, m.mg = g.bg, m.mb = g.bb;
    if (g.mode == KitBlendNone) m.op = q.trans ? SoftOp::Blend : SoftOp::Copy;
    else if (g.mode == KitBlendAlpha) m.modA = g.param;
    else if (g.mode == KitBlendAdd) m.op = SoftOp::Add, m.modA = g.param;
    else m.op = SoftOp::Mul, m.mr = m.mr * g.param / 255, m.mg = m.mg * g.param / 255, m.mb = m.mb * g.param / 255;
    if (m.op != SoftOp::Copy && m.modA == 0) return false;
    m.useAlpha = q.trans && q.img->hasAlpha;
    // Blending at full alpha everywhere gives the source's own pixels.
    if (m.op == SoftOp::Blend && !m.useAlpha && m.modA == 255) m.op = SoftOp::Copy;
    return true;
}

// Draws a picture into the CPU copy of an opaque target as SDL's software
// blits do: colour and alpha modulated, then premultiplied, blended or
// added, all in integer steps. The stretch is SDL's 16.16 stepping; a turn
// samples that stretched picture at each target pixel's centre.
void DrawQuadSoft(const Quad& q) {
    Gfx& g = G();
    // The software renderer places the rectangle on whole pixels.
    const int X0 = static_cast<int>(q.dst.x), Y0 = static_cast<int>(q.dst.y);
    const int W = static_cast<int>(q.dst.w), H = static_cast<int>(q.dst.h);
    if (W <= 0 || H <= 0) return;
    SoftMode mode;
    if (!SoftModeOf(q, mode)) return;
    const SoftOp op = mode.op;
    const int modA = mode.modA, mr = mode.mr, mg = mode.mg, mb = mode.mb;
    const bool useAlpha = mode.useAlpha;

    // Bounds on the target.
    int x1, y1, x2, y2;
    double cs = 1, sn = 0, cx = 0, cy = 0;
    const bool turned = q.angle != 0.0;
    if (!turned) {
        x1 = X0, y1 = Y0, x2 = X0 + W, y2 = Y0 + H;
    } else {
        const double rad = q.angle * kPi / 180.0;
        cs = std::cos(rad), sn = std::sin(rad);
        cx = X0 + static_cast<double>(q.centre.x), cy = Y0 + static_cast<double>(q.centre.y);
        double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
        for (int i = 0; i < 4; ++i) {
            const double lx = (i & 1 ? X0 + W : X0) - cx, ly = (i & 2 ? Y0 + H : Y0) - cy;
            const double X = cx + lx * cs - ly * sn, Y = cy + lx * sn + ly * cs;
            minX = std::min(minX, X), maxX = std::max(maxX, X);
            minY = std::min(minY, Y), maxY = std::max(maxY, Y);
        }
        x1 = static_cast<int>(std::floor(minX)), y1 = static_cast<int>(std::floor(minY));
        x2 = static_cast<int>(std::ceil(maxX)), y2 = static_cast<int>(std::ceil(maxY));
    }
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, g.targetW), y2 = std::min(y2, g.targetH);
    if (x1 >= x2 || y1 >= y2) return;
    // A turned run starts stepping at x1, so a turn is not clipped.
    BeginCpu(!turned);
    if (!g.cpuActive) return;
    if (!turned) {
        const SDL_Rect clip = CpuClip();
        x1 = std::max(x1, clip.x), y1 = std::max(y1, clip.y);
        x2 = std::min(x2, clip.x + clip.w), y2 = std::min(y2, clip.y + clip.h);
        if (x1 >= x2 || y1 >= y2) return;
    }
    if (!CpuNeed(x1, y1, x2, y2)) return;

    static std::vector<int> cols, rows;
    StretchTable(W, q.src.w, q.flip & SDL_FLIP_HORIZONTAL, cols);
    StretchTable(H, q.src.h, q.flip & SDL_FLIP_VERTICAL, rows);
    // The source part modulated (and, to blend or add, premultiplied) once
    // per draw: alpha in the top byte, 0 where nothing is drawn.
    // Unturned, only the source rows and columns the drawn pixels use.
    int u1 = 0, u2 = q.src.w, v1 = 0, v2 = q.src.h;
    if (!turned) {
        const auto [cu1, cu2] = std::minmax_element(cols.begin() + (x1 - X0), cols.begin() + (x2 - X0));
        const auto [rv1, rv2] = std::minmax_element(rows.begin() + (y1 - Y0), rows.begin() + (y2 - Y0));
        u1 = *cu1, u2 = *cu2 + 1, v1 = *rv1, v2 = *rv2 + 1;
    }
    int job = -1;
    const std::uint32_t* px = MakeSourcePart(q, op, modA, mr, mg, mb, useAlpha, u1, u2, v1, v2, job);
    // Recorded, drawn with the rest of the batch (see SoftBatch).
    for (int& r : rows) r *= q.src.w;
    SoftDraw d;
    d.op = op, d.turned = turned, d.px = px, d.part = job;
    d.x1 = x1, d.y1 = y1, d.x2 = x2, d.y2 = y2;
    d.X0 = X0, d.Y0 = Y0, d.W = W, d.H = H;
    d.cs = cs, d.sn = sn, d.cx = cx, d.cy = cy;
    Batch().Add(d, cols.data(), rows.data());
    MarkDirty(x1, y1, x2, y2);
    if (Batch().Bytes() + g.retiredBytes > kBatchBytes) SettleCpu();
    else Batch().Send(g.cpu.data(), g.targetW, g.targetH);
}

// An unmodulated picture with transparency drawn unscaled and unturned at
// whole pixels onto an opaque target, on the software renderer: SDL's
// per-pixel-alpha blit, which the kit's own loop (SoftOverRow) repeats bit
// for bit and four pixels at a step.
bool OverQuad(const Quad& q) {
    const Gfx& g = G();
    if (!g.software || !g.shortcuts || !g.targetOpaque || q.img->target || q.img->pixels.empty() || !q.img->hasAlpha ||
        !q.trans)
        return false;
    if (!(g.mode == KitBlendNone || (g.mode == KitBlendAlpha && g.param == 255)) || g.br != 255 || g.bg != 255 || g.bb != 255)
        return false;
    return q.angle == 0.0 && q.flip == 0 && q.dst.w == static_cast<float>(q.src.w) &&
           q.dst.h == static_cast<float>(q.src.h) && q.dst.x == std::floor(q.dst.x) && q.dst.y == std::floor(q.dst.y);
}

// Draws an OverQuad into the open CPU batch, over the picture's visible box
// only. Only while a batch is open: on its own, the read back and upload of
// the box cost more than SDL's blit saves, the picture's transparent runs
// included.
void DrawQuadOver(const Quad& q) {
    Gfx& g = G();
    SDL_Rect part;
    if (!SDL_IntersectRect(&q.src, &q.img->visible, &part)) return;
    const int X0 = static_cast<int>(q.dst.x) - q.src.x, Y0 = static_cast<int>(q.dst.y) - q.src.y;
    int x1 = std::max(X0 + part.x, 0), y1 = std::max(Y0 + part.y, 0);
    int x2 = std::min(X0 + part.x + part.w, g.targetW), y2 = std::min(Y0 + part.y + part.h, g.targetH);
    if (x1 >= x2 || y1 >= y2) return;
    BeginCpu(true);
    if (!g.cpuActive) return;
    const SDL_Rect clip = CpuClip();
    x1 = std::max(x1, clip.x), y1 = std::max(y1, clip.y);
    x2 = std::min(x2, clip.x + clip.w), y2 = std::min(y2, clip.y + clip.h);
    if (x1 >= x2 || y1 >= y2 || !CpuNeed(x1, y1, x2, y2)) return;
    SettleCpu();
    for (int y = y1; y < y2; ++y)
        SoftOverRow(g.cpu.data() + static_cast<std::size_t>(y) * g.targetW + x1,
                    q.img->pixels.data() + static_cast<std::size_t>(y - Y0) * q.img->w + (x1 - X0), x2 - x1);
    MarkDirty(x1, y1, x2, y2);
}

// True when the quad, unturned, lies over every pixel of the target.
bool CoversTarget(const Quad& q) {
    const Gfx& g = G();
    return q.angle == 0.0 && q.dst.x <= 0.0f && q.dst.y <= 0.0f && q.dst.x == std::floor(q.dst.x) &&
           q.dst.y == std::floor(q.dst.y) && q.dst.w == std::floor(q.dst.w) && q.dst.h == std::floor(q.dst.h) &&
           q.dst.x + q.dst.w >= static_cast<float>(g.targetW) && q.dst.y + q.dst.h >= static_cast<float>(g.targetH);
}

void DrawQuadGpu(const Quad& q) {
    Gfx& g = G();
    SDL_Texture* tex = q.img->tex;
    SDL_BlendMode bm = SDL_BLENDMODE_BLEND;
    int alpha = 255;
    int r = g.br, gr = g.bg, b = g.bb;
    switch (g.mode) {
    case KitBlendNone:
        bm = q.trans ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
        break;
    case KitBlendAlpha:
        alpha = g.param;
        break;
    case KitBlendAdd:
        bm = SDL_BLENDMODE_ADD;
        alpha = g.param;
        break;
    case KitBlendMul:
        bm = SDL_BLENDMODE_MUL;
        r = r * g.param / 255;
        gr = gr * g.param / 255;
        b = b * g.param / 255;
        break;
    case KitBlendSub:
        bm = g.subtractBlend;
        alpha = g.param;
        break;
    default:
        break;
    }
    // Without transparency the picture's alpha must not thin it out.
    if (!q.trans && g.mode != KitBlendNone && q.img->hasAlpha) tex = OpaqueTexture(q.img);
    // Blending a picture with no transparent pixel at full opacity gives
    // its own pixels: copy it instead.
    const bool opaqueSource = !q.img->hasAlpha || tex == q.img->opaqueTex || q.img->opaqueNow;
    if (g.shortcuts && bm == SDL_BLENDMODE_BLEND && alpha == 255 && opaqueSource) bm = SDL_BLENDMODE_NONE;
    // A copy of a picture without transparency from a texture in the
    // target's format is a copy of rows, not a conversion of pixels.
    if (g.shortcuts && bm == SDL_BLENDMODE_NONE && !q.img->hasAlpha && !q.img->target) tex = OpaqueTexture(q.img);
    // A copy over the whole target replaces a clear that is still waiting.
    if (g.shortcuts && bm == SDL_BLENDMODE_NONE && g.clearPending && !g.maskTest && CoversTarget(q))
        g.clearPending = false;
    BeginGpu(q.angle == 0.0 && q.flip == 0 && q.dst.w == static_cast<float>(q.src.w) &&
             q.dst.h == static_cast<float>(q.src.h) && q.dst.x == std::floor(q.dst.x) && q.dst.y == std::floor(q.dst.y));
    SDL_Rect src = q.src;
    SDL_FRect dst = q.dst;
    SDL_SetTextureBlendMode(tex, bm);
    SDL_SetTextureAlphaMod(tex, static_cast<Uint8>(alpha));
    SDL_SetTextureColorMod(tex, static_cast<Uint8>(r), static_cast<Uint8>(gr), static_cast<Uint8>(b));
    // Blending or adding a pixel with alpha 0 leaves the target as it was,
    // and an unscaled, unturned copy treats each pixel on its own: such a
    // picture is drawn only over its visible parts.
    if (g.shortcuts && tex == q.img->tex && !q.img->target && (bm == SDL_BLENDMODE_BLEND || bm == SDL_BLENDMODE_ADD) &&
        q.angle == 0.0 && q.flip == 0 && dst.w == static_cast<float>(src.w) &&
        dst.h == static_cast<float>(src.h) && dst.x == std::floor(dst.x) && dst.y == std::floor(dst.y)) {
        if (!q.img->partsMade) MakeVisibleParts(*q.img);
        for (const SDL_Rect& piece : q.img->visibleParts) {
            SDL_Rect part;
            if (!SDL_IntersectRect(&src, &piece, &part)) continue;
            const SDL_FRect to{dst.x + static_cast<float>(part.x - src.x), dst.y + static_cast<float>(part.y - src.y),
                               static_cast<float>(part.w), static_cast<float>(part.h)};
            SDL_RenderCopyF(Renderer(), tex, &part, &to);
        }
        return;
    }
    if (q.angle == 0.0 && q.flip == 0)
        SDL_RenderCopyF(Renderer(), tex, &src, &dst);
    else
        SDL_RenderCopyExF(Renderer(), tex, &q.src, &q.dst, q.angle, &q.centre,
                          static_cast<SDL_RendererFlip>(q.flip));
}

// A screen picture with its own alpha faded unscaled over an opaque target
// on the software renderer (a dialog's capture drawn while it closes):
// SDL's modulated blend, which the kit's row loops repeat bit for bit, from
// the picture read back once for all the frames it stays as it is.
bool FadesCaptureSoftly(const Quad& q) {
    const Gfx& g = G();
    return g.software && g.shortcuts && g.targetOpaque && q.img->target && q.img->hasAlpha && q.trans &&
           g.mode == KitBlendAlpha && g.param > 0 && g.param < 255 && g.br == 255 && g.bg == 255 && g.bb == 255 &&
           q.angle == 0.0 && q.flip == 0 && q.dst.w == static_cast<float>(q.src.w) &&
           q.dst.h == static_cast<float>(q.src.h) && q.dst.x == std::floor(q.dst.x) && q.dst.y == std::floor(q.dst.y);
}

// An unscaled, unturned picture at whole pixels drawn into the CPU copy a
// row at a time, each source row modulated as it is drawn: the pixels of
// DrawQuadSoft, without a modulated copy of the whole picture made first.
// `px` holds the picture's pixels.
void DrawQuadRows(const Quad& q, const std::uint32_t* px) {
    Gfx& g = G();
    SoftMode m;
    if (!SoftModeOf(q, m)) return;
    const int X0 = static_cast<int>(q.dst.x), Y0 = static_cast<int>(q.dst.y);
    BeginCpu(true);
    if (!g.cpuActive) return;
    const SDL_Rect clip = CpuClip();
    const int x1 = std::max(X0, clip.x), y1 = std::max(Y0, clip.y);
    const int x2 = std::min(X0 + q.src.w, clip.x + clip.w), y2 = std::min(Y0 + q.src.h, clip.y + clip.h);
    if (x1 >= x2 || y1 >= y2 || !CpuNeed(x1, y1, x2, y2)) return;
    SettleCpu();
    const int n = x2 - x1;
    static std::vector<std::uint32_t> row; // kept: no allocation per draw
    static std::vector<int> cols;
    row.resize(static_cast<std::size_t>(n));
    if (cols.size() < static_cast<std::size_t>(n)) {
        const std::size_t had = cols.size();
        cols.resize(static_cast<std::size_t>(n));
        for (std::size_t i = had; i < cols.size(); ++i) cols[i] = static_cast<int>(i);
    }
    for (int y = y1; y < y2; ++y) {
        const std::uint32_t* from = px + static_cast<std::size_t>(q.src.y + y - Y0) * q.img->w + q.src.x + (x1 - X0);
        SoftSourceRow(row.data(), from, n, m.op, m.modA, m.mr, m.mg, m.mb, m.useAlpha);
        SoftPutRow(m.op, g.cpu.data() + static_cast<std::size_t>(y) * g.targetW + x1, row.data(), cols.data(), n);
    }
    MarkDirty(x1, y1, x2, y2);
}

void DrawCaptureSoft(const Quad& q) {
    if (const std::uint32_t* px = PixelsOf(q.img, G().readBack)) DrawQuadRows(q, px);
}

// The first draw over the whole of a cleared opaque target, with a
// strength or a tint (a scene fading in), on the software renderer: the
// CPU copy starts from the cleared pixels with nothing to read back, and
// the kit's rows cost less than SDL's blit, which divides at every pixel.
// A plain copy, and SDL's approximate blend of an unmodulated picture with
// transparency, stay SDL's.
bool FadesOverClear(const Quad& q) {
    const Gfx& g = G();
    if (!g.software || !g.shortcuts || !g.targetOpaque || q.img->target || q.img->pixels.empty() || g.cpuActive ||
        !g.clearPending || g.maskTest)
        return false;
    if (g.mode != KitBlendNone && g.mode != KitBlendAlpha && g.mode != KitBlendAdd && g.mode != KitBlendMul) return false;
    if (q.angle != 0.0 || q.flip != 0 || q.dst.w != static_cast<float>(q.src.w) || q.dst.h != static_cast<float>(q.src.h) ||
        !CoversTarget(q))
        return false;
    const bool tinted = g.br != 255 || g.bg != 255 || g.bb != 255;
    const bool full = g.mode == KitBlendNone || (g.mode == KitBlendAlpha && g.param == 255);
    return tinted || !full;
}

// A large unscaled picture blended with a strength or a tint, added or
// multiplied, on the software renderer: SDL's blit divides at every pixel,
// and over a quarter of the screen and more reading the target back, the
// kit's rows and one write cost less. SDL's approximate blend of an
// unmodulated picture with transparency stays SDL's.
bool BlendsLargeSoftly(const Quad& q) {
    const Gfx& g = G();
    if (!g.software || !g.shortcuts || !g.targetOpaque || q.img->target || q.img->pixels.empty()) return false;
    if (q.angle != 0.0 || q.flip != 0 || q.dst.w != static_cast<float>(q.src.w) ||
        q.dst.h != static_cast<float>(q.src.h) || q.dst.x != std::floor(q.dst.x) || q.dst.y != std::floor(q.dst.y))
        return false;
    if (static_cast<long>(q.src.w) * q.src.h < static_cast<long>(kScreenW) * kScreenH / 4) return false;
    const bool tinted = g.br != 255 || g.bg != 255 || g.bb != 255;
    if (g.mode == KitBlendAlpha) return tinted || g.param < 255;
    return g.mode == KitBlendAdd || g.mode == KitBlendMul || (g.mode == KitBlendNone && tinted);
}

// A captured screen (a target picture) thinned over the target on the
// software renderer: blended with rounding instead of SDL's truncation, so
// that repeated copies keep their colours. GPU renderers blend exactly.
bool BlendsCaptureSoftly(const Quad& q) {
    const Gfx& g = G();
    return g.software && g.mode == KitBlendAlpha && g.param > 0 && g.param < 255 && q.img->target && !q.trans;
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
    // Lambdas, not function pointers: each loop gets its own copy with the
    // pixel operation inlined.
    const auto subtract = [](std::uint32_t d, int r, int g, int b, int a) { return Subtract(d, r, g, b, a); };
    const auto mix = [](std::uint32_t d, int r, int g, int b, int a) { return Mix(d, r, g, b, a); };
    if (G().mode == KitBlendSub && !G().gpuSubtract) DrawQuadCpu(q, subtract);
    else if (BlendsCaptureSoftly(q)) DrawQuadCpu(q, mix, true);
    else if (FadesCaptureSoftly(q)) DrawCaptureSoft(q);
    else if (FadesOverClear(q) || BlendsLargeSoftly(q)) DrawQuadRows(q, q.img->pixels.data());
    else if (OverQuad(q) && G().cpuActive) DrawQuadOver(q);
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

int MakeTargetImage(int w, int h, bool screen, bool alpha) {
    if (!IsStarted() || w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) return -1;
    auto img = std::make_unique<Image>();
    img->w = w;
    img->h = h;
    img->target = true;
    img->screen = screen;
    img->hasAlpha = alpha;
    Gfx& g = G();
    const auto spare = std::find_if(g.spares.begin(), g.spares.end(), [alpha](const Gfx::SpareScreen& s) { return s.alpha == alpha; });
    if (spare != g.spares.end() && w == kScreenW && h == kScreenH) {
        img->tex = spare->tex; // cleared below like a new one
        g.spares.erase(spare);
    } else {
        img->tex = SDL_CreateTexture(Renderer(), alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_TARGET, w, h);
    }
    if (!img->tex) return -1;
    SDL_SetTextureScaleMode(img->tex, SDL_ScaleModeNearest);
    SetTarget(img->tex);
    SDL_SetRenderDrawBlendMode(Renderer(), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, alpha ? 0 : 255);
    SDL_RenderClear(Renderer());
    SetTarget(G().targetTex);
    return RegisterHandle(HandleKind::Image, std::move(img));
}

} // namespace

// ---- Images ----
Image::~Image() {
    Gfx& g = G();
    ForgetReadBack(this);
    const auto names = [this](const MaskStep& step) { return step.img == this; };
    if (g.recipePending && std::any_of(g.recipe.begin(), g.recipe.end(), names)) SyncMask();
    if (std::any_of(g.recipe.begin(), g.recipe.end(), names)) g.recipeWhole = false;
    if (std::any_of(g.applied.begin(), g.applied.end(), names)) g.appliedValid = false;
    // Recorded draws may still make their parts from these pixels.
    if (!pixels.empty() && !Batch().Empty()) SettleCpu();
    for (SourcePart& part : g.parts)
        if (part.img == this) part.img = nullptr;
    // A picture made later at the same place must not find this one's masks.
    std::erase_if(g.kept, [&names](const KeptMask& k) { return std::any_of(k.recipe.begin(), k.recipe.end(), names); });
    if (tex && tex == g.targetTex) {
        // The draw target goes away: forget its pending work, fall back to the back screen.
        g.cpuActive = false;
        ForgetBatch();
        g.snapValid = false;
        g.maskClip = false;
        g.clearPending = false;
        g.targetHandle = KitBackScreen;
        g.targetTex = g.back;
        g.targetW = kScreenW;
        g.targetH = kScreenH;
        g.targetOpaque = true;
        if (Renderer()) SetTarget(g.back);
    }
    if (Renderer()) {
        if (tex && target && g.spares.size() < kSpareScreens && w == kScreenW && h == kScreenH) {
            g.spares.push_back(Gfx::SpareScreen{tex, hasAlpha});
        } else if (tex) {
            SDL_DestroyTexture(tex);
        }
        if (opaqueTex) SDL_DestroyTexture(opaqueTex);
    }
}

Image* LookupImage(int handle) { return Lookup<Image>(handle, HandleKind::Image); }

int CreateImageFromPixels(int w, int h, std::vector<std::uint32_t>&& pixels) {
    if (!IsStarted() || w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide ||
        pixels.size() != static_cast<std::size_t>(w) * h)
        return -1;
    auto img = std::make_unique<Image>();
    img->w = w;
    img->h = h;
    img->pixels = std::move(pixels);
    bool alpha = false;
    for (auto& p : img->pixels) {
        std::uint32_t a = p >> 24;
        if (a == 0) p = 0; // no colour fringes from hidden pixels under filtering
        if (a != 255) alpha = true;
    }
    img->hasAlpha = alpha;
    img->visible = VisibleBox(*img);
    img->tex = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!img->tex) return -1;
    SDL_UpdateTexture(img->tex, nullptr, img->pixels.data(), w * 4);
    SDL_SetTextureScaleMode(img->tex, SDL_ScaleModeNearest);
    return RegisterHandle(HandleKind::Image, std::move(img));
}

bool GfxStartUp() {
    Gfx& g = G();
    g = Gfx{};
    UncoveredCount() = 0;
    g.back = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kScreenW, kScreenH);
    if (!g.back) return false;
    // Smooth when the window scales the picture.
    SDL_SetTextureScaleMode(g.back, SDL_ScaleModeLinear);
    g.shown = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kScreenW, kScreenH);
    if (!g.shown) return false;
    SDL_SetTextureScaleMode(g.shown, SDL_ScaleModeLinear);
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
    }
    SetTarget(g.back);
    SDL_SetRenderDrawBlendMode(Renderer(), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, 255);
    SDL_RenderClear(Renderer());
    return true;
}

void GfxShutDown() {
    Gfx& g = G();
    ForgetBatch();
    StopDrawThreads();
    if (Renderer()) {
        SetTarget(nullptr);
        if (g.back) SDL_DestroyTexture(g.back);
        if (g.shown) SDL_DestroyTexture(g.shown);
        if (g.snapTex) SDL_DestroyTexture(g.snapTex);
        if (g.maskAlpha) SDL_DestroyTexture(g.maskAlpha);
        for (SDL_Texture* t : g.upload)
            if (t) SDL_DestroyTexture(t);
        for (const Gfx::SpareScreen& spare : g.spares) SDL_DestroyTexture(spare.tex);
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

bool FlushPendingDraws() {
    if (!IsStarted() || !Renderer()) return false;
    BeginGpu();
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

int KitPresent() {
    if (!IsStarted()) return -1;
    RunPresentHook();
    if (!IsStarted()) return -1; // the hook may have shut the kit down
    Gfx& g = G();
    ReadsBackScreen();
    g.hideDraws = false;
    FlushAll();
    if (!SkipsWindowCopy()) {
        SDL_Renderer* ren = Renderer();
        SetTarget(nullptr);
        SDL_Rect lb = LetterboxInWindow();
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(Window(), &ww, &wh);
        SDL_GetRendererOutputSize(ren, &ow, &oh);
        if (ww > 0 && wh > 0 && (ow != ww || oh != wh)) {
            // High-DPI: the drawable is larger than the window.
            lb.x = lb.x * ow / ww;
            lb.w = lb.w * ow / ww;
            lb.y = lb.y * oh / wh;
            lb.h = lb.h * oh / wh;
        }
        // Only the bars beside the picture are cleared; the copy covers the rest.
        SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
        if (!g.shortcuts) {
            SDL_RenderClear(ren);
        } else {
            const SDL_Rect bars[4] = {{0, 0, ow, lb.y},
                                      {0, lb.y + lb.h, ow, oh - (lb.y + lb.h)},
                                      {0, lb.y, lb.x, lb.h},
                                      {lb.x + lb.w, lb.y, ow - (lb.x + lb.w), lb.h}};
            for (const SDL_Rect& bar : bars)
                if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(ren, &bar);
        }
        SDL_SetTextureBlendMode(g.back, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(g.back, 255, 255, 255);
        SDL_SetTextureAlphaMod(g.back, 255);
        SDL_RenderCopy(ren, g.back, nullptr, &lb);
        SDL_RenderPresent(ren);
    }
    CountPresentedFrame();
    sound::KeepStreamsAhead();
    // Every frame starts with a clear, so the next one may be drawn over
    // the one before last.
    if (g.targetTex == g.back) g.targetTex = g.shown;
    std::swap(g.back, g.shown);
    g.shownValid = true;
    g.backStale = true;
    SetTarget(g.targetTex);
    PumpEvents();
    return 0;
}

// ---- Pictures ----
int KitSetImageLoadFlag(int flag) {
    G().loadFlag = flag;
    return 0;
}

KitImageHandle KitCreateSubImage(int x, int y, int w, int h, KitImageHandle parent) {
    if (!IsStarted()) return -1;
    Image* p = LookupImage(parent);
    if (!p || w <= 0 || h <= 0 || x < 0 || y < 0 || x > p->w - w || y > p->h - h) return -1;
    if (p->tex == G().targetTex) FlushAll();
    const std::uint32_t* src = PixelsOf(p, G().readBack);
    if (!src) return -1;
    // Appended row by row, not zeroed first: a cut of a sheet is a large
    // fresh mapping, and zeroing it first touches every page twice.
    std::vector<std::uint32_t> cut;
    cut.reserve(static_cast<std::size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        const std::uint32_t* from = src + static_cast<std::ptrdiff_t>(y + row) * p->w + x;
        cut.insert(cut.end(), from, from + w);
    }
    return CreateImageFromPixels(w, h, std::move(cut));
}

KitImageHandle KitCreateBlankImage(int w, int h) { return MakeTargetImage(w, h, false, true); }

KitScreenHandle KitCreateScreenImage(int w, int h, int alpha) { return MakeTargetImage(w, h, true, alpha != 0); }

int KitQueryImageSize(KitImageHandle handle, int* w, int* h) {
    Image* img = LookupImage(handle);
    if (!img) return -1;
    if (w) *w = img->w;
    if (h) *h = img->h;
    return 0;
}

int KitReleaseHandle(int handle, int) {
    if (handle <= 0) return -1;
    return ReleaseHandleOf(handle, KindOfHandle(handle)) ? 0 : -1;
}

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
        ForgetReadBack(img);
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
    FlushAll();
    if (!rect) {
        // Screens with alpha clear to transparent, the rest to black.
        if (g.shortcuts && !g.maskTest) g.clearPending = true;
        else ClearTarget();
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
        BeginCpu(true);
        if (!g.cpuActive) return 0;
        const SDL_Rect clip = CpuClip();
        int cx1 = std::max(x1, clip.x), cy1 = std::max(y1, clip.y);
        int cx2 = std::min(x2, clip.x + clip.w), cy2 = std::min(y2, clip.y + clip.h);
        if (cx1 >= cx2 || cy1 >= cy2 || !CpuNeed(cx1, cy1, cx2, cy2)) return 0;
        SettleCpu();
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
    BeginGpu();
    SDL_Renderer* ren = Renderer();
    SDL_BlendMode bm = SDL_BLENDMODE_NONE;
    int a = 255;
    switch (g.mode) {
    case KitBlendAlpha: bm = SDL_BLENDMODE_BLEND; a = g.param; break;
    case KitBlendAdd: bm = SDL_BLENDMODE_ADD; a = g.param; break;
    case KitBlendMul:
        bm = SDL_BLENDMODE_MUL;
        r = r * g.param / 255;
        gr = gr * g.param / 255;
        b = b * g.param / 255;
        break;
    case KitBlendSub: bm = g.subtractBlend; a = g.param; break;
    default: break;
    }
    SDL_SetRenderDrawBlendMode(ren, bm);
    SDL_SetRenderDrawColor(ren, static_cast<Uint8>(r), static_cast<Uint8>(gr), static_cast<Uint8>(b), static_cast<Uint8>(a));
    SDL_Rect rect{x1, y1, x2 - x1, y2 - y1};
    if (filled) SDL_RenderFillRect(ren, &rect);
    else SDL_RenderDrawRect(ren, &rect);
    return 0;
}

int KitCopyDrawTargetToImage(int x1, int y1, int x2, int y2, KitImageHandle image) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    Image* img = LookupImage(image);
    if (!img || img->tex == g.targetTex) return -1;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    int cx1 = std::max(x1, 0), cy1 = std::max(y1, 0);
    int cx2 = std::min({x2, g.targetW, cx1 + img->w}), cy2 = std::min({y2, g.targetH, cy1 + img->h});
    if (cx1 >= cx2 || cy1 >= cy2) return -1;
    ReadsBackScreen();
    FlushAll();
    SDL_Rect src{cx1, cy1, cx2 - cx1, cy2 - cy1};
    SDL_Rect dst{cx1 - x1, cy1 - y1, src.w, src.h};
    if (dst.x + dst.w > img->w || dst.y + dst.h > img->h) {
        dst.w = std::min(dst.w, img->w - dst.x);
        dst.h = std::min(dst.h, img->h - dst.y);
        src.w = dst.w;
        src.h = dst.h;
        if (dst.w <= 0 || dst.h <= 0) return -1;
    }
    if (img->target) {
        img->opaqueNow = false;
        ForgetReadBack(img);
        SetTarget(img->tex);
        SDL_SetTextureBlendMode(g.targetTex, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(g.targetTex, 255, 255, 255);
        SDL_SetTextureAlphaMod(g.targetTex, 255);
        SDL_RenderCopy(Renderer(), g.targetTex, &src, &dst);
        SetTarget(g.targetTex);
        return 0;
    }
    // A loaded picture: read the pixels and refresh its texture and copy.
    std::vector<std::uint32_t> part(static_cast<std::size_t>(src.w) * src.h);
    if (!ReadRect(src, part.data())) return -1;
    for (int y = 0; y < src.h; ++y)
        std::copy(part.begin() + static_cast<std::ptrdiff_t>(y) * src.w, part.begin() + static_cast<std::ptrdiff_t>(y + 1) * src.w,
                  img->pixels.begin() + static_cast<std::ptrdiff_t>(dst.y + y) * img->w + dst.x);
    img->hasAlpha = std::any_of(img->pixels.begin(), img->pixels.end(), [](std::uint32_t p) { return (p >> 24) != 255; });
    img->visible = VisibleBox(*img);
    img->partsMade = false;
    ++img->version;
    SDL_UpdateTexture(img->tex, nullptr, img->pixels.data(), img->w * 4);
    if (img->opaqueTex) {
        SDL_DestroyTexture(img->opaqueTex);
        img->opaqueTex = nullptr;
    }
    return 0;
}

int KitCopyShownFrameToImage(KitImageHandle image) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    Image* img = LookupImage(image);
    if (!g.shownValid || !img || !img->target || img->w != kScreenW || img->h != kScreenH) return -1;
    FlushAll();
    img->opaqueNow = false;
    ForgetReadBack(img);
    SetTarget(img->tex);
    SDL_SetTextureBlendMode(g.shown, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(g.shown, 255, 255, 255);
    SDL_SetTextureAlphaMod(g.shown, 255);
    SDL_RenderCopy(Renderer(), g.shown, nullptr, nullptr);
    SetTarget(g.targetTex);
    return 0;
}

namespace {
// Blurs the picture's pixels read back into px and sends them back to it,
// opaque from then on.
int BlurInto(Image* img, std::uint32_t* px, int radius) {
    HalfBlur(px, img->w, img->h, radius, G().blurWork);
    if (SDL_UpdateTexture(img->tex, nullptr, px, img->w * 4) != 0) return -1;
    img->opaqueNow = true;
    return 0;
}
} // namespace

int KitBlurImage(KitImageHandle image, int radius) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    Image* img = LookupImage(image);
    if (!img || !img->target || img->tex == g.targetTex) return -1;
    FlushAll();
    // Read back once, blur in memory, send back once.
    // A screen picture: its pixels are read into the read back.
    if (!PixelsOf(img, g.readBack)) return -1;
    ForgetReadBack(img);
    return BlurInto(img, g.readBack.data(), radius);
}

int KitHasShownFrame() { return IsStarted() && G().shownValid ? 1 : 0; }

int KitBlurShownFrameToImage(KitImageHandle image, int radius) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    Image* img = LookupImage(image);
    if (!g.shownValid || !img || !img->target || img->tex == g.targetTex || img->w != kScreenW || img->h != kScreenH)
        return -1;
    FlushAll();
    g.readBackOf = nullptr; // the read back is the shown frame's now
    std::uint32_t* px = Room(g.readBack, static_cast<std::size_t>(kScreenW) * kScreenH);
    SetTarget(g.shown);
    const bool ok = ReadRect(SDL_Rect{0, 0, kScreenW, kScreenH}, px);
    SetTarget(g.targetTex);
    if (!ok) return -1;
    return BlurInto(img, px, radius);
}

// ---- Mask ----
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

int KitMaskFillRectangle(int x1, int y1, int x2, int y2, int visible) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    FlushAll();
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
    FlushAll();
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

int KitSetMaskTest(int on) {
    if (!IsStarted()) return -1;
    FlushAll();
    G().maskTest = on != 0;
    return 0;
}

int KitHideBackScreenDraws(int on) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    if (on && !g.hideDraws) FlushAll();
    if (!on && g.hideDraws) g.coverDue = true;
    g.hideDraws = on != 0;
    return 0;
}

long KitUncoveredHiddenDraws() { return UncoveredCount(); }

// ---- Headless read-back ----
bool KitReadBackScreen(std::vector<std::uint32_t>& pixels) {
    if (!IsStarted()) return false;
    Gfx& g = G();
    FlushAll();
    RestoreBack();
    pixels.assign(static_cast<std::size_t>(kScreenW) * kScreenH, 0);
    SetTarget(g.back);
    SDL_Rect all{0, 0, kScreenW, kScreenH};
    // Not counted: the game never reads its own screen.
    bool ok = SDL_RenderReadPixels(Renderer(), &all, SDL_PIXELFORMAT_ARGB8888, pixels.data(), kScreenW * 4) == 0;
    SetTarget(g.targetTex);
    for (auto& p : pixels) p |= 0xff000000u;
    return ok;
}

long KitReadBacksSinceStart() { return G().readBacks; }

int KitPrepareFrameBuffers() {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    const std::size_t screen = static_cast<std::size_t>(kScreenW) * kScreenH;
    g.readBackOf = nullptr;
    for (Buffer* v : {&g.cpu, &g.readBack, &g.composed, &g.snap}) Room(*v, screen);
    PrepareBlurWork(g.blurWork, kScreenW, kScreenH);
    // The first backdrop capture takes it (see MakeTargetImage).
    if (g.spares.empty() && Renderer()) {
        if (SDL_Texture* tex = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kScreenW, kScreenH))
            g.spares.push_back(Gfx::SpareScreen{tex, true});
    }
    return 0;
}

bool KitSaveBackScreenPng(const std::string& path) {
    std::vector<std::uint32_t> pixels;
    if (!KitReadBackScreen(pixels)) return false;
    return KitWritePngFile(path, kScreenW, kScreenH, pixels);
}

