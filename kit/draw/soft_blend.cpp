/*
 * Row kernels of the software renderer for 32-bit pixels with alpha in the top byte. They put a
 * picture on the target by copy, blend, add or multiply, either through a column table (stretched
 * rows) or by a 32.32 fixed-point walk over column and row tables (turned runs). They also make
 * tinted, premultiplied source parts, and do fades, mixes and overs. Most exported routines first
 * run an eight-pixel AVX2 loop when HasAvx2 says so; that loop returns the pixels it did, and SSE2
 * four-pixel steps, where written, and then the scalar formulas (SoftPutAs, SoftSource, SoftMix,
 * SoftOver) finish the row. The Twice forms put two pictures with the target read and written
 * once, and the tinted forms tint the picture's own pixels as they are put.
 */
#include "kit/draw/soft_blend.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstring>

namespace kit {

namespace {

// Four pixels at a step. The premultiplied source never carries a channel
// over 255 when blended (s <= sa and d x (255 - sa) / 255 <= 255 - sa), so
// byte lanes add as the scalar 32-bit sums do.
// One four-pixel step of a blend or add, as the scalar formula gives it.
template <SoftOp Op>
inline __m128i PutStep4(__m128i t, __m128i s) {
    // Only blend and add have a four-pixel step; where a source pixel's alpha is 0 the target
    // comes back untouched (alpha byte included), and every other pixel leaves with alpha 255.
    static_assert(Op == SoftOp::Blend || Op == SoftOp::Add);
    const __m128i zero = _mm_setzero_si128();
    const __m128i none = _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero);
    __m128i out;
    if constexpr (Op == SoftOp::Blend) {
        // 255 - alpha in every 16-bit lane of its pixel.
        __m128i k = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
        k = _mm_or_si128(k, _mm_slli_epi32(k, 16));
        // The 32-bit unpacks give each pixel four 16-bit lanes of its factor, lined up with the
        // byte unpacks of the target below: pixels 0 and 1 in lo, pixels 2 and 3 in hi.
        const __m128i klo = _mm_unpacklo_epi32(k, k), khi = _mm_unpackhi_epi32(k, k);
        // Example: a target channel of 200 under alpha 128 has k = 127, so the product is 200 x
        // 127 = 25400.
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), klo);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), khi);
        const __m128i one = _mm_set1_epi16(1);
        // (v + 1 + (v >> 8)) >> 8 is v / 255 rounded down for these products: 25400 + 1 + 99 =
        // 25500, and >> 8 gives 99, as 25400 / 255 = 99.6 rounded down does.
        lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, one), _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, one), _mm_srli_epi16(hi, 8)), 8);
        // The packed alpha byte here is the target's alpha scaled by 255 - sa plus sa; it is
        // overwritten with 255 just below.
        out = _mm_add_epi8(_mm_packus_epi16(lo, hi), s);
    } else {
        // Add saturates each byte at 255, so bright sums clip instead of wrapping into the next
        // value.
        out = _mm_adds_epu8(t, s);
    }
    // Every drawn pixel leaves opaque, whatever its computed alpha byte.
    out = _mm_or_si128(out, _mm_set1_epi32(static_cast<int>(0xff000000u)));
    // Lane by lane: the target as it was where the source alpha is 0, the new pixel elsewhere.
    return _mm_or_si128(_mm_and_si128(none, t), _mm_andnot_si128(none, out));
}

// Four pixels at a step. The premultiplied source never carries a channel
// over 255 when blended (s <= sa and d x (255 - sa) / 255 <= 255 - sa), so
// byte lanes add as the scalar 32-bit sums do.
template <SoftOp Op>
void PutRow(std::uint32_t* d, const std::uint32_t* src, const int* col, int n) {
    // Puts d[i] from src[col[i]] for n pixels; col maps each target column to a source column, so
    // a stretch repeats or skips entries. Copy and multiply take only the scalar formula here
    // (SoftPutRow gives multiply its AVX2 steps first). Blend and add take four-pixel steps and
    // then a scalar tail of 0..3 pixels.
    int i = 0;
    if constexpr (Op == SoftOp::Copy || Op == SoftOp::Mul) {
        for (; i < n; ++i) d[i] = SoftPutAs<Op>(d[i], src[col[i]]);
        return;
    } else {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 4 <= n; i += 4) {
            // A picture stretched up repeats each column, an unscaled one
            // takes them in a row: one load instead of four.
            const int c0 = col[i], c3 = col[i + 3];
            __m128i s;
            // When the first and fourth columns match, all four lanes take src[c0]; the middle
            // entries are not read.
            if (c0 == c3)
                s = _mm_set1_epi32(static_cast<int>(src[c0]));
            else if (c3 - c0 == 3 && col[i + 1] == c0 + 1 && col[i + 2] == c0 + 2)
                s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c0));
            else
                s = _mm_set_epi32(static_cast<int>(src[c3]), static_cast<int>(src[col[i + 2]]),
                                  static_cast<int>(src[col[i + 1]]), static_cast<int>(src[c0]));
            // When all four source alphas are 0 the step could only give the target back, so its
            // load and store are skipped.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero)) == 0xffff) continue;
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), PutStep4<Op>(t, s));
        }
        // The last n % 4 pixels, by the scalar formula.
        for (; i < n; ++i) d[i] = SoftPutAs<Op>(d[i], src[col[i]]);
    }
}

// A turned run four pixels at a step: the four points found one by one.
template <SoftOp Op>
void PutTurnedRow(std::uint32_t* d, const std::uint32_t* px, const int* col, const int* rows, int n, std::int64_t lx,
                 std::int64_t ly, std::int64_t stepX, std::int64_t stepY) {
    // lx and ly are 32.32 fixed-point positions in the column and row tables: >> 32 takes the
    // whole part as the index, and each target pixel moves them by stepX and stepY. A point's
    // pixel is px[rows[row] + col[column]], a row entry being that row's offset in px. Example:
    // stepX = 1 << 31 moves half an entry per pixel, so each column shows twice.
    int i = 0;
    // Copy and multiply have no four-pixel step here and go straight to the scalar loop.
    if constexpr (Op == SoftOp::Blend || Op == SoftOp::Add) {
        const auto at = [&](int k) {
            return static_cast<int>(px[rows[(ly + k * stepY) >> 32] + col[(lx + k * stepX) >> 32]]);
        };
        for (; i + 4 <= n; i += 4, lx += 4 * stepX, ly += 4 * stepY) {
            // Lane k holds point k, since _mm_set_epi32 lists lanes highest first.
            const __m128i s = _mm_set_epi32(at(3), at(2), at(1), at(0));
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), PutStep4<Op>(t, s));
        }
    }
    // The scalar tail, or the whole run for copy and multiply, carries lx and ly on from where the
    // vector steps stopped.
    for (; i < n; ++i, lx += stepX, ly += stepY) d[i] = SoftPutAs<Op>(d[i], px[rows[ly >> 32] + col[lx >> 32]]);
}

// Eight pixels at a step where the processor has AVX2 (the whole-screen
// pictures the effects stretch over the screen are most of their cost).
// 256-bit unpacks and packs work within each 128-bit half, so a blend or add
// step is the four-pixel loop's, twice side by side.
#define KIT_AVX2 __attribute__((target("avx2")))

bool HasAvx2() {
    // The processor is asked only once. The function-local static turns every later call into a
    // plain load, and C++ makes its first initialisation thread-safe.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// v / 255 rounded down in each 16-bit lane, for v below 65535.
KIT_AVX2 inline __m256i Div255x8(__m256i v) {
    // The same rounding as PutStep4's, exact for products of two bytes. Example: 255 x 255 =
    // 65025, and 65025 + 1 + 254 = 65280, which >> 8 gives 255.
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(v, _mm256_set1_epi16(1)), _mm256_srli_epi16(v, 8)), 8);
}

