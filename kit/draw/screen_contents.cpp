// What the back screen and the frame shown hold. Most frames start with a
// copy of one full-screen picture (a backdrop, a dialog's capture, the
// title's layers) and draw a few panels over it; the texture the frame is
// drawn on held the frame before last, the same picture under other
// panels. Copying the picture again over those panels alone gives the same
// pixels for a fraction of the copy.
#include "kit/draw/draw_state.h"

namespace kit::draw {
namespace {

ScreenContent* ContentOf(SDL_Texture* tex) {
    Gfx& g = G();
    if (tex == nullptr) return nullptr;
    for (ScreenContent& c : g.screens) {
        if (c.tex == tex) return &c;
        if (c.tex == nullptr && (tex == g.back || tex == g.shown)) {
            c.tex = tex;
            return &c;
        }
    }
    return nullptr;
}

long Area(const SDL_Rect& r) { return static_cast<long>(r.w) * r.h; }

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

// Boxes inside another are left out; boxes covering much of the screen
// together become the one box round them all: copying over boxes one by
// one would cost more than the whole copy.
void Tidy(std::vector<SDL_Rect>& boxes) {
    const Gfx& g = G();
    for (std::size_t i = 0; i < boxes.size();) {
        bool inside = false;
        for (std::size_t j = 0; j < boxes.size() && !inside; ++j) {
            SDL_Rect both;
            inside = j != i && SDL_IntersectRect(&boxes[i], &boxes[j], &both) && SDL_RectEquals(&both, &boxes[i]) &&
                     (!SDL_RectEquals(&boxes[i], &boxes[j]) || j < i);
        }
        if (inside) boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }
    long total = 0;
    for (const SDL_Rect& b : boxes) total += Area(b);
    if (boxes.size() > 1 && total * 2 >= static_cast<long>(g.targetW) * g.targetH) {
        SDL_Rect all = boxes.front();
        for (const SDL_Rect& b : boxes) all = Union(all, b);
        boxes.assign(1, all);
    }
}

} // namespace

void NoteDrawn(const SDL_Rect& box, bool overlaysTold) {
    Gfx& g = G();
    if (!overlaysTold) NoteOverlayDraw(&box);
    ScreenContent* c = ContentOf(g.targetTex);
    if (c == nullptr || c->img == nullptr) return;
    SDL_Rect r;
    const SDL_Rect all{0, 0, g.targetW, g.targetH};
    if (!SDL_IntersectRect(&box, &all, &r)) return;
    for (int i = 0; i < c->boxes; ++i) {
        SDL_Rect& o = c->over[i];
        if (SDL_RectEquals(&o, &r)) return;
        // Inside a box already, or holding one: one box for both.
        SDL_Rect both;
        if (SDL_IntersectRect(&o, &r, &both) && (SDL_RectEquals(&both, &r) || SDL_RectEquals(&both, &o))) {
            o = Union(o, r);
            return;
        }
    }
    if (c->boxes < kOverBoxes) {
        c->over[c->boxes++] = r;
        return;
    }
    // Full: joined to the box it grows least.
    int best = 0;
    long growth = -1;
    for (int i = 0; i < c->boxes; ++i) {
        const long more = Area(Union(c->over[i], r)) - Area(c->over[i]);
        if (growth < 0 || more < growth) best = i, growth = more;
    }
    c->over[best] = Union(c->over[best], r);
}

void NoteUnknown() {
    NoteOverlayDraw(nullptr);
    if (ScreenContent* c = ContentOf(G().targetTex)) c->img = nullptr;
}

void NoteRestored() {
    Gfx& g = G();
    NoteOverlayDraw(nullptr);
    ScreenContent* back = ContentOf(g.back);
    const ScreenContent* shown = ContentOf(g.shown);
    if (back == nullptr || shown == nullptr) return;
    SDL_Texture* tex = back->tex;
    *back = *shown;
    back->tex = tex;
}

bool CopyNeedsOnly(const Image* img, std::vector<SDL_Rect>& boxes) {
    const ScreenContent* c = ContentOf(G().targetTex);
    if (c == nullptr || c->img != img || c->stamp != img->stamp) return false;
    boxes.assign(c->over, c->over + c->boxes);
    Tidy(boxes);
    return true;
}

bool ChangedSinceShown(std::vector<SDL_Rect>& boxes) {
    Gfx& g = G();
    const ScreenContent* back = ContentOf(g.back);
    const ScreenContent* shown = ContentOf(g.shown);
    if (back == nullptr || shown == nullptr || back->img == nullptr || back->img != shown->img ||
        back->stamp != shown->stamp)
        return false;
    boxes.assign(back->over, back->over + back->boxes);
    boxes.insert(boxes.end(), shown->over, shown->over + shown->boxes);
    Tidy(boxes);
    return true;
}

void NoteCopied(const Image* img) {
    NoteOverlayDraw(nullptr);
    if (ScreenContent* c = ContentOf(G().targetTex)) {
        c->img = img;
        c->stamp = img->stamp;
        c->boxes = 0;
    }
}

void PixelsChanged(Image* img) {
    ForgetReadBack(img);
    TargetWritten(img->tex, nullptr);
    img->stamp = NewImageStamp();
    // Its kept rows are stale: their room goes back until it is copied again.
    if (!img->rows.empty()) std::vector<std::uint32_t>().swap(img->rows);
    img->rowsStamp = 0;
}

} // namespace kit::draw
