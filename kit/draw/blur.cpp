#include "kit/draw/blur.h"
#include "kit/core/fresh_memory.h"

#include <algorithm>

#include <emmintrin.h>

namespace kit {
namespace {

// A pixel's three colours in 16-bit lanes of one word, so that a window's
// sums move with one add and one subtract: no lane can overflow (at most
// 255 x 255 in a lane) or borrow (a lane's sum holds what leaves it).
inline std::uint64_t Spread(std::uint32_t p) {
    return (static_cast<std::uint64_t>(p & 0xff0000u) << 16) | ((p & 0xff00u) << 8) | (p & 0xffu);
}

// (sum x scale + 32768) >> 16 is sum / n, rounded, for every sum a window
// of up to 21 pixels can hold (radius 10; the backdrops use 6 and 3). Wider
// windows may round a few sums a step off.
std::uint32_t ScaleFor(int n) { return static_cast<std::uint32_t>((65536 + n / 2) / n); }

inline std::uint32_t Pack(std::uint64_t sum, std::uint32_t scale) {
    const auto lane = [&](int shift) {
        return ((static_cast<std::uint32_t>(sum >> shift) & 0xffffu) * scale + 32768) >> 16;
    };
    return 0xff000000u | lane(32) << 16 | lane(16) << 8 | lane(0);
}

// Each lane of a sum of sixteen weighted pixels (at most 16 x 255 a lane)
// divided by 16, rounded, as an opaque pixel.
inline std::uint32_t Sixteenth(std::uint64_t sum) {
    const std::uint64_t u = ((sum + 0x0000000800080008ull) >> 4) & 0x000000ff00ff00ffull;
    return 0xff000000u | (static_cast<std::uint32_t>(u >> 16) & 0xff0000u) |
           (static_cast<std::uint32_t>(u >> 8) & 0xff00u) | (static_cast<std::uint32_t>(u) & 0xffu);
}

// The same sums four lanes of 16 bits a pixel (alpha's lane rides along and
// is dropped), two pixels to a register.
inline __m128i Lanes(__m128i fourPixels, bool high) {
    const __m128i zero = _mm_setzero_si128();
    return high ? _mm_unpackhi_epi8(fourPixels, zero) : _mm_unpacklo_epi8(fourPixels, zero);
}

// Pack on sixteen-bit lanes: (sum x scale + 32768) >> 16 is the product's
// high half plus the top bit of its low half.
inline __m128i Mean(__m128i sums, __m128i scale) {
    return _mm_add_epi16(_mm_mulhi_epu16(sums, scale), _mm_srli_epi16(_mm_mullo_epi16(sums, scale), 15));
}

inline __m128i Opaque(__m128i lo, __m128i hi) {
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xff000000u)));
}

// Column x of four rows, as Lanes: rows 0 and 1 in lo, 2 and 3 in hi.
inline void Gather(const std::uint32_t* const* rows, int x, __m128i& lo, __m128i& hi) {
    const __m128i p = _mm_set_epi32(static_cast<int>(rows[3][x]), static_cast<int>(rows[2][x]),
                                    static_cast<int>(rows[1][x]), static_cast<int>(rows[0][x]));
    lo = Lanes(p, false);
    hi = Lanes(p, true);
}

// Pixels x..x+3 of four rows turned into four columns, each a register of
// the four rows' pixels (lane r is row r's), as Gather gives them; turned
// again, columns become rows.
inline void Transpose(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
    const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab0, cd0);
    b = _mm_unpackhi_epi64(ab0, cd0);
    c = _mm_unpacklo_epi64(ab1, cd1);
    d = _mm_unpackhi_epi64(ab1, cd1);
}

inline void FourColumns(const std::uint32_t* const* rows, int x, __m128i (&col)[4]) {
    for (int r = 0; r < 4; ++r) col[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + x));
    Transpose(col[0], col[1], col[2], col[3]);
}

