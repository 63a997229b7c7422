// The software renderer's pixel arithmetic for pictures drawn into the CPU
// copy of an opaque target, as SDL's software blits do it: the source
// modulated and premultiplied once per draw, then copied, blended, added or
// multiplied. The row loops run four or eight pixels at a step and give the
// scalar formula's pixels bit for bit.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kit {

enum class SoftOp { Copy, Blend, Add, Mul };

// The source pixel after colour and alpha modulation (mr, mg, mb, modA on
// 0..255) and, to blend or add, premultiplication (a multiply keeps its
// colour whole and weighs it by alpha at the target): alpha in the top
// byte (255 to copy), 0 where nothing is drawn.
inline std::uint32_t SoftSource(std::uint32_t s, SoftOp op, int modA, int mr, int mg, int mb, bool useAlpha) {
    int sa = useAlpha ? static_cast<int>(s >> 24) : 255;
    if (modA != 255) sa = sa * modA / 255;
    if (op != SoftOp::Copy && sa == 0) return 0;
    int sr = static_cast<int>((s >> 16) & 255), sg = static_cast<int>((s >> 8) & 255), sb = static_cast<int>(s & 255);
    if (mr != 255) sr = sr * mr / 255;
    if (mg != 255) sg = sg * mg / 255;
    if (mb != 255) sb = sb * mb / 255;
    if ((op == SoftOp::Blend || op == SoftOp::Add) && sa < 255) {
        sr = sr * sa / 255;
        sg = sg * sa / 255;
        sb = sb * sa / 255;
    }
    return static_cast<std::uint32_t>(op == SoftOp::Copy ? 255 : sa) << 24 | static_cast<std::uint32_t>(sr) << 16 |
           static_cast<std::uint32_t>(sg) << 8 | static_cast<std::uint32_t>(sb);
}

// out[i] = SoftSource(s[i], ...) for i in 0..n-1, eight pixels at a step
// where the processor has AVX2.
void SoftSourceRow(std::uint32_t* out, const std::uint32_t* s, int n, SoftOp op, int modA, int mr, int mg, int mb,
                   bool useAlpha);

// SoftSourceRow over `rows` rows: row r of out (outPitch pixels a row) from
// row r of s (sPitch pixels a row).
void SoftSourceRows(std::uint32_t* out, int outPitch, const std::uint32_t* s, int sPitch, int n, int rows, SoftOp op,
                    int modA, int mr, int mg, int mb, bool useAlpha);

// Two blends or adds of the same source and tint at strengths modA and
// modA2: out[i] and out2[i] as SoftSourceRow makes them, the source read
// and tinted once.
void SoftSourceRowPair(std::uint32_t* out, std::uint32_t* out2, const std::uint32_t* s, int n, int modA, int modA2, int mr,
                       int mg, int mb, bool useAlpha);

// SoftSourceRowPair over `rows` rows: row r of out and out2 (outPitch
// pixels a row) from row r of s (sPitch pixels a row).
void SoftSourceRowPairs(std::uint32_t* out, std::uint32_t* out2, int outPitch, const std::uint32_t* s, int sPitch, int n,
                        int rows, int modA, int modA2, int mr, int mg, int mb, bool useAlpha);

