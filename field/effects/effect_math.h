// The number rules of the effect engine: truncation, the random ranges of
// the emitter columns, the pulse curve and the table's blend numbers.
#pragma once

#include <cmath>

#include "kit/kit.h"

// The engine's own value of pi, as the effect tables were tuned with it.
inline constexpr double kEffectPi = 3.1415927410125732;

// Toward zero, kept inside int range (NaN reads as 0) so bad rows stay defined.
inline int EffectTrunc(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// A whole-number column pair (high, low) and a value r of 0..100.
inline int IntPair(int high, int low, int r) {
    return EffectTrunc(low + std::trunc((static_cast<double>(high) - low) * r / 100.0));
}
// A pair with two decimals: speeds, spin, scale factors.
inline double CentiPair(double high, double low, int r) {
    return low + std::trunc(std::trunc(high * 100 - low * 100) * r / 100.0) / 100.0;
}
// A pair of whole degrees: directions and start angles.
inline double DegreePair(double high, double low, int r) {
    return std::trunc(low + std::trunc(std::trunc(high - low) * r / 100.0));
}

// 0 -> 1 -> 0 over n frames; h = n / 2 is at least 1, so a life of 1..3 stays finite.
inline double EffectTriangle(double a, int n) {
    const int h = n / 2 < 1 ? 1 : n / 2;
    return (h - std::fabs(h - a)) / h;
}

// The tables number blends 0 alpha, 1 multiply, 2 add, 3 subtract, 4 alpha
// with a glow; -1 for a value that leaves the blend as it is.
inline int TableBlendToKit(int blend) {
    switch (blend) {
        case 0:
        case 4: return KitBlendAlpha;
        case 1: return KitBlendMul;
        case 2: return KitBlendAdd;
        case 3: return KitBlendSub;
        default: return -1;
    }
}