// src[col[0..7]]: one load when the columns repeat one pixel or run in a row.
KIT_AVX2 inline __m256i Gather8(const std::uint32_t* src, const int* col) {
    // Reads src at the eight column entries, taking the cheapest load that the pattern of columns
    // allows.
    const int c0 = col[0], c7 = col[7];
    // When the first and last columns are equal, all eight lanes take that one pixel and entries
    // 1..6 are not read.
    if (c0 == c7) return _mm256_set1_epi32(static_cast<int>(src[c0]));
    // Stretched four times: two pixels, four each.
    if (col[3] == c0 && col[4] == c7)
        return _mm256_setr_m128i(_mm_set1_epi32(static_cast<int>(src[c0])), _mm_set1_epi32(static_cast<int>(src[c7])));
    // A span of exactly seven is checked entry by entry against c0..c0+7 before one unaligned load
    // is trusted; movemask is -1 only when every byte compared equal.
    if (c7 - c0 == 7) {
        const __m256i run = _mm256_add_epi32(_mm256_set1_epi32(c0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i cols = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(cols, run)) == -1)
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + c0));
    }
    // Any other pattern takes eight scalar reads; setr fills lane 0 first.
    return _mm256_setr_epi32(static_cast<int>(src[c0]), static_cast<int>(src[col[1]]), static_cast<int>(src[col[2]]),
                             static_cast<int>(src[col[3]]), static_cast<int>(src[col[4]]), static_cast<int>(src[col[5]]),
                             static_cast<int>(src[col[6]]), static_cast<int>(src[c7]));
}

// A multiply in 16-bit lanes of target d, source s and 255 - alpha k:
// d x (s + k) / 255 at most 255. The factor s + k reaches 510; from 255 on
// the product is d + d x (factor - 255) / 255, so none leaves its lane.
KIT_AVX2 inline __m256i MulLanes(__m256i d, __m256i s, __m256i k) {
    // Example: d = 200, s = 100, k = 200 gives f = 300, which is high, so part = 200 x 45 / 255 =
    // 35 and the lane is 200 + 35 = 235. With f = 100 the lane is 200 x 100 / 255 = 78. Splitting
    // at 255 keeps each product at most 255 x 255, inside the 16-bit lane and Div255x8's range.
    const __m256i lane = _mm256_set1_epi16(255);
    const __m256i f = _mm256_add_epi16(s, k);
    // The compare is signed, which holds since f is at most 510; high marks the lanes with f of
    // 255 or more.
    const __m256i high = _mm256_cmpgt_epi16(f, _mm256_set1_epi16(254));
    const __m256i part = Div255x8(_mm256_mullo_epi16(d, _mm256_sub_epi16(f, _mm256_and_si256(high, lane))));
    // The sum can reach 2 x d, so it is clamped to 255 before packing.
    return _mm256_min_epu16(_mm256_add_epi16(_mm256_and_si256(high, d), part), lane);
}

// One eight-pixel step: target t under source s.
template <SoftOp Op>
KIT_AVX2 inline __m256i PutStep8(__m256i t, __m256i s) {
    // Copy returns the source as it is, its alpha byte included. The other ops keep the target
    // where the source alpha is 0 and force alpha 255 elsewhere, as PutStep4 does.
    if constexpr (Op == SoftOp::Copy) {
        return s;
    } else {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i none = _mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), zero);
        __m256i out;
        if constexpr (Op == SoftOp::Blend) {
            __m256i k = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(s, 24));
            k = _mm256_or_si256(k, _mm256_slli_epi32(k, 16));
            // 256-bit unpacks work within each 128-bit half. So lo holds pixels 0, 1, 4 and 5, hi
            // holds pixels 2, 3, 6 and 7, and klo and khi are laid out alike; packus then restores
            // the pixel order.
            const __m256i klo = _mm256_unpacklo_epi32(k, k), khi = _mm256_unpackhi_epi32(k, k);
            const __m256i lo = Div255x8(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), klo));
            const __m256i hi = Div255x8(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), khi));
            out = _mm256_add_epi8(_mm256_packus_epi16(lo, hi), s);
        } else if constexpr (Op == SoftOp::Mul) {
            __m256i k = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(s, 24));
            k = _mm256_or_si256(k, _mm256_slli_epi32(k, 16));
            // The source is spread into lanes too, since in a multiply its colour is a factor and
            // not an addend; MulLanes gives d x (s + 255 - a) / 255.
            const __m256i lo = MulLanes(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi32(k, k));
            const __m256i hi = MulLanes(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi32(k, k));
            // The lanes are already at most 255, so packus only narrows them.
            out = _mm256_packus_epi16(lo, hi);
        } else {
            out = _mm256_adds_epu8(t, s);
        }
        out = _mm256_or_si256(out, _mm256_set1_epi32(static_cast<int>(0xff000000u)));
        return _mm256_or_si256(_mm256_and_si256(none, t), _mm256_andnot_si256(none, out));
    }
}

// The eight-pixel part of a blend, add or multiply row. It returns the pixels done, a multiple of
// 8, and SoftPutRow hands the rest to PutRow; copy never comes here.
template <SoftOp Op>
KIT_AVX2 int PutRowAvx2(std::uint32_t* d, const std::uint32_t* src, const int* col, int n) {
    static_assert(Op != SoftOp::Copy);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // No skip of a step where nothing is drawn: over a picture with
        // clear patches (the veils' rays) the skip is mispredicted more
        // often than the step costs.
        const __m256i s = Gather8(src, col + i);
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), PutStep8<Op>(t, s));
    }
    return i;
}

// Two pictures through the same columns: the target read and written once.
template <SoftOp Op, SoftOp Op2>
KIT_AVX2 int PutRowTwiceAvx2(std::uint32_t* d, const std::uint32_t* src, const std::uint32_t* src2, const int* col, int n) {
    // Each lane takes Op from src and then Op2 from src2 at the same column, in that order, as
    // putting src and then src2 would.
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            PutStep8<Op2>(PutStep8<Op>(t, Gather8(src, col + i)), Gather8(src2, col + i)));
    }
    return i;
}

template <SoftOp Op, SoftOp Op2>
void PutRowTwice(std::uint32_t* d, const std::uint32_t* src, const std::uint32_t* src2, const int* col, int n) {
    // With AVX2 but n below 8 this also returns 0, so short rows take the two-pass fallback below
    // as well.
    int i = HasAvx2() ? PutRowTwiceAvx2<Op, Op2>(d, src, src2, col, n) : 0;
    // Two passes still give each pixel op first and op2 second.
    if (i == 0) {
        // Without AVX2, two rows of four-pixel steps.
        PutRow<Op>(d, src, col, n);
        PutRow<Op2>(d, src2, col, n);
        return;
    }
    // The last n % 8 pixels take both formulas nested, op first.
    for (; i < n; ++i) d[i] = SoftPutAs<Op2>(SoftPutAs<Op>(d[i], src[col[i]]), src2[col[i]]);
}

// Eight pixels at offsets already found, so two pictures can share one set of points (see
// PutTurnedTwiceAvx2).
KIT_AVX2 inline __m256i Take8(const std::uint32_t* p, const int* at) {
    return _mm256_setr_epi32(static_cast<int>(p[at[0]]), static_cast<int>(p[at[1]]), static_cast<int>(p[at[2]]),
                             static_cast<int>(p[at[3]]), static_cast<int>(p[at[4]]), static_cast<int>(p[at[5]]),
                             static_cast<int>(p[at[6]]), static_cast<int>(p[at[7]]));
}

// The last 1..7 pixels of a turned run as one masked step: the lanes past
// the run take the run's first point and are neither read nor written.
KIT_AVX2 inline __m256i TailMask(int left) {
    // Example: left = 3 gives all-ones lanes 0..2 and zero lanes 3..7. maskload reads 0 into the
    // zero lanes and maskstore leaves them unwritten, so the step never touches target pixels past
    // the run.
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

inline void TailPoints(int* at, const int* col, const int* rows, int left, std::int64_t lx, std::int64_t ly,
                       std::int64_t stepX, std::int64_t stepY) {
    // These are the same points the vector loop would find for the first left pixels.
    for (int k = 0; k < left; ++k) at[k] = rows[(ly + k * stepY) >> 32] + col[(lx + k * stepX) >> 32];
    // Padding lanes repeat point 0, so Take8 reads only pixels the run itself reads; the mask
    // drops their results.
    for (int k = left; k < 8; ++k) at[k] = at[0];
}

// One source pixel put over n target pixels, eight a step; it returns the count done.
template <SoftOp Op>
KIT_AVX2 int FillRowAvx2(std::uint32_t* d, std::uint32_t s, int n) {
    int i = 0;
    const __m256i sv = _mm256_set1_epi32(static_cast<int>(s));
    for (; i + 8 <= n; i += 8) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), PutStep8<Op>(t, sv));
    }
    return i;
}