// One target pixel d under a source pixel made by SoftSource, the mode
// known when compiled. Inline: the row loops' tails put their pixels one by one.
template <SoftOp Op>
inline std::uint32_t SoftPutAs(std::uint32_t d, std::uint32_t s) {
    if constexpr (Op == SoftOp::Copy) {
        return s;
    } else {
        const std::uint32_t sa = s >> 24;
        if (sa == 0) return d;
        // Red and blue side by side in 16-bit lanes, then green: each lane's
        // product stays below 65536, and (v + 1 + (v >> 8)) >> 8 is v / 255.
        const std::uint32_t srb = s & 0x00ff00ffu, sg = s & 0x0000ff00u;
        std::uint32_t rb = d & 0x00ff00ffu, gg = (d >> 8) & 0xffu;
        if constexpr (Op == SoftOp::Blend) {
            const std::uint32_t k = 255 - sa;
            rb *= k;
            rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
            gg *= k;
            gg = (gg + 1 + (gg >> 8)) >> 8;
            return 0xff000000u | (rb + srb) | ((gg << 8) + sg);
        } else if constexpr (Op == SoftOp::Mul) {
            // s x d + d x (255 - alpha), over 255, at most 255.
            const std::uint32_t k = 255 - sa;
            std::uint32_t out = 0xff000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
                out |= std::min<std::uint32_t>((sc * dc + dc * k) / 255, 255) << shift;
            }
            return out;
        } else {
            rb += srb;
            const std::uint32_t over = rb & 0x01000100u;
            rb = (rb | (over - (over >> 8))) & 0x00ff00ffu;
            gg = std::min<std::uint32_t>(gg + (sg >> 8), 255);
            return 0xff000000u | rb | gg << 8;
        }
    }
}

// One target pixel d under a source pixel made by SoftSource.
inline std::uint32_t SoftPut(SoftOp op, std::uint32_t d, std::uint32_t s) {
    switch (op) {
    case SoftOp::Copy: return SoftPutAs<SoftOp::Copy>(d, s);
    case SoftOp::Blend: return SoftPutAs<SoftOp::Blend>(d, s);
    case SoftOp::Add: return SoftPutAs<SoftOp::Add>(d, s);
    case SoftOp::Mul: return SoftPutAs<SoftOp::Mul>(d, s);
    }
    return d;
}

// d[i] = SoftPut(op, d[i], src[col[i]]) for i in 0..n-1.
void SoftPutRow(SoftOp op, std::uint32_t* d, const std::uint32_t* src, const int* col, int n);

// SoftPutRow with op from src, then op2 from src2 through the same
// columns, the target read and written once; op and op2 blend or add.
void SoftPutRowTwice(SoftOp op, SoftOp op2, std::uint32_t* d, const std::uint32_t* src, const std::uint32_t* src2,
                     const int* col, int n);

// d[i] = SoftPut(op, d[i], s) for i in 0..n-1: a rectangle of one colour.
void SoftFillRow(SoftOp op, std::uint32_t* d, std::uint32_t s, int n);

// A turned picture's run of n target pixels from d on: pixel i reads
// px[rows[(ly + i x stepY) >> 32] + col[(lx + i x stepX) >> 32]], the 32.32
// points all inside the tables.
void SoftPutTurnedRow(SoftOp op, std::uint32_t* d, const std::uint32_t* px, const int* col, const int* rows, int n,
                      std::int64_t lx, std::int64_t ly, std::int64_t stepX, std::int64_t stepY);

// SoftPutTurnedRow with op from px, then op2 from px2 at the same points;
// op and op2 blend or add.
void SoftPutTurnedRowTwice(SoftOp op, SoftOp op2, std::uint32_t* d, const std::uint32_t* px, const std::uint32_t* px2,
                           const int* col, const int* rows, int n, std::int64_t lx, std::int64_t ly, std::int64_t stepX,
                           std::int64_t stepY);

// A turned picture's run on one target row: n pixels from d on, the first
// at the 32.32 point (lx, ly).
struct SoftTurnedRun {
    std::uint32_t* d;
    int n;
    std::int64_t lx, ly;
};

// SoftPutTurnedRow for each of `count` runs of one picture, or, with px2,
// SoftPutTurnedRowTwice: the operation is chosen once for all of them.
void SoftPutTurnedRuns(SoftOp op, SoftOp op2, const SoftTurnedRun* runs, int count, const std::uint32_t* px,
                       const std::uint32_t* px2, const int* col, const int* rows, std::int64_t stepX, std::int64_t stepY);

// A picture blended or added from its own pixels, each modulated and
// premultiplied as it is put, as SoftSource makes a part: at strength modA,
// and at modA2 for a second put of the same pixels (a glow's added copy).
// Particles each have their own tint: no part is made and kept for them.
struct SoftTint {
    int modA = 255, modA2 = 255, mr = 255, mg = 255, mb = 255;
    bool useAlpha = true;
};

