// Shared by the drawing's files only: the state of the draw target, its
// CPU copy, the mask and the reused buffers, and the steps each file takes
// from the others.
//
// Everything is drawn with SDL's built-in blend modes, so the software
// renderer gives the same pixels as a GPU one. Two things SDL's built-in
// modes cannot do are done on the CPU on the software renderer, and with
// custom blends on a GPU: subtractive blending (consecutive subtract draws
// are batched on a copy of the target and written back once) and the mask
// (the hidden pixels are restored from a snapshot taken when drawing began).
#pragma once

#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "kit/kit_internal.h"
#include "kit/draw/blur.h"
#include "kit/draw/soft_bands.h"
#include "kit/draw/soft_blend.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kit::draw {

inline constexpr double kPi = 3.14159265358979323846;

// One step of drawing the mask: a filled rectangle or a picture's pixels.
struct MaskStep {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, visible = 0;
    Image* img = nullptr;
    std::uint32_t version = 0;
    bool operator==(const MaskStep&) const = default;
};

// A run of columns in a band of rows whose hidden pixels the compose puts
// back; `mixed` when it holds shown pixels too, which are kept as drawn.
struct ComposeRun {
    SDL_Rect part{0, 0, 0, 0};
    bool mixed = false;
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
inline constexpr std::size_t kKeptMasks = 4;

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
    // The columns and rows of src made: an unturned draw makes only those
    // its visible box reaches, a turned one may read them all.
    SDL_Rect made{0, 0, 0, 0};
    SoftOp op = SoftOp::Copy;
    int modA = 0, mr = 0, mg = 0, mb = 0;
    bool useAlpha = false;
    Buffer px;
    long readIn = -1;     // the Recording() of the last recorded draw that reads px
    long recording = -1;  // px is made by part `job` of this recording (see SoftBatch)
    int job = -1;
};

// A draw SDL is to make on the target, held back (see gpu_queue.cpp): a
// picture's copy, blend or blit, or a rectangle.
struct HeldDraw {
    SDL_Rect bounds{0, 0, 0, 0}; // every pixel it may change
    Image* img = nullptr;        // none: a rectangle
    SDL_Texture* tex = nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    SDL_Rect src{0, 0, 0, 0}; // a rectangle's box
    SDL_FRect dst{0, 0, 0, 0};
    double angle = 0;
    SDL_FPoint centre{0, 0};
    int flip = 0;
    bool parts = false;  // over the picture's visible parts only
    bool lit = false;    // over the picture's parts that are not black only
    bool blit = false;   // by OpenGL's blit
    bool fromSheet = false; // a cut picture's texels may come from its sheet (see Image::sheet)
    bool filled = true;  // a rectangle: filled, or its outline

    HeldDraw(const SDL_Rect& box, SDL_BlendMode mode, int red, int green, int blue, int alpha)
        : bounds(box), blend(mode), r(static_cast<std::uint8_t>(red)), g(static_cast<std::uint8_t>(green)),
          b(static_cast<std::uint8_t>(blue)), a(static_cast<std::uint8_t>(alpha)) {}
};

// The particles an emitter starts together share picture, tint and strength
// through their lives: the parts of this many draws are kept.
inline constexpr std::size_t kKeptParts = 16;
// Screen-sized textures kept when let go: 3.5 MB each.
inline constexpr std::size_t kSpareScreens = 3;
// Spare screens made before play: a dialog's backdrop may open over
// another's (the title's choice, then its file dialog).
inline constexpr std::size_t kPreparedScreens = 2;

// Recorded draws and the part buffers they hold are drawn once they take
// this much memory.
inline constexpr std::size_t kBatchBytes = std::size_t{16} << 20;
// Part buffers kept for reuse once drawn hold at most this much. Every
// buffer let go while none was spare joins them, and each grows to the
// largest part it is reused for, so unbounded they climb to the most parts
// ever retired at once times the largest part: tens of megabytes over an
// hour of battles. A quarter of the batch is what a batch holds before it
// goes to the draw threads, so the parts of a frame of particles still
// find their buffers here.
inline constexpr std::size_t kSparePartBytes = kBatchBytes / 4;

