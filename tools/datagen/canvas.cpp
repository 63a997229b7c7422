/*
 * Draws into a canvas of packed 32-bit pixels, alpha in the top byte and red, green, blue below,
 * with each pixel at y * width + x. Blend composites one source pixel over the stored one and
 * drops pixels off the canvas. BlendRect, Disc, Diamond and Paste all go through Blend. Gradient,
 * GradientRect, GradientRectH, Line and Text write through Set or Fill instead. Text draws 5×7
 * glyphs from PixelGlyph, scaled into square blocks, and TextOutlined and FitScale build on it.
 */
#include "tools/datagen/canvas.h"

#include <algorithm>
#include <cmath>

#include "tools/datagen/pixel_font.h"

// Each of the four bytes, alpha included, is mixed as (a·(255−t) + b·t)/255 with truncation. For
// example, channels 0 and 255 at t = 128 give 128.
std::uint32_t MixColour(std::uint32_t a, std::uint32_t b, int t) {
    std::uint32_t c = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const int ca = int((a >> shift) & 255), cb = int((b >> shift) & 255);
        c |= std::uint32_t((ca * (255 - t) + cb * t) / 255) << shift;
    }
    return c;
}

// t runs from 0 on the top row to 255 on the bottom row, and a one-row canvas takes the top
// colour. Only red, green and blue are mixed, and alpha is forced to 255.
void Canvas::Gradient(std::uint32_t top, std::uint32_t bottom) {
    for (int y = 0; y < height; ++y) {
        const int t = height > 1 ? y * 255 / (height - 1) : 0;
        std::uint32_t c = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int a = int((top >> shift) & 255), b = int((bottom >> shift) & 255);
            c |= std::uint32_t((a * (255 - t) + b * t) / 255) << shift;
        }
        Fill(0, y, width, 1, c);
    }
}

// Each glyph row holds five bits, with 0x10 the leftmost column, and every set bit becomes a scale
// × scale block. The pen advances 6 × scale, leaving one blank column between glyphs.
void Canvas::Text(int x, int y, const std::string& text, int scale, std::uint32_t argb) {
    for (char ch : text) {
        const std::uint8_t* rows = PixelGlyph(ch);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (rows[r] & (0x10 >> c)) Fill(x + c * scale, y + r * scale, scale, scale, argb);
        x += 6 * scale;
    }
}

// This is source-over with straight alpha. The output alpha is sa + da·(255−sa)/255, and each
// colour is the alpha-weighted sum divided by the output alpha. An opaque source (sa = 255) gives
// oa = 255 and copies its colour, and clamping keeps rounding within a byte.
void Canvas::Blend(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const int sa = int(argb >> 24);
    if (sa == 0) return;
    std::uint32_t& d = pixels[std::size_t(y) * width + x];
    const int da = int(d >> 24);
    const int oa = sa + da * (255 - sa) / 255;
    if (oa == 0) return;
    std::uint32_t out = std::uint32_t(oa) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int sc = int((argb >> shift) & 255), dc = int((d >> shift) & 255);
        const int c = (sc * sa + dc * da * (255 - sa) / 255) / oa;
        out |= std::uint32_t(std::clamp(c, 0, 255)) << shift;
    }
    d = out;
}

void Canvas::BlendRect(int x, int y, int w, int h, std::uint32_t argb) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Blend(i, j, argb);
}

void Canvas::GradientRect(int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom) {
    for (int j = 0; j < h; ++j) {
        // The colour is mixed once per row, with alpha mixed as well. For h = 1 the whole
        // rectangle takes top.
        const std::uint32_t c = MixColour(top, bottom, h > 1 ? j * 255 / (h - 1) : 0);
        for (int i = 0; i < w; ++i) Set(x + i, y + j, c);
    }
}

void Canvas::GradientRectH(int x, int y, int w, int h, std::uint32_t left, std::uint32_t right) {
    for (int i = 0; i < w; ++i) {
        // This is the horizontal counterpart: the colour is mixed once per column, from left to
        // right.
        const std::uint32_t c = MixColour(left, right, w > 1 ? i * 255 / (w - 1) : 0);
        for (int j = 0; j < h; ++j) Set(x + i, y + j, c);
    }
}

// The scan covers the bounding box plus one pixel. Coverage is r − d + 0.5, clamped to 0–1, where
// d is the distance from the pixel's centre. For r = 3 and d = 2.7 that gives 0.8, which scales
// the source alpha.
void Canvas::Disc(double cx, double cy, double r, std::uint32_t argb) {
    const int x0 = int(std::floor(cx - r - 1)), x1 = int(std::ceil(cx + r + 1));
    const int y0 = int(std::floor(cy - r - 1)), y1 = int(std::ceil(cy + r + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double cover = std::clamp(r - d + 0.5, 0.0, 1.0);
            if (cover > 0) {
                const std::uint32_t a = std::uint32_t(double(argb >> 24) * cover);
                Blend(x, y, (argb & 0xFFFFFFu) | (a << 24));
            }
        }
}

void Canvas::Diamond(int cx, int cy, int r, std::uint32_t argb) {
    for (int dy = -r; dy <= r; ++dy) {
        // Row dy spans half-width r − |dy|. For r = 2 the rows are 1, 3, 5, 3 and 1 pixels wide,
        // 13 in all.
        const int half = r - std::abs(dy);
        for (int dx = -half; dx <= half; ++dx) Blend(cx + dx, cy + dy, argb);
    }
}

void Canvas::Line(double x0, double y0, double x1, double y1, double thickness, std::uint32_t argb) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    // Two stamps per unit of length keep the centres at most half a pixel apart.
    const int steps = std::max(1, int(length * 2));
    const double r = thickness / 2;
    // Stamps squares along the stroke; plain and free of seams for our sizes.
    for (int s = 0; s <= steps; ++s) {
        const double t = double(s) / steps;
        const double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
        for (int j = int(std::floor(y - r)); j < int(std::ceil(y + r)); ++j)
            for (int i = int(std::floor(x - r)); i < int(std::ceil(x + r)); ++i) Set(i, j, argb);
    }
}

void Canvas::TextOutlined(int x, int y, const std::string& text, int scale, std::uint32_t argb,
                          std::uint32_t edge) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0) Text(x + dx * std::max(1, scale / 2), y + dy * std::max(1, scale / 2), text, scale, edge);
    Text(x, y, text, scale, argb);
}

int Canvas::FitScale(const std::string& text, int width, int maxScale) {
    // This returns the largest scale from maxScale down to 2 that fits. Otherwise it returns 1,
    // even when scale 1 is still too wide.
    for (int s = maxScale; s > 1; --s)
        if (TextWidth(text, s) <= width) return s;
    return 1;
}

void Canvas::Paste(const Canvas& other, int x, int y) {
    for (int j = 0; j < other.height; ++j)
        for (int i = 0; i < other.width; ++i) Blend(x + i, y + j, other.pixels[std::size_t(j) * other.width + i]);
}
