// A plain ARGB canvas with the few shapes the generator draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Canvas {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    Canvas(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}

    std::uint32_t Get(int x, int y) const {
        return (x >= 0 && y >= 0 && x < width && y < height) ? pixels[std::size_t(y) * width + x] : 0;
    }
    void Set(int x, int y, std::uint32_t argb) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[std::size_t(y) * width + x] = argb;
    }
    void Fill(int x, int y, int w, int h, std::uint32_t argb) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Set(i, j, argb);
    }
    void Frame(int x, int y, int w, int h, int t, std::uint32_t argb) {
        Fill(x, y, w, t, argb);
        Fill(x, y + h - t, w, t, argb);
        Fill(x, y, t, h, argb);
        Fill(x + w - t, y, t, h, argb);
    }
    // Vertical blend from top to bottom colour.
    void Gradient(std::uint32_t top, std::uint32_t bottom);
    // Block-font text, each font pixel a scale x scale square.
    void Text(int x, int y, const std::string& text, int scale, std::uint32_t argb);
    static int TextWidth(const std::string& text, int scale) { return int(text.size()) * 6 * scale - scale; }
    void TextCentred(int cx, int y, const std::string& text, int scale, std::uint32_t argb) {
        Text(cx - TextWidth(text, scale) / 2, y, text, scale, argb);
    }

    // Laid over what is there by the colour's alpha.
    void Blend(int x, int y, std::uint32_t argb);
    void BlendRect(int x, int y, int w, int h, std::uint32_t argb);
    // Vertical and horizontal blends inside a rectangle, alpha included.
    void GradientRect(int x, int y, int w, int h, std::uint32_t top, std::uint32_t bottom);
    void GradientRectH(int x, int y, int w, int h, std::uint32_t left, std::uint32_t right);
    void Disc(double cx, double cy, double r, std::uint32_t argb);
    void Diamond(int cx, int cy, int r, std::uint32_t argb);
    // A straight stroke of the given thickness.
    void Line(double x0, double y0, double x1, double y1, double thickness, std::uint32_t argb);
    // Text with a one-block outline in a second colour.
    void TextOutlined(int x, int y, const std::string& text, int scale, std::uint32_t argb, std::uint32_t edge);
    // The largest scale (at most maxScale) at which the text fits the width; at least 1.
    static int FitScale(const std::string& text, int width, int maxScale);
    // Copies another canvas in, its alpha blended over this one.
    void Paste(const Canvas& other, int x, int y);
};

// Mixes two colours, t from 0 (a) to 255 (b), alpha included.
std::uint32_t MixColour(std::uint32_t a, std::uint32_t b, int t);