// What a screen's texture holds: a picture copied over all of it, and the
// boxes drawn over that copy since (more than kOverBoxes are joined). A
// copy of the same picture then only needs to go over those boxes.
inline constexpr int kOverBoxes = 8;
// Boxes drawn over the kept CPU copy before the next batch reads them back
// instead of starting from it.
inline constexpr std::size_t kKeptStaleMax = 24;
struct ScreenContent {
    SDL_Texture* tex = nullptr;
    const Image* img = nullptr; // none: not known
    std::uint64_t stamp = 0;    // img's stamp when copied
    int boxes = 0;
    SDL_Rect over[kOverBoxes]{};
};

// A frame's overlays, the draws marked off by KitBeginOverlayDraws and
// KitEndOverlayDraws: the rows they drew on, and rows of the frame as they
// stood just before the overlays drew, so that the frame can be had
// without them. Rows are kept where the frame before's overlays drew:
// they draw much the same rows frame after frame.
struct FrameOverlays {
    bool marked = false;   // the frame's overlays were marked off
    bool outside = false;  // they drew where no row was kept, or a kept row was drawn over after them
    std::vector<SDL_Rect> kept;  // full-width bands held in Gfx::overlayRows
    std::vector<SDL_Rect> drawn; // full-width bands the overlays drew on
};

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
    // So does a plain copy of a picture without transparency over the whole
    // target, on the software renderer: over copyPendingBoxes (the rest the
    // target holds already). A CPU batch opened next starts from the
    // picture's pixels instead of reading them back from the target; any
    // other road sends them first (see ResolveClear).
    // Draws and reads send the parts they reach first (see CutPending);
    // untouched, the boxes are as the copy left them.
    const Image* copyPending = nullptr;
    std::vector<SDL_Rect> copyPendingBoxes, copyPendingRest;
    bool copyPendingUntouched = false;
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
    // The dirty box grew only by MarkDirty, which told each draw's box to
    // the overlays' rows: the box round them all need not be.
    bool dirtyByDraws = false;
    SDL_Rect cpuValid{0, 0, 0, 0}; // the part of `cpu` read back so far (see CpuNeed)
    Buffer cpuKept; // CPU pixels kept aside over a read back
    // After a batch is sent, `cpu` still equals keptTex over keptBox but
    // where something else drew since (keptStale): the next batch on that
    // target starts from it (software renderer).
    SDL_Texture* keptTex = nullptr;
    SDL_Rect keptBox{0, 0, 0, 0};
    std::vector<SDL_Rect> keptStale;
    unsigned long keptWindowChanges = 0;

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
    // What maskAlpha holds: the recipe of the mask sent and the box it was
    // sent for. A mask used again on the same box is not sent again; each
    // upload makes the driver finish the drawing that reads the texture.
    std::vector<MaskStep> maskAlphaRecipe;
    SDL_Rect maskAlphaBox{0, 0, 0, 0};
    // The boxes holding the mask's hidden pixels (see HiddenParts), for the
    // recipe and hidden box they were found for.
    std::vector<SDL_Rect> hiddenParts, composeParts, composeWhole;
    // Of each of hiddenParts, true when it holds no shown pixel.
    std::vector<bool> hiddenWhole;
    std::vector<MaskStep> hiddenPartsRecipe;
    SDL_Rect hiddenPartsBox{0, 0, 0, 0};
    bool hiddenPartsValid = false;
    // On a GPU subtract is a blend of its own (target minus source times
    // alpha, the target's alpha kept), not a CPU batch read back: the
    // effects' turned particles would each read back their box.
    bool gpuSubtract = false;
    SDL_BlendMode subtractBlend = SDL_BLENDMODE_NONE;
    // GPU draws held back, so that one covering them drops them: a
    // rasterizer on the CPU would shade every pixel of each.
    std::vector<HeldDraw> held;
    std::vector<int> stretchRows; // see DrawsStretchedParts
    // On OpenGL large unblended copies onto a target are framebuffer blits
    // (see gl_blit.cpp).
    bool glBlits = false;

    // Reused read-back buffers: a screen-sized allocation for each draw
    // costs more than the draw. They only grow (see Room).
    Buffer readBack;
    // The target picture readBack holds as read, until it is drawn on:
    // a capture faded in over several frames is read back once.
    const Image* readBackOf = nullptr;
    Buffer composed;
    std::vector<std::uint8_t> composeCols; // see ComposeRuns
    // The runs the software renderer's compose puts back (see ComposeRuns),
    // for the recipe and rows they were found for.
    std::vector<ComposeRun> composeRuns;
    std::vector<MaskStep> composeRunsRecipe;
    SDL_Rect composeRunsRows{0, 0, 0, 0};
    bool composeRunsValid = false;
    BlurWork blurWork;
    bool blurPrepared = false; // made at full size by KitPrepareFrameBufferPiece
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
    long screensMade = 0; // see KitScreensMadeSinceStart
    SourcePart parts[kKeptParts];
    std::size_t nextPart = 0; // the place the next part made takes
    Buffer partScratch; // a part not kept
    long scratchReadIn = -1; // as SourcePart::readIn
    // Part buffers a recorded draw still reads, replaced by fresh ones for
    // the draws after it, each with the Recording() it was replaced in;
    // reused once the draws recorded until then are drawn.
    struct RetiredPart {
        Buffer px;
        long recording;
    };
    std::vector<RetiredPart> retiredParts;
    std::vector<Buffer> spareParts;
    std::size_t retiredBytes = 0;
    std::size_t spareBytes = 0; // spareParts' capacity, at most kSparePartBytes
    // What the back screen and the frame shown hold (see screen_contents.cpp).
    ScreenContent screens[2];
    std::vector<SDL_Rect> copyBoxes; // see CopyNeedsOnly
    // The window holds the frame shown, copied at windowBox of an output
    // this size, with no window event since (see KitPresent).
    bool windowHoldsShown = false;
    SDL_Rect windowBox{0, 0, 0, 0};
    int windowW = 0, windowH = 0;
    unsigned long windowChangesSeen = 0;
    std::vector<SDL_Rect> presentBoxes;
    // The overlays of the frame being drawn [0] and of the frame shown [1];
    // present swaps them as it swaps the screens.
    FrameOverlays overlays[2];
    int overlayPhase = 0;        // 0 before the overlays' draws, 1 among them, 2 after
    // Screen-sized: the rows kept of the last frame that kept any, at their
    // places. One serves both frames: a backdrop is taken before the
    // overlays draw, so the frame shown's rows are not asked for once the
    // frame drawn keeps its own.
    SDL_Texture* overlayRows = nullptr;
    bool overlaysMarked = false; // a frame marked its overlays off: one that does not holds them unknown
};