// BlurRow for four rows at once, each register lane a row. Away from the
// ends, four pixels at a step: the columns entering and leaving the window
// are read as rows and turned, and the four results turned back.
void BlurFourRows(const std::uint32_t* in, std::uint32_t* out, int w, int radius, std::uint32_t scale) {
    const std::uint32_t* rows[4] = {in, in + w, in + 2 * w, in + 3 * w};
    std::uint32_t* outRows[4] = {out, out + w, out + 2 * w, out + 3 * w};
    const __m128i k = _mm_set1_epi16(static_cast<short>(scale));
    __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128(), a, b;
    for (int x = -radius; x <= radius; ++x) {
        Gather(rows, std::clamp(x, 0, w - 1), a, b);
        lo = _mm_add_epi16(lo, a), hi = _mm_add_epi16(hi, b);
    }
    alignas(16) std::uint32_t four[4];
    const auto one = [&](int x) {
        _mm_store_si128(reinterpret_cast<__m128i*>(four), Opaque(Mean(lo, k), Mean(hi, k)));
        for (int r = 0; r < 4; ++r) outRows[r][x] = four[r];
        Gather(rows, std::min(x + radius + 1, w - 1), a, b);
        lo = _mm_add_epi16(lo, a), hi = _mm_add_epi16(hi, b);
        Gather(rows, std::max(x - radius, 0), a, b);
        lo = _mm_sub_epi16(lo, a), hi = _mm_sub_epi16(hi, b);
    };
    int x = 0;
    for (; x < std::min(radius, w); ++x) one(x);
    // A step reads x - radius .. x - radius + 3 and x + radius + 1 .. x + radius + 4.
    for (; x + radius + 4 < w; x += 4) {
        __m128i plus[4], minus[4], result[4];
        FourColumns(rows, x + radius + 1, plus);
        FourColumns(rows, x - radius, minus);
        for (int j = 0; j < 4; ++j) {
            result[j] = Opaque(Mean(lo, k), Mean(hi, k));
            lo = _mm_sub_epi16(_mm_add_epi16(lo, Lanes(plus[j], false)), Lanes(minus[j], false));
            hi = _mm_sub_epi16(_mm_add_epi16(hi, Lanes(plus[j], true)), Lanes(minus[j], true));
        }
        Transpose(result[0], result[1], result[2], result[3]);
        for (int r = 0; r < 4; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(outRows[r] + x), result[r]);
    }
    for (; x < w; ++x) one(x);
}

// One horizontal box pass of a row, from `in` to `out`.
void BlurRow(const std::uint32_t* in, std::uint32_t* out, int w, int radius, std::uint32_t scale) {
    const auto at = [&](int x) { return Spread(in[std::clamp(x, 0, w - 1)]); };
    std::uint64_t sum = 0;
    for (int x = -radius; x <= radius; ++x) sum += at(x);
    // The clamped reads only near the ends.
    const int safeFrom = std::min(w, radius), safeTo = std::max(safeFrom, w - radius - 1);
    int x = 0;
    for (; x < safeFrom; ++x) {
        out[x] = Pack(sum, scale);
        sum += at(x + radius + 1) - at(x - radius);
    }
    for (; x < safeTo; ++x) {
        out[x] = Pack(sum, scale);
        sum += Spread(in[x + radius + 1]) - Spread(in[x - radius]);
    }
    for (; x < w; ++x) {
        out[x] = Pack(sum, scale);
        sum += at(x + radius + 1) - at(x - radius);
    }
}

