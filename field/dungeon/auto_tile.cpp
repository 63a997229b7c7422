/*
 * Turns a cell's eight-bit neighbour mask into an ordered list of pieces, each placed in a quarter
 * or over the whole cell. The rules append in a fixed order, so pieces from later rules cover
 * earlier ones in the same quarter. A cell with no orthogonal neighbour returns the single whole
 * piece 45 at once. Draw stretches each piece over its 36-pixel quarter, or over all 72 pixels,
 * through the Renderer.
 */
#include "field/dungeon/auto_tile.h"

namespace AutoTile {

std::vector<Piece> Compose(int mask) {
    const bool l = mask & L, r = mask & R, u = mask & U, d = mask & D;
    const bool ul = mask & UL, ur = mask & UR, dl = mask & DL, dr = mask & DR;
    std::vector<Piece> out;
    auto put = [&out](Quarter q, int piece) { out.push_back({piece, q}); };
    if (!r && !d && !u) put(TR, 26), put(BR, 32);
    if (!l && !d && !u) put(TL, 21), put(BL, 27);
    if (!u && !l && !r) put(TL, 11), put(TR, 12);
    if (!d && !l && !r) put(BL, 41), put(BR, 42);
    if (!r && !d && l && u) put(BR, 44), put(BL, 43), put(TR, 38);
    if (!l && !u && r && d) put(TL, 9), put(TR, 10), put(BL, 15);
    if (!l && !d && r && u) put(BL, 39), put(TL, 33), put(BR, 40);
    if (!r && !u && l && d) put(TR, 14), put(TL, 13), put(BR, 20);
    // An inner corner is drawn where both orthogonal neighbours are present but the diagonal
    // between them is missing.
    if (!ur && r && u) put(TR, 63);
    if (!ul && l && u) put(TL, 62);
    if (!dl && l && d) put(BL, 64);
    if (!dr && r && d) put(BR, 65);
    if (!u && l && r && d) {
        if (dl) put(BL, 17);
        if (dr) put(BR, 18);
    }
    if (!d && l && r && u) {
        if (ul) put(TL, 35);
        if (ur) put(TR, 36);
    }
    if (!l && r && d && u) {
        if (ur) put(TR, 22);
        if (dr) put(BR, 28);
    }
    if (!r && l && d && u) {
        if (ul) put(TL, 25);
        if (dl) put(BL, 31);
    }
    if (!r && !u && dl && l && d) put(BL, 19);
    if (!r && !d && l && ul && u) put(TL, 37);
    if (!l && !d && r && ur && u) put(TR, 34);
    if (!l && !u && dr && r && d) put(BR, 16);
    if (l && r && d && u) {
        if (ur) put(TR, 24);
        if (ul) put(TL, 23);
        if (dl) put(BL, 29);
        if (dr) put(BR, 30);
    }
    // Diagonal neighbours do not matter here, and the early return skips the closing rules.
    if (!l && !r && !d && !u) {
        put(Whole, 45);
        return out;
    }
    if (!l && !r && !u) put(TL, 9), put(TR, 14), put(BL, 15), put(BR, 20);
    if (!l && !r && !d) put(BL, 39), put(BR, 44), put(TL, 33), put(TR, 38);
    // Take a cell with only its left neighbour (mask 1). The first rule gives TR 26 and BR 32, and
    // this rule then adds TR 14, BR 44, TL 13 and BL 43, which cover them.
    if (!r && !d && !u) put(TR, 14), put(BR, 44), put(TL, 13), put(BL, 43);
    if (!l && !d && !u) put(TL, 9), put(BL, 39), put(TR, 10), put(BR, 40);
    return out;
}

void Draw(int mask, int x, int y, const KitImageHandle* pieces, Renderer& renderer) {
    for (const Piece& p : Compose(mask)) {
        if (p.quarter == Whole) {
            renderer.DrawStretched(x, y, x + 72, y + 72, pieces[p.piece]);
            continue;
        }
        // The right-hand quarters start 36 pixels to the right and the lower quarters 36 pixels
        // down.
        const int qx = x + (p.quarter == TR || p.quarter == BR ? 36 : 0);
        const int qy = y + (p.quarter == BL || p.quarter == BR ? 36 : 0);
        renderer.DrawStretched(qx, qy, qx + 36, qy + 36, pieces[p.piece]);
    }
}

}  // namespace AutoTile