inline Gfx& G() {
    static Gfx g;
    return g;
}

// Turned and stretched pictures recorded for the CPU copy (see SettleCpu).
inline SoftBatch& Batch() {
    static SoftBatch batch;
    return batch;
}

inline int Clamp255(int v) { return std::clamp(v, 0, 255); }

inline bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// dst - src x a, per channel, flooring at 0; a on 0..255. Alpha stays.
inline std::uint32_t Subtract(std::uint32_t dst, int r, int gr, int b, int a) {
    int dr = static_cast<int>((dst >> 16) & 255) - (r * a + 127) / 255;
    int dg = static_cast<int>((dst >> 8) & 255) - (gr * a + 127) / 255;
    int db = static_cast<int>(dst & 255) - (b * a + 127) / 255;
    return (dst & 0xff000000u) | (static_cast<std::uint32_t>(std::max(dr, 0)) << 16) |
           (static_cast<std::uint32_t>(std::max(dg, 0)) << 8) | static_cast<std::uint32_t>(std::max(db, 0));
}

// ---- The target (target.cpp) ----
std::uint32_t* Room(Buffer& v, std::size_t n);
bool ReadRect(const SDL_Rect& r, std::uint32_t* out, Uint32 format = SDL_PIXELFORMAT_ARGB8888);
Uint32 TargetFormat();
bool ReadTargetRect(const SDL_Rect& r, std::uint32_t* out, int pitchPixels);
void UploadRect(const SDL_Rect& r, const std::uint32_t* src, int pitchPixels);
void RestoreBack();
void ReadsBackScreen();
void ResolveClear();
// ResolveClear for a draw that reaches only r: of a copy still waiting,
// only the part in r is sent.
void ResolveClearIn(const SDL_Rect& r);
// Sends the part in r of a copy still waiting, before r of the target is read.
void ReadyToRead(const SDL_Rect& r);
// Leaves r out of a copy still waiting: a draw replaced every pixel there.
void CoverPending(const SDL_Rect& r);
void SetTarget(SDL_Texture* tex);
// Carries out a waiting clear and puts the mask's hidden pixels back.
void FlushAll();
// Puts the mask's hidden pixels back, before the mask or its test changes.
// A waiting clear stays waiting: it goes over the whole target whatever the
// mask, and a copy over the whole target may still make it moot.
void EndMaskedDrawing();
// Readies the target for a draw by SDL (see its definition for the clip).
// `replaced`: a box inside bounds whose every pixel the draw replaces; of a
// copy still waiting, nothing there is sent (see CoverPending).
void BeginGpu(bool clipsExactly = true, const SDL_Rect* bounds = nullptr, const SDL_Rect* replaced = nullptr);