// One vertical box pass, row by row: the column sums move down together,
// so the picture is read in the order it lies in memory. Four pixels at a
// step; the last few of a row one at a time, in the same lanes.
void BlurColumns(const std::uint32_t* in, std::uint32_t* out, int w, int h, int radius, std::uint32_t scale,
                 std::uint64_t* sums) {
    std::fill_n(sums, w, 0u);
    const __m128i k = _mm_set1_epi16(static_cast<short>(scale));
    const auto row = [&](int y) { return in + static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * w; };
    const int wide = w & ~3;
    const auto at = [](const std::uint32_t* p, int x) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
    };
    const auto one = [](const std::uint32_t* p, int x) { return _mm_cvtsi32_si128(static_cast<int>(p[x])); };
    const auto sumAt = [&](int x) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x)); };
    const auto sumPut = [&](int x, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), v); };
    const auto sumOne = [&](int x) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums + x)); };
    const auto sumOnePut = [&](int x, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + x), v); };
    for (int y = -radius; y <= radius; ++y) {
        const std::uint32_t* p = row(y);
        int x = 0;
        for (; x < wide; x += 4) {
            const __m128i px = at(p, x);
            sumPut(x, _mm_add_epi16(sumAt(x), Lanes(px, false)));
            sumPut(x + 2, _mm_add_epi16(sumAt(x + 2), Lanes(px, true)));
        }
        for (; x < w; ++x) sumOnePut(x, _mm_add_epi16(sumOne(x), Lanes(one(p, x), false)));
    }
    for (int y = 0; y < h; ++y) {
        std::uint32_t* o = out + static_cast<std::size_t>(y) * w;
        const std::uint32_t* add = row(y + radius + 1);
        const std::uint32_t* sub = row(y - radius);
        int x = 0;
        for (; x < wide; x += 4) {
            const __m128i lo = sumAt(x), hi = sumAt(x + 2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), Opaque(Mean(lo, k), Mean(hi, k)));
            const __m128i plus = at(add, x), minus = at(sub, x);
            sumPut(x, _mm_sub_epi16(_mm_add_epi16(lo, Lanes(plus, false)), Lanes(minus, false)));
            sumPut(x + 2, _mm_sub_epi16(_mm_add_epi16(hi, Lanes(plus, true)), Lanes(minus, true)));
        }
        for (; x < w; ++x) {
            const __m128i v = sumOne(x);
            o[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(Opaque(Mean(v, k), _mm_setzero_si128())));
            sumOnePut(x, _mm_sub_epi16(_mm_add_epi16(v, Lanes(one(add, x), false)), Lanes(one(sub, x), false)));
        }
    }
}

} // namespace

void PrepareBlurWork(BlurWork& work, int w, int h) {
    if (w <= 0 || h <= 0) return;
    const std::size_t half = static_cast<std::size_t>(w / 2) * static_cast<std::size_t>(h / 2);
    ReserveMapped(work.copy, half);
    work.copy.resize(std::max(work.copy.size(), half));
    ReserveMapped(work.half, half);
    work.half.resize(std::max(work.half.size(), half));
    work.sums.resize(std::max(work.sums.size(), static_cast<std::size_t>(w)));
}

void BoxBlur(std::uint32_t* pixels, int w, int h, int radius, int passes, BlurWork& work) {
    if (w <= 0 || h <= 0) return;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    if (radius <= 0 || passes <= 0) {
        for (std::size_t i = 0; i < n; ++i) pixels[i] |= 0xff000000u;
        return;
    }
    radius = std::min(radius, 127); // keeps a lane's sum below 65536 and sum x scale below 2^24
    const std::uint32_t scale = ScaleFor(2 * radius + 1);
    ReserveMapped(work.copy, n);
    work.copy.resize(std::max(work.copy.size(), n));
    work.sums.resize(std::max(work.sums.size(), static_cast<std::size_t>(w)));
    std::uint32_t* tmp = work.copy.data();
    std::uint64_t* sums = work.sums.data();
    for (int i = 0; i < passes; ++i) {
        int y = 0;
        for (; y + 4 <= h; y += 4)
            BlurFourRows(pixels + static_cast<std::size_t>(y) * w, tmp + static_cast<std::size_t>(y) * w, w, radius,
                         scale);
        for (; y < h; ++y)
            BlurRow(pixels + static_cast<std::size_t>(y) * w, tmp + static_cast<std::size_t>(y) * w, w, radius, scale);
        BlurColumns(tmp, pixels, w, h, radius, scale, sums);
    }
}