// Whether the tinted loops below run eight pixels at a step here; without
// AVX2 they go a pixel at a time, and a part made first costs less.
bool SoftTintsAtSpeed();

// d[i] = SoftPut(op, d[i], SoftSource(src[col[i]], op, t.modA, t.mr, t.mg,
// t.mb, t.useAlpha)) for i in 0..n-1, then with `twice` op2 at t.modA2 the
// same way; op and op2 blend or add.
void SoftPutTintedRow(SoftOp op, SoftOp op2, bool twice, std::uint32_t* d, const std::uint32_t* src, const int* col, int n,
                      const SoftTint& t);

// SoftPutTurnedRuns of a picture tinted as it is put (px its own pixels),
// with `twice` put again by op2 at t.modA2.
void SoftPutTurnedTintedRuns(SoftOp op, SoftOp op2, bool twice, const SoftTurnedRun* runs, int count, const std::uint32_t* px,
                             const int* col, const int* rows, std::int64_t stepX, std::int64_t stepY, const SoftTint& t);

// One target pixel d under an unmodulated picture pixel s with its own
// alpha, as SDL's per-pixel-alpha blit gives it: alpha 0 leaves d, 255
// copies s, else each byte is (s x a >> 8) + (d x (255 - a) >> 8), the top
// byte taking s x 255 for s x a.
inline std::uint32_t SoftOver(std::uint32_t d, std::uint32_t s) {
    const std::uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
        out |= (((sc * (shift == 24 ? 255 : a)) >> 8) + ((dc * (255 - a)) >> 8)) << shift;
    }
    return out;
}

// One target pixel d under an opaque pixel s thinned to alpha a (1..254),
// rounded: each byte (s x a + d x (255 - a) + 127) / 255, the source's top
// byte counted as 255. A captured screen faded over the target.
inline std::uint32_t SoftMix(std::uint32_t d, std::uint32_t s, int a) {
    const std::uint32_t k = 255 - static_cast<std::uint32_t>(a);
    s |= 0xff000000u;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
        out |= ((sc * static_cast<std::uint32_t>(a) + dc * k + 127) / 255) << shift;
    }
    return out;
}

// d[i] = SoftMix(d[i], src[col[i]], a) for i in 0..n-1.
void SoftMixRow(std::uint32_t* d, const std::uint32_t* src, const int* col, int n, int a);

// d[i] = SoftOver(d[i], s[i]) for i in 0..n-1.
void SoftOverRow(std::uint32_t* d, const std::uint32_t* s, int n);

// d[i] = SoftPut(op, d[i], SoftSource(s[i], op, modA, mr, mg, mb, true)) for
// i in 0..n-1, op Blend or Add: a picture's short row (a glyph's) modulated
// and put in one pass, four pixels at a step, the tail too.
void SoftTintRow(SoftOp op, std::uint32_t* d, const std::uint32_t* s, int n, int modA, int mr, int mg, int mb);

// d[i] = SoftPut(Blend, d[i], SoftSource(s[i], Blend, modA, 255, 255, 255,
// useAlpha)) for i in 0..n-1: a picture thinned untinted (a scene's frame
// fading in) modulated and put in one pass, eight pixels at a step where
// the processor has AVX2.
void SoftFadeRow(std::uint32_t* d, const std::uint32_t* s, int n, int modA, bool useAlpha);

// A mask's rows over a picture: out[i] keeps its pixel where mask[i] is
// not 0 (shown) and takes kept[i] where it is 0 (hidden).
void SoftKeepHidden(std::uint32_t* out, const std::uint32_t* kept, const std::uint8_t* mask, int n);

// kinds[i] |= 1 where mask[i] is 0 (hidden), 2 where it is not (shown): the
// columns of a band of mask rows that hold either.
void SoftMaskKinds(std::uint8_t* kinds, const std::uint8_t* mask, int n);

} // namespace kit
