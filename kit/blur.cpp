#include "kit/blur.h"

#include <algorithm>

namespace kit {
namespace {

// A pixel's three colours in 16-bit lanes of one word, so that a window's
// sums move with one add and one subtract: no lane can overflow (at most
// 255 x 255 in a lane) or borrow (a lane's sum holds what leaves it).
inline std::uint64_t Spread(std::uint32_t p) {
    return (static_cast<std::uint64_t>(p & 0xff0000u) << 16) | ((p & 0xff00u) << 8) | (p & 0xffu);
}

// sum x scale >> 16 is sum / n, rounded, for every sum a window can hold.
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
// so the picture is read in the order it lies in memory.
void BlurColumns(const std::uint32_t* in, std::uint32_t* out, int w, int h, int radius, std::uint32_t scale,
                 std::uint64_t* sums) {
    std::fill_n(sums, w, 0u);
    const auto row = [&](int y) { return in + static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * w; };
    for (int y = -radius; y <= radius; ++y) {
        const std::uint32_t* p = row(y);
        for (int x = 0; x < w; ++x) sums[x] += Spread(p[x]);
    }
    for (int y = 0; y < h; ++y) {
        std::uint32_t* o = out + static_cast<std::size_t>(y) * w;
        const std::uint32_t* add = row(y + radius + 1);
        const std::uint32_t* sub = row(y - radius);
        for (int x = 0; x < w; ++x) {
            o[x] = Pack(sums[x], scale);
            sums[x] += Spread(add[x]) - Spread(sub[x]);
        }
    }
}

} // namespace

void BoxBlur(std::uint32_t* pixels, int w, int h, int radius, int passes, BlurWork& work) {
    if (w <= 0 || h <= 0) return;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    if (radius <= 0 || passes <= 0) {
        for (std::size_t i = 0; i < n; ++i) pixels[i] |= 0xff000000u;
        return;
    }
    radius = std::min(radius, 127); // keeps a lane's sum below 65536 and sum x scale below 2^24
    const std::uint32_t scale = ScaleFor(2 * radius + 1);
    work.copy.resize(n);
    work.sums.resize(static_cast<std::size_t>(w));
    std::uint32_t* tmp = work.copy.data();
    std::uint64_t* sums = work.sums.data();
    for (int i = 0; i < passes; ++i) {
        for (int y = 0; y < h; ++y)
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
    half.resize(static_cast<std::size_t>(hw) * hh);
    // Each 2 x 2 block to its mean.
    for (int y = 0; y < hh; ++y) {
        const std::uint32_t* a = pixels + static_cast<std::size_t>(2 * y) * w;
        const std::uint32_t* b = a + w;
        std::uint32_t* o = half.data() + static_cast<std::size_t>(y) * hw;
        for (int x = 0; x < hw; ++x) {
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
    std::vector<std::uint64_t>& rows = work.sums;
    rows.resize(static_cast<std::size_t>(hw));
    for (int y = 0; y < h; ++y) {
        const int near = y / 2, far = std::clamp(y & 1 ? near + 1 : near - 1, 0, hh - 1);
        const std::uint32_t* rn = half.data() + static_cast<std::size_t>(near) * hw;
        const std::uint32_t* rf = half.data() + static_cast<std::size_t>(far) * hw;
        std::uint64_t* v = rows.data();
        for (int x = 0; x < hw; ++x) v[x] = 3 * Spread(rn[x]) + Spread(rf[x]);
        std::uint32_t* o = pixels + static_cast<std::size_t>(y) * w;
        o[0] = Sixteenth(3 * v[0] + v[0]);
        for (int x = 1; x < hw; ++x) {
            o[2 * x - 1] = Sixteenth(3 * v[x - 1] + v[x]);
            o[2 * x] = Sixteenth(3 * v[x] + v[x - 1]);
        }
        o[w - 1] = Sixteenth(3 * v[hw - 1] + v[hw - 1]);
    }
}

} // namespace kit