template <SoftOp Op>
void FillRow(std::uint32_t* d, std::uint32_t s, int n) {
    // Copy and multiply have no four-pixel step here, so without AVX2 they are wholly scalar.
    int i = HasAvx2() ? FillRowAvx2<Op>(d, s, n) : 0;
    if constexpr (Op == SoftOp::Blend || Op == SoftOp::Add) {
        const __m128i sv = _mm_set1_epi32(static_cast<int>(s));
        for (; i + 4 <= n; i += 4) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), PutStep4<Op>(t, sv));
        }
    }
    // The remaining 0..3 pixels, or 0..7 for copy and multiply.
    for (; i < n; ++i) d[i] = SoftPutAs<Op>(d[i], s);
}

// The pixels at eight turned points from (lx, ly) on. The points are found
// one by one: gathering the columns, rows and pixels costs more than the
// loads do.
KIT_AVX2 inline __m256i Turned8(const std::uint32_t* px, const int* col, const int* rows, std::int64_t lx, std::int64_t ly,
                                std::int64_t stepX, std::int64_t stepY) {
    // Point k is at lx + k x stepX, ly + k x stepY, the position the scalar loop reaches after k
    // steps.
    const auto at = [&](int k) { return static_cast<int>(px[rows[(ly + k * stepY) >> 32] + col[(lx + k * stepX) >> 32]]); };
    return _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
}

// A turned run eight pixels at a step.
template <SoftOp Op>
KIT_AVX2 int PutTurnedAvx2(std::uint32_t* d, const std::uint32_t* px, const int* col, const int* rows, int n,
                           std::int64_t lx, std::int64_t ly, std::int64_t stepX, std::int64_t stepY) {
    int i = 0;
    // lx and ly advance eight steps a pass, so the tail starts at the right point.
    for (; i + 8 <= n; i += 8, lx += 8 * stepX, ly += 8 * stepY) {
        const __m256i s = Turned8(px, col, rows, lx, ly, stepX, stepY);
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), PutStep8<Op>(t, s));
    }
    // 1..7 pixels left go in one masked step, so this returns n and the caller's scalar loop has
    // nothing to do.
    if (i < n) {
        int at[8];
        TailPoints(at, col, rows, n - i, lx, ly, stepX, stepY);
        const __m256i keep = TailMask(n - i);
        const __m256i t = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), keep);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), keep, PutStep8<Op>(t, Take8(px, at)));
        i = n;
    }
    return i;
}


// Two pictures at the same points: each point found once, both pixels
// taken there, the target read and written once.
template <SoftOp Op, SoftOp Op2>
KIT_AVX2 int PutTurnedTwiceAvx2(std::uint32_t* d, const std::uint32_t* px, const std::uint32_t* px2, const int* col,
                                const int* rows, int n, std::int64_t lx, std::int64_t ly, std::int64_t stepX,
                                std::int64_t stepY) {
    int i = 0;
    for (; i + 8 <= n; i += 8, lx += 8 * stepX, ly += 8 * stepY) {
        int at[8];
        // The points are found once and used for both pictures.
        for (int k = 0; k < 8; ++k) at[k] = rows[(ly + k * stepY) >> 32] + col[(lx + k * stepX) >> 32];
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), PutStep8<Op2>(PutStep8<Op>(t, Take8(px, at)), Take8(px2, at)));
    }
    if (i < n) {
        int at[8];
        TailPoints(at, col, rows, n - i, lx, ly, stepX, stepY);
        const __m256i keep = TailMask(n - i);
        const __m256i t = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), keep);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), keep,
                               PutStep8<Op2>(PutStep8<Op>(t, Take8(px, at)), Take8(px2, at)));
        i = n;
    }
    return i;
}

template <SoftOp Op, SoftOp Op2>
void PutTurnedTwice(std::uint32_t* d, const std::uint32_t* px, const std::uint32_t* px2, const int* col, const int* rows,
                    int n, std::int64_t lx, std::int64_t ly, std::int64_t stepX, std::int64_t stepY) {
    // The AVX2 form finishes the whole run, tail included, so i is either 0 or n and the scalar
    // loop runs only without AVX2.
    int i = HasAvx2() ? PutTurnedTwiceAvx2<Op, Op2>(d, px, px2, col, rows, n, lx, ly, stepX, stepY) : 0;
    // Moving lx and ly on by the pixels done keeps the scalar loop on the same points in either
    // case.
    lx += i * stepX;
    ly += i * stepY;
    for (; i < n; ++i, lx += stepX, ly += stepY) {
        const int at = rows[ly >> 32] + col[lx >> 32];
        d[i] = SoftPutAs<Op2>(SoftPutAs<Op>(d[i], px[at]), px2[at]);
    }
}

// The colour modulation in 16-bit lanes, alpha lanes left whole.
KIT_AVX2 inline __m256i ColourModLanes(int mr, int mg, int mb) {
    // _mm_set_epi16 lists lanes highest first. Within each pixel, lane 0 (the low byte) takes mb,
    // lane 1 mg, lane 2 mr, and lane 3, the alpha byte, takes 255, which Div255x8 leaves as it is.
    return _mm256_broadcastsi128_si256(_mm_set_epi16(255, static_cast<short>(mr), static_cast<short>(mg), static_cast<short>(mb), 255,
                                                     static_cast<short>(mr), static_cast<short>(mg), static_cast<short>(mb)));
}

// Eight source pixels in 16-bit lanes (lo, hi) and each pixel's alpha in
// all four of its lanes (255 unless useAlpha).
KIT_AVX2 inline void UnpackSource(const std::uint32_t* s, bool useAlpha, __m256i& lo, __m256i& hi, __m256i& alo, __m256i& ahi) {
    // The 256-bit byte unpack splits pixels 0, 1, 4 and 5 into lo and pixels 2, 3, 6 and 7 into
    // hi, as in PutStep8.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    lo = _mm256_unpacklo_epi8(sv, zero), hi = _mm256_unpackhi_epi8(sv, zero);
    alo = ahi = _mm256_set1_epi16(255);
    if (useAlpha) {
        // Shuffle 0xff copies each pixel's fourth 16-bit lane, its alpha, into all four of its
        // lanes.
        alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xff), 0xff);
        ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xff), 0xff);
    }
}

// Each step is the scalar formula's: a product of two bytes over 255,
// rounded down; a factor of 255 leaves its byte as it is, so the formula's
// skipped steps need no test here.
KIT_AVX2 int SourceRowAvx2(std::uint32_t* out, const std::uint32_t* s, int n, SoftOp op, int modA, int mr, int mg, int mb,
                           bool useAlpha) {
    // Steps in order: alpha thinned by modA, colour tinted by mr, mg and mb, then, for blend and
    // add, the colour premultiplied by the thinned alpha. It returns the pixels done, and the
    // caller makes the tail with SoftSource.
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mod = ColourModLanes(mr, mg, mb);
    const __m256i modAlpha = _mm256_set1_epi16(static_cast<short>(modA));
    const __m256i colour = _mm256_set1_epi32(0x00ffffff);
    const bool premultiply = op == SoftOp::Blend || op == SoftOp::Add;
    for (; i + 8 <= n; i += 8) {
        __m256i lo, hi, alo, ahi;
        UnpackSource(s + i, useAlpha, lo, hi, alo, ahi);
        // Example: alpha 200 at modA 128 gives 25600 / 255 = 100, rounded down.
        alo = Div255x8(_mm256_mullo_epi16(alo, modAlpha));
        ahi = Div255x8(_mm256_mullo_epi16(ahi, modAlpha));
        lo = Div255x8(_mm256_mullo_epi16(lo, mod));
        hi = Div255x8(_mm256_mullo_epi16(hi, mod));
        if (premultiply) {
            lo = Div255x8(_mm256_mullo_epi16(lo, alo));
            hi = Div255x8(_mm256_mullo_epi16(hi, ahi));
        }
        // The packed alpha byte is dropped here; the thinned alpha goes back in below.
        __m256i px = _mm256_and_si256(_mm256_packus_epi16(lo, hi), colour);
        if (op == SoftOp::Copy) {
            // Copy makes every pixel opaque, whatever its alpha.
            px = _mm256_or_si256(px, _mm256_set1_epi32(static_cast<int>(0xff000000u)));
        } else {
            // alo and ahi hold the thinned alpha in all four lanes, so packus gives it in every
            // byte, and andnot with the colour mask keeps only the top one.
            const __m256i a = _mm256_andnot_si256(colour, _mm256_packus_epi16(alo, ahi));
            // Where that alpha is 0 the whole pixel becomes 0, colour included; elsewhere it is
            // colour with the alpha. Multiply parts take this path too.
            px = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, zero), _mm256_or_si256(px, a));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), px);
    }
    return i;
}

