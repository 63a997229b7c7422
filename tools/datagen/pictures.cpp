// Pictures drawn from the lists in data/pictures: every list row names one
// picture and the table row that describes it is made from the same row, so
// the rows always match the sheets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "tools/datagen/output.h"

namespace fs = std::filesystem;

namespace {

// A small fixed random sequence, so every build draws the same pictures.
struct Random {
    std::uint32_t state;
    explicit Random(std::uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    std::uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int Range(int lo, int hi) { return lo + int(Next() % std::uint32_t(hi - lo + 1)); }
};

std::uint32_t Lighter(std::uint32_t c, int amount) { return MixColour(c, (c & 0xFF000000u) | 0xFFFFFF, amount); }
std::uint32_t Darker(std::uint32_t c, int amount) { return MixColour(c, c & 0xFF000000u, amount); }
std::uint32_t WithAlpha(std::uint32_t c, int alpha) { return (c & 0xFFFFFFu) | (std::uint32_t(alpha) << 24); }

std::vector<std::string> SplitLines(const std::string& label) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = label.find('|', start);
        lines.push_back(label.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return lines;
        start = bar + 1;
    }
}

// ---- Wordless marks ----
//
// A picture's label "@name" (or "@name+name" side by side) draws marks in
// place of words, so the picture reads the same in every language; the
// words belong to the texts the screen draws.

// A chevron pointing right, its tip at (x, y).
void Chevron(Canvas& g, double x, double y, double h, double t, std::uint32_t col) {
    g.Line(x - h, y - h, x, y, t, col);
    g.Line(x - h, y + h, x, y, t, col);
}

// An arrow from (x0, y0) to (x1, y1) with its head at the end.
void Arrow(Canvas& g, double x0, double y0, double x1, double y1, double t, std::uint32_t col) {
    g.Line(x0, y0, x1, y1, t, col);
    const double dx = x1 - x0, dy = y1 - y0, len = std::max(1.0, std::hypot(dx, dy));
    const double ux = dx / len, uy = dy / len, h = t * 2.2;
    g.Line(x1, y1, x1 - h * (ux - uy), y1 - h * (uy + ux), t, col);
    g.Line(x1, y1, x1 - h * (ux + uy), y1 - h * (uy - ux), t, col);
}

// An open ring of a circle from angle a0 to a1 (radians), with an arrow head at a1.
void Loop(Canvas& g, double cx, double cy, double r, double a0, double a1, double t, std::uint32_t col, bool head) {
    const int steps = 24;
    double px = cx + r * std::cos(a0), py = cy + r * std::sin(a0);
    for (int s = 1; s <= steps; ++s) {
        const double a = a0 + (a1 - a0) * s / steps;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        g.Line(px, py, x, y, t, col);
        px = x;
        py = y;
    }
    if (!head) return;
    const double d = a1 > a0 ? 1 : -1, tx = -std::sin(a1) * d, ty = std::cos(a1) * d, h = t * 2;
    g.Line(px, py, px - h * (tx + std::cos(a1)), py - h * (ty + std::sin(a1)), t, col);
    g.Line(px, py, px - h * (tx - std::cos(a1)), py - h * (ty - std::sin(a1)), t, col);
}

void Star(Canvas& g, double cx, double cy, double r, double t, std::uint32_t col) {
    double x[5], y[5];
    for (int k = 0; k < 5; ++k) {
        const double a = -1.5707963 + k * 2 * 1.2566371;
        x[k] = cx + r * std::cos(a);
        y[k] = cy + r * std::sin(a);
    }
    for (int k = 0; k < 5; ++k) g.Line(x[k], y[k], x[(k + 1) % 5], y[(k + 1) % 5], t, col);
    g.Disc(cx, cy, r * 0.38, col);
}

// One mark in an n x n square of g, in col.
void DrawMark(Canvas& g, const std::string& name, std::uint32_t col) {
    const double n = g.width, m = n / 2, t = std::max(2.0, n / 9);
    const std::uint32_t clear = 0;
    if (name == "anchor") {
        Loop(g, m, n * 0.16, n * 0.09, 0, 6.3, t * 0.8, col, false);
        g.Line(m, n * 0.26, m, n * 0.85, t, col);
        g.Line(n * 0.32, n * 0.38, n * 0.68, n * 0.38, t, col);
        Loop(g, m, n * 0.55, n * 0.32, 0.35, 2.8, t, col, false);
        Chevron(g, n * 0.2, n * 0.62, n * 0.08, t, col);
    } else if (name == "stall") {
        for (int k = 0; k < 4; ++k) g.Fill(int(n * (0.1 + 0.2 * k)), int(n * 0.15), int(n * 0.2), int(n * 0.22), k % 2 ? Darker(col, 90) : col);
        g.Line(n * 0.18, n * 0.37, n * 0.18, n * 0.88, t * 0.8, col);
        g.Line(n * 0.82, n * 0.37, n * 0.82, n * 0.88, t * 0.8, col);
        g.Fill(int(n * 0.1), int(n * 0.6), int(n * 0.8), int(t * 1.2), col);
        g.Disc(n * 0.38, n * 0.52, n * 0.07, col);
        g.Disc(n * 0.6, n * 0.52, n * 0.07, col);
    } else if (name == "pen") {
        g.Line(n * 0.25, n * 0.75, n * 0.78, n * 0.22, t * 1.4, col);
        g.Line(n * 0.14, n * 0.86, n * 0.25, n * 0.75, t * 0.7, col);
        g.Line(n * 0.12, n * 0.9, n * 0.6, n * 0.9, t * 0.5, col);
    } else if (name == "star") {
        Star(g, m, m * 1.05, n * 0.42, t * 0.8, col);
    } else if (name == "menu") {
        for (int k = 0; k < 3; ++k) g.Fill(int(n * 0.15), int(n * (0.22 + 0.24 * k)), int(n * 0.7), int(t * 1.1), col);
    } else if (name == "hammer") {
        g.Line(n * 0.3, n * 0.85, n * 0.62, n * 0.4, t * 1.1, col);
        g.Line(n * 0.4, n * 0.2, n * 0.85, n * 0.55, t * 2.2, col);
    } else if (name == "spark") {
        g.Line(m, n * 0.08, m, n * 0.92, t * 0.8, col);
        g.Line(n * 0.08, m, n * 0.92, m, t * 0.8, col);
        g.Diamond(int(m), int(m), int(n * 0.2), col);
        g.Line(n * 0.25, n * 0.25, n * 0.75, n * 0.75, t * 0.5, col);
        g.Line(n * 0.75, n * 0.25, n * 0.25, n * 0.75, t * 0.5, col);
    } else if (name == "coin") {
        g.Disc(m, m, n * 0.4, col);
        g.Disc(m, m, n * 0.26, Darker(col, 90));
        g.Fill(int(m - t / 2), int(n * 0.32), int(t), int(n * 0.36), col);
    } else if (name == "all") {
        for (int k = 0; k < 4; ++k) g.Fill(int(n * (0.14 + 0.38 * (k % 2))), int(n * (0.14 + 0.38 * (k / 2))), int(n * 0.32), int(n * 0.32), col);
    } else if (name == "w1" || name == "w2" || name == "w3") {
        // Weights: one, two or three blocks stacked.
        const int count = name[1] - '0';
        for (int k = 0; k < count; ++k) g.Fill(int(n * (0.2 + 0.05 * k)), int(n * (0.7 - 0.26 * k)), int(n * (0.6 - 0.1 * k)), int(n * 0.2), col);
    } else if (name == "armor") {
        g.Fill(int(n * 0.28), int(n * 0.2), int(n * 0.44), int(n * 0.65), col);
        g.Fill(int(n * 0.1), int(n * 0.2), int(n * 0.8), int(n * 0.22), col);
        g.Fill(int(m - n * 0.1), int(n * 0.2), int(n * 0.2), int(n * 0.12), clear);
    } else if (name == "helm") {
        g.Disc(m, n * 0.55, n * 0.38, col);
        g.Fill(0, int(n * 0.7), int(n), int(n * 0.3), clear);
        g.Fill(int(n * 0.3), int(n * 0.48), int(n * 0.4), int(t), Darker(col, 140));
        g.Line(m, n * 0.12, m, n * 0.3, t, col);
    } else if (name == "charm") {
        Loop(g, m, n * 0.6, n * 0.28, 0, 6.3, t, col, false);
        g.Diamond(int(m), int(n * 0.24), int(n * 0.16), col);
    } else if (name == "dots") {
        for (int k = 0; k < 3; ++k) g.Disc(n * (0.2 + 0.3 * k), m, n * 0.1, col);
    } else if (name == "kind") {
        g.Disc(n * 0.28, n * 0.3, n * 0.17, col);
        g.Fill(int(n * 0.56), int(n * 0.14), int(n * 0.32), int(n * 0.32), col);
        for (int y = int(n * 0.55); y < int(n * 0.9); ++y) {
            const int half = int((y - n * 0.55) * 0.6);
            g.Fill(int(m - half), y, 2 * half + 1, 1, col);
        }
    } else if (name == "rise" || name == "fall") {
        // A solid triangle, point up or down: the sign of a stat change.
        const bool rise = name == "rise";
        const int top = int(n * 0.18), bottom = int(n * 0.82);
        for (int y = top; y < bottom; ++y) {
            const double k = double(y - top + 1) / (bottom - top);
            const double half = n * 0.46 * (rise ? k : 1.0 - k + 1.0 / (bottom - top));
            g.Fill(int(m - half + 0.5), y, std::max(1, int(2 * half + 0.5)), 1, col);
        }
    } else if (name == "up" || name == "down") {
        const bool up = name == "up";
        Arrow(g, m, up ? n * 0.88 : n * 0.12, m, up ? n * 0.14 : n * 0.86, t * 1.2, col);
    } else if (name == "chest" || name == "chestopen") {
        g.Fill(int(n * 0.12), int(n * 0.45), int(n * 0.76), int(n * 0.4), col);
        if (name == "chest") {
            g.Fill(int(n * 0.12), int(n * 0.22), int(n * 0.76), int(n * 0.2), col);
        } else {
            g.Line(n * 0.14, n * 0.4, n * 0.5, n * 0.1, t * 1.3, col);
            g.Diamond(int(m), int(n * 0.3), int(n * 0.08), col);
        }
        g.Fill(int(m - t / 2), int(n * 0.4), int(t), int(n * 0.18), Darker(col, 140));
    } else if (name == "eye") {
        for (int x = int(n * 0.08); x < int(n * 0.92); ++x) {
            const double u = (x - m) / (n * 0.42);
            const int half = int(n * 0.26 * std::sqrt(std::max(0.0, 1 - u * u)));
            g.Fill(x, int(m - half), 1, 2 * half + 1, col);
        }
        g.Disc(m, m, n * 0.16, Darker(col, 170));
        g.Disc(m - n * 0.05, m - n * 0.05, n * 0.05, col);
    } else if (name == "trap") {
        g.Fill(int(n * 0.1), int(n * 0.7), int(n * 0.8), int(t), col);
        for (int k = 0; k < 4; ++k) {
            const double x = n * (0.16 + 0.2 * k);
            g.Line(x, n * 0.7, x + n * 0.08, n * 0.3, t * 0.8, col);
            g.Line(x + n * 0.16, n * 0.7, x + n * 0.08, n * 0.3, t * 0.8, col);
        }
    } else if (name == "exit") {
        g.Frame(int(n * 0.12), int(n * 0.12), int(n * 0.42), int(n * 0.76), int(t), col);
        Arrow(g, n * 0.36, m, n * 0.9, m, t * 1.1, col);
    } else if (name == "sword") {
        g.Line(n * 0.2, n * 0.8, n * 0.85, n * 0.15, t * 1.2, col);
        g.Line(n * 0.14, n * 0.56, n * 0.44, n * 0.86, t, col);
    } else if (name == "swords") {
        // Two blades crossed, hilts down: a guard and a pommel on each, so
        // that the mark does not read as a plain cross (cancel).
        for (const double side : {1.0, -1.0}) {
            const double hx = m - side * n * 0.35, gx = m - side * n * 0.24;
            g.Line(gx, n * 0.74, m + side * n * 0.36, n * 0.12, t * 0.9, col);
            g.Line(gx - n * 0.1, n * (0.74 - side * 0.1), gx + n * 0.1, n * (0.74 + side * 0.1), t * 0.8, col);
            g.Line(gx, n * 0.74, hx, n * 0.85, t * 0.8, col);
            g.Disc(hx, n * 0.86, t * 0.9, col);
        }
    } else if (name == "run") {
        Chevron(g, n * 0.5, m, n * 0.26, t * 1.2, col);
        Chevron(g, n * 0.85, m, n * 0.26, t * 1.2, col);
    } else if (name == "back") {
        Loop(g, m, n * 0.55, n * 0.3, -0.3, -3.3, t * 1.1, col, true);
    } else if (name == "loop") {
        Loop(g, m, m, n * 0.34, 0.2, 2.9, t, col, true);
        Loop(g, m, m, n * 0.34, 3.34, 6.04, t, col, true);
    } else if (name == "off") {
        Loop(g, m, m, n * 0.36, 0, 6.3, t, col, false);
        g.Line(n * 0.26, n * 0.74, n * 0.74, n * 0.26, t, col);
    } else if (name == "bell") {
        g.Disc(m, n * 0.45, n * 0.28, col);
        g.Fill(int(n * 0.22), int(n * 0.45), int(n * 0.56), int(n * 0.28), col);
        g.Fill(int(n * 0.12), int(n * 0.7), int(n * 0.76), int(t), col);
        g.Disc(m, n * 0.84, n * 0.08, col);
    } else if (name == "slow" || name == "normal" || name == "fast") {
        const int count = name == "slow" ? 1 : name == "normal" ? 2 : 3;
        for (int k = 0; k < count; ++k) Chevron(g, n * (0.5 + 0.22 * k - 0.11 * (count - 1)) + n * 0.1, m, n * 0.22, t, col);
    } else if (name == "instant") {
        Chevron(g, n * 0.45, m, n * 0.24, t, col);
        Chevron(g, n * 0.7, m, n * 0.24, t, col);
        g.Fill(int(n * 0.78), int(n * 0.26), int(t), int(n * 0.48), col);
    } else if (name == "crown") {
        g.Fill(int(n * 0.15), int(n * 0.55), int(n * 0.7), int(n * 0.25), col);
        for (double x : {0.18, 0.5, 0.82}) {
            g.Line(n * x, n * 0.58, n * x, n * 0.22, t, col);
            g.Disc(n * x, n * 0.2, n * 0.07, col);
        }
        g.Line(n * 0.18, n * 0.58, n * 0.5, n * 0.4, t * 0.8, col);
        g.Line(n * 0.82, n * 0.58, n * 0.5, n * 0.4, t * 0.8, col);
    } else if (name == "horns") {
        g.Disc(m, n * 0.6, n * 0.26, col);
        g.Line(n * 0.32, n * 0.45, n * 0.14, n * 0.12, t, col);
        g.Line(n * 0.68, n * 0.45, n * 0.86, n * 0.12, t, col);
        g.Fill(int(n * 0.36), int(n * 0.56), int(n * 0.1), int(n * 0.06), Darker(col, 170));
        g.Fill(int(n * 0.54), int(n * 0.56), int(n * 0.1), int(n * 0.06), Darker(col, 170));
    } else if (name == "skull") {
        g.Disc(m, n * 0.42, n * 0.32, col);
        g.Fill(int(n * 0.32), int(n * 0.6), int(n * 0.36), int(n * 0.26), col);
        g.Disc(n * 0.38, n * 0.42, n * 0.09, Darker(col, 170));
        g.Disc(n * 0.62, n * 0.42, n * 0.09, Darker(col, 170));
        for (double x : {0.42, 0.58}) g.Fill(int(n * x), int(n * 0.7), int(std::max(1.0, n * 0.03)), int(n * 0.16), Darker(col, 170));
    } else if (name == "gear") {
        for (int k = 0; k < 8; ++k) {
            const double a = k * 0.785398;
            g.Line(m, m, m + n * 0.42 * std::cos(a), m + n * 0.42 * std::sin(a), t * 1.4, col);
        }
        g.Disc(m, m, n * 0.3, col);
        g.Disc(m, m, n * 0.12, Darker(col, 170));
    } else if (name == "reset") {
        Loop(g, m, m, n * 0.32, -0.6, -5.4, t, col, true);
    } else if (name == "plus") {
        g.Fill(int(m - t * 0.7), int(n * 0.15), int(t * 1.4), int(n * 0.7), col);
        g.Fill(int(n * 0.15), int(m - t * 0.7), int(n * 0.7), int(t * 1.4), col);
    } else if (name == "heart") {
        g.Disc(n * 0.33, n * 0.38, n * 0.2, col);
        g.Disc(n * 0.67, n * 0.38, n * 0.2, col);
        for (int y = int(n * 0.42); y < int(n * 0.88); ++y) {
            const int half = int((n * 0.88 - y) * 0.85);
            g.Fill(int(m - half), y, 2 * half + 1, 1, col);
        }
    } else if (name == "crack") {
        g.Line(n * 0.45, n * 0.05, n * 0.6, n * 0.35, t, col);
        g.Line(n * 0.6, n * 0.35, n * 0.35, n * 0.6, t, col);
        g.Line(n * 0.35, n * 0.6, n * 0.55, n * 0.95, t, col);
    } else if (name == "mirror") {
        Arrow(g, n * 0.12, n * 0.34, n * 0.88, n * 0.34, t, col);
        Arrow(g, n * 0.88, n * 0.68, n * 0.12, n * 0.68, t, col);
    } else if (name == "ahead") {
        Arrow(g, n * 0.12, m, n * 0.88, m, t, col);
    } else if (name == "shield") {
        for (int y = int(n * 0.12); y < int(n * 0.9); ++y) {
            const double u = (y - n * 0.12) / (n * 0.78);
            const int half = int(u < 0.5 ? n * 0.36 : n * 0.36 * (1 - (u - 0.5) * 2));
            g.Fill(int(m - half), y, 2 * half + 1, 1, col);
        }
        g.Fill(int(m - t / 2), int(n * 0.2), int(t), int(n * 0.5), Darker(col, 140));
    } else if (name == "fist") {
        g.Fill(int(n * 0.2), int(n * 0.3), int(n * 0.6), int(n * 0.45), col);
        for (int k = 0; k < 3; ++k) g.Fill(int(n * (0.26 + 0.18 * k)), int(n * 0.3), int(std::max(1.0, n * 0.03)), int(n * 0.2), Darker(col, 140));
        g.Fill(int(n * 0.3), int(n * 0.75), int(n * 0.4), int(n * 0.15), col);
    } else if (name == "axe") {
        g.Line(n * 0.3, n * 0.9, n * 0.62, n * 0.12, t, col);
        g.Disc(n * 0.66, n * 0.3, n * 0.22, col);
        g.Fill(0, 0, int(n * 0.58), int(n * 0.6), 0);
        g.Line(n * 0.3, n * 0.9, n * 0.62, n * 0.12, t, col);
    } else if (name == "spear") {
        g.Line(n * 0.15, n * 0.85, n * 0.72, n * 0.28, t * 0.8, col);
        g.Diamond(int(n * 0.78), int(n * 0.22), int(n * 0.14), col);
    } else if (name == "bow") {
        Loop(g, n * 0.25, m, n * 0.4, -1.2, 1.2, t, col, false);
        g.Line(n * 0.39, n * 0.13, n * 0.39, n * 0.87, std::max(1.0, t / 3), col);
        Arrow(g, n * 0.2, m, n * 0.9, m, t * 0.6, col);
    } else if (name == "staff") {
        g.Line(n * 0.3, n * 0.9, n * 0.62, n * 0.3, t * 0.8, col);
        g.Disc(n * 0.68, n * 0.22, n * 0.14, col);
    } else if (name == "dagger") {
        g.Line(n * 0.3, n * 0.7, n * 0.7, n * 0.3, t * 1.1, col);
        g.Line(n * 0.2, n * 0.6, n * 0.4, n * 0.8, t * 0.9, col);
        g.Line(n * 0.14, n * 0.86, n * 0.3, n * 0.7, t * 0.9, col);
    } else if (name == "book") {
        g.Fill(int(n * 0.12), int(n * 0.2), int(n * 0.36), int(n * 0.62), col);
        g.Fill(int(n * 0.52), int(n * 0.2), int(n * 0.36), int(n * 0.62), col);
        g.Fill(int(n * 0.18), int(n * 0.35), int(n * 0.24), int(t * 0.6), Darker(col, 140));
        g.Fill(int(n * 0.58), int(n * 0.35), int(n * 0.24), int(t * 0.6), Darker(col, 140));
    } else if (name == "target") {
        // Accuracy: rings round a centre, ticks at the four sides.
        Loop(g, m, m, n * 0.34, 0, 6.3, t * 0.8, col, false);
        g.Disc(m, m, n * 0.11, col);
        for (const double k : {0.0, 1.5707963, 3.1415926, 4.712389})
            g.Line(m + n * 0.3 * std::cos(k), m + n * 0.3 * std::sin(k), m + n * 0.48 * std::cos(k),
                   m + n * 0.48 * std::sin(k), t * 0.8, col);
    } else if (name == "dodge") {
        // Evasion: a body stepping aside, its outline left behind.
        Loop(g, n * 0.3, n * 0.34, n * 0.18, 0, 6.3, std::max(1.0, t * 0.6), col, false);
        g.Disc(n * 0.7, n * 0.66, n * 0.2, col);
    } else if (name == "burst") {
        // A critical hit: an eight-pointed burst.
        for (int k = 0; k < 8; ++k) {
            const double a = k * 0.785398, r = k % 2 ? 0.3 : 0.46;
            g.Line(m, m, m + n * r * std::cos(a), m + n * r * std::sin(a), t * 1.1, col);
        }
        g.Disc(m, m, n * 0.16, col);
    } else if (name == "clover") {
        // Luck: four round leaves and a stem.
        for (int k = 0; k < 4; ++k) {
            const double a = 0.785398 + k * 1.5707963;
            g.Disc(m + n * 0.17 * std::cos(a), n * 0.45 + n * 0.17 * std::sin(a), n * 0.15, col);
        }
        g.Line(m, n * 0.5, n * 0.62, n * 0.9, t * 0.8, col);
    } else if (name == "ward") {
        // Resistance: a ring held round a small kernel.
        Loop(g, m, m, n * 0.38, 0, 6.3, t * 0.7, col, false);
        g.Diamond(int(m), int(m), int(n * 0.16), col);
    } else if (name == "wall") {
        // Guard: a wall of bricks, the rows offset by half a brick.
        const int rows = 3, h = int(n * 0.24), top = int(n * 0.14), gap = std::max(1, int(n / 16));
        for (int r = 0; r < rows; ++r) {
            const int y = top + r * (h + gap);
            const double shift = r % 2 ? 0.2 : 0.0;
            for (double x = 0.1 - shift; x < 0.9; x += 0.4) {
                const int x1 = int(n * std::max(0.1, x)), x2 = int(n * std::min(0.9, x + 0.4)) - gap;
                if (x2 > x1) g.Fill(x1, y, x2 - x1, h, col);
            }
        }
    } else if (name == "regen") {
        // Regeneration: a heart with a plus at its shoulder.
        g.Disc(n * 0.3, n * 0.45, n * 0.16, col);
        g.Disc(n * 0.56, n * 0.45, n * 0.16, col);
        for (int y = int(n * 0.48); y < int(n * 0.86); ++y) {
            const int half = int((n * 0.86 - y) * 0.8);
            g.Fill(int(n * 0.43 - half), y, 2 * half + 1, 1, col);
        }
        g.Fill(int(n * 0.78 - t * 0.5), int(n * 0.06), int(t), int(n * 0.3), col);
        g.Fill(int(n * 0.63), int(n * 0.21 - t * 0.5), int(n * 0.3), int(t), col);
    } else {
        throw std::runtime_error("unknown mark \"" + name + "\"");
    }
}

// The marks of "@a+b" side by side, centred in the picture, outlined in edge.
void Marks(Canvas& c, const std::string& label, std::uint32_t colour, std::uint32_t edge) {
    std::vector<std::string> names;
    for (std::size_t start = 1;;) {
        const std::size_t plus = label.find('+', start);
        names.push_back(label.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    const int count = int(names.size());
    // Low strips (a switch's state under its button) take marks as tall as
    // they allow; larger pictures keep a margin round theirs.
    const int room = std::min((c.width - 8) / count, c.height - 6);
    const int n = std::max(6, c.height < 40 ? room : room * 4 / 5);
    const int gap = n / 5, total = count * n + (count - 1) * gap;
    int x = (c.width - total) / 2;
    const int y = (c.height - n) / 2, o = std::max(1, n / 24);
    for (const std::string& name : names) {
        Canvas shape(n, n, 0), dark(n, n, 0);
        DrawMark(shape, name, colour);
        for (std::size_t i = 0; i < shape.pixels.size(); ++i)
            if (shape.pixels[i] >> 24) dark.pixels[i] = (edge & 0xFFFFFFu) | (shape.pixels[i] & 0xFF000000u);
        for (int dy = -o; dy <= o; dy += o)
            for (int dx = -o; dx <= o; dx += o) c.Paste(dark, x + dx, y + dy);
        c.Paste(shape, x, y);
        x += n + gap;
    }
}

// The label centred in the box, as large as fits, in lines split at '|'.
void Label(Canvas& c, const std::string& label, std::uint32_t colour, std::uint32_t edge, int maxScale = 6) {
    if (label.empty() || label == "-") return;
    if (label[0] == '@') {
        Marks(c, label, colour, edge);
        return;
    }
    const std::vector<std::string> lines = SplitLines(label);
    int scale = maxScale;
    // A short word is sized as six letters would be, so that "Helm" or "Kind"
    // stands no larger than "Medium" or "Rank+" on the tabs beside it.
    for (const std::string& line : lines) {
        const std::string sized = c.width >= 72 && line.size() < 6 ? line + std::string(6 - line.size(), 'M') : line;
        scale = std::min(scale, Canvas::FitScale(sized, c.width - 8, maxScale));
    }
    while (scale > 1 && int(lines.size()) * 9 * scale > c.height - 4) --scale;
    const int total = int(lines.size()) * 9 * scale - 2 * scale;
    int y = (c.height - total) / 2;
    for (const std::string& line : lines) {
        c.TextOutlined(c.width / 2 - Canvas::TextWidth(line, scale) / 2, y, line, scale, colour, edge);
        y += 9 * scale;
    }
}

// ---- Interface pictures ----

struct ImageSpec {
    int id = 0, sheet = 0, width = 0, height = 0;
    std::string style, name, label;
    std::uint32_t colour = 0, colour2 = 0;
};

// The title rolls this picture up over its own top while the opening runs,
// so its last row must lead into its first like any other two rows: the
// night lightens from the top colour to the second one three quarters down
// and eases back to the top colour a little above the foot, and stars fill
// it all. Nothing stands on it: a skyline at its foot would roll in at the
// top of the screen above the sky.
void DrawSky(Canvas& c, const ImageSpec& s) {
    const auto ease = [](double u) { return u * u * (3 - 2 * u); };
    const int turn = c.height * 3 / 4, back = c.height - c.height / 15;
    for (int y = 0; y < c.height; ++y) {
        const double u = y < turn ? ease(double(y) / turn) : y < back ? ease(double(back - y) / (back - turn)) : 0;
        c.Fill(0, y, c.width, 1, MixColour(s.colour, s.colour2, int(255 * u)));
    }
    Random r(std::uint32_t(s.id));
    for (int i = 0; i < 210; ++i) {
        const int x = r.Range(0, c.width - 1), y = r.Range(3, c.height - 4);
        c.Disc(x, y, r.Range(1, 3) * 0.6, WithAlpha(0xFFFFF0D0, r.Range(90, 230)));
    }
}

void DrawRays(Canvas& c, const ImageSpec& s) {
    Random r(std::uint32_t(s.id));
    for (int i = 0; i < 9; ++i) {
        const int cx = r.Range(60, c.width - 60), w = r.Range(40, 140);
        for (int y = 0; y < c.height; ++y) {
            const int fade = 255 - y * 255 / c.height;
            for (int dx = -w / 2; dx <= w / 2; ++dx) {
                const int edge = 255 - std::abs(dx) * 510 / std::max(1, w);
                const int a = std::max(0, edge) * fade / 255 * int(s.colour >> 24) / 255 / 3;
                c.Blend(cx + dx + (y * (i % 3 - 1)) / 8, y, WithAlpha(s.colour, a));
            }
        }
    }
}

void DrawLogo(Canvas& c, const ImageSpec& s) {
    const std::vector<std::string> lines = SplitLines(s.label);
    int y = c.height / 4;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int scale = i == 0 ? Canvas::FitScale(lines[i], c.width - 80, 18) : Canvas::FitScale(lines[i], c.width - 200, 5);
        const int w = Canvas::TextWidth(lines[i], scale);
        c.TextOutlined((c.width - w) / 2, y, lines[i], scale, i == 0 ? s.colour : Lighter(s.colour, 120), s.colour2);
        y += 7 * scale + (i == 0 ? 50 : 20);
        if (i == 0) {
            c.Fill((c.width - w) / 2, y - 30, w, 4, s.colour2);
            c.Diamond(c.width / 2, y - 28, 10, s.colour);
        }
    }
}

void DrawEdge(Canvas& c, const ImageSpec& s, bool top) {
    for (int y = 0; y < c.height; ++y) {
        const int d = top ? y : c.height - 1 - y;
        const int a = std::max(0, 160 - d * 160 / std::max(1, c.height));
        c.Fill(0, y, c.width, 1, WithAlpha(s.colour2, a * int(s.colour2 >> 24) / 255));
    }
    const int lineY = top ? 2 : c.height - 5;
    c.Fill(0, lineY, c.width, 3, s.colour);
    for (int x = 80; x < c.width; x += 160) c.Diamond(x, lineY + 1, 6, s.colour);
}

// Laid over the plate with its alpha falling to nothing at one end.
void FadeH(Canvas& c, int x, int y, int w, int h, std::uint32_t colour, bool strongLeft) {
    const int alpha = int(colour >> 24);
    for (int i = 0; i < w; ++i) {
        const int share = w > 1 ? (strongLeft ? w - 1 - i : i) * 255 / (w - 1) : 255;
        for (int j = 0; j < h; ++j) c.Blend(x + i, y + j, WithAlpha(colour, alpha * share / 255));
    }
}

// A rule strongest in the middle of x0..x1, fading to both ends.
void FadingRule(Canvas& c, int x0, int x1, int y, int h, std::uint32_t colour) {
    const int mid = (x0 + x1) / 2;
    FadeH(c, x0, y, mid - x0, h, colour, false);
    FadeH(c, mid, y, x1 - mid, h, colour, true);
}

// A title plate without words, so it reads the same in every language: a
// dark body in a gold trim, an archway with steps going down under it (the
// floor one enters), a rule with a jewel, and below it a clear field where
// the floor number stands; the label gives that field's top and height.
void DrawPlate(Canvas& c, const ImageSpec& s) {
    int fieldTop = 0, fieldHeight = 0;
    if (std::sscanf(s.label.c_str(), "%d,%d", &fieldTop, &fieldHeight) != 2 || fieldTop < 40 || fieldHeight < 1 ||
        fieldTop + fieldHeight > c.height - 12)
        throw std::runtime_error("picture " + std::to_string(s.id) + ": a plate needs \"top,height\" of its number field");
    const std::uint32_t gold = s.colour2, deepGold = Darker(s.colour2, 90), body = s.colour;
    const std::uint32_t dark = WithAlpha(Darker(body, 110), 255), glow = Lighter(s.colour2, 120);
    const int w = c.width, h = c.height, cx = w / 2;
    c.GradientRect(0, 0, w, h, Lighter(body, 25), Darker(body, 50));
    c.Frame(0, 0, w, h, 4, gold);
    c.Frame(9, 9, w - 18, h - 18, 1, deepGold);
    for (int x : {4, w - 5})
        for (int y : {4, h - 5}) {
            c.Diamond(x, y, 9, gold);
            c.Diamond(x, y, 4, glow);
        }
    for (int x : {4, w - 5}) c.Diamond(x, h / 2, 7, gold);

    // The archway over the steps, flanked by two gold wings.
    const int archTop = 18, ruleY = fieldTop - 14;
    const int archR = std::max(12, (ruleY - archTop) * 2 / 5), archCY = archTop + archR, footY = ruleY - 10;
    c.Disc(cx, archCY, archR, gold);
    c.Fill(cx - archR, archCY, 2 * archR, footY - archCY, gold);
    c.Disc(cx, archCY, archR - 6, dark);
    c.Fill(cx - archR + 6, archCY, 2 * archR - 12, footY - archCY, dark);
    const int steps = 4, inner = 2 * archR - 12, stepH = std::max(2, (footY - archCY) / (steps + 1));
    for (int k = 0; k < steps; ++k) {
        const int sw = inner - k * inner / (steps + 1);
        c.Fill(cx - sw / 2, footY - (k + 1) * stepH, sw, stepH - 1, MixColour(deepGold, dark, 60 + 45 * k));
    }
    c.Fill(cx - archR - 10, footY, 2 * archR + 20, 4, gold);
    c.Diamond(cx, archTop - 2, 6, glow);
    for (int side : {-1, 1}) {
        const int from = cx + side * (archR + 18), to = cx + side * (w / 2 - 50);
        const int left = std::min(from, to), span = std::abs(to - from);
        FadeH(c, left, archCY - 1, span, 3, gold, side > 0);
        FadeH(c, left, archCY + 8, span, 1, deepGold, side > 0);
        c.Diamond(from, archCY, 6, gold);
        c.Diamond(cx + side * (archR + 60), archCY + 1, 4, glow);
    }

    // The rule under the arch, then the number's field with a soft inlay.
    FadingRule(c, 40, w - 40, ruleY, 2, gold);
    c.Diamond(cx, ruleY, 8, gold);
    c.Diamond(cx, ruleY, 4, glow);
    FadingRule(c, 60, w - 60, fieldTop - 4, fieldHeight + 8, WithAlpha(dark, 200));
    const int footRule = fieldTop + fieldHeight + (h - 9 - fieldTop - fieldHeight) / 2;
    FadingRule(c, 80, w - 80, footRule, 1, deepGold);
    c.Diamond(cx, footRule, 4, gold);
}

// The wipe's diamond, covering percent of a w-wide tile at the canvas's left.
void WipeDiamond(Canvas& c, int w, int percent, std::uint32_t colour) {
    if (percent <= 0) return;
    const int reach = (w + c.height) * std::min(percent, 100) / 200;
    for (int y = 0; y < c.height; ++y) {
        const int half = reach - std::abs(y - c.height / 2);
        if (half < 0) continue;
        const int from = std::max(0, w / 2 - half), to = std::min(w - 1, w / 2 + half);
        if (from <= to) c.Fill(from, y, to - from + 1, 1, colour);
    }
}

void DrawPicture(Canvas& c, const ImageSpec& s) {
    const std::string& st = s.style;
    if (st == "solid") {
        c.Fill(0, 0, c.width, c.height, s.colour);
        Label(c, s.label, s.colour2, 0xFF000000);
    } else if (st == "tab") {
        // A solid tile kept clear of the edges of the button it is drawn
        // over at the same place, so the button's frame stays whole.
        constexpr int kInset = 4;
        Canvas tile(c.width - kInset, c.height - 2 * kInset, s.colour);
        Label(tile, s.label, s.colour2, 0xFF000000);
        c.Paste(tile, kInset, kInset);
    } else if (st == "command") {
        // A command drawn over its button at the same place: a tab of the
        // colour at the left with the command's mark, then, on the clear
        // rest where the button and its hover show through, marks that act
        // the command out ("@eye|@eye+chest"), so that commands sharing one
        // button picture tell themselves apart without words.
        const std::vector<std::string> parts = SplitLines(s.label);
        if (parts.size() != 2 || parts[0].empty() || parts[0][0] != '@' || parts[1].empty() || parts[1][0] != '@')
            throw std::runtime_error("picture " + std::to_string(s.id) + ": a command needs \"@mark|@marks\" as label");
        constexpr int kInset = 4;
        const int side = c.height - 2 * kInset;
        Canvas tab(side, side, s.colour);
        Label(tab, parts[0], s.colour2, 0xFF000000);
        c.Paste(tab, kInset, kInset);
        Canvas rest(c.width - side - 3 * kInset, side);
        Marks(rest, parts[1], s.colour2, 0xFF000000);
        c.Paste(rest, side + 2 * kInset, kInset);
    } else if (st == "badge") {
        // A clear picture of the size of the cell it is drawn over, with a
        // small labelled panel in its top right corner, out of the way of
        // the cell's own lines at its left.
        constexpr int kMargin = 6;
        Canvas badge(c.width * 9 / 40, c.height / 4);
        badge.GradientRect(0, 0, badge.width, badge.height, Lighter(s.colour, 30), Darker(s.colour, 40));
        badge.Frame(0, 0, badge.width, badge.height, std::max(1, badge.height / 16), s.colour2);
        Label(badge, s.label, 0xFFFFFFFF, Darker(s.colour, 150));
        c.Paste(badge, c.width - badge.width - kMargin, kMargin);
    } else if (st == "panel") {
        c.GradientRect(0, 0, c.width, c.height, Lighter(s.colour, 30), Darker(s.colour, 40));
        c.Frame(0, 0, c.width, c.height, std::max(1, std::min(c.width, c.height) / 16), s.colour2);
        Label(c, s.label, 0xFFFFFFFF, Darker(s.colour, 150));
    } else if (st == "button") {
        c.GradientRect(0, 0, c.width, c.height, Lighter(s.colour, 70), Darker(s.colour, 60));
        c.Fill(2, 2, c.width - 4, 2, WithAlpha(0xFFFFFFFF, 120));
        c.Frame(0, 0, c.width, c.height, 2, s.colour2);
        Label(c, s.label, 0xFFFFFFFF, Darker(s.colour, 160), 4);
    } else if (st == "band") {
        c.GradientRect(0, 0, c.width, c.height, s.colour, s.colour2);
        c.Fill(0, 0, c.width, 1, Lighter(s.colour, 60));
        c.Fill(0, c.height - 1, c.width, 1, Lighter(s.colour2, 60));
        // A screen's heading, "@name:h": its marks in a strip h pixels high
        // (38 unless given) along the top, above what the screen lays out
        // on the band.
        if (s.label != "-") {
            const std::size_t colon = s.label.find(':');
            int strip = 38;
            if (colon != std::string::npos && std::sscanf(s.label.c_str() + colon + 1, "%d", &strip) != 1)
                throw std::runtime_error("picture " + std::to_string(s.id) + ": a band's heading is \"@name:h\"");
            if (strip < 8 || strip > c.height)
                throw std::runtime_error("picture " + std::to_string(s.id) + ": a band's heading strip does not fit");
            Canvas heading(c.width, strip, 0);
            Label(heading, s.label.substr(0, colon), 0xFFFFE8B0, 0xFF000000);
            c.Paste(heading, 0, 2);
        }
    } else if (st == "row") {
        c.GradientRectH(0, 0, c.width / 2, c.height, WithAlpha(s.colour, 0), s.colour);
        c.GradientRectH(c.width / 2, 0, c.width - c.width / 2, c.height, s.colour, WithAlpha(s.colour, 0));
        c.GradientRectH(0, c.height - 2, c.width / 2, 2, WithAlpha(s.colour2, 0), s.colour2);
        c.GradientRectH(c.width / 2, c.height - 2, c.width - c.width / 2, 2, s.colour2, WithAlpha(s.colour2, 0));
    } else if (st == "guide") {
        c.GradientRectH(0, 0, c.width, c.height, WithAlpha(s.colour, 0), s.colour);
        c.GradientRectH(0, 0, c.width, 2, WithAlpha(s.colour2, 0), s.colour2);
        c.Diamond(12, c.height / 2, std::max(2, c.height / 5), s.colour2);
    } else if (st == "frame") {
        c.Frame(0, 0, c.width, c.height, 4, s.colour);
        c.Frame(6, 6, c.width - 12, c.height - 12, 1, s.colour2);
        for (int cx : {4, c.width - 5})
            for (int cy : {4, c.height - 5}) c.Diamond(cx, cy, 7, s.colour2);
        Label(c, s.label, s.colour, 0xFF000000, 3);
    } else if (st == "edgetop") {
        DrawEdge(c, s, true);
    } else if (st == "edgebottom") {
        DrawEdge(c, s, false);
    } else if (st == "wipe") {
        // The label is the share of the tile covered, in percent.
        int percent = 0;
        try {
            percent = std::stoi(s.label);
        } catch (...) {
            throw std::runtime_error("picture " + std::to_string(s.id) + ": a wipe tile needs a percent as label");
        }
        WipeDiamond(c, c.width, percent, s.colour);
    } else if (st == "window") {
        // A mask over the whole screen, "w,p,x,y,w2,h2": the field window is
        // the wipe's diamond of p percent over the left w columns, and the
        // field also shows right of it but for the clear rectangle, where
        // the side panel drawn before the field must stay seen.
        int w = 0, percent = 0, x = 0, y = 0, hw = 0, hh = 0;
        if (std::sscanf(s.label.c_str(), "%d,%d,%d,%d,%d,%d", &w, &percent, &x, &y, &hw, &hh) != 6 || w <= 0 ||
            w > c.width || hw <= 0 || hh <= 0)
            throw std::runtime_error("picture " + std::to_string(s.id) + ": a window needs \"w,p,x,y,w,h\" as label");
        WipeDiamond(c, w, percent, s.colour);
        c.Fill(w, 0, c.width - w, c.height, s.colour);
        c.Fill(x, y, hw, hh, 0);
    } else if (st == "rim") {
        // A see-through frame: a band of the label's width round a clear
        // middle, ruled on its inner edge, so what lies under it shows.
        int t = 0;
        if (std::sscanf(s.label.c_str(), "%d", &t) != 1 || t <= 0 || 2 * t + 4 > std::min(c.width, c.height))
            throw std::runtime_error("picture " + std::to_string(s.id) + ": a rim needs its width as label");
        c.Frame(0, 0, c.width, c.height, t, s.colour);
        c.Frame(t, t, c.width - 2 * t, c.height - 2 * t, 2, s.colour2);
    } else if (st == "hole") {
        // Clear but for one opaque rectangle, the label's "x,y,w,h": a mask
        // that lets a picture show through at one place of the screen.
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(s.label.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h) != 4 || w <= 0 || h <= 0)
            throw std::runtime_error("picture " + std::to_string(s.id) + ": a hole needs \"x,y,w,h\" as label");
        c.Fill(x, y, w, h, s.colour);
    } else if (st == "glow") {
        // A round light, full at the middle and fading to nothing at its rim:
        // particles read as sparks of light, not flat squares.
        const double r = std::min(c.width, c.height) / 2.0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const double d = std::hypot(x + 0.5 - c.width / 2.0, y + 0.5 - c.height / 2.0) / r;
                if (d < 1) c.Set(x, y, WithAlpha(s.colour, int(255 * (1 - d) * (1 - d))));
            }
    } else if (st == "plate") {
        DrawPlate(c, s);
    } else if (st == "sky") {
        DrawSky(c, s);
    } else if (st == "rays") {
        DrawRays(c, s);
    } else if (st == "logo") {
        DrawLogo(c, s);
    } else {
        throw std::runtime_error("picture " + std::to_string(s.id) + ": unknown style \"" + st + "\"");
    }
}