// ---- The CPU copy of the target (cpu_copy.cpp) ----
void SettleCpu();
void ForgetBatch();
// Lets the part buffers read only by draws drawn since be changed again.
void ReleaseParts();
// Sends what the CPU batch drew back to the target and ends the batch.
void FlushCpu();
SDL_Rect CpuClip();
void BeginCpu(bool clipped = false);
bool CpuNeed(int x1, int y1, int x2, int y2);
// Opens the batch for a draw over x1..x2 x y1..y2, cuts the box to CpuClip
// and makes the copy hold it with every recorded draw settled; false when
// nothing is left to draw.
bool OpenCpuBox(int& x1, int& y1, int& x2, int& y2);
// Tells the CPU copy kept after a batch that tex's pixels changed in box
// (all of them when box is null).
void TargetWritten(SDL_Texture* tex, const SDL_Rect* box);
// OpenCpuBox for a draw that replaces every pixel of the box.
bool CoverCpuBox(int& x1, int& y1, int& x2, int& y2);
void MarkDirty(int x1, int y1, int x2, int y2);

// ---- What the screens hold (screen_contents.cpp) ----
// Every change of the draw target's pixels is told here, in the order drawn.
// `overlaysTold`: the box's draws were told to NoteOverlayDraw one by one.
void NoteDrawn(const SDL_Rect& box, bool overlaysTold = false);
void NoteUnknown(); // the draw target's pixels may have changed anywhere
void NoteRestored(); // the back screen holds the frame shown again
// A copy of img over the whole target: true with the boxes it must still
// go over (none: the target holds it already), false when it must go over all.
bool CopyNeedsOnly(const Image* img, std::vector<SDL_Rect>& boxes);
void NoteCopied(const Image* img); // the target holds img now
// True with the boxes outside which the back screen holds the same pixels
// as the frame shown; false when not known.
bool ChangedSinceShown(std::vector<SDL_Rect>& boxes);
// Pixels of the picture changed (any draw on it, a capture, a blur).
void PixelsChanged(Image* img);

// ---- The overlays' rows (overlays.cpp) ----
// A draw on the target over box (none: anywhere), told with the screens' notes.
void NoteOverlayDraw(const SDL_Rect* box);
// Present's part: the frame drawn becomes the one shown.
void SwapFrameOverlays();
// Puts the kept rows of the frame shown over its pixels read back into px
// (the whole screen, rows top first; in OpenGL's order when `gl`, which
// must then read as `rgba`); false when they cannot be read.
bool PutBackRowsUnderOverlays(std::uint32_t* px, bool gl, bool rgba);
void ReleaseOverlayRows();

