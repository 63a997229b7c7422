// The rows a frame's overlays draw over, kept as they stood before they
// drew: a backdrop blurred of the frame shown then holds no overlay, for a
// copy of a few rows a frame instead of drawing again what lies under it.
#include "kit/draw/draw_state.h"

namespace kit::draw {
namespace {

// Text drawn at the same place may reach a row or two further in another
// frame (a letter below the line): kept rows reach a little beyond.
constexpr int kKeptMargin = 4;
// Bands this close are joined; past this many, the two nearest are.
constexpr int kBandGap = 16;
constexpr std::size_t kMostBands = 4;
// Overlays drawing over more rows than this (effects over the screen) are
// not kept: the backdrop is then drawn again under them.
constexpr int kMostKeptRows = kScreenH / 3;

SDL_Rect Band(int y1, int y2) { return SDL_Rect{0, y1, kScreenW, y2 - y1}; }

// Adds rows y1..y2 to the bands, kept in order and apart, joining those they reach.
void AddRows(std::vector<SDL_Rect>& bands, int y1, int y2) {
    for (auto b = bands.begin(); b != bands.end();) {
        if (b->y > y2 + kBandGap || b->y + b->h + kBandGap < y1) {
            ++b;
            continue;
        }
        y1 = std::min(y1, b->y);
        y2 = std::max(y2, b->y + b->h);
        b = bands.erase(b);
    }
    const auto at = std::find_if(bands.begin(), bands.end(), [y1](const SDL_Rect& b) { return b.y > y1; });
    bands.insert(at, Band(y1, y2));
    while (bands.size() > kMostBands) {
        std::size_t nearest = 0;
        for (std::size_t i = 1; i + 1 < bands.size(); ++i)
            if (bands[i + 1].y - (bands[i].y + bands[i].h) < bands[nearest + 1].y - (bands[nearest].y + bands[nearest].h))
                nearest = i;
        const int end = bands[nearest + 1].y + bands[nearest + 1].h;
        bands[nearest].h = end - bands[nearest].y;
        bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(nearest) + 1);
    }
}

bool Within(const std::vector<SDL_Rect>& bands, int y1, int y2) {
    return std::any_of(bands.begin(), bands.end(), [&](const SDL_Rect& b) { return b.y <= y1 && y2 <= b.y + b.h; });
}

bool Touches(const std::vector<SDL_Rect>& bands, int y1, int y2) {
    return std::any_of(bands.begin(), bands.end(), [&](const SDL_Rect& b) { return b.y < y2 && y1 < b.y + b.h; });
}

// The rows to keep this frame: those the frame before's overlays drew on.
std::vector<SDL_Rect> RowsToKeep(const std::vector<SDL_Rect>& drawnBefore) {
    std::vector<SDL_Rect> keep;
    for (const SDL_Rect& b : drawnBefore)
        AddRows(keep, std::max(0, b.y - kKeptMargin), std::min(kScreenH, b.y + b.h + kKeptMargin));
    int rows = 0;
    for (const SDL_Rect& b : keep) rows += b.h;
    if (rows > kMostKeptRows) keep.clear();
    return keep;
}

// Copies the bands of the back screen to the same places of `rows`.
void CopyBands(SDL_Texture* rows, const std::vector<SDL_Rect>& bands) {
    Gfx& g = G();
    SetTarget(rows);
    if (!(g.glBlits && g.shortcuts && BlitBoxesOntoTarget(g.back, bands.data(), bands.size()))) {
        SDL_SetTextureBlendMode(g.back, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(g.back, 255, 255, 255);
        SDL_SetTextureAlphaMod(g.back, 255);
        for (const SDL_Rect& b : bands) SDL_RenderCopy(Renderer(), g.back, &b, &b);
    }
    SetTarget(g.targetTex);
}

} // namespace

void NoteOverlayDraw(const SDL_Rect* box) {
    Gfx& g = G();
    if (g.overlayPhase == 0 || g.targetTex != g.back) return;
    FrameOverlays& now = g.overlays[0];
    SDL_Rect r{0, 0, kScreenW, kScreenH};
    if (box != nullptr && !SDL_IntersectRect(box, &r, &r)) return;
    if (g.overlayPhase == 1) {
        if (!Within(now.kept, r.y, r.y + r.h)) now.outside = true;
        AddRows(now.drawn, r.y, r.y + r.h);
    } else if (Touches(now.kept, r.y, r.y + r.h)) {
        // Drawn after the overlays over a row kept from before them.
        now.outside = true;
    }
}

void SwapFrameOverlays() {
    Gfx& g = G();
    FrameOverlays& drawn = g.overlays[0];
    // A frame that did not mark its overlays off, once frames do, may hold them anywhere.
    if (g.overlaysMarked && (!drawn.marked || g.overlayPhase == 1)) drawn.outside = true;
    g.overlayPhase = 0;
    std::swap(g.overlays[0], g.overlays[1]);
    FrameOverlays& next = g.overlays[0];
    next.marked = next.outside = false;
    next.kept.clear();
    next.drawn.clear();
}

bool PutBackRowsUnderOverlays(std::uint32_t* px, bool gl, bool rgba) {
    Gfx& g = G();
    const FrameOverlays& shown = g.overlays[1];
    if (shown.kept.empty()) return true;
    if (g.overlayRows == nullptr) return false;
    for (const SDL_Rect& b : shown.kept) {
        std::uint32_t* at = px + static_cast<std::size_t>(b.y) * kScreenW;
        if (gl) {
            bool rowsRgba = false;
            if (!ReadTextureGl(g.overlayRows, kScreenW, b.h, at, rowsRgba, b.y) || rowsRgba != rgba) return false;
            continue;
        }
        SetTarget(g.overlayRows);
        const bool ok = ReadRect(b, at, SDL_PIXELFORMAT_RGB888);
        SetTarget(g.targetTex);
        if (!ok) return false;
    }
    return true;
}

void ReleaseOverlayRows() {
    Gfx& g = G();
    if (g.overlayRows != nullptr) SDL_DestroyTexture(g.overlayRows);
    g.overlayRows = nullptr;
}

} // namespace kit::draw

using namespace kit;
using namespace kit::draw;

int KitBeginOverlayDraws() {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    FrameOverlays& now = g.overlays[0];
    // What was drawn before is told now, apart from the overlays' draws.
    if (g.targetTex == g.back) {
        ReadsBackScreen();
        FlushAll();
    }
    g.overlaysMarked = true;
    g.overlayPhase = 1;
    now.marked = true;
    now.outside = g.targetTex != g.back;
    now.kept.clear();
    now.drawn.clear();
    std::vector<SDL_Rect> keep = RowsToKeep(g.overlays[1].drawn);
    if (now.outside || keep.empty()) return 0;
    if (g.overlayRows == nullptr)
        g.overlayRows = NewTexture(SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kScreenW, kScreenH);
    if (g.overlayRows == nullptr) return 0;
    // The frame shown's rows go: it cannot be had without its overlays now.
    if (!g.overlays[1].kept.empty()) g.overlays[1].outside = true;
    CopyBands(g.overlayRows, keep);
    now.kept = std::move(keep);
    return 0;
}

int KitEndOverlayDraws() {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    if (g.overlayPhase != 1) return 0;
    // The overlays' draws still held are told now, as theirs.
    FlushAll();
    g.overlayPhase = 2;
    return 0;
}

int KitShownFrameUnderOverlays() {
    if (!IsStarted()) return 0;
    const Gfx& g = G();
    return g.shownValid && !g.overlays[1].outside ? 1 : 0;
}
