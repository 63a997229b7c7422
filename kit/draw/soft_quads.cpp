// The software renderer's shortcuts: pictures drawn into the CPU copy of
// the target by the kit's own loops, with the pixels SDL's blits give (or,
// for captures, blended with rounding where SDL truncates).
#include "kit/draw/quad.h"

#include <cmath>

namespace kit::draw {
namespace {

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

// A StretchTable kept with what it was made for, each entry times `scale`
// (a row's offset in the picture): a glow draws each particle twice, and
// particles often share a size, so it is made again only when that changes.
struct KeptTable {
    int n = -1, len = 0, scale = 0;
    bool flipped = false;
    std::vector<int> v;

    const std::vector<int>& Make(int tn, int tlen, bool tflipped, int tscale) {
        if (tn == n && tlen == len && tflipped == flipped && tscale == scale) return v;
        StretchTable(tn, tlen, tflipped, v);
        if (tscale != 1)
            for (int& e : v) e *= tscale;
        n = tn, len = tlen, flipped = tflipped, scale = tscale;
        return v;
    }
};

// KeptTables for the last sizes drawn, a place for each: particles each
// have a size of their own, and a few dozen sizes come back again and again.
struct KeptTables {
    static constexpr unsigned kPlaces = 64;
    KeptTable places[kPlaces];

    const std::vector<int>& Make(int tn, int tlen, bool tflipped, int tscale) {
        const unsigned at = static_cast<unsigned>(tn) * 31u + static_cast<unsigned>(tlen) * 7u + (tflipped ? 1u : 0u) +
                            static_cast<unsigned>(tscale) * 13u;
        return places[at % kPlaces].Make(tn, tlen, tflipped, tscale);
    }
};

// The first entry of a stretch table (in order, or reversed when flipped)
// over a source of len pixels that falls in from..to, and one past the last.
std::pair<int, int> ReadingRange(const std::vector<int>& table, int from, int to, int len) {
    if (from == 0 && to == len) return {0, static_cast<int>(table.size())};
    int first = static_cast<int>(table.size()), last = 0;
    for (int i = 0; i < static_cast<int>(table.size()); ++i)
        if (table[static_cast<std::size_t>(i)] >= from && table[static_cast<std::size_t>(i)] < to) {
            first = std::min(first, i);
            last = i + 1;
        }
    return {first, last};
}

} // namespace

// Lambdas, not function pointers: each loop gets its own copy with the
// pixel operation inlined.
void SubtractQuadCpu(const Quad& q) {
    DrawQuadCpu(q, [](std::uint32_t d, int r, int g, int b, int a) { return Subtract(d, r, g, b, a); });
}

void MixQuadCpu(const Quad& q) {
    DrawQuadCpu(q, [](std::uint32_t d, int r, int g, int b, int a) { return Mix(d, r, g, b, a); }, true);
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
    const bool turned = q.angle != 0.0 || q.flip != 0;
    const bool stretched = q.dst.w != static_cast<float>(q.src.w) || q.dst.h != static_cast<float>(q.src.h);
    // An unmodulated blend of a picture with transparency takes SDL's own
    // approximate blitter, unless it is stretched to a place wholly on the
    // target: SDL then blends as it stretches, with the modulated blits'
    // arithmetic. Taken here only while a batch is open, as a plain copy.
    const bool blend = g.mode == KitBlendAlpha || (g.mode == KitBlendNone && q.trans);
    if (blend && q.trans && q.img->hasAlpha && (g.mode == KitBlendNone || g.param == 255) && g.br == 255 &&
        g.bg == 255 && g.bb == 255) {
        if (turned || !stretched || !g.cpuActive) return false;
        const int x = static_cast<int>(q.dst.x), y = static_cast<int>(q.dst.y);
        return x >= 0 && y >= 0 && x + static_cast<int>(q.dst.w) <= g.targetW && y + static_cast<int>(q.dst.h) <= g.targetH;
    }
    // A turned multiply goes through SDL's temporary surfaces, which the
    // kit does not repeat.
    if (turned) return g.mode != KitBlendMul;
    if (stretched) return true;
    return g.cpuActive;
}

namespace {

// The source part of a quad as SoftSourceRow makes it, over the source
// columns u1..u2 and rows v1..v2; a part over all of `full` (the most a
// draw like this one reads) is kept, and taken again by a draw of the same
// picture, tint and strength that reads no more of it. It is made by the
// first recorded draw that reads it (`job`, -1 when made already).
const std::uint32_t* MakeSourcePart(const Quad& q, SoftOp op, int modA, int mr, int mg, int mb, bool useAlpha,
                                    const SDL_Rect& full, int u1, int u2, int v1, int v2, int& job) {
    Gfx& g = G();
    const bool whole = u1 == full.x && v1 == full.y && u2 == full.x + full.w && v2 == full.y + full.h;
    const auto same = [&](const SourcePart& p) {
        return p.img == q.img && p.version == q.img->version && SDL_RectEquals(&p.src, &q.src) && Inside(full, p.made) &&
               p.op == op && p.modA == modA && p.mr == mr && p.mg == mg && p.mb == mb && p.useAlpha == useAlpha;
    };
    const long now = Batch().Recording();
    Buffer* out = &g.partScratch;
    long* readIn = &g.scratchReadIn;
    std::size_t slot = 0;
    if (whole) {
        for (SourcePart& p : g.parts)
            if (same(p)) {
                p.readIn = now;
                job = p.recording == now ? p.job : -1;
                return p.px.data();
            }
        // The first place in turn whose buffer has room for the part, else
        // the place whose turn it is: a picture moving across the screen
        // (the title's light) makes new parts each frame, and growing a
        // buffer for them takes fresh pages, dearer than making a part again.
        const std::size_t n = static_cast<std::size_t>(q.src.w) * q.src.h;
        slot = g.nextPart % kKeptParts;
        for (std::size_t i = 0; i < kKeptParts; ++i) {
            const std::size_t at = (g.nextPart + i) % kKeptParts;
            if (g.parts[at].readIn < Batch().DrawnBefore() && g.parts[at].px.capacity() >= n) {
                slot = at;
                break;
            }
        }
        if (slot == g.nextPart % kKeptParts) ++g.nextPart;
        SourcePart& p = g.parts[slot];
        p.img = q.img, p.version = q.img->version, p.src = q.src, p.made = full, p.op = op;
        p.modA = modA, p.mr = mr, p.mg = mg, p.mb = mb, p.useAlpha = useAlpha;
        out = &p.px;
        readIn = &p.readIn;
    }
    if (*readIn >= Batch().DrawnBefore()) {
        // A recorded draw still reads the buffer: it keeps it until drawn.
        Buffer fresh;
        if (!g.spareParts.empty()) {
            fresh = std::move(g.spareParts.back());
            g.spareParts.pop_back();
            g.spareBytes -= fresh.capacity() * sizeof(std::uint32_t);
        }
        g.retiredBytes += out->capacity() * sizeof(std::uint32_t);
        g.retiredParts.push_back(Gfx::RetiredPart{std::move(*out), now});
        *out = std::move(fresh);
    }
    *readIn = now;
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
        SourcePart& p = g.parts[slot];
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

} // namespace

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