// ---- The mask (mask.cpp, mask_compose.cpp) ----
void FindMaskBoxes(int w, int h);
void SyncMask();
// `bounds`: the box a draw may change; none, anywhere.
void TakeSnapshot(bool whole, const SDL_Rect* bounds = nullptr);
void ComposeMask();
// True when the mask hides every pixel a GPU draw reaching only box may
// change: the draw can be left out (see mask.cpp).
bool MaskHidesWhole(const SDL_Rect& box);

// ---- Draws held back (gpu_queue.cpp) ----
// True when GPU draws on the target may be held back now.
bool HoldsDraws();
// Holds the draw back, dropping the held draws it covers.
void HoldDraw(const HeldDraw& d);
// Makes SDL draw every held draw, in order; every other road to SDL's
// target comes through here first.
void DrawHeld();
// Sends one draw to SDL.
void MakeDraw(const HeldDraw& d);

// ---- OpenGL's blits (gl_blit.cpp) ----
// Smaller copies stay SDL's: a blit makes OpenGL finish every draw before it.
inline constexpr int kBlitPixels = 256 * 256;
void StartGlBlits();
void StopGlBlits();
// Gives a new texture of the kit OpenGL's storage in the window's order, so
// that copies among the kit's textures and onto the window are copies of
// rows; nothing elsewhere. Its pixels are then undefined.
void StoreInWindowOrder(SDL_Texture* tex);
// SDL_CreateTexture on the renderer, stored so when it may be blitted (a
// target, or a picture of a blit's size): storing anew costs the driver a
// second texture made and cleared, which small pictures are spared.
SDL_Texture* NewTexture(Uint32 format, int access, int w, int h);
// True when the texture is stored so (for the tests).
bool StoredInWindowOrder(SDL_Texture* tex);
// Copies the picture's texture `tex` (its own or its opaque one) over src
// onto the target at x, y, as an unblended, untinted SDL copy would; false
// when OpenGL cannot, and nothing was drawn.
bool BlitOntoTarget(Image& img, SDL_Texture* tex, const SDL_Rect& src, int x, int y);
// The same for each of the boxes of a screen-sized texture, each onto the same
// place of the target, as unblended, untinted SDL copies would go.
bool BlitBoxesOntoTarget(SDL_Texture* tex, const SDL_Rect* boxes, std::size_t n);
// Fills r, inside the target and SDL's clip, with the colour, as an
// unblended SDL fill would; false when OpenGL cannot.
bool ClearOnTarget(const SDL_Rect& r, int red, int green, int blue, int alpha);
// Copies a screen-sized texture unscaled onto the window at `to` (SDL's
// coordinates, in a drawable outputH high); false when OpenGL cannot.
bool BlitOntoWindow(SDL_Texture* screen, const SDL_Rect& to, int outputH);
// Reads the top left w x h of a target texture into out, rows top first,
// in the order OpenGL keeps it: `rgba` when that is red first in memory,
// else SDL's order (blue first). Alpha is the top byte either way. False
// when OpenGL cannot and nothing was read.
// Rows y..y+h only when y is given: out then points at row y's place.
bool ReadTextureGl(SDL_Texture* tex, int w, int h, std::uint32_t* out, bool& rgba, int y = 0);
// Sends w x h pixels so read to the texture (px may be turned to SDL's order).
bool UploadTextureGl(SDL_Texture* tex, int w, int h, std::uint32_t* px, bool rgba);

// ---- Pictures as the drawing sees them (images.cpp) ----
void ForgetReadBack(const Image* img);
const std::uint32_t* PixelsOf(Image* img, Buffer& scratch);
SDL_Texture* OpaqueTexture(Image* img);
// The picture's rows a plain copy of `tex` puts on the target (see images.cpp).
const std::uint32_t* CopiedRows(Image* img, SDL_Texture* tex, const SDL_Rect& src);
SDL_Rect VisibleBox(const Image& img);
void MakeVisibleParts(Image& img);
// The picture's boxes holding every pixel that is not black (see litParts).
const std::vector<SDL_Rect>& LitParts(Image& img);
// True when each pixel of the picture is opaque or clear (soft_quads.cpp).
bool OpaqueOrClear(Image& img);

} // namespace kit::draw
