// The autotile drawing over every neighbour mask, through a renderer that
// records what it is handed.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "field/dungeon/auto_tile.h"

namespace {

struct Call {
    int x1, y1, x2, y2;
    KitImageHandle picture;
};

class Recorder : public AutoTile::Renderer {
public:
    void DrawStretched(int x1, int y1, int x2, int y2, KitImageHandle picture) override {
        calls.push_back({x1, y1, x2, y2, picture});
    }
    std::vector<Call> calls;
};

// Piece n is handed out as picture 1000 + n, so a call names its piece.
std::array<KitImageHandle, 70> Pieces() {
    std::array<KitImageHandle, 70> p{};
    for (int i = 0; i < 70; ++i) p[static_cast<std::size_t>(i)] = 1000 + i;
    return p;
}

constexpr int kX = 172, kY = 144;

// The quarter a call covers (0..3), 4 for the whole cell, -1 for anything else.
int QuarterOf(const Call& c) {
    if (c.x1 == kX && c.y1 == kY && c.x2 == kX + 72 && c.y2 == kY + 72) return 4;
    for (int q = 0; q < 4; ++q) {
        const int x = kX + (q % 2) * 36, y = kY + (q / 2) * 36;
        if (c.x1 == x && c.y1 == y && c.x2 == x + 36 && c.y2 == y + 36) return q;
    }
    return -1;
}

// The piece left visible in each quarter (-1 none).
std::array<int, 4> Visible(const std::vector<Call>& calls) {
    std::array<int, 4> top{-1, -1, -1, -1};
    for (const Call& c : calls) {
        const int q = QuarterOf(c);
        if (q == 4) top.fill(c.picture - 1000);
        else if (q >= 0) top[static_cast<std::size_t>(q)] = c.picture - 1000;
    }
    return top;
}

TEST(AutoTile, EveryMaskDrawsKnownPiecesIntoItsQuarters) {
    const auto pieces = Pieces();
    using namespace AutoTile;
    for (int mask = 0; mask < 256; ++mask) {
        SCOPED_TRACE(mask);
        Recorder rec;
        Draw(mask, kX, kY, pieces.data(), rec);
        const int direct = mask & (L | R | U | D);
        for (const Call& c : rec.calls) {
            const int piece = c.picture - 1000;
            EXPECT_NE(QuarterOf(c), -1);
            EXPECT_TRUE((piece >= 9 && piece <= 45) || (piece >= 62 && piece <= 65)) << piece;
            if (QuarterOf(c) == 4) {
                EXPECT_EQ(direct, 0);
            }
        }
        const std::array<int, 4> top = Visible(rec.calls);
        if (direct == 0) {
            // Alone in its layer: the whole picture last, whatever the diagonals.
            ASSERT_FALSE(rec.calls.empty());
            EXPECT_EQ(rec.calls.back().picture, 1045);
            EXPECT_EQ(QuarterOf(rec.calls.back()), 4);
            Recorder bare;
            Draw(0, kX, kY, pieces.data(), bare);
            EXPECT_EQ(Visible(bare.calls), top);
            EXPECT_EQ(bare.calls.size(), rec.calls.size());
        } else if (direct == (L | R) || direct == (U | D)) {
            // A straight run through the cell: no rule draws it.
            EXPECT_TRUE(rec.calls.empty());
        } else if (__builtin_popcount(static_cast<unsigned>(direct)) != 3) {
            // Ends, corners and crossings fill every quarter (a T-junction
            // leaves its open side to the layer below).
            for (int q = 0; q < 4; ++q) EXPECT_NE(top[static_cast<std::size_t>(q)], -1) << "quarter " << q;
        }
        if (direct == (L | R | U | D)) {
            // Joined on all sides: an inner corner where the diagonal differs.
            const std::array<int, 4> diag{UL, UR, DL, DR};
            const std::array<int, 4> corner{62, 63, 64, 65};
            const std::array<int, 4> full{23, 24, 29, 30};
            for (std::size_t q = 0; q < 4; ++q) EXPECT_EQ(top[q], (mask & diag[q]) ? full[q] : corner[q]);
        }
    }
}

TEST(AutoTile, CornersAndEndsPickTheirPieces) {
    using namespace AutoTile;
    struct Case {
        int mask;
        std::array<int, 4> visible;   // TL, TR, BL, BR
    };
    const Case cases[] = {
        {R | D, {9, 10, 15, 65}},
        {R | D | DR, {9, 10, 15, 16}},
        {L | U | UL, {37, 38, 43, 44}},
        {L | U, {62, 38, 43, 44}},
        {D, {9, 14, 15, 20}},          // the top end of a column
        {R, {9, 10, 39, 40}},          // the left end of a row
        {L | R | D | DL | DR, {-1, -1, 17, 18}},  // a T-junction: its closed side is not drawn
        {L | R | D, {-1, -1, 64, 65}},
    };
    const auto pieces = Pieces();
    for (const Case& c : cases) {
        Recorder rec;
        Draw(c.mask, kX, kY, pieces.data(), rec);
        EXPECT_EQ(Visible(rec.calls), c.visible) << "mask " << c.mask;
    }
}

}  // namespace