// SourceRowAvx2 over rows, the call made once for a part.
KIT_AVX2 int SourceRowsAvx2(std::uint32_t* out, int outPitch, const std::uint32_t* s, int sPitch, int n, int rows, SoftOp op,
                            int modA, int mr, int mg, int mb, bool useAlpha) {
    // Every row does the same count for the same n, so the last row's count stands for all rows; 0
    // rows gives 0.
    int done = 0;
    for (int r = 0; r < rows; ++r)
        done = SourceRowAvx2(out + static_cast<std::size_t>(r) * static_cast<std::size_t>(outPitch),
                             s + static_cast<std::size_t>(r) * static_cast<std::size_t>(sPitch), n, op, modA, mr, mg, mb, useAlpha);
    return done;
}

// Tinted 16-bit lanes lo and hi with their source alpha alo and ahi,
// thinned by strength and premultiplied, packed as SourceRowAvx2 packs them.
KIT_AVX2 inline __m256i Premultiplied(__m256i lo, __m256i hi, __m256i alo, __m256i ahi, __m256i strength) {
    // Example: alpha 255 at strength 128 gives alo = 128, and a colour lane of 200 becomes 200 x
    // 128 / 255 = 100.
    const __m256i zero = _mm256_setzero_si256(), colour = _mm256_set1_epi32(0x00ffffff);
    alo = Div255x8(_mm256_mullo_epi16(alo, strength));
    ahi = Div255x8(_mm256_mullo_epi16(ahi, strength));
    lo = Div255x8(_mm256_mullo_epi16(lo, alo));
    hi = Div255x8(_mm256_mullo_epi16(hi, ahi));
    const __m256i px = _mm256_and_si256(_mm256_packus_epi16(lo, hi), colour);
    const __m256i a = _mm256_andnot_si256(colour, _mm256_packus_epi16(alo, ahi));
    // Alpha 0 clears the whole pixel, as SourceRowAvx2 does for every op but copy.
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(a, zero), _mm256_or_si256(px, a));
}

// SourceRowAvx2 for two premultiplied strengths at once.
KIT_AVX2 int SourceRowPairAvx2(std::uint32_t* out, std::uint32_t* out2, const std::uint32_t* s, int n, int modA, int modA2,
                               int mr, int mg, int mb, bool useAlpha) {
    int i = 0;
    const __m256i mod = ColourModLanes(mr, mg, mb);
    // The colour tint is shared by both outputs and done once; only the strengths differ.
    const __m256i modAlpha = _mm256_set1_epi16(static_cast<short>(modA)), modAlpha2 = _mm256_set1_epi16(static_cast<short>(modA2));
    for (; i + 8 <= n; i += 8) {
        __m256i lo, hi, alo, ahi;
        UnpackSource(s + i, useAlpha, lo, hi, alo, ahi);
        lo = Div255x8(_mm256_mullo_epi16(lo, mod));
        hi = Div255x8(_mm256_mullo_epi16(hi, mod));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), Premultiplied(lo, hi, alo, ahi, modAlpha));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out2 + i), Premultiplied(lo, hi, alo, ahi, modAlpha2));
    }
    return i;
}

// SourceRowPairAvx2 over rows, the call made once for a pair of parts.
KIT_AVX2 int SourceRowPairsAvx2(std::uint32_t* out, std::uint32_t* out2, int outPitch, const std::uint32_t* s, int sPitch, int n,
                                int rows, int modA, int modA2, int mr, int mg, int mb, bool useAlpha) {
    // As with SourceRowsAvx2, every row finishes the same count, and 0 rows gives 0.
    int done = 0;
    for (int r = 0; r < rows; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(outPitch);
        done = SourceRowPairAvx2(out + at, out2 + at, s + static_cast<std::size_t>(r) * static_cast<std::size_t>(sPitch), n, modA,
                                 modA2, mr, mg, mb, useAlpha);
    }
    return done;
}

// The rounded mix in 16-bit lanes: s x a + d x k + 127 stays below 65535,
// where (v + 1 + (v >> 8)) >> 8 is v / 255.
KIT_AVX2 int MixRowAvx2(std::uint32_t* d, const std::uint32_t* src, const int* col, int n, int a) {
    // Mixes the stretched source into the target at a fixed a, each byte being (s x a + d x (255 -
    // a) + 127) / 255. The source is forced opaque first, so its alpha byte mixes as 255. Example:
    // a = 64, s = 255, d = 0 gives 16320 + 127 = 16447, which / 255 is 64.
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i av = _mm256_set1_epi16(static_cast<short>(a)), kv = _mm256_set1_epi16(static_cast<short>(255 - a));
    // Adding 127 turns the rounded-down division into a rounding to nearest. The largest sum, 255
    // x 255 + 127, stays inside Div255x8's range.
    const __m256i half = _mm256_set1_epi16(127);
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_or_si256(Gather8(src, col + i), opaque);
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i lo = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), av),
                                                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), kv)),
                                            half);
        const __m256i hi = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), av),
                                                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), kv)),
                                            half);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(Div255x8(lo), Div255x8(hi)));
    }
    return i;
}

} // namespace

void SoftMixRow(std::uint32_t* d, const std::uint32_t* src, const int* col, int n, int a) {
    // AVX2 steps of eight, then SSE2 steps of four with the same sums, then SoftMix for the last
    // 0..3 pixels.
    int i = HasAvx2() ? MixRowAvx2(d, src, col, n, a) : 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i av = _mm_set1_epi16(static_cast<short>(a)), kv = _mm_set1_epi16(static_cast<short>(255 - a));
    const __m128i half = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
    const auto div255 = [one](__m128i v) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8); };
    for (; i + 4 <= n; i += 4) {
        // Lanes are listed highest first, so lane 0 takes col[i].
        const __m128i s = _mm_or_si128(_mm_set_epi32(static_cast<int>(src[col[i + 3]]), static_cast<int>(src[col[i + 2]]),
                                                     static_cast<int>(src[col[i + 1]]), static_cast<int>(src[col[i]])),
                                       opaque);
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), av), _mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), kv)), half);
        const __m128i hi = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), av), _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), kv)), half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(div255(lo), div255(hi)));
    }
    for (; i < n; ++i) d[i] = SoftMix(d[i], src[col[i]], a);
}

void SoftSourceRow(std::uint32_t* out, const std::uint32_t* s, int n, SoftOp op, int modA, int mr, int mg, int mb,
                   bool useAlpha) {
    // The AVX2 loop makes whole groups of eight, and SoftSource makes the rest one by one.
    int i = HasAvx2() ? SourceRowAvx2(out, s, n, op, modA, mr, mg, mb, useAlpha) : 0;
    for (; i < n; ++i) out[i] = SoftSource(s[i], op, modA, mr, mg, mb, useAlpha);
}

void SoftSourceRows(std::uint32_t* out, int outPitch, const std::uint32_t* s, int sPitch, int n, int rows, SoftOp op,
                    int modA, int mr, int mg, int mb, bool useAlpha) {
    // If AVX2 finished every column of every row there is nothing left. Otherwise the columns from
    // done on are made by SoftSource, row by row.
    const int done = HasAvx2() ? SourceRowsAvx2(out, outPitch, s, sPitch, n, rows, op, modA, mr, mg, mb, useAlpha) : 0;
    if (done == n) return;
    for (int r = 0; r < rows; ++r) {
        std::uint32_t* o = out + static_cast<std::size_t>(r) * static_cast<std::size_t>(outPitch);
        const std::uint32_t* from = s + static_cast<std::size_t>(r) * static_cast<std::size_t>(sPitch);
        for (int i = done; i < n; ++i) o[i] = SoftSource(from[i], op, modA, mr, mg, mb, useAlpha);
    }
}

