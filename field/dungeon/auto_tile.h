// One 72 x 72 cell of a tile layer composed from 36 x 36 quarters, chosen by
// which of its eight neighbours belong to the same layer.
#pragma once

#include <vector>

#include "kit/kit.h"

namespace AutoTile {

// Neighbour bits of a cell's mask.
enum : int { L = 1, R = 2, U = 4, D = 8, UL = 16, UR = 32, DL = 64, DR = 128 };
// Where a piece goes: the four quarters, or the whole cell.
enum Quarter : int { TL = 0, TR = 1, BL = 2, BR = 3, Whole = 4 };

struct Piece {
    int piece;
    Quarter quarter;
    bool operator==(const Piece&) const = default;
};

// The pieces in drawing order; a later one covers an earlier one.
std::vector<Piece> Compose(int mask);

// What the drawing goes through, so a test can record it.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void DrawStretched(int x1, int y1, int x2, int y2, KitImageHandle picture) = 0;
};

// The kit's own drawing, transparent.
class KitRenderer : public Renderer {
public:
    void DrawStretched(int x1, int y1, int x2, int y2, KitImageHandle picture) override {
        KitDrawImageStretched(x1, y1, x2, y2, picture, 1);
    }
};

// Draws the cell at screen (x, y) from a block of 70 pieces.
void Draw(int mask, int x, int y, const KitImageHandle* pieces, Renderer& renderer);

}  // namespace AutoTile
