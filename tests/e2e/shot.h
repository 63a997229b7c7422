// A presented frame saved by the replay's "shot" line, read back for probes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "kit/kit.h"

// Holds a PNG's pixels row after row, width pixels to a row; Read fills the fields through
// KitReadPngFile and returns that call's result.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool Read(const std::filesystem::path& png) { return KitReadPngFile(png.string(), &width, &height, pixels); }
    // Indexes row y times width plus x, so x and y must lie inside the picture; the mask drops the
    // top byte so colours compare as 0xRRGGBB.
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
};

inline int Channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
inline int Red(std::uint32_t c) { return Channel(c, 16); }
inline int Green(std::uint32_t c) { return Channel(c, 8); }
inline int Blue(std::uint32_t c) { return Channel(c, 0); }

// True only when every channel differs by at most tolerance: 0x80E080 against 0x90E070 with 40
// passes, each gap being 16.
inline bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int s : {0, 8, 16})
        if (std::abs(Channel(a, s) - Channel(b, s)) > tolerance) return false;
    return true;
}

// Each channel halfway between two colours.
inline std::uint32_t Midway(std::uint32_t a, std::uint32_t b) {
    std::uint32_t m = 0;
    // Integer division rounds down, so red 0xFF against 0x00 gives 0x7F.
    for (int s : {0, 8, 16}) m |= static_cast<std::uint32_t>((Channel(a, s) + Channel(b, s)) / 2) << s;
    return m;
}