void SoftSourceRowPair(std::uint32_t* out, std::uint32_t* out2, const std::uint32_t* s, int n, int modA, int modA2, int mr,
                       int mg, int mb, bool useAlpha) {
    // Both outputs use SoftSource's blend form, so each gets its own strength from one read of the
    // source.
    int i = HasAvx2() ? SourceRowPairAvx2(out, out2, s, n, modA, modA2, mr, mg, mb, useAlpha) : 0;
    for (; i < n; ++i) {
        out[i] = SoftSource(s[i], SoftOp::Blend, modA, mr, mg, mb, useAlpha);
        out2[i] = SoftSource(s[i], SoftOp::Blend, modA2, mr, mg, mb, useAlpha);
    }
}

namespace {

// Four source pixels modulated by mod (alpha lane modA) and premultiplied,
// packed as SoftSource makes them. Each step is a product of two bytes over
// 255, rounded down; a factor of 255 leaves its byte, as the formula's
// skipped steps do.
inline __m128i TintStep4(__m128i s, __m128i mod) {
    // Here mod carries modA in each alpha lane, so the first multiply both tints the colour and
    // thins the alpha.
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    const auto div255 = [one](__m128i v) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8); };
    // The alpha lane is multiplied by 255 when premultiplying: it stays.
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    // Four pixels spread into 16-bit lanes and tinted, with their alpha thinned.
    __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), mod));
    __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), mod));
    // The thinned alpha is copied into the colour lanes and 255 put in the alpha lane, so the next
    // multiply premultiplies the colour and keeps the thinned alpha.
    const __m128i alo = _mm_or_si128(_mm_and_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xff), 0xff), colourLanes), alphaLane);
    const __m128i ahi = _mm_or_si128(_mm_and_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xff), 0xff), colourLanes), alphaLane);
    lo = div255(_mm_mullo_epi16(lo, alo));
    hi = div255(_mm_mullo_epi16(hi, ahi));
    // No pixel is zeroed where its alpha is 0; PutStep4 keeps the target there.
    return _mm_packus_epi16(lo, hi);
}

template <SoftOp Op>
void TintRow(std::uint32_t* d, const std::uint32_t* s, int n, int modA, int mr, int mg, int mb) {
    // mod carries modA in the alpha lanes (unlike ColourModLanes) for TintStep4. Only blend and
    // add come here.
    const __m128i zero = _mm_setzero_si128();
    const __m128i mod = _mm_set_epi16(static_cast<short>(modA), static_cast<short>(mr), static_cast<short>(mg), static_cast<short>(mb),
                                      static_cast<short>(modA), static_cast<short>(mr), static_cast<short>(mg), static_cast<short>(mb));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // Nothing drawn where the source's alpha is 0 (most of a glyph's box).
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(sv, 24), zero)) == 0xffff) continue;
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), PutStep4<Op>(t, TintStep4(sv, mod)));
    }
    // The row ends on a whole step, so there is no tail.
    if (i == n) return;
    // The tail in a step of its own, padded with pixels that draw nothing.
    std::uint32_t sp[4] = {0, 0, 0, 0}, dp[4] = {0, 0, 0, 0};
    // rest is 1..3 here. The zeroed padding has alpha 0, so PutStep4 leaves those lanes alone, and
    // only rest pixels are copied in and back, so nothing past s + n or d + n is touched.
    const int rest = n - i;
    std::memcpy(sp, s + i, static_cast<std::size_t>(rest) * 4);
    std::memcpy(dp, d + i, static_cast<std::size_t>(rest) * 4);
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), PutStep4<Op>(t, TintStep4(sv, mod)));
    std::memcpy(d + i, dp, static_cast<std::size_t>(rest) * 4);
}

} // namespace

// Any op but Add is blended.
void SoftTintRow(SoftOp op, std::uint32_t* d, const std::uint32_t* s, int n, int modA, int mr, int mg, int mb) {
    if (op == SoftOp::Add) TintRow<SoftOp::Add>(d, s, n, modA, mr, mg, mb);
    else TintRow<SoftOp::Blend>(d, s, n, modA, mr, mg, mb);
}

namespace {

// SoftFadeRow's step eight pixels at a time: each byte s x a / 255 +
// d x (255 - a) / 255, a the pixel's alpha thinned by modA, rounded down as
// SoftSource and SoftPut round; the two never sum past 255.
KIT_AVX2 int FadeRowAvx2(std::uint32_t* d, const std::uint32_t* s, int n, int modA, bool useAlpha) {
    // Returns the pixels done, a multiple of 8; SoftFadeRow finishes the rest by the scalar
    // formulas.
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i modAlpha = _mm256_set1_epi16(static_cast<short>(modA)), lanes = _mm256_set1_epi16(255);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    for (; i + 8 <= n; i += 8) {
        __m256i lo, hi, alo, ahi;
        UnpackSource(s + i, useAlpha, lo, hi, alo, ahi);
        if (useAlpha) {
            alo = Div255x8(_mm256_mullo_epi16(alo, modAlpha));
            ahi = Div255x8(_mm256_mullo_epi16(ahi, modAlpha));
        } else {
            // Without useAlpha every pixel fades at modA itself.
            alo = ahi = modAlpha;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        lo = _mm256_add_epi16(Div255x8(_mm256_mullo_epi16(lo, alo)),
                              Div255x8(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), _mm256_xor_si256(alo, lanes))));
        hi = _mm256_add_epi16(Div255x8(_mm256_mullo_epi16(hi, ahi)),
                              Div255x8(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), _mm256_xor_si256(ahi, lanes))));
        // Each sum of two rounded-down parts stays at most 255, so packus does not clip; alpha is
        // forced to 255.
        __m256i out = _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque);
        if (useAlpha) {
            // Where the thinned alpha is 0 the target stays whole.
            const __m256i none = _mm256_cmpeq_epi32(_mm256_packus_epi16(alo, ahi), zero);
            out = _mm256_or_si256(_mm256_and_si256(none, dv), _mm256_andnot_si256(none, out));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
    }
    return i;
}

} // namespace

// Without AVX2, a picture with its own alpha goes through TintRow with a white tint: factors of
// 255 leave the colour, and only modA thins. Otherwise the tail, or the whole row, is a blend of
// SoftSource at modA.
void SoftFadeRow(std::uint32_t* d, const std::uint32_t* s, int n, int modA, bool useAlpha) {
    int i = 0;
    if (HasAvx2()) i = FadeRowAvx2(d, s, n, modA, useAlpha);
    else if (useAlpha) return TintRow<SoftOp::Blend>(d, s, n, modA, 255, 255, 255);
    for (; i < n; ++i) d[i] = SoftPutAs<SoftOp::Blend>(d[i], SoftSource(s[i], SoftOp::Blend, modA, 255, 255, 255, useAlpha));
}

void SoftSourceRowPairs(std::uint32_t* out, std::uint32_t* out2, int outPitch, const std::uint32_t* s, int sPitch, int n,
                        int rows, int modA, int modA2, int mr, int mg, int mb, bool useAlpha) {
    // As SoftSourceRows, for a pair of premultiplied strengths: AVX2 groups first, then the
    // remaining columns of each row by SoftSource.
    const int done = HasAvx2() ? SourceRowPairsAvx2(out, out2, outPitch, s, sPitch, n, rows, modA, modA2, mr, mg, mb, useAlpha) : 0;
    if (done == n) return;
    for (int r = 0; r < rows; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(outPitch);
        const std::uint32_t* from = s + static_cast<std::size_t>(r) * static_cast<std::size_t>(sPitch);
        for (int i = done; i < n; ++i) {
            out[at + static_cast<std::size_t>(i)] = SoftSource(from[i], SoftOp::Blend, modA, mr, mg, mb, useAlpha);
            out2[at + static_cast<std::size_t>(i)] = SoftSource(from[i], SoftOp::Blend, modA2, mr, mg, mb, useAlpha);
        }
    }
}