void HalfBlur(std::uint32_t* pixels, int w, int h, int radius, BlurWork& work) {
    if (w < 4 || h < 4 || (w & 1) || (h & 1)) {
        BoxBlur(pixels, w, h, radius, 3, work);
        return;
    }
    const int hw = w / 2, hh = h / 2;
    std::vector<std::uint32_t>& half = work.half;
    ReserveMapped(half, static_cast<std::size_t>(hw) * hh);
    half.resize(std::max(half.size(), static_cast<std::size_t>(hw) * hh));
    // Each 2 x 2 block to its mean, two blocks at a step.
    const __m128i two = _mm_set1_epi16(2);
    for (int y = 0; y < hh; ++y) {
        const std::uint32_t* a = pixels + static_cast<std::size_t>(2 * y) * w;
        const std::uint32_t* b = a + w;
        std::uint32_t* o = half.data() + static_cast<std::size_t>(y) * hw;
        int x = 0;
        for (; x + 2 <= hw; x += 2) {
            const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x));
            const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x));
            const __m128i left = _mm_add_epi16(Lanes(pa, false), Lanes(pb, false));   // blocks' columns, first block
            const __m128i right = _mm_add_epi16(Lanes(pa, true), Lanes(pb, true));    // and second
            const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
            const __m128i mean = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + x), Opaque(mean, mean));
        }
        for (; x < hw; ++x) {
            const std::uint64_t sum = Spread(a[2 * x]) + Spread(a[2 * x + 1]) + Spread(b[2 * x]) + Spread(b[2 * x + 1]);
            o[x] = 0xff000000u | static_cast<std::uint32_t>(((sum >> 32) & 0xffff) + 2) / 4 << 16 |
                   static_cast<std::uint32_t>(((sum >> 16) & 0xffff) + 2) / 4 << 8 |
                   static_cast<std::uint32_t>((sum & 0xffff) + 2) / 4;
        }
    }
    BoxBlur(half.data(), hw, hh, (radius + 1) / 2, 3, work);
    // Back to full size, each pixel from its four nearest half-size ones
    // weighted 9:3:3:1 (their centres lie a quarter and three quarters away):
    // the two rows are weighted 3:1 once per row, then the two columns 3:1.
    // v holds Lanes of a pixel, so that 3 x v[x] + v[x + 1] stays in 16 bits.
    std::vector<std::uint64_t>& rows = work.sums;
    rows.resize(std::max(rows.size(), static_cast<std::size_t>(hw)));
    const __m128i eight = _mm_set1_epi16(8);
    const auto sixteenths = [&](__m128i sum) { return _mm_srli_epi16(_mm_add_epi16(sum, eight), 4); };
    const auto triple = [](__m128i v) { return _mm_add_epi16(_mm_add_epi16(v, v), v); };
    for (int y = 0; y < h; ++y) {
        const int near = y / 2, far = std::clamp(y & 1 ? near + 1 : near - 1, 0, hh - 1);
        const std::uint32_t* rn = half.data() + static_cast<std::size_t>(near) * hw;
        const std::uint32_t* rf = half.data() + static_cast<std::size_t>(far) * hw;
        std::uint64_t* v = rows.data();
        int x = 0;
        for (; x + 4 <= hw; x += 4) {
            const __m128i pn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rn + x));
            const __m128i pf = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rf + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x), _mm_add_epi16(triple(Lanes(pn, false)), Lanes(pf, false)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x + 2), _mm_add_epi16(triple(Lanes(pn, true)), Lanes(pf, true)));
        }
        for (; x < hw; ++x) {
            const __m128i sum = _mm_add_epi16(triple(Lanes(_mm_cvtsi32_si128(static_cast<int>(rn[x])), false)),
                                              Lanes(_mm_cvtsi32_si128(static_cast<int>(rf[x])), false));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x), sum);
        }
        std::uint32_t* o = pixels + static_cast<std::size_t>(y) * w;
        o[0] = Sixteenth(3 * v[0] + v[0]);
        // Outputs 2x - 1 .. 2x + 2 from v[x - 1 .. x + 1], four at a step.
        x = 1;
        for (; x + 1 < hw; x += 2) {
            const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x - 1));   // v[x-1], v[x]
            const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x));      // v[x], v[x+1]
            const __m128i odd = sixteenths(_mm_add_epi16(triple(left), right));    // 2x - 1, 2x + 1
            const __m128i even = sixteenths(_mm_add_epi16(triple(right), left));   // 2x, 2x + 2
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * x - 1),
                             Opaque(_mm_unpacklo_epi64(odd, even), _mm_unpackhi_epi64(odd, even)));
        }
        for (; x < hw; ++x) {
            o[2 * x - 1] = Sixteenth(3 * v[x - 1] + v[x]);
            o[2 * x] = Sixteenth(3 * v[x] + v[x - 1]);
        }
        o[w - 1] = Sixteenth(3 * v[hw - 1] + v[hw - 1]);
    }
}

} // namespace kit
