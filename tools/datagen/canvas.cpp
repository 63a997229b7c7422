#include "tools/datagen/canvas.h"

#include "tools/datagen/pixel_font.h"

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

void Canvas::Text(int x, int y, const std::string& text, int scale, std::uint32_t argb) {
    for (char ch : text) {
        const std::uint8_t* rows = PixelGlyph(ch);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (rows[r] & (0x10 >> c)) Fill(x + c * scale, y + r * scale, scale, scale, argb);
        x += 6 * scale;
    }
}