    static KeptTables keptCols, keptRows, keptOffsets;
    const bool flipX = (q.flip & SDL_FLIP_HORIZONTAL) != 0, flipY = (q.flip & SDL_FLIP_VERTICAL) != 0;
    const std::vector<int>& cols = keptCols.Make(W, q.src.w, flipX, 1);
    const std::vector<int>& rows = keptRows.Make(H, q.src.h, flipY, 1);
    // A source pixel with alpha 0 draws nothing: only the stretched columns
    // and rows that read the picture's visible box are drawn.
    // Turned, a run costs more to trim than a thin margin costs to draw.
    const bool turned = q.angle != 0.0;
    SDL_Rect shown{0, 0, q.src.w, q.src.h};
    if (useAlpha && op != SoftOp::Copy) {
        if (!SDL_IntersectRect(&q.src, &q.img->visible, &shown)) return;
        shown.x -= q.src.x, shown.y -= q.src.y;
        if (turned && static_cast<long>(shown.w) * shown.h * 4 > static_cast<long>(q.src.w) * q.src.h * 3)
            shown = SDL_Rect{0, 0, q.src.w, q.src.h};
    }
    const auto [sx1, sx2] = ReadingRange(cols, shown.x, shown.x + shown.w, q.src.w);
    const auto [sy1, sy2] = ReadingRange(rows, shown.y, shown.y + shown.h, q.src.h);
    if (sx1 >= sx2 || sy1 >= sy2) return;

