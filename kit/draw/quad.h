// One textured draw, and the ways of drawing it the draw calls choose from:
// SDL's own, or the kit's loops over the CPU copy of the target.
#pragma once

#include "kit/draw/draw_state.h"

namespace kit::draw {

// One textured draw: the source part src placed in dst, turned by angle
// degrees (clockwise) about dst's point centre, flipped inside dst.
struct Quad {
    Image* img;
    SDL_Rect src;
    SDL_FRect dst;
    double angle;
    SDL_FPoint centre;
    int flip; // SDL_RendererFlip bits
    bool trans;
};

// True when the quad, unturned, lies over every pixel of the target.
bool CoversTarget(const Quad& q);

// ---- Into the CPU copy (cpu_copy.cpp) ----
bool CopiesIntoBatch(const Quad& q);
void CopyIntoBatch(const Quad& q);

// ---- The kit's own loops (soft_quads.cpp) ----
// Subtracted, or mixed with rounding, into the CPU copy.
void SubtractQuadCpu(const Quad& q);
void MixQuadCpu(const Quad& q);
bool SoftQuad(const Quad& q);
void DrawQuadSoft(const Quad& q);
bool OverQuad(const Quad& q);
bool OverPaysAlone(const Quad& q);
void DrawQuadOver(const Quad& q);
bool StretchesOverEdge(const Quad& q);
void DrawStretchedOver(const Quad& q);
bool FadesCaptureSoftly(const Quad& q);
void DrawQuadRows(const Quad& q, const std::uint32_t* px);
void DrawCaptureSoft(const Quad& q);
bool FadesOverClear(const Quad& q);
bool BlendsLargeSoftly(const Quad& q);
bool BlendsCaptureSoftly(const Quad& q);
bool FillsSoftly(int x1, int y1, int x2, int y2, bool filled);
void FillRectSoft(int x1, int y1, int x2, int y2, int r, int gr, int b);

} // namespace kit::draw