// Shelf packing in a fixed order: tallest first, then by id.
struct Placed {
    const ImageSpec* spec;
    int x = 0, y = 0;
};

constexpr int kGap = 2;   // keeps neighbours apart when a sheet is scaled

std::vector<Placed> Pack(std::vector<const ImageSpec*> specs, int& sheetWidth, int& sheetHeight) {
    std::stable_sort(specs.begin(), specs.end(), [](const ImageSpec* a, const ImageSpec* b) {
        return a->height != b->height ? a->height > b->height : a->id < b->id;
    });
    sheetWidth = 1024;
    for (const ImageSpec* s : specs) sheetWidth = std::max(sheetWidth, s->width);
    std::vector<Placed> placed;
    int x = 0, y = 0, shelf = 0;
    for (const ImageSpec* s : specs) {
        if (x > 0 && x + s->width > sheetWidth) {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        placed.push_back({s, x, y});
        x += s->width + kGap;
        shelf = std::max(shelf, s->height);
    }
    sheetHeight = std::max(1, y + shelf);
    return placed;
}

void MakeInterfacePictures(Output& out) {
    const fs::path list = out.data / "pictures" / "images.tsv";
    std::vector<ImageSpec> specs;
    std::map<int, int> ids;
    for (const TableRow& row : ReadListSource(list, 9)) {
        ImageSpec s;
        s.id = ListInt(list, row, 0);
        s.sheet = ListInt(list, row, 1);
        s.width = ListInt(list, row, 2);
        s.height = ListInt(list, row, 3);
        s.style = row.fields[4];
        s.colour = ListColour(list, row, 5);
        s.colour2 = ListColour(list, row, 6);
        s.name = row.fields[7];
        s.label = row.fields[8];
        const std::string where = list.string() + ":" + std::to_string(row.line) + ": ";
        if (s.id < 1 || s.id >= 1400) throw std::runtime_error(where + "picture ids lie in 1..1399 (row 0 is never cut)");
        if (s.sheet < 0 || s.sheet > 99) throw std::runtime_error(where + "sheets are numbered 0..99");
        if (s.width < 1 || s.height < 1 || s.width > 4096 || s.height > 4096)
            throw std::runtime_error(where + "a picture is 1..4096 pixels on each side");
        if (s.name.empty()) throw std::runtime_error(where + "every picture needs a name");
        if (!ids.emplace(s.id, row.line).second) throw std::runtime_error(where + "picture id appears twice");
        specs.push_back(s);
    }
    std::map<int, std::vector<const ImageSpec*>> sheets;
    for (const ImageSpec& s : specs) sheets[s.sheet].push_back(&s);

    std::vector<TableRow>& rows = out.tables["Image"];
    for (const auto& [sheet, members] : sheets) {
        int w = 0, h = 0;
        const std::vector<Placed> placed = Pack(members, w, h);
        Canvas page(w, h);
        for (const Placed& p : placed) {
            Canvas picture(p.spec->width, p.spec->height);
            DrawPicture(picture, *p.spec);
            page.Paste(picture, p.x, p.y);
            rows.push_back({{std::to_string(p.spec->id), "0", std::to_string(p.spec->height), "0", "1",
                             std::to_string(sheet), std::to_string(p.spec->width), std::to_string(p.x),
                             std::to_string(p.y), p.spec->name},
                            0});
        }
        out.SavePng(Numbered("resource/cg/imagearchive_%02d.png", sheet), page);
    }
    std::sort(rows.begin(), rows.end(), [](const TableRow& a, const TableRow& b) {
        return std::stoi(a.fields[0]) < std::stoi(b.fields[0]);
    });
}

// ---- Icons ----

void DrawIcon(Canvas& c, const std::string& shape, std::uint32_t col, std::uint32_t accent, int id) {
    const double n = c.width;
    const double m = n / 2;
    const std::uint32_t dark = Darker(col, 140);
    if (shape == "sword") {
        c.Line(n * 0.25, n * 0.75, n * 0.8, n * 0.2, n * 0.14, dark);
        c.Line(n * 0.25, n * 0.75, n * 0.8, n * 0.2, n * 0.08, col);
        c.Line(n * 0.2, n * 0.55, n * 0.45, n * 0.8, n * 0.1, accent);
        c.Line(n * 0.12, n * 0.88, n * 0.28, n * 0.72, n * 0.1, Darker(accent, 80));
    } else if (shape == "shield") {
        for (int y = int(n * 0.15); y < int(n * 0.9); ++y) {
            const double t = (y - n * 0.15) / (n * 0.75);
            const double half = t < 0.5 ? n * 0.35 : n * 0.35 * (1 - (t - 0.5) * 2);
            c.Fill(int(m - half), y, int(half * 2), 1, col);
        }
        c.Line(m, n * 0.2, m, n * 0.8, n * 0.08, accent);
        c.Line(n * 0.25, n * 0.4, n * 0.75, n * 0.4, n * 0.08, accent);
    } else if (shape == "potion") {
        c.Disc(m, n * 0.62, n * 0.28, dark);
        c.Disc(m, n * 0.62, n * 0.24, col);
        c.Fill(int(m - n * 0.08), int(n * 0.15), int(n * 0.16), int(n * 0.25), accent);
        c.Disc(m - n * 0.08, n * 0.55, n * 0.06, WithAlpha(0xFFFFFFFF, 170));
    } else if (shape == "gem") {
        c.Diamond(int(m), int(m), int(n * 0.4), dark);
        c.Diamond(int(m), int(m), int(n * 0.33), col);
        c.Diamond(int(m - n * 0.08), int(m - n * 0.08), int(n * 0.1), WithAlpha(accent, 200));
    } else if (shape == "coin") {
        c.Disc(m, m, n * 0.4, dark);
        c.Disc(m, m, n * 0.34, col);
        c.Disc(m, m, n * 0.22, accent);
    } else if (shape == "door") {
        // A bright doorway in a dark outline: plain on light and dark squares alike.
        const int t = std::max(1, int(n) / 16), x = int(n * 0.125), w = int(n) - 2 * x;
        c.Fill(x, 0, w, int(n), accent);
        c.Fill(x + t, t, w - 2 * t, int(n) - 2 * t, col);
        c.Fill(int(m - n * 0.125), int(n * 0.375), int(n * 0.25), int(n * 0.5), accent);
    } else if (shape == "chest") {
        c.Fill(int(n * 0.15), int(n * 0.4), int(n * 0.7), int(n * 0.42), col);
        c.Fill(int(n * 0.15), int(n * 0.25), int(n * 0.7), int(n * 0.15), Lighter(col, 60));
        c.Frame(int(n * 0.15), int(n * 0.25), int(n * 0.7), int(n * 0.57), std::max(1, int(n / 24)), dark);
        c.Fill(int(m - n * 0.06), int(n * 0.38), int(n * 0.12), int(n * 0.14), accent);
    } else if (shape == "leaf") {
        c.Disc(m - n * 0.08, m, n * 0.26, col);
        c.Disc(m + n * 0.08, m, n * 0.26, col);
        c.Line(n * 0.2, n * 0.8, n * 0.75, n * 0.25, n * 0.05, accent);
    } else if (shape == "flag") {
        c.Line(n * 0.25, n * 0.1, n * 0.25, n * 0.9, n * 0.07, dark);
        c.Fill(int(n * 0.28), int(n * 0.12), int(n * 0.5), int(n * 0.32), col);
        c.Fill(int(n * 0.28), int(n * 0.36), int(n * 0.5), int(n * 0.06), accent);
    } else if (shape == "mark") {
        c.Disc(m, m, n * 0.4, col);
        c.Disc(m, m, n * 0.3, accent);
        c.Disc(m, m, n * 0.18, col);
    } else if (shape == "tile") {
        c.Fill(0, 0, c.width, c.height, col);
        c.Frame(0, 0, c.width, c.height, std::max(1, c.width / 16), accent);
    } else if (shape == "border") {
        // Thin: the mini map stretches its frame to 212 pixels and lays its
        // first squares 10 pixels in, edge lines a pixel further out.
        c.Fill(0, 0, c.width, c.height, col);
        c.Frame(0, 0, c.width, c.height, std::max(2, c.width / 24), accent);
    } else if (shape == "edgetop" || shape == "edgeright" || shape == "edgebottom" || shape == "edgeleft") {
        // A map square's wall line on one side.
        const int t = std::max(2, c.width / 8);
        if (shape == "edgetop") c.Fill(0, 0, c.width, t, col);
        if (shape == "edgebottom") c.Fill(0, c.height - t, c.width, t, col);
        if (shape == "edgeleft") c.Fill(0, 0, t, c.height, col);
        if (shape == "edgeright") c.Fill(c.width - t, 0, t, c.height, col);
    } else {
        throw std::runtime_error("icon " + std::to_string(id) + ": unknown shape \"" + shape + "\"");
    }
}

void MakeIcons(Output& out) {
    const fs::path list = out.data / "pictures" / "icons.tsv";
    struct Spec {
        int id, sheet, size;
        std::string shape, label;
        std::uint32_t colour, accent;
    };
    std::map<int, std::vector<Spec>> sheets;
    std::map<int, int> ids;
    for (const TableRow& row : ReadListSource(list, 7)) {
        Spec s{ListInt(list, row, 0), ListInt(list, row, 1), ListInt(list, row, 2), row.fields[3], row.fields[6],
               ListColour(list, row, 4), ListColour(list, row, 5)};
        const std::string where = list.string() + ":" + std::to_string(row.line) + ": ";
        if (s.id < 0 || s.id >= 1000) throw std::runtime_error(where + "icon ids lie in 0..999");
        if (s.sheet < 1 || s.sheet > 20) throw std::runtime_error(where + "icon sheets are numbered 1..20");
        if (s.size < 8 || s.size > 256) throw std::runtime_error(where + "icons are 8..256 pixels");
        if (!ids.emplace(s.id, row.line).second) throw std::runtime_error(where + "icon id appears twice");
        sheets[s.sheet].push_back(s);
    }
    std::vector<TableRow>& rows = out.tables["ImageIcon"];
    for (auto& [sheet, icons] : sheets) {
        // Icons of one sheet sit in a grid of the largest icon's cell, ten across.
        int cell = 0;
        for (const Spec& s : icons) cell = std::max(cell, s.size);
        const int across = 10;
        const int down = (int(icons.size()) + across - 1) / across;
        Canvas page(across * cell, down * cell);
        for (std::size_t i = 0; i < icons.size(); ++i) {
            const Spec& s = icons[i];
            const int x = int(i % across) * cell, y = int(i / across) * cell;
            Canvas icon(s.size, s.size);
            DrawIcon(icon, s.shape, s.colour, s.accent, s.id);
            if (s.label != "-") {
                const int scale = std::max(1, s.size / 24);
                icon.TextOutlined(s.size - Canvas::TextWidth(s.label, scale) - 1, s.size - 7 * scale - 1, s.label,
                                  scale, 0xFFFFFFFF, 0xFF000000);
            }
            page.Paste(icon, x, y);
            rows.push_back({{std::to_string(s.id), "0", "0", "0", std::to_string(sheet), "0", "0",
                             std::to_string(s.size), std::to_string(s.size), std::to_string(x), std::to_string(y)},
                            0});
        }
        out.SavePng(Numbered("resource/icon/iconlist_%02d.png", sheet), page);
    }
    std::sort(rows.begin(), rows.end(), [](const TableRow& a, const TableRow& b) {
        return std::stoi(a.fields[0]) < std::stoi(b.fields[0]);
    });
}

// ---- Number fonts: ten digits side by side ----

void MakeNumberFonts(Output& out) {
    const fs::path list = out.data / "pictures" / "numbers.tsv";
    std::vector<TableRow>& rows = out.tables["FontNumber"];
    for (const TableRow& row : ReadListSource(list, 4)) {
        const int id = ListInt(list, row, 0), scale = ListInt(list, row, 1);
        const std::uint32_t colour = ListColour(list, row, 2), edge = ListColour(list, row, 3);
        if (id < 0 || id >= 30 || scale < 1 || scale > 12)
            throw std::runtime_error(list.string() + ":" + std::to_string(row.line) +
                                     ": number fonts are 0..29, scales 1..12");
        const int border = std::max(1, scale / 2);
        const int digitWidth = 5 * scale + 2 * border + 1, digitHeight = 7 * scale + 2 * border;
        Canvas strip(digitWidth * 10, digitHeight);
        for (int d = 0; d < 10; ++d) {
            const std::string digit(1, char('0' + d));
            Canvas glyph(digitWidth, digitHeight);
            glyph.TextOutlined(border, border, digit, scale, colour, edge);
            // A lighter top half gives the digits some body.
            for (int y = 0; y < digitHeight / 2; ++y)
                for (int x = 0; x < digitWidth; ++x)
                    if (glyph.Get(x, y) == colour) glyph.Set(x, y, Lighter(colour, 90));
            strip.Paste(glyph, d * digitWidth, 0);
        }
        out.SavePng(Numbered("font/image_number_%02d.png", id), strip);
        rows.push_back({{std::to_string(id), "0", "0", std::to_string(digitHeight), "0", "0",
                         std::to_string(digitWidth), std::to_string(digitWidth - border)},
                        0});
    }
}

// ---- Backgrounds ----

void DrawBackground(Canvas& c, const std::string& style, std::uint32_t col, std::uint32_t col2, int id) {
    Random r(std::uint32_t(id) * 7 + 3);
    if (style == "town") {
        c.Gradient(col, col2);
        for (int layer = 0; layer < 2; ++layer) {
            const std::uint32_t tone = MixColour(col2, 0xFF201810, layer == 0 ? 120 : 200);
            int x = -20;
            const int base = layer == 0 ? 470 : 560;
            while (x < c.width) {
                const int w = r.Range(70, 150), h = r.Range(80, 200);
                c.Fill(x, base - h + 160, w, c.height, tone);
                for (int k = 0; k < w / 2; ++k) c.Fill(x + w / 2 - k, base - h + 160 - w / 4 + k / 2, 2 * k, 1, Darker(tone, 40));
                for (int wy = base - h + 180; wy < base + 120; wy += 40)
                    for (int wx = x + 14; wx < x + w - 20; wx += 34)
                        if (r.Range(0, 2) > 0) c.Fill(wx, wy, 12, 16, layer == 0 ? 0xFFE8C070 : 0xFFF0D890);
                x += w + r.Range(4, 30);
            }
        }
        c.GradientRect(0, 640, c.width, 80, 0xFF5A4A38, 0xFF3A3026);
    } else if (style == "dungeon") {
        c.Gradient(col, col2);
        for (int y = 0; y < c.height; y += 40)
            for (int x = -((y / 40) % 2) * 40; x < c.width; x += 80) {
                const std::uint32_t stone = MixColour(col, col2, r.Range(60, 200));
                c.Fill(x + 2, y + 2, 76, 36, stone);
                c.Fill(x + 2, y + 2, 76, 3, Lighter(stone, 30));
            }
        for (int i = 0; i < 2; ++i) {
            const double cx = i == 0 ? 240 : 1040;
            for (int k = 6; k > 0; --k) c.Disc(cx, 260, k * 30.0, WithAlpha(0xFFFFB040, 22));
            c.Fill(int(cx) - 6, 260, 12, 80, 0xFF3A2A1A);
            c.Disc(cx, 250, 14, 0xFFFFD080);
        }
    } else if (style == "hall") {
        c.Gradient(col, col2);
        for (int x = 0; x < c.width; x += 160) {
            c.GradientRectH(x + 20, 0, 40, 560, Lighter(col, 40), Darker(col, 60));
        }
        c.GradientRect(0, 560, c.width, 160, Lighter(col2, 30), Darker(col2, 80));
        for (int x = 0; x < c.width; x += 128) c.Fill(x, 560, 2, 160, Darker(col2, 100));
    } else if (style == "rock") {
        // Solid rock in the grain of the dungeon's wall tops, three times
        // their size as the floor shows them: what lies beyond the cells.
        c.Fill(0, 0, c.width, c.height, col);
        for (int i = 0; i < c.width * c.height / 360; ++i) {
            const int x = r.Range(0, c.width / 3) * 3, y = r.Range(0, c.height / 3) * 3;
            c.Fill(x, y, 6, 3, r.Range(0, 1) ? col2 : MixColour(col, 0xFF000000, 90));
        }
    } else if (style == "plain") {
        c.Gradient(col, col2);
    } else {
        throw std::runtime_error("background " + std::to_string(id) + ": unknown style \"" + style + "\"");
    }
}

void MakeBackgrounds(Output& out) {
    const fs::path list = out.data / "pictures" / "backgrounds.tsv";
    std::vector<TableRow>& rows = out.tables["ImageBackground"];
    for (const TableRow& row : ReadListSource(list, 6)) {
        const int id = ListInt(list, row, 0), tone = ListInt(list, row, 4);
        if (id < 1 || id >= 140)
            throw std::runtime_error(list.string() + ":" + std::to_string(row.line) + ": backgrounds are 1..139");
        Canvas c(1280, 720);
        DrawBackground(c, row.fields[1], ListColour(list, row, 2), ListColour(list, row, 3), id);
        const std::string& label = row.fields[5];
        // Clear of the town window's cut corners (68 pixels from each corner) and of
        // the upper log's band (40 pixels high).
        if (label != "-") c.TextOutlined(96, 44, label, 3, 0xFFF8F0E0, 0xFF101010);
        out.SaveJpeg(Numbered("resource/bg/bg%03d.jpg", id), c);
        // The variant shown while a background changes: the same place, dimmed.
        for (std::uint32_t& p : c.pixels) p = MixColour(p, 0xFF000000, 110);
        out.SaveJpeg(Numbered("resource/bg/bg%03df.jpg", id), c);
        rows.push_back({{std::to_string(id), "0", "0", "0", "0", "0", "0", "0", std::to_string(tone)}, 0});
    }
}

// The studio card shown first, then the title card that fades in over it.
Canvas StudioLogo() {
    Canvas c(1280, 720);
    c.Gradient(0xFF101820, 0xFF203040);
    c.Frame(440, 250, 400, 220, 6, 0xFFE0C070);
    c.TextCentred(640, 300, "SAMPLE", 10, 0xFFF0E0B0);
    c.TextCentred(640, 400, "WORKS", 6, 0xFFB0C8E0);
    return c;
}

Canvas TitleLogo() {
    Canvas c(1280, 720);
    c.Gradient(0xFF301020, 0xFF100818);
    // The name alone: a picture reads the same in every language. Its rule
    // runs under the letters, not through them.
    c.TextCentred(640, 222, "GALVORNE", 14, 0xFFFFE8B0);
    c.Fill(0, 330, 1280, 4, 0xFFE0A040);
    return c;
}

}  // namespace

void MakePictures(Output& out) {
    out.SavePng("resource/bg/logo.png", TitleLogo());
    out.SavePng("resource/bg/logo2.png", StudioLogo());
    MakeInterfacePictures(out);
    MakeIcons(out);
    MakeNumberFonts(out);
    MakeBackgrounds(out);
}
