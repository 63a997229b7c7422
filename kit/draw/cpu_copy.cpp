// The CPU copy of the target: subtract draws and the software renderer's
// shortcuts draw into it, batched, and what they changed goes back once.
#include "kit/draw/quad.h"

#include <cstring>

namespace kit::draw {

void ReleaseParts() {
    Gfx& g = G();
    const long drawn = Batch().DrawnBefore();
    // Retired in order of recording: the ones free make a prefix.
    std::size_t n = 0;
    for (; n < g.retiredParts.size() && g.retiredParts[n].recording < drawn; ++n) {
        const std::size_t bytes = g.retiredParts[n].px.capacity() * sizeof(std::uint32_t);
        g.retiredBytes -= bytes;
        // Kept for the draws after: a fresh buffer for each particle's part
        // is an allocation and a page fault. Past the ceiling it is freed
        // with the retired entry.
        if (g.spareBytes + bytes > kSparePartBytes) continue;
        g.spareBytes += bytes;
        g.spareParts.push_back(std::move(g.retiredParts[n].px));
    }
    if (n > 0) g.retiredParts.erase(g.retiredParts.begin(), g.retiredParts.begin() + static_cast<std::ptrdiff_t>(n));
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
    for (SourcePart& p : G().parts)
        if (p.readIn >= Batch().DrawnBefore()) p.img = nullptr;
    Batch().Clear();
    ReleaseParts();
}

namespace {

void DropKept() {
    Gfx& g = G();
    g.keptTex = nullptr;
    g.keptStale.clear();
}

// The copy of a batch just sent, kept for the next one: a batch is mostly
// ended by a draw SDL makes (a text, a picture it blends itself), and the
// next reopens over the same place.
void KeepCpu() {
    Gfx& g = G();
    DropKept();
    if (!g.software || !g.shortcuts || g.cpuValid.w <= 0 || g.cpuValid.h <= 0) return;
    g.keptTex = g.targetTex;
    g.keptBox = g.cpuValid;
    g.keptWindowChanges = WindowChanges();
}

// The largest part of box beside `drawn` (a box drawn over it) that still
// holds `need`, which lies clear of `drawn`.
SDL_Rect BesideDrawn(const SDL_Rect& box, const SDL_Rect& drawn, const SDL_Rect& need) {
    const SDL_Rect sides[4] = {{box.x, box.y, drawn.x - box.x, box.h},
                               {drawn.x + drawn.w, box.y, box.x + box.w - (drawn.x + drawn.w), box.h},
                               {box.x, box.y, box.w, drawn.y - box.y},
                               {box.x, drawn.y + drawn.h, box.w, box.y + box.h - (drawn.y + drawn.h)}};
    SDL_Rect best{0, 0, 0, 0};
    for (const SDL_Rect& side : sides)
        if (side.w > 0 && side.h > 0 && Inside(need, side) && side.w * side.h > best.w * best.h) best = side;
    return best;
}

// A batch whose first draw lies inside the kept copy starts from it: boxes
// drawn over it since are read back where the draw needs them, and cut off
// elsewhere. Any other batch drops it.
bool AdoptKept(const SDL_Rect& need) {
    Gfx& g = G();
    if (g.keptTex == nullptr) return false;
    DrawHeld(); // held draws still to mark what they change
    const bool same = g.keptTex == g.targetTex && g.keptWindowChanges == WindowChanges() && Inside(need, g.keptBox);
    SDL_Rect box = g.keptBox;
    std::vector<SDL_Rect> stale;
    stale.swap(g.keptStale);
    DropKept();
    bool ok = same;
    for (std::size_t i = 0; ok && i < stale.size(); ++i) {
        SDL_Rect r;
        if (!SDL_IntersectRect(&stale[i], &box, &r)) continue;
        if (SDL_HasIntersection(&r, &need))
            ok = ReadTargetRect(r, g.cpu.data() + static_cast<std::size_t>(r.y) * g.targetW + r.x, g.targetW);
        else
            box = BesideDrawn(box, r, need);
    }
    stale.clear();
    g.keptStale.swap(stale); // keeps its room
    if (!ok || !Inside(need, box)) return false;
    g.cpuValid = box;
    return true;
}

} // namespace

void TargetWritten(SDL_Texture* tex, const SDL_Rect* box) {
    Gfx& g = G();
    if (tex == nullptr || tex != g.keptTex) return;
    SDL_Rect r;
    if (box == nullptr) return DropKept();
    if (!SDL_IntersectRect(box, &g.keptBox, &r)) return;
    for (const SDL_Rect& o : g.keptStale) {
        SDL_Rect both;
        if (SDL_IntersectRect(&o, &r, &both) && SDL_RectEquals(&both, &r)) return;
    }
    // Many boxes, or much of the copy, drawn over: the batch reads what it needs.
    long area = static_cast<long>(r.w) * r.h;
    for (const SDL_Rect& o : g.keptStale) area += static_cast<long>(o.w) * o.h;
    if (g.keptStale.size() >= kKeptStaleMax || 2 * area > static_cast<long>(g.keptBox.w) * g.keptBox.h) return DropKept();
    g.keptStale.push_back(r);
}

void FlushCpu() {
    Gfx& g = G();
    if (!g.cpuActive) return;
    SettleCpu();
    g.cpuActive = false;
    if (g.dirtyX1 < g.dirtyX2 && g.dirtyY1 < g.dirtyY2) {
        SDL_Rect r{g.dirtyX1, g.dirtyY1, g.dirtyX2 - g.dirtyX1, g.dirtyY2 - g.dirtyY1};
        NoteDrawn(r, g.dirtyByDraws);
        UploadRect(r, g.cpu.data() + static_cast<std::size_t>(r.y) * g.targetW + r.x, g.targetW);
    }
    KeepCpu();
}

// Where CPU drawing may change pixels: under a clipped mask only the
// visible part's box (every pixel outside it is hidden), else the target.
SDL_Rect CpuClip() {
    const Gfx& g = G();
    return g.maskClip ? g.maskBox : SDL_Rect{0, 0, g.targetW, g.targetH};
}

namespace {

// A batch opened over a copy still waiting starts from the picture's pixels
// instead of sending them and reading them back, when the copy must go over
// half the target or more (the rest is read back as draws need it).
bool StartsFromPendingCopy() {
    Gfx& g = G();
    const Image* img = g.copyPending;
    if (img == nullptr || !g.copyPendingUntouched || !g.shortcuts || g.maskTest) return false;
    long area = 0;
    SDL_Rect round{0, 0, 0, 0};
    for (const SDL_Rect& box : g.copyPendingBoxes) {
        area += static_cast<long>(box.w) * box.h;
        SDL_UnionRect(&round, &box, &round);
    }
    if (2 * area < static_cast<long>(g.targetW) * g.targetH) return false;
    if (g.targetTex == g.back) RestoreBack();
    g.copyPending = nullptr;
    std::memcpy(g.cpu.data(), img->pixels.data(), static_cast<std::size_t>(g.targetW) * g.targetH * 4);
    g.cpuActive = true;
    g.cpuValid = SDL_Rect{0, 0, g.targetW, g.targetH};
    g.dirtyX1 = round.x;
    g.dirtyY1 = round.y;
    g.dirtyX2 = round.x + round.w;
    g.dirtyY2 = round.y + round.h;
    g.dirtyByDraws = false;
    return true;
}

} // namespace

// `clipped`: the caller keeps its pixels inside CpuClip, so a clipped
// mask's snapshot need not widen to every hidden pixel, and only the
// clip's pixels are read back.
void BeginCpu(bool clipped) {
    Gfx& g = G();
    if (g.cpuActive) { // a clear always ends the batch first
        if (g.maskTest && !clipped) TakeSnapshot(true);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(g.targetW) * g.targetH;
    if (g.keptTex != g.targetTex) DropKept();
    Room(g.cpu, n);
    if (g.clearPending && g.shortcuts && !g.maskTest) {
        DropKept();
        // The target is about to be cleared: start from the cleared pixels
        // instead of clearing and reading them back.
        g.clearPending = false;
        std::fill_n(g.cpu.begin(), n, g.targetOpaque ? 0xff000000u : 0u);
        g.cpuActive = true;
        g.cpuValid = SDL_Rect{0, 0, g.targetW, g.targetH};
        g.dirtyX1 = g.dirtyY1 = 0;
        g.dirtyX2 = g.targetW;
        g.dirtyY2 = g.targetH;
        g.dirtyByDraws = false;
        return;
    }
    if (StartsFromPendingCopy()) {
        DropKept();
        return;
    }
    // A copy still waiting is sent where the batch reads the target.
    ResolveClearIn(SDL_Rect{0, 0, 0, 0});
    if (g.maskTest) TakeSnapshot(!clipped);
    // Pixels are read back as draws need them: a lone tile costs its own
    // pixels, not the screen's.
    g.cpuValid = SDL_Rect{0, 0, 0, 0};
    g.cpuActive = true;
    g.dirtyX1 = g.targetW;
    g.dirtyY1 = g.targetH;
    g.dirtyX2 = g.dirtyY2 = 0;
    g.dirtyByDraws = true;
}

namespace {

// Opens the batch and cuts the box to where CPU drawing may change pixels;
// false when nothing is left of it.
bool OpenClipped(int& x1, int& y1, int& x2, int& y2) {
    Gfx& g = G();
    BeginCpu(true);
    if (!g.cpuActive) return false;
    const SDL_Rect clip = CpuClip();
    x1 = std::max(x1, clip.x), y1 = std::max(y1, clip.y);
    x2 = std::min(x2, clip.x + clip.w), y2 = std::min(y2, clip.y + clip.h);
    return x1 < x2 && y1 < y2;
}

} // namespace

bool OpenCpuBox(int& x1, int& y1, int& x2, int& y2) {
    if (!OpenClipped(x1, y1, x2, y2) || !CpuNeed(x1, y1, x2, y2)) return false;
    SettleCpu();
    return true;
}

// OpenCpuBox for a draw that replaces every pixel of the box: what the
// copy does not hold of it is not read back, unless the box does not hold
// all the copy holds (the copy grows as one box).
bool CoverCpuBox(int& x1, int& y1, int& x2, int& y2) {
    Gfx& g = G();
    if (!OpenClipped(x1, y1, x2, y2)) return false;
    SettleCpu();
    const SDL_Rect box{x1, y1, x2 - x1, y2 - y1};
    if (g.cpuValid.w <= 0 || g.cpuValid.h <= 0) {
        if (!AdoptKept(box)) g.cpuValid = box;
        return true;
    }
    if (Inside(g.cpuValid, box)) {
        g.cpuValid = box;
        return true;
    }
    return CpuNeed(x1, y1, x2, y2);
}

// A picture without transparency copied plainly over the whole target under
// the mask, on the software renderer (the dungeon's backdrop, with its tiles
// drawn next): its rows go into the CPU copy, so the draws over it find the
// pixels there instead of SDL copying them onto the target and reading them
// back. The hidden pixels come back from the snapshot as for any masked draw.
bool CopiesIntoBatch(const Quad& q) {
    const Gfx& g = G();
    if (!g.software || !g.shortcuts || !g.targetOpaque || !g.maskTest || q.img->target || q.img->pixels.empty() ||
        q.img->hasAlpha)
        return false;
    if (g.br != 255 || g.bg != 255 || g.bb != 255 || !(g.mode == KitBlendNone || (g.mode == KitBlendAlpha && g.param == 255)))
        return false;
    return q.angle == 0.0 && q.flip == 0 && q.src.x == 0 && q.src.y == 0 && q.src.w == g.targetW &&
           q.src.h == g.targetH && q.dst.x == 0.0f && q.dst.y == 0.0f && q.dst.w == static_cast<float>(g.targetW) &&
           q.dst.h == static_cast<float>(g.targetH) && q.img->w == g.targetW;
}

void CopyIntoBatch(const Quad& q) {
    Gfx& g = G();
    int x1 = 0, y1 = 0, x2 = g.targetW, y2 = g.targetH;
    if (!CoverCpuBox(x1, y1, x2, y2)) return;
    // Hidden pixels inside the snapshot are put back from it whatever the
    // copy holds there (the field's mask hides the side panel and the
    // message box): only the shown runs of each row are copied.
    const SDL_Rect& snap = g.snapRect;
    const bool skipHidden = g.snapValid && !g.snapOnGpu && snap.w > 0 && snap.h > 0 && g.targetW <= kScreenW &&
                            g.targetH <= kScreenH;
    for (int y = y1; y < y2; ++y) {
        std::uint32_t* to = g.cpu.data() + static_cast<std::size_t>(y) * g.targetW;
        const std::uint32_t* from = q.img->pixels.data() + static_cast<std::size_t>(y) * q.img->w;
        if (!skipHidden || y < snap.y || y >= snap.y + snap.h) {
            std::memcpy(to + x1, from + x1, static_cast<std::size_t>(x2 - x1) * 4);
            continue;
        }
        const std::uint8_t* m = g.mask.data() + static_cast<std::size_t>(y) * kScreenW;
        const int hx1 = std::max(x1, snap.x), hx2 = std::min(x2, snap.x + snap.w);
        int x = x1;
        while (x < x2) {
            // The shown run up to the next hidden pixel inside the snapshot.
            int end = x2;
            if (x < hx2) {
                const int from0 = std::max(x, hx1);
                const void* hidden = from0 < hx2 ? std::memchr(m + from0, 0, static_cast<std::size_t>(hx2 - from0)) : nullptr;
                if (hidden != nullptr) end = static_cast<int>(static_cast<const std::uint8_t*>(hidden) - m);
            }
            std::memcpy(to + x, from + x, static_cast<std::size_t>(end - x) * 4);
            x = end;
            while (x < hx2 && m[x] == 0) ++x;
        }
    }
    MarkDirty(x1, y1, x2, y2);
}

// Makes the CPU copy hold the target's pixels over x1..x2 x y1..y2 (inside
// the target) before a draw changes them, reading back only what it lacks
// (on the software renderer, all it lacks once it must grow far). The copy grows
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
        if (AdoptKept(need)) return true;
        if (!read(need)) return false;
        g.cpuValid = need;
        return true;
    }
    if (x1 >= v.x && y1 >= v.y && x2 <= v.x + v.w && y2 <= v.y + v.h) return true;
    SettleCpu();
    SDL_Rect u;
    SDL_UnionRect(&v, &need, &u);
    const auto area = [](const SDL_Rect& r) { return static_cast<long>(r.w) * r.h; };
    // Over or beside the place held (a button's ripple widening), the box
    // round both is mostly pixels the batch draws on.
    const bool near = area(u) <= 2 * (area(v) + area(need));
    if (g.software && !near) {
        // A batch that draws in a second place far from the first mostly
        // goes on to draw all over (the effects' particles): the whole
        // target comes in one read, the pixels drawn so far kept aside and
        // put back over it.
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
    if (x1 < x2 && y1 < y2) {
        const SDL_Rect box{x1, y1, x2 - x1, y2 - y1};
        NoteOverlayDraw(&box);
    }
    g.dirtyX1 = std::min(g.dirtyX1, x1);
    g.dirtyY1 = std::min(g.dirtyY1, y1);
    g.dirtyX2 = std::max(g.dirtyX2, x2);
    g.dirtyY2 = std::max(g.dirtyY2, y2);
}

} // namespace kit::draw