namespace {

// SoftOverRow's step eight pixels at a time.
KIT_AVX2 int OverRowAvx2(std::uint32_t* d, const std::uint32_t* s, int n) {
    // Source over target with the source's own, not premultiplied, alpha a: each channel is s x a
    // >> 8 plus d x (255 - a) >> 8, dividing by 256. Example: a = 128, s = 200, d = 100 gives
    // 25600 >> 8 = 100 and 12700 >> 8 = 49, so 149.
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(255);
    const __m256i alphaLane = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i lanes = _mm256_set1_epi16(255);
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i a = _mm256_srli_epi32(sv, 24);
        const __m256i none = _mm256_cmpeq_epi32(a, zero);
        // When all eight are clear the target stays and is not written.
        if (_mm256_movemask_epi8(none) == -1) continue;
        const __m256i whole = _mm256_cmpeq_epi32(a, full);
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i out = sv;
        // When all eight are opaque the source is taken as it is and the arithmetic is skipped.
        if (_mm256_movemask_epi8(whole) != -1) {
            const __m256i k = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
            const __m256i klo = _mm256_unpacklo_epi32(k, k), khi = _mm256_unpackhi_epi32(k, k);
            // OR-ing in alphaLane multiplies the colour lanes by a and the alpha lane by 255,
            // since a | 255 is 255.
            const __m256i slo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), _mm256_or_si256(klo, alphaLane));
            const __m256i shi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), _mm256_or_si256(khi, alphaLane));
            const __m256i dlo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), _mm256_xor_si256(klo, lanes));
            const __m256i dhi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), _mm256_xor_si256(khi, lanes));
            const __m256i lo = _mm256_add_epi16(_mm256_srli_epi16(slo, 8), _mm256_srli_epi16(dlo, 8));
            const __m256i hi = _mm256_add_epi16(_mm256_srli_epi16(shi, 8), _mm256_srli_epi16(dhi, 8));
            out = _mm256_packus_epi16(lo, hi);
            // Opaque pixels take the source exactly, where the >> 8 result would lose one: 200 x
            // 255 >> 8 is 199.
            out = _mm256_or_si256(_mm256_and_si256(whole, sv), _mm256_andnot_si256(whole, out));
        }
        // Clear pixels keep the target.
        out = _mm256_or_si256(_mm256_and_si256(none, dv), _mm256_andnot_si256(none, out));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
    }
    return i;
}

} // namespace

void SoftOverRow(std::uint32_t* d, const std::uint32_t* s, int n) {
    // AVX2 steps of eight, then SSE2 steps of four with the same arithmetic, then SoftOver for the
    // last 0..3 pixels.
    int i = HasAvx2() ? OverRowAvx2(d, s, n) : 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    // The source's own alpha lane is multiplied by 255, its colour by alpha.
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i lanes = _mm_set1_epi16(255);
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i a = _mm_srli_epi32(sv, 24);
        const __m128i none = _mm_cmpeq_epi32(a, zero);
        if (_mm_movemask_epi8(none) == 0xffff) continue;
        const __m128i whole = _mm_cmpeq_epi32(a, full);
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i out = sv;
        if (_mm_movemask_epi8(whole) != 0xffff) {
            // Alpha in every 16-bit lane of its pixel.
            __m128i k = _mm_or_si128(a, _mm_slli_epi32(a, 16));
            const __m128i klo = _mm_unpacklo_epi32(k, k), khi = _mm_unpackhi_epi32(k, k);
            const __m128i slo = _mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), _mm_or_si128(klo, alphaLane));
            const __m128i shi = _mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), _mm_or_si128(khi, alphaLane));
            const __m128i dlo = _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_xor_si128(klo, lanes));
            const __m128i dhi = _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_xor_si128(khi, lanes));
            const __m128i lo = _mm_add_epi16(_mm_srli_epi16(slo, 8), _mm_srli_epi16(dlo, 8));
            const __m128i hi = _mm_add_epi16(_mm_srli_epi16(shi, 8), _mm_srli_epi16(dhi, 8));
            out = _mm_packus_epi16(lo, hi);
            out = _mm_or_si128(_mm_and_si128(whole, sv), _mm_andnot_si128(whole, out));
        }
        out = _mm_or_si128(_mm_and_si128(none, dv), _mm_andnot_si128(none, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
    for (; i < n; ++i) d[i] = SoftOver(d[i], s[i]);
}

// Where mask[i] is 0 the output pixel goes back to kept[i]; a nonzero mask byte leaves out as it
// is. Four mask bytes are read at once through memcpy, which needs no alignment.
void SoftKeepHidden(std::uint32_t* out, const std::uint32_t* kept, const std::uint8_t* mask, int n) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        std::int32_t four;
        std::memcpy(&four, mask + i, 4);
        // Each mask byte widened to its pixel's 32 bits: all ones where hidden.
        __m128i m = _mm_cvtsi32_si128(four);
        // Unpacking the register with itself twice repeats each of the first four mask bytes four
        // times, filling one pixel's 32-bit lane each.
        m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(m, m), _mm_unpacklo_epi8(m, m));
        // A lane is all ones only when its mask byte is 0.
        const __m128i hidden = _mm_cmpeq_epi32(m, zero);
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_and_si128(hidden, k), _mm_andnot_si128(hidden, o)));
    }
    for (; i < n; ++i)
        if (mask[i] == 0) out[i] = kept[i];
}

// ORs into kinds 1 where the mask byte is 0 and 2 where it is not, so over several calls a pixel
// that was both ends with 3.
void SoftMaskKinds(std::uint8_t* kinds, const std::uint8_t* mask, int n) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1), two = _mm_set1_epi8(2);
    for (; i + 16 <= n; i += 16) {
        const __m128i hidden = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i)), zero);
        // hidden & 1 is 1 or 0, so 2 minus it gives 1 for hidden and 2 for shown, sixteen bytes a
        // step.
        const __m128i kind = _mm_sub_epi8(two, _mm_and_si128(hidden, one));
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kinds + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kinds + i), _mm_or_si128(k, kind));
    }
    for (; i < n; ++i) kinds[i] |= mask[i] != 0 ? 2 : 1;
}

// Blend, add and multiply take the AVX2 eight-pixel steps first and hand the rest to PutRow, with
// d and col moved on by done. Copy goes to PutRow's plain loop.
void SoftPutRow(SoftOp op, std::uint32_t* d, const std::uint32_t* src, const int* col, int n) {
    switch (op) {
    case SoftOp::Copy: PutRow<SoftOp::Copy>(d, src, col, n); break;
    case SoftOp::Blend: {
        const int done = HasAvx2() ? PutRowAvx2<SoftOp::Blend>(d, src, col, n) : 0;
        PutRow<SoftOp::Blend>(d + done, src, col + done, n - done);
        break;
    }
    case SoftOp::Add: {
        const int done = HasAvx2() ? PutRowAvx2<SoftOp::Add>(d, src, col, n) : 0;
        PutRow<SoftOp::Add>(d + done, src, col + done, n - done);
        break;
    }
    case SoftOp::Mul: {
        const int done = HasAvx2() ? PutRowAvx2<SoftOp::Mul>(d, src, col, n) : 0;
        PutRow<SoftOp::Mul>(d + done, src, col + done, n - done);
        break;
    }
    }
}

void SoftPutRowTwice(SoftOp op, SoftOp op2, std::uint32_t* d, const std::uint32_t* src, const std::uint32_t* src2,
                     const int* col, int n) {
    // Any op but Blend is taken as Add, for either picture.
    const bool blend = op == SoftOp::Blend, blend2 = op2 == SoftOp::Blend;
    if (blend && blend2) PutRowTwice<SoftOp::Blend, SoftOp::Blend>(d, src, src2, col, n);
    else if (blend) PutRowTwice<SoftOp::Blend, SoftOp::Add>(d, src, src2, col, n);
    else if (blend2) PutRowTwice<SoftOp::Add, SoftOp::Blend>(d, src, src2, col, n);
    else PutRowTwice<SoftOp::Add, SoftOp::Add>(d, src, src2, col, n);
}