    // Bounds on the target: the whole rectangle's box, the pixels read back
    // as if every one were drawn (the copy then grows as it did), and the
    // box of its shown part, drawn. Turned, the runs step from the whole
    // box's left edge.
    int x1, y1, x2, y2, bx1, by1, bx2, by2;
    double cs = 1, sn = 0, cx = 0, cy = 0;
    if (!turned) {
        x1 = X0, y1 = Y0, x2 = X0 + W, y2 = Y0 + H;
        bx1 = X0 + sx1, by1 = Y0 + sy1, bx2 = X0 + sx2, by2 = Y0 + sy2;
    } else {
        const double rad = q.angle * kPi / 180.0;
        cs = std::cos(rad), sn = std::sin(rad);
        cx = X0 + static_cast<double>(q.centre.x), cy = Y0 + static_cast<double>(q.centre.y);
        const auto bounds = [&](int ax, int ay, int aw, int ah, int& l, int& t, int& r, int& b) {
            double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
            for (int i = 0; i < 4; ++i) {
                const double lx = (i & 1 ? ax + aw : ax) - cx, ly = (i & 2 ? ay + ah : ay) - cy;
                const double X = cx + lx * cs - ly * sn, Y = cy + lx * sn + ly * cs;
                minX = std::min(minX, X), maxX = std::max(maxX, X);
                minY = std::min(minY, Y), maxY = std::max(maxY, Y);
            }
            l = static_cast<int>(std::floor(minX)), t = static_cast<int>(std::floor(minY));
            r = static_cast<int>(std::ceil(maxX)), b = static_cast<int>(std::ceil(maxY));
        };
        bounds(X0, Y0, W, H, x1, y1, x2, y2);
        bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
        if (sx1 > 0 || sy1 > 0 || sx2 < W || sy2 < H) {
            // A pixel's point is within a hair of its centre turned back: a
            // pixel's margin keeps every point of the shown part inside.
            bounds(X0 + sx1, Y0 + sy1, sx2 - sx1, sy2 - sy1, bx1, by1, bx2, by2);
            --bx1, --by1, ++bx2, ++by2;
        }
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
    bx1 = std::max(bx1, x1), by1 = std::max(by1, y1);
    bx2 = std::min(bx2, x2), by2 = std::min(by2, y2);
    if (bx1 >= bx2 || by1 >= by2) return;
    if (!turned) x1 = bx1, y1 = by1, x2 = bx2, y2 = by2;

    // A blend or add drawn at most twice the picture's size each way is
    // tinted as it is put: a particle's tint and strength are its own, so
    // its part would be made for one draw and held in memory until drawn.
    // One stretched further costs less from a part made once.
    const bool tintAsPut = (op == SoftOp::Blend || op == SoftOp::Add) && SoftTintsAtSpeed() &&
                           static_cast<long>(W) * H <= 4L * q.src.w * q.src.h;
    int job = -1;
    const std::uint32_t* px = q.img->pixels.data() + static_cast<std::size_t>(q.src.y) * q.img->w + q.src.x;
    if (!tintAsPut) {
        // The source part modulated (and, to blend or add, premultiplied)
        // once per draw: alpha in the top byte, 0 where nothing is drawn.
        // Unturned, only the source rows and columns the drawn pixels use;
        // turned, the shown part.
        int u1 = shown.x, u2 = shown.x + shown.w, v1 = shown.y, v2 = shown.y + shown.h;
        if (!turned) {
            const auto [cu1, cu2] = std::minmax_element(cols.begin() + (x1 - X0), cols.begin() + (x2 - X0));
            const auto [rv1, rv2] = std::minmax_element(rows.begin() + (y1 - Y0), rows.begin() + (y2 - Y0));
            u1 = *cu1, u2 = *cu2 + 1, v1 = *rv1, v2 = *rv2 + 1;
        }
        // Rows made a whole number of eight-pixel steps wide where the source
        // allows: a pixel made alone costs several made in a step.
        const auto widen = [w = q.src.w](int& a, int& b) {
            const int n = (b - a + 7) / 8 * 8;
            b = std::min(w, a + n);
            a = std::max(0, b - n);
        };
        widen(u1, u2);
        int keptU1 = shown.x, keptU2 = shown.x + shown.w;
        widen(keptU1, keptU2);
        const SDL_Rect kept{keptU1, shown.y, keptU2 - keptU1, shown.h};
        px = MakeSourcePart(q, op, modA, mr, mg, mb, useAlpha, kept, u1, u2, v1, v2, job);
    }
    // Recorded, drawn with the rest of the batch (see SoftBatch).
    const std::vector<int>& offsets = keptOffsets.Make(H, q.src.h, flipY, tintAsPut ? q.img->w : q.src.w);
    SoftDraw d;
    d.op = op, d.turned = turned, d.px = px, d.part = job;
    d.x1 = x1, d.y1 = by1, d.x2 = x2, d.y2 = by2;
    d.X0 = X0, d.Y0 = Y0, d.W = W, d.H = H;
    d.shownX1 = sx1, d.shownY1 = sy1, d.shownX2 = sx2, d.shownY2 = sy2;
    d.cs = cs, d.sn = sn, d.cx = cx, d.cy = cy;
    d.tinted = tintAsPut;
    d.tint = SoftTint{modA, modA, mr, mg, mb, useAlpha};
    if (!Batch().JoinLast(d, cols.data(), offsets.data())) Batch().Add(d, cols.data(), offsets.data());
    MarkDirty(bx1, by1, bx2, by2);
    // The draws recorded go to the draw threads as they add up, sooner as
    // their parts' memory does (each particle's tint is its own) and, past
    // the most the batch may hold, once the threads are done with the ones
    // before: recording goes on meanwhile.
    const std::size_t bytes = Batch().Bytes() + g.retiredBytes;
    if (!Batch().Send(g.cpu.data(), g.targetW, g.targetH, bytes > kBatchBytes / 4, bytes > kBatchBytes) &&
        bytes > kBatchBytes)
        SettleCpu();
    ReleaseParts();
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

namespace {

// Counts the pixels of a picture's visible box with alpha between 0 and
// 255 and those with alpha 0, once per version.
void CountBlended(Image& img) {
    if (img.blended >= 0 && img.blendedVersion == img.version) return;
    long blended = 0, clear = 0;
    const SDL_Rect& v = img.visible;
    for (int y = v.y; y < v.y + v.h; ++y) {
        const std::uint32_t* row = img.pixels.data() + static_cast<std::size_t>(y) * img.w + v.x;
        for (int x = 0; x < v.w; ++x) {
            const std::uint32_t a = row[x] >> 24;
            blended += a - 1 < 254;
            clear += a == 0;
        }
    }
    img.blended = blended;
    img.clear = clear;
    img.blendedVersion = img.version;
}

} // namespace

bool OpaqueOrClear(Image& img) {
    CountBlended(img);
    return img.blended == 0;
}

// Smaller pictures stay SDL's: the batch's steps cost about what they save.
constexpr long kOverPixels = 64 * 64;

// An OverQuad with no batch open that is worth opening one for. SDL's blit
// goes a pixel at a time; the kit's loop goes eight at a step but costs a
// read back and an upload of the box on top. Measured per pixel of the
// visible box, the kit's road saves about as much on a blended pixel as it
// loses on a clear one (which SDL skips), and a solid one costs both about
// the same: it pays where blended pixels outnumber clear ones and fill a
// quarter of the box (the layout's gradient panels). Not first after a
// clear: the batch would start from the cleared screen and send all of it
// back.
bool OverPaysAlone(const Quad& q) {
    const Gfx& g = G();
    if (g.clearPending) return false;
    SDL_Rect part;
    if (!SDL_IntersectRect(&q.src, &q.img->visible, &part)) return false;
    const SDL_Rect clip = CpuClip();
    const int X0 = static_cast<int>(q.dst.x) - q.src.x, Y0 = static_cast<int>(q.dst.y) - q.src.y;
    const int x1 = std::max(X0 + part.x, clip.x), y1 = std::max(Y0 + part.y, clip.y);
    const int x2 = std::min(X0 + part.x + part.w, clip.x + clip.w), y2 = std::min(Y0 + part.y + part.h, clip.y + clip.h);
    if (x1 >= x2 || y1 >= y2 || static_cast<long>(x2 - x1) * (y2 - y1) < kOverPixels) return false;
    CountBlended(*q.img);
    const long visible = static_cast<long>(q.img->visible.w) * q.img->visible.h;
    return q.img->blended > q.img->clear && q.img->blended * 4 >= visible;
}

// Draws an OverQuad into the CPU batch, over the picture's visible box
// only, opening the batch if none is (see OverPaysAlone).
void DrawQuadOver(const Quad& q) {
    Gfx& g = G();
    SDL_Rect part;
    if (!SDL_IntersectRect(&q.src, &q.img->visible, &part)) return;
    const int X0 = static_cast<int>(q.dst.x) - q.src.x, Y0 = static_cast<int>(q.dst.y) - q.src.y;
    int x1 = std::max(X0 + part.x, 0), y1 = std::max(Y0 + part.y, 0);
    int x2 = std::min(X0 + part.x + part.w, g.targetW), y2 = std::min(Y0 + part.y + part.h, g.targetH);
    if (x1 >= x2 || y1 >= y2) return;
    if (!OpenCpuBox(x1, y1, x2, y2)) return;
    for (int y = y1; y < y2; ++y)
        SoftOverRow(g.cpu.data() + static_cast<std::size_t>(y) * g.targetW + x1,
                    q.img->pixels.data() + static_cast<std::size_t>(y - Y0) * q.img->w + (x1 - X0), x2 - x1);
    MarkDirty(x1, y1, x2, y2);
}

// An unmodulated picture with transparency stretched, unturned and
// unflipped, across an edge of an opaque target on the software renderer
// (the title's light, taller than the screen): SDL stretches all of it
// into a temporary surface with its 16.16 steps, then blends the part on
// the target with its per-pixel-alpha blit. The kit stretches only the
// columns and rows that reach the target and blends them with that blit's
// loop. Alone, a small picture costs about what SDL's steps do.
bool StretchesOverEdge(const Quad& q) {
    const Gfx& g = G();
    if (!g.software || !g.shortcuts || !g.targetOpaque || q.img->target || q.img->pixels.empty() || !q.img->hasAlpha ||
        !q.trans || q.angle != 0.0 || q.flip != 0)
        return false;
    if (!(g.mode == KitBlendNone || (g.mode == KitBlendAlpha && g.param == 255)) || g.br != 255 || g.bg != 255 || g.bb != 255)
        return false;
    if (!(std::fabs(q.dst.x) < 1e6f && std::fabs(q.dst.y) < 1e6f && q.dst.w < 1e6f && q.dst.h < 1e6f)) return false;
    const int x = static_cast<int>(q.dst.x), y = static_cast<int>(q.dst.y);
    const int w = static_cast<int>(q.dst.w), h = static_cast<int>(q.dst.h);
    // SDL's temporary surface must be one it can make.
    const long area = static_cast<long>(w) * h;
    if (w <= 0 || h <= 0 || (w == q.src.w && h == q.src.h) || area > (1L << 28)) return false;
    if (x >= 0 && y >= 0 && x + w <= g.targetW && y + h <= g.targetH) return false;
    return g.cpuActive || area >= kOverPixels;
}

void DrawStretchedOver(const Quad& q) {
    Gfx& g = G();
    const int X0 = static_cast<int>(q.dst.x), Y0 = static_cast<int>(q.dst.y);
    const int W = static_cast<int>(q.dst.w), H = static_cast<int>(q.dst.h);
    SDL_Rect shown;
    if (!SDL_IntersectRect(&q.src, &q.img->visible, &shown)) return;
    static KeptTable keptCols, keptRows;
    const std::vector<int>& cols = keptCols.Make(W, q.src.w, false, 1);
    const std::vector<int>& rows = keptRows.Make(H, q.src.h, false, 1);
    // Columns and rows that read no pixel with alpha above 0 leave the target be.
    const auto [sx1, sx2] = ReadingRange(cols, shown.x - q.src.x, shown.x - q.src.x + shown.w, q.src.w);
    const auto [sy1, sy2] = ReadingRange(rows, shown.y - q.src.y, shown.y - q.src.y + shown.h, q.src.h);
    int x1 = std::max(X0 + sx1, 0), y1 = std::max(Y0 + sy1, 0);
    int x2 = std::min(X0 + sx2, g.targetW), y2 = std::min(Y0 + sy2, g.targetH);
    if (x1 >= x2 || y1 >= y2 || !OpenCpuBox(x1, y1, x2, y2)) return;
    const int n = x2 - x1;
    static std::vector<std::uint32_t> row; // kept: no allocation per draw
    row.resize(static_cast<std::size_t>(n));
    const int* col = cols.data() + (x1 - X0);
    const std::uint32_t* px = q.img->pixels.data() + static_cast<std::size_t>(q.src.y) * q.img->w + q.src.x;
    int made = -1;
    for (int y = y1; y < y2; ++y) {
        const int v = rows[static_cast<std::size_t>(y - Y0)];
        // Stretched down the screen, a source row lands on several rows.
        if (v != made) {
            const std::uint32_t* from = px + static_cast<std::size_t>(v) * q.img->w;
            for (int i = 0; i < n; ++i) row[static_cast<std::size_t>(i)] = from[col[i]];
            made = v;
        }
        SoftOverRow(g.cpu.data() + static_cast<std::size_t>(y) * g.targetW + x1, row.data(), n);
    }
    MarkDirty(x1, y1, x2, y2);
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
    int x1 = X0, y1 = Y0, x2 = X0 + q.src.w, y2 = Y0 + q.src.h;
    if (!OpenCpuBox(x1, y1, x2, y2)) return;
    const int n = x2 - x1;
    static std::vector<std::uint32_t> row; // kept: no allocation per draw
    static std::vector<int> cols;
    row.resize(static_cast<std::size_t>(n));
    if (cols.size() < static_cast<std::size_t>(n)) {
        const std::size_t had = cols.size();
        cols.resize(static_cast<std::size_t>(n));
        for (std::size_t i = had; i < cols.size(); ++i) cols[i] = static_cast<int>(i);
    }
    // Thinned untinted (a fade), in one pass: no source row made first.
    const bool faded = m.op == SoftOp::Blend && m.mr == 255 && m.mg == 255 && m.mb == 255;
    for (int y = y1; y < y2; ++y) {
        const std::uint32_t* from = px + static_cast<std::size_t>(q.src.y + y - Y0) * q.img->w + q.src.x + (x1 - X0);
        std::uint32_t* to = g.cpu.data() + static_cast<std::size_t>(y) * g.targetW + x1;
        if (faded) {
            SoftFadeRow(to, from, n, m.modA, m.useAlpha);
            continue;
        }
        SoftSourceRow(row.data(), from, n, m.op, m.modA, m.mr, m.mg, m.mb, m.useAlpha);
        SoftPutRow(m.op, to, row.data(), cols.data(), n);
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

// A large filled rectangle blended or added with a strength (the effects'
// veils over a captured screen) on the software renderer: SDL's blended
// fill divides at every pixel; the kit's rows give its pixels, eight at a
// step. Over a batch already open, a rectangle of any size.
bool FillsSoftly(int x1, int y1, int x2, int y2, bool filled) {
    const Gfx& g = G();
    if (!g.software || !g.shortcuts || !g.targetOpaque || !filled) return false;
    // An opaque fill goes into a batch already open (the menus' dark
    // backings between their buttons) rather than sending it back first.
    if (g.mode == KitBlendNone) return g.cpuActive;
    if (!(g.mode == KitBlendAlpha && g.param > 0 && g.param < 255) && !(g.mode == KitBlendAdd && g.param > 0)) return false;
    const long area = static_cast<long>(std::min(x2, g.targetW) - std::max(x1, 0)) * (std::min(y2, g.targetH) - std::max(y1, 0));
    return g.cpuActive || (std::min(x2, g.targetW) > std::max(x1, 0) && area >= static_cast<long>(kScreenW) * kScreenH / 4);
}

// Fills x1..x2 x y1..y2 (in order) in the colour r, gr, b, brightness
// already applied, as FillsSoftly allows.
void FillRectSoft(int x1, int y1, int x2, int y2, int r, int gr, int b) {
    Gfx& g = G();
    const bool opaque = g.mode == KitBlendNone;
    if (!(opaque ? CoverCpuBox(x1, y1, x2, y2) : OpenCpuBox(x1, y1, x2, y2))) return;
    const SoftOp op = opaque ? SoftOp::Copy : g.mode == KitBlendAdd ? SoftOp::Add : SoftOp::Blend;
    const std::uint32_t colour = 0xff000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(gr) << 8 |
                                 static_cast<std::uint32_t>(b);
    const std::uint32_t s = opaque ? colour : SoftSource(colour, op, g.param, 255, 255, 255, false);
    for (int y = y1; y < y2; ++y) SoftFillRow(op, g.cpu.data() + static_cast<std::size_t>(y) * g.targetW + x1, s, x2 - x1);
    MarkDirty(x1, y1, x2, y2);
}

} // namespace kit::draw
