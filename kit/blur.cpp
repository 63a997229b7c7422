#include "kit/blur.h"

#include <algorithm>

namespace kit {
namespace {

// sum x kScale >> 16 is sum / n, rounded, for every sum a window can hold.
std::uint32_t ScaleFor(int n) { return static_cast<std::uint32_t>((65536 + n / 2) / n); }

// One horizontal box pass of a row, from `in` to `out`.
void BlurRow(const std::uint32_t* in, std::uint32_t* out, int w, int radius, std::uint32_t scale) {
    std::uint32_t r = 0, g = 0, b = 0;
    const auto at = [&](int x) { return in[std::clamp(x, 0, w - 1)]; };
    for (int x = -radius; x <= radius; ++x) {
        const std::uint32_t p = at(x);
        r += (p >> 16) & 255, g += (p >> 8) & 255, b += p & 255;
    }
    for (int x = 0; x < w; ++x) {
        out[x] = 0xff000000u | ((r * scale + 32768) >> 16) << 16 | ((g * scale + 32768) >> 16) << 8 |
                 ((b * scale + 32768) >> 16);
        const std::uint32_t add = at(x + radius + 1), sub = at(x - radius);
        r += ((add >> 16) & 255) - ((sub >> 16) & 255);
        g += ((add >> 8) & 255) - ((sub >> 8) & 255);
        b += (add & 255) - (sub & 255);
    }
}

// One vertical box pass, row by row: the column sums move down together,
// so the picture is read in the order it lies in memory.
void BlurColumns(const std::uint32_t* in, std::uint32_t* out, int w, int h, int radius, std::uint32_t scale,
                 std::uint32_t* sums) {
    std::fill_n(sums, static_cast<std::size_t>(w) * 3, 0u);
    std::uint32_t* sr = sums;
    std::uint32_t* sg = sr + w;
    std::uint32_t* sb = sg + w;
    const auto row = [&](int y) { return in + static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * w; };
    for (int y = -radius; y <= radius; ++y) {
        const std::uint32_t* p = row(y);
        for (int x = 0; x < w; ++x) sr[x] += (p[x] >> 16) & 255, sg[x] += (p[x] >> 8) & 255, sb[x] += p[x] & 255;
    }
    for (int y = 0; y < h; ++y) {
        std::uint32_t* o = out + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            o[x] = 0xff000000u | ((sr[x] * scale + 32768) >> 16) << 16 | ((sg[x] * scale + 32768) >> 16) << 8 |
                   ((sb[x] * scale + 32768) >> 16);
        const std::uint32_t* add = row(y + radius + 1);
        const std::uint32_t* sub = row(y - radius);
        for (int x = 0; x < w; ++x) {
            sr[x] += ((add[x] >> 16) & 255) - ((sub[x] >> 16) & 255);
            sg[x] += ((add[x] >> 8) & 255) - ((sub[x] >> 8) & 255);
            sb[x] += (add[x] & 255) - (sub[x] & 255);
        }
    }
}

} // namespace

void BoxBlur(std::uint32_t* pixels, int w, int h, int radius, int passes, std::vector<std::uint32_t>& work) {
    if (w <= 0 || h <= 0) return;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    if (radius <= 0 || passes <= 0) {
        for (std::size_t i = 0; i < n; ++i) pixels[i] |= 0xff000000u;
        return;
    }
    radius = std::min(radius, 127); // keeps a window's sum x scale below 2^24
    const std::uint32_t scale = ScaleFor(2 * radius + 1);
    work.resize(n + static_cast<std::size_t>(w) * 3);
    std::uint32_t* tmp = work.data();
    for (int i = 0; i < passes; ++i) {
        for (int y = 0; y < h; ++y)
            BlurRow(pixels + static_cast<std::size_t>(y) * w, tmp + static_cast<std::size_t>(y) * w, w, radius, scale);
        BlurColumns(tmp, pixels, w, h, radius, scale, tmp + n);
    }
}

} // namespace kit