void SoftFillRow(SoftOp op, std::uint32_t* d, std::uint32_t s, int n) {
    switch (op) {
    // Copy and multiply fill with AVX2 or the scalar formula; blend and add also have four-pixel
    // steps.
    case SoftOp::Copy: FillRow<SoftOp::Copy>(d, s, n); break;
    case SoftOp::Blend: FillRow<SoftOp::Blend>(d, s, n); break;
    case SoftOp::Add: FillRow<SoftOp::Add>(d, s, n); break;
    case SoftOp::Mul: FillRow<SoftOp::Mul>(d, s, n); break;
    }
}

template <SoftOp Op>
void PutTurned(std::uint32_t* d, const std::uint32_t* px, const int* col, const int* rows, int n, std::int64_t lx, std::int64_t ly,
               std::int64_t stepX, std::int64_t stepY) {
    // When the AVX2 loop runs it finishes the whole run, so PutTurnedRow gets n - done = 0.
    // Without AVX2, PutTurnedRow does it all from the starting lx and ly.
    const int done = HasAvx2() ? PutTurnedAvx2<Op>(d, px, col, rows, n, lx, ly, stepX, stepY) : 0;
    PutTurnedRow<Op>(d + done, px, col, rows, n - done, lx + done * stepX, ly + done * stepY, stepX, stepY);
}

void SoftPutTurnedRowTwice(SoftOp op, SoftOp op2, std::uint32_t* d, const std::uint32_t* px, const std::uint32_t* px2,
                           const int* col, const int* rows, int n, std::int64_t lx, std::int64_t ly, std::int64_t stepX,
                           std::int64_t stepY) {
    // Any op but Blend is taken as Add, for either picture.
    const bool blend = op == SoftOp::Blend, blend2 = op2 == SoftOp::Blend;
    if (blend && blend2) PutTurnedTwice<SoftOp::Blend, SoftOp::Blend>(d, px, px2, col, rows, n, lx, ly, stepX, stepY);
    else if (blend) PutTurnedTwice<SoftOp::Blend, SoftOp::Add>(d, px, px2, col, rows, n, lx, ly, stepX, stepY);
    else if (blend2) PutTurnedTwice<SoftOp::Add, SoftOp::Blend>(d, px, px2, col, rows, n, lx, ly, stepX, stepY);
    else PutTurnedTwice<SoftOp::Add, SoftOp::Add>(d, px, px2, col, rows, n, lx, ly, stepX, stepY);
}

void SoftPutTurnedRow(SoftOp op, std::uint32_t* d, const std::uint32_t* px, const int* col, const int* rows, int n,
                      std::int64_t lx, std::int64_t ly, std::int64_t stepX, std::int64_t stepY) {
    switch (op) {
    // Every op, copy included, goes through PutTurned.
    case SoftOp::Copy: PutTurned<SoftOp::Copy>(d, px, col, rows, n, lx, ly, stepX, stepY); break;
    case SoftOp::Blend: PutTurned<SoftOp::Blend>(d, px, col, rows, n, lx, ly, stepX, stepY); break;
    case SoftOp::Add: PutTurned<SoftOp::Add>(d, px, col, rows, n, lx, ly, stepX, stepY); break;
    case SoftOp::Mul: PutTurned<SoftOp::Mul>(d, px, col, rows, n, lx, ly, stepX, stepY); break;
    }
}

namespace {

template <SoftOp Op>
void PutTurnedRuns(const SoftTurnedRun* runs, int count, const std::uint32_t* px, const int* col, const int* rows,
                   std::int64_t stepX, std::int64_t stepY) {
    // Each run carries its own target start, length and starting point; the steps and tables are
    // shared by every run of the picture.
    for (int k = 0; k < count; ++k) PutTurned<Op>(runs[k].d, px, col, rows, runs[k].n, runs[k].lx, runs[k].ly, stepX, stepY);
}

template <SoftOp Op, SoftOp Op2>
void PutTurnedRunsTwice(const SoftTurnedRun* runs, int count, const std::uint32_t* px, const std::uint32_t* px2,
                        const int* col, const int* rows, std::int64_t stepX, std::int64_t stepY) {
    for (int k = 0; k < count; ++k)
        PutTurnedTwice<Op, Op2>(runs[k].d, px, px2, col, rows, runs[k].n, runs[k].lx, runs[k].ly, stepX, stepY);
}

} // namespace

void SoftPutTurnedRuns(SoftOp op, SoftOp op2, const SoftTurnedRun* runs, int count, const std::uint32_t* px,
                       const std::uint32_t* px2, const int* col, const int* rows, std::int64_t stepX, std::int64_t stepY) {
    // A non-null px2 selects the two-picture form, where ops other than Blend count as Add. A null
    // px2 uses op alone, with all four ops.
    if (px2) {
        const bool blend = op == SoftOp::Blend, blend2 = op2 == SoftOp::Blend;
        if (blend && blend2) PutTurnedRunsTwice<SoftOp::Blend, SoftOp::Blend>(runs, count, px, px2, col, rows, stepX, stepY);
        else if (blend) PutTurnedRunsTwice<SoftOp::Blend, SoftOp::Add>(runs, count, px, px2, col, rows, stepX, stepY);
        else if (blend2) PutTurnedRunsTwice<SoftOp::Add, SoftOp::Blend>(runs, count, px, px2, col, rows, stepX, stepY);
        else PutTurnedRunsTwice<SoftOp::Add, SoftOp::Add>(runs, count, px, px2, col, rows, stepX, stepY);
        return;
    }
    switch (op) {
    case SoftOp::Copy: PutTurnedRuns<SoftOp::Copy>(runs, count, px, col, rows, stepX, stepY); break;
    case SoftOp::Blend: PutTurnedRuns<SoftOp::Blend>(runs, count, px, col, rows, stepX, stepY); break;
    case SoftOp::Add: PutTurnedRuns<SoftOp::Add>(runs, count, px, col, rows, stepX, stepY); break;
    case SoftOp::Mul: PutTurnedRuns<SoftOp::Mul>(runs, count, px, col, rows, stepX, stepY); break;
    }
}

namespace {

// A SoftTint in lanes: the colour's factors in each pixel's 16-bit lanes
// (its alpha lane 255), and the strengths in each 32-bit lane's low half.
struct TintLanes {
    // mod is laid out as by ColourModLanes. modA and modA2 sit in each 32-bit lane's low half, so
    // a 16-bit multiply with a pixel's alpha leaves the high halves 0.
    __m256i mod, modA, modA2;
    bool useAlpha;
};

KIT_AVX2 inline TintLanes LanesOf(const SoftTint& t) {
    // Built once per row or per set of runs, not per step.
    return TintLanes{ColourModLanes(t.mr, t.mg, t.mb), _mm256_set1_epi32(t.modA), _mm256_set1_epi32(t.modA2), t.useAlpha};
}

// Target lanes x under tinted colour lanes c at alpha a (in all four lanes
// of its pixel), premultiplied here: SoftSource's colour c x a / 255 put
// as SoftPutAs puts it. A blend never passes 255 (see PutStep4); an add
// stops there. Alpha 0 gives x back.
template <SoftOp Op>
KIT_AVX2 inline __m256i PutLanes(__m256i x, __m256i c, __m256i a) {
    // Example blend: x = 100, c = 200, a = 128 gives p = 25600 / 255 = 100, and x x 127 / 255 =
    // 49, so 149.
    const __m256i lane = _mm256_set1_epi16(255);
    const __m256i p = Div255x8(_mm256_mullo_epi16(c, a));
    if constexpr (Op == SoftOp::Blend)
        return _mm256_add_epi16(Div255x8(_mm256_mullo_epi16(x, _mm256_xor_si256(a, lane))), p);
    else
        return _mm256_min_epu16(_mm256_add_epi16(x, p), lane);
}

// An alpha in each 32-bit lane's low half, spread over the 16-bit lanes of
// its pixel as the byte unpacks lay the pixels out.
KIT_AVX2 inline void SpreadAlpha(__m256i a, __m256i& lo, __m256i& hi) {
    // a | a << 16 puts the alpha in both halves, and the 32-bit unpacks give each pixel four lanes
    // of it in the byte unpacks' order (pixels 0, 1, 4 and 5 in lo).
    const __m256i k = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
    lo = _mm256_unpacklo_epi32(k, k), hi = _mm256_unpackhi_epi32(k, k);
}

// Eight target pixels t under the picture's own pixels s, tinted and put
// by Op at modA, then with Twice by Op2 at modA2: the pixels of a part made
// by SoftSource put by SoftPutAs, the colour tinted once for both. The top
// byte is 255 where either put draws, else the target's.
template <SoftOp Op, SoftOp Op2, bool Twice>
KIT_AVX2 inline __m256i TintedStep8(__m256i t, __m256i s, const TintLanes& k) {
    const __m256i zero = _mm256_setzero_si256();
    // Without useAlpha every pixel counts as alpha 255, so a is just modA.
    const __m256i sa = k.useAlpha ? _mm256_srli_epi32(s, 24) : _mm256_set1_epi32(255);
    // Strength times alpha over 255 (a factor of 255 leaves the other, as
    // the formula's skipped steps do); the colour likewise.
    const __m256i a = Div255x8(_mm256_mullo_epi16(sa, k.modA));
    // mod's alpha lane is 255, so the alpha byte passes through; the forced 255 below replaces it
    // anyway.
    const __m256i clo = Div255x8(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), k.mod));
    const __m256i chi = Div255x8(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), k.mod));
    __m256i alo, ahi;
    SpreadAlpha(a, alo, ahi);
    __m256i lo = PutLanes<Op>(_mm256_unpacklo_epi8(t, zero), clo, alo);
    __m256i hi = PutLanes<Op>(_mm256_unpackhi_epi8(t, zero), chi, ahi);
    // drawn stays 0 only where every put has alpha 0.
    __m256i drawn = a;
    if constexpr (Twice) {
        const __m256i a2 = Div255x8(_mm256_mullo_epi16(sa, k.modA2));
        SpreadAlpha(a2, alo, ahi);
        lo = PutLanes<Op2>(lo, clo, alo);
        hi = PutLanes<Op2>(hi, chi, ahi);
        drawn = _mm256_or_si256(drawn, a2);
    }
    const __m256i out = _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(static_cast<int>(0xff000000u)));
    // blendv takes t's bytes where the mask is set, so pixels that no put draws keep the target
    // whole, alpha included.
    return _mm256_blendv_epi8(out, t, _mm256_cmpeq_epi32(drawn, zero));
}

// One pixel of the tinted loops, by the formulas themselves.
template <SoftOp Op, SoftOp Op2, bool Twice>
inline std::uint32_t TintedPut(std::uint32_t d, std::uint32_t s, const SoftTint& t) {
    // Each put makes its source pixel with its own op and strength from the same tint.
    d = SoftPutAs<Op>(d, SoftSource(s, Op, t.modA, t.mr, t.mg, t.mb, t.useAlpha));
    if constexpr (Twice) d = SoftPutAs<Op2>(d, SoftSource(s, Op2, t.modA2, t.mr, t.mg, t.mb, t.useAlpha));
    return d;
}

template <SoftOp Op, SoftOp Op2, bool Twice>
KIT_AVX2 int PutTintedRowAvx2(std::uint32_t* d, const std::uint32_t* src, const int* col, int n, const SoftTint& tint) {
    // Returns the pixels done, a multiple of 8; the caller's loop does the rest with TintedPut.
    const TintLanes k = LanesOf(tint);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), TintedStep8<Op, Op2, Twice>(t, Gather8(src, col + i), k));
    }
    return i;
}

// A turned run of a tinted picture eight pixels at a step, the last 1..7
// as one masked step (see TailMask).
template <SoftOp Op, SoftOp Op2, bool Twice>
KIT_AVX2 void PutTurnedTintedAvx2(std::uint32_t* d, const std::uint32_t* px, const int* col, const int* rows, int n,
                                  std::int64_t lx, std::int64_t ly, std::int64_t stepX, std::int64_t stepY, const TintLanes& k) {
    // Always covers all n pixels, since the tail is one masked step.
    int i = 0;
    for (; i + 8 <= n; i += 8, lx += 8 * stepX, ly += 8 * stepY) {
        const __m256i s = Turned8(px, col, rows, lx, ly, stepX, stepY);
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), TintedStep8<Op, Op2, Twice>(t, s, k));
    }
    if (i < n) {
        int at[8];
        TailPoints(at, col, rows, n - i, lx, ly, stepX, stepY);
        const __m256i keep = TailMask(n - i);
        const __m256i t = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + i), keep);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(d + i), keep, TintedStep8<Op, Op2, Twice>(t, Take8(px, at), k));
    }
}

template <SoftOp Op, SoftOp Op2, bool Twice>
KIT_AVX2 void PutTurnedTintedRunsAvx2(const SoftTurnedRun* runs, int count, const std::uint32_t* px, const int* col,
                                      const int* rows, std::int64_t stepX, std::int64_t stepY, const SoftTint& tint) {
    // The lanes are built once for every run of the picture.
    const TintLanes k = LanesOf(tint);
    for (int r = 0; r < count; ++r)
        PutTurnedTintedAvx2<Op, Op2, Twice>(runs[r].d, px, col, rows, runs[r].n, runs[r].lx, runs[r].ly, stepX, stepY, k);
}

// An empty tag carrying the three template arguments, so that WithTintedOps can pass a choice made
// at run time to a generic lambda, which takes them as its own template parameters.
template <SoftOp Op, SoftOp Op2, bool Twice>
struct TintedOps {};

// Calls f with the TintedOps of op, op2 and twice, each blend or add.
template <class F>
void WithTintedOps(SoftOp op, SoftOp op2, bool twice, F&& f) {
    constexpr SoftOp B = SoftOp::Blend, A = SoftOp::Add;
    // Any op but Add counts as Blend. Without twice, op2 is ignored and the single-put form is
    // picked.
    const bool blend = op != SoftOp::Add, blend2 = op2 != SoftOp::Add;
    if (!twice) {
        // In a single put, Op2 only repeats Op and is never used, since Twice is false.
        if (blend) f(TintedOps<B, B, false>{});
        else f(TintedOps<A, A, false>{});
    } else if (blend) {
        if (blend2) f(TintedOps<B, B, true>{});
        else f(TintedOps<B, A, true>{});
    } else {
        if (blend2) f(TintedOps<A, B, true>{});
        else f(TintedOps<A, A, true>{});
    }
}

} // namespace

// True when tinted puts run eight pixels a step; without AVX2 they take the scalar formulas pixel
// by pixel.
bool SoftTintsAtSpeed() { return HasAvx2(); }

void SoftPutTintedRow(SoftOp op, SoftOp op2, bool twice, std::uint32_t* d, const std::uint32_t* src, const int* col, int n,
                      const SoftTint& t) {
    // The lambda's template parameters come from the tag that WithTintedOps passes, so each op
    // pair gets a loop of its own.
    WithTintedOps(op, op2, twice, [&]<SoftOp Op, SoftOp Op2, bool Twice>(TintedOps<Op, Op2, Twice>) {
        int i = HasAvx2() ? PutTintedRowAvx2<Op, Op2, Twice>(d, src, col, n, t) : 0;
        for (; i < n; ++i) d[i] = TintedPut<Op, Op2, Twice>(d[i], src[col[i]], t);
    });
}

void SoftPutTurnedTintedRuns(SoftOp op, SoftOp op2, bool twice, const SoftTurnedRun* runs, int count, const std::uint32_t* px,
                             const int* col, const int* rows, std::int64_t stepX, std::int64_t stepY, const SoftTint& t) {
    WithTintedOps(op, op2, twice, [&]<SoftOp Op, SoftOp Op2, bool Twice>(TintedOps<Op, Op2, Twice>) {
        // The AVX2 form does every run whole, tails included, so nothing is left for the loop
        // below.
        if (HasAvx2()) return PutTurnedTintedRunsAvx2<Op, Op2, Twice>(runs, count, px, col, rows, stepX, stepY, t);
        for (int r = 0; r < count; ++r) {
            std::int64_t lx = runs[r].lx, ly = runs[r].ly;
            // The scalar path walks each run's points by the same 32.32 steps the vector loops
            // use.
            for (int i = 0; i < runs[r].n; ++i, lx += stepX, ly += stepY)
                runs[r].d[i] = TintedPut<Op, Op2, Twice>(runs[r].d[i], px[rows[ly >> 32] + col[lx >> 32]], t);
        }
    });
}

} // namespace kit
