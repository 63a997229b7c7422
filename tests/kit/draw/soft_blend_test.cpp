// The four-pixel row loops give the scalar formula's pixels bit for bit.
#include "kit/draw/soft_blend.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct Case {
    kit::SoftOp op;
    int modA, mr, mg, mb;
    bool useAlpha;
};

const Case kCases[] = {
    {kit::SoftOp::Copy, 255, 255, 255, 255, false}, {kit::SoftOp::Copy, 255, 144, 144, 144, true},
    {kit::SoftOp::Blend, 255, 255, 255, 255, true}, {kit::SoftOp::Blend, 200, 255, 255, 255, true},
    {kit::SoftOp::Blend, 100, 230, 240, 255, false}, {kit::SoftOp::Blend, 1, 0, 128, 255, true},
    {kit::SoftOp::Blend, 255, 102, 102, 122, true}, {kit::SoftOp::Add, 255, 255, 255, 255, true},
    {kit::SoftOp::Add, 90, 200, 120, 255, true},   {kit::SoftOp::Add, 255, 0, 0, 0, false},
    {kit::SoftOp::Add, 17, 255, 1, 254, true},     {kit::SoftOp::Mul, 255, 255, 255, 255, true},
    {kit::SoftOp::Mul, 255, 128, 40, 250, true},   {kit::SoftOp::Mul, 255, 0, 255, 1, false},
    {kit::SoftOp::Mul, 255, 77, 77, 77, true},
};

std::string Describe(const Case& c) {
    return "op " + std::to_string(static_cast<int>(c.op)) + " alpha " + std::to_string(c.modA) + " brightness " +
           std::to_string(c.mr) + "," + std::to_string(c.mg) + "," + std::to_string(c.mb) + (c.useAlpha ? " own alpha" : "");
}

// Many fully transparent and fully opaque pixels, as real pictures have.
std::uint32_t PicturePixel(std::mt19937& rng) {
    const std::uint32_t v = rng();
    switch (v % 4) {
    case 0: return v & 0x00ffffffu;
    case 1: return v | 0xff000000u;
    default: return v;
    }
}

// The source row made four pixels at a step is the scalar one, for every
// mode, strength and tint, and widths that leave a tail.
TEST(KitSoftBlend, SourceRowMatchesTheScalarFormula) {
    std::mt19937 rng(9);
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        for (int n : {1, 3, 4, 5, 8, 33, 259}) {
            std::vector<std::uint32_t> src(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n) + 1, 0x12345678u);
            for (auto& s : src) s = PicturePixel(rng);
            kit::SoftSourceRow(out.data(), src.data(), n, c.op, c.modA, c.mr, c.mg, c.mb, c.useAlpha);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[static_cast<std::size_t>(i)], kit::SoftSource(src[static_cast<std::size_t>(i)], c.op, c.modA, c.mr, c.mg, c.mb, c.useAlpha))
                    << "width " << n << " pixel " << i;
            EXPECT_EQ(out.back(), 0x12345678u) << "written past the row";
        }
    }
    // Every alpha at every strength, one colour level each.
    for (kit::SoftOp op : {kit::SoftOp::Blend, kit::SoftOp::Add, kit::SoftOp::Mul, kit::SoftOp::Copy}) {
        for (int modA = 0; modA < 256; modA += 3) {
            std::vector<std::uint32_t> src(256), out(256);
            for (int a = 0; a < 256; ++a) src[static_cast<std::size_t>(a)] = static_cast<std::uint32_t>(a) << 24 | ((static_cast<std::uint32_t>(a) * 0x00010101u) ^ 0x00ff00u);
            kit::SoftSourceRow(out.data(), src.data(), 256, op, modA, 255, 200, 255 - modA, true);
            for (int a = 0; a < 256; ++a)
                ASSERT_EQ(out[static_cast<std::size_t>(a)], kit::SoftSource(src[static_cast<std::size_t>(a)], op, modA, 255, 200, 255 - modA, true))
                    << "op " << static_cast<int>(op) << " strength " << modA << " alpha " << a;
        }
    }
}

// A glow's two parts made in one pass are the parts made one by one, for
// every blend and add case's tint at two strengths.
TEST(KitSoftBlend, SourceRowPairMatchesTwoRows) {
    std::mt19937 rng(12);
    for (const Case& c : kCases) {
        if (c.op != kit::SoftOp::Blend && c.op != kit::SoftOp::Add) continue;
        SCOPED_TRACE(Describe(c));
        const int modA2 = c.modA / 3;
        for (int n : {1, 7, 8, 13, 32, 259}) {
            std::vector<std::uint32_t> src(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n) + 1, 0x12345678u),
                out2 = out;
            for (auto& s : src) s = PicturePixel(rng);
            kit::SoftSourceRowPair(out.data(), out2.data(), src.data(), n, c.modA, modA2, c.mr, c.mg, c.mb, c.useAlpha);
            for (int i = 0; i < n; ++i) {
                const std::uint32_t s = src[static_cast<std::size_t>(i)];
                ASSERT_EQ(out[static_cast<std::size_t>(i)], kit::SoftSource(s, c.op, c.modA, c.mr, c.mg, c.mb, c.useAlpha)) << "width " << n << " pixel " << i;
                ASSERT_EQ(out2[static_cast<std::size_t>(i)], kit::SoftSource(s, kit::SoftOp::Add, modA2, c.mr, c.mg, c.mb, c.useAlpha))
                    << "width " << n << " pixel " << i;
            }
            EXPECT_EQ(out.back(), 0x12345678u) << "written past the row";
            EXPECT_EQ(out2.back(), 0x12345678u) << "written past the row";
        }
    }
}

TEST(KitSoftBlend, RowLoopsMatchTheScalarFormula) {
    std::mt19937 rng(7);
    const auto pixel = [&rng]() { return PicturePixel(rng); };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        std::vector<std::uint32_t> src(64);
        for (auto& s : src) s = kit::SoftSource(pixel(), c.op, c.modA, c.mr, c.mg, c.mb, c.useAlpha);
        // Odd widths leave a tail after the eight- and four-pixel steps. The
        // columns run as an unscaled picture takes them, repeat as one
        // stretched four and eight times does (from a start that is not a
        // step's), and jump about.
        const auto column = [&rng, &src](int kind, int i) {
            switch (kind) {
            case 0: return (i + 5) % static_cast<int>(src.size());
            case 1: return (i + 3) / 4 % static_cast<int>(src.size());
            case 2: return (i + 2) / 8 % static_cast<int>(src.size());
            default: return static_cast<int>((i * 5 / 3 + rng() % 2) % src.size());
            }
        };
        for (int kind = 0; kind < 4; ++kind) {
            for (int n : {1, 3, 4, 7, 33, 257}) {
                SCOPED_TRACE("columns " + std::to_string(kind));
                std::vector<int> col(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i) col[static_cast<std::size_t>(i)] = column(kind, i);
                std::vector<std::uint32_t> target(static_cast<std::size_t>(n));
                for (auto& t : target) t = rng();
                std::vector<std::uint32_t> want = target;
                for (int i = 0; i < n; ++i)
                    want[static_cast<std::size_t>(i)] = kit::SoftPut(c.op, target[static_cast<std::size_t>(i)], src[static_cast<std::size_t>(col[static_cast<std::size_t>(i)])]);
                kit::SoftPutRow(c.op, target.data(), src.data(), col.data(), n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(target[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)]) << "width " << n << " pixel " << i;
            }
        }
    }
}

// The pixels of a turned run from (lx, ly) that stay inside the stretched
// picture, at most 300.
int RunInside(std::int64_t lx, std::int64_t ly, std::int64_t stepX, std::int64_t stepY, std::int64_t limX, std::int64_t limY) {
    int n = 0;
    while (n < 300 && lx + n * stepX >= 0 && lx + n * stepX < limX && ly + n * stepY >= 0 && ly + n * stepY < limY) ++n;
    return n;
}

// A target of n pixels and one past them, every byte random.
std::vector<std::uint32_t> RandomTarget(std::mt19937_64& rng, int n) {
    std::vector<std::uint32_t> target(static_cast<std::size_t>(n) + 1);
    for (auto& t : target) t = static_cast<std::uint32_t>(rng());
    return target;
}

// A turned picture's runs: stretched column and row tables, points that
// step any way across the picture (straight, steep, backwards, along one
// edge), every mode, and runs that leave tails after the eight- and
// four-pixel steps.
TEST(KitSoftBlend, TurnedRowsMatchTheScalarFormula) {
    std::mt19937_64 rng(11);
    constexpr int kW = 45, kH = 29, kPitch = 40; // a 40 x 20 part stretched
    std::vector<int> col(kW), rows(kH);
    for (int u = 0; u < kW; ++u) col[static_cast<std::size_t>(u)] = u * 40 / kW;
    for (int v = 0; v < kH; ++v) rows[static_cast<std::size_t>(v)] = v * 20 / kH * kPitch;
    constexpr std::int64_t kOne = std::int64_t{1} << 32;
    const std::int64_t limX = kW * kOne, limY = kH * kOne;
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        std::vector<std::uint32_t> px(kPitch * 20);
        std::mt19937 pixels(static_cast<unsigned>(rng()));
        for (auto& s : px) s = kit::SoftSource(PicturePixel(pixels), c.op, c.modA, c.mr, c.mg, c.mb, c.useAlpha);
        for (int run = 0; run < 60; ++run) {
            const std::int64_t lx = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(limX));
            const std::int64_t ly = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(limY));
            const auto step = [&rng, run](int which) -> std::int64_t {
                if (run % 7 == which) return 0;
                return static_cast<std::int64_t>(rng() % (3 * kOne)) - 3 * kOne / 2;
            };
            const std::int64_t stepX = step(0), stepY = step(1);
            const int n = RunInside(lx, ly, stepX, stepY, limX, limY);
            SCOPED_TRACE("run " + std::to_string(run) + " of " + std::to_string(n));
            const std::vector<std::uint32_t> start = RandomTarget(rng, n);
            std::vector<std::uint32_t> target = start, want = start;
            for (int i = 0; i < n; ++i) {
                const std::uint32_t s = px[static_cast<std::size_t>(rows[static_cast<std::size_t>((ly + i * stepY) >> 32)] +
                                                                    col[static_cast<std::size_t>((lx + i * stepX) >> 32)])];
                want[static_cast<std::size_t>(i)] = kit::SoftPut(c.op, target[static_cast<std::size_t>(i)], s);
            }
            kit::SoftPutTurnedRow(c.op, target.data(), px.data(), col.data(), rows.data(), n, lx, ly, stepX, stepY);
            for (int i = 0; i <= n; ++i) ASSERT_EQ(target[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)]) << "pixel " << i;
        }
    }
}

// Two pictures drawn at the same turned points (a glow's alpha draw and its
// added copy) in one pass give the pixels of the two runs one after the
// other, for each pair of blend and add and runs with tails.
TEST(KitSoftBlend, TurnedRowsTwiceMatchTwoRuns) {
    std::mt19937_64 rng(12);
    constexpr int kW = 45, kH = 29, kPitch = 40;
    std::vector<int> col(kW), rows(kH);
    for (int u = 0; u < kW; ++u) col[static_cast<std::size_t>(u)] = u * 40 / kW;
    for (int v = 0; v < kH; ++v) rows[static_cast<std::size_t>(v)] = v * 20 / kH * kPitch;
    constexpr std::int64_t kOne = std::int64_t{1} << 32;
    const std::int64_t limX = kW * kOne, limY = kH * kOne;
    for (const Case& a : kCases)
        for (const Case& b : kCases) {
            if (a.op == kit::SoftOp::Copy || a.op == kit::SoftOp::Mul || b.op == kit::SoftOp::Copy || b.op == kit::SoftOp::Mul)
                continue;
            SCOPED_TRACE(Describe(a) + " then " + Describe(b));
            std::vector<std::uint32_t> px(kPitch * 20), px2(kPitch * 20);
            std::mt19937 pixels(static_cast<unsigned>(rng()));
            for (auto& s : px) s = kit::SoftSource(PicturePixel(pixels), a.op, a.modA, a.mr, a.mg, a.mb, a.useAlpha);
            for (auto& s : px2) s = kit::SoftSource(PicturePixel(pixels), b.op, b.modA, b.mr, b.mg, b.mb, b.useAlpha);
            for (int run = 0; run < 12; ++run) {
                const std::int64_t lx = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(limX));
                const std::int64_t ly = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(limY));
                const std::int64_t stepX = static_cast<std::int64_t>(rng() % (2 * kOne)) - kOne;
                const std::int64_t stepY = static_cast<std::int64_t>(rng() % (2 * kOne)) - kOne;
                const int n = RunInside(lx, ly, stepX, stepY, limX, limY);
                SCOPED_TRACE("run " + std::to_string(run) + " of " + std::to_string(n));
                std::vector<std::uint32_t> target = RandomTarget(rng, n), want = target;
                kit::SoftPutTurnedRow(a.op, want.data(), px.data(), col.data(), rows.data(), n, lx, ly, stepX, stepY);
                kit::SoftPutTurnedRow(b.op, want.data(), px2.data(), col.data(), rows.data(), n, lx, ly, stepX, stepY);
                kit::SoftPutTurnedRowTwice(a.op, b.op, target.data(), px.data(), px2.data(), col.data(), rows.data(), n, lx,
                                           ly, stepX, stepY);
                ASSERT_EQ(target, want);
            }
        }
}

// A part (or a glow's pair of parts) made over many rows at once is each
// row made alone: source and part rows of their own pitches, the pixels
// beside each row left alone.
TEST(KitSoftBlend, SourceRowsMatchTheScalarFormula) {
    std::mt19937 rng(14);
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        for (int n : {1, 7, 8, 13, 32}) {
            constexpr int kRows = 5;
            const int sPitch = n + 9, outPitch = n + 3;
            std::vector<std::uint32_t> src(static_cast<std::size_t>(sPitch) * kRows);
            for (auto& s : src) s = PicturePixel(rng);
            std::vector<std::uint32_t> out(static_cast<std::size_t>(outPitch) * kRows, 0x12345678u);
            kit::SoftSourceRows(out.data(), outPitch, src.data(), sPitch, n, kRows, c.op, c.modA, c.mr, c.mg, c.mb, c.useAlpha);
            for (int r = 0; r < kRows; ++r)
                for (int i = 0; i < outPitch; ++i) {
                    const std::uint32_t want =
                        i < n ? kit::SoftSource(src[static_cast<std::size_t>(r * sPitch + i)], c.op, c.modA, c.mr, c.mg, c.mb, c.useAlpha)
                              : 0x12345678u;
                    ASSERT_EQ(out[static_cast<std::size_t>(r * outPitch + i)], want) << "width " << n << " row " << r << " pixel " << i;
                }
            if (c.op != kit::SoftOp::Blend && c.op != kit::SoftOp::Add) continue;
            const int modA2 = c.modA / 3;
            std::vector<std::uint32_t> first(out.size(), 0x12345678u), second = first;
            kit::SoftSourceRowPairs(first.data(), second.data(), outPitch, src.data(), sPitch, n, kRows, c.modA, modA2, c.mr, c.mg,
                                    c.mb, c.useAlpha);
            for (int r = 0; r < kRows; ++r)
                for (int i = 0; i < outPitch; ++i) {
                    const std::uint32_t s = src[static_cast<std::size_t>(r * sPitch + i)];
                    const std::size_t at = static_cast<std::size_t>(r * outPitch + i);
                    ASSERT_EQ(first[at], i < n ? kit::SoftSource(s, c.op, c.modA, c.mr, c.mg, c.mb, c.useAlpha) : 0x12345678u)
                        << "pair, width " << n << " row " << r << " pixel " << i;
                    ASSERT_EQ(second[at], i < n ? kit::SoftSource(s, kit::SoftOp::Add, modA2, c.mr, c.mg, c.mb, c.useAlpha) : 0x12345678u)
                        << "pair, width " << n << " row " << r << " pixel " << i;
                }
        }
    }
}

// Two pictures put through the same columns in one pass (a glow's alpha
// draw and its added copy, stretched) give the pixels of the two rows one
// after the other: columns that repeat one pixel, run in a row, stretch four
// times or jump, widths that leave a tail.
TEST(KitSoftBlend, RowsTwiceMatchTwoRows) {
    std::mt19937_64 rng(13);
    const auto columns = [](int kind, int n) {
        std::vector<int> col(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            col[static_cast<std::size_t>(i)] = kind == 0 ? 7 : kind == 1 ? i : kind == 2 ? i / 4 : (i * 37 + i / 3) % 61;
        return col;
    };
    for (const Case& a : kCases)
        for (const Case& b : kCases) {
            if (a.op == kit::SoftOp::Copy || a.op == kit::SoftOp::Mul || b.op == kit::SoftOp::Copy || b.op == kit::SoftOp::Mul)
                continue;
            SCOPED_TRACE(Describe(a) + " then " + Describe(b));
            std::vector<std::uint32_t> px(300), px2(300);
            std::mt19937 pixels(static_cast<unsigned>(rng()));
            for (auto& s : px) s = kit::SoftSource(PicturePixel(pixels), a.op, a.modA, a.mr, a.mg, a.mb, a.useAlpha);
            for (auto& s : px2) s = kit::SoftSource(PicturePixel(pixels), b.op, b.modA, b.mr, b.mg, b.mb, b.useAlpha);
            for (int kind = 0; kind < 4; ++kind)
                for (int n : {1, 7, 8, 9, 16, 61}) {
                    SCOPED_TRACE("columns " + std::to_string(kind) + " width " + std::to_string(n));
                    const std::vector<int> col = columns(kind, n);
                    std::vector<std::uint32_t> target = RandomTarget(rng, n), want = target;
                    kit::SoftPutRow(a.op, want.data(), px.data(), col.data(), n);
                    kit::SoftPutRow(b.op, want.data(), px2.data(), col.data(), n);
                    kit::SoftPutRowTwice(a.op, b.op, target.data(), px.data(), px2.data(), col.data(), n);
                    ASSERT_EQ(target, want);
                }
        }
}

// A picture tinted as it is put (a particle's draw, alone or with its
// glow's added copy) gives the pixels of its tinted parts made first and
// put after: every blend and add case's tint, strength and own alpha, a
// second put of every kind and none, columns straight, stretched, mirrored
// and jumping, turned runs any way across the picture and mirrored, widths
// and runs that leave tails. The picture holds every alpha level.
TEST(KitSoftBlend, TintedAsPutMatchesPartsMadeFirst) {
    std::mt19937_64 rng(15);
    constexpr int kPartW = 40, kPartH = 20, kPitch = 53; // a part of a wider picture
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(kPitch) * kPartH);
    std::mt19937 pixels(16);
    for (int y = 0; y < kPartH; ++y)
        for (int x = 0; x < kPitch; ++x) {
            const int i = y * kPartW + x;
            picture[static_cast<std::size_t>(y * kPitch + x)] =
                x < kPartW && i % 3 == 0 ? static_cast<std::uint32_t>(i % 256) << 24 | (pixels() & 0xffffffu) : PicturePixel(pixels);
        }
    struct Second {
        bool twice;
        kit::SoftOp op;
        int modA;
    };
    const Second seconds[] = {{false, kit::SoftOp::Add, 255}, {true, kit::SoftOp::Add, 85}, {true, kit::SoftOp::Add, 255},
                              {true, kit::SoftOp::Blend, 1}, {true, kit::SoftOp::Blend, 200}};
    // Columns straight, stretched half as wide again, mirrored, mirrored
    // and stretched twice, and jumping; rows as offsets in the picture.
    const auto columns = [](int kind, int n) {
        std::vector<int> col(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int v = kind == 0 ? i : kind == 1 ? i * 2 / 3 : kind == 2 ? n - 1 - i : kind == 3 ? (n - 1 - i) / 2 : i * 37 % 41;
            col[static_cast<std::size_t>(i)] = v % kPartW;
        }
        return col;
    };
    constexpr int kW = 57, kH = 31;
    constexpr std::int64_t kOne = std::int64_t{1} << 32;
    for (const Case& c : kCases) {
        if (c.op != kit::SoftOp::Blend && c.op != kit::SoftOp::Add) continue;
        for (const Second& second : seconds) {
            SCOPED_TRACE(Describe(c) + (second.twice ? " then op " + std::to_string(static_cast<int>(second.op)) + " at " +
                                                           std::to_string(second.modA)
                                                     : " alone"));
            const kit::SoftTint tint{c.modA, second.modA, c.mr, c.mg, c.mb, c.useAlpha};
            std::vector<std::uint32_t> part(picture.size()), part2(picture.size());
            kit::SoftSourceRows(part.data(), kPitch, picture.data(), kPitch, kPartW, kPartH, c.op, c.modA, c.mr, c.mg, c.mb,
                                c.useAlpha);
            kit::SoftSourceRows(part2.data(), kPitch, picture.data(), kPitch, kPartW, kPartH, second.op, second.modA, c.mr, c.mg,
                                c.mb, c.useAlpha);
            for (int kind = 0; kind < 5; ++kind)
                for (int n : {1, 7, 8, 9, 16, 40}) {
                    SCOPED_TRACE("columns " + std::to_string(kind) + " width " + std::to_string(n));
                    const std::vector<int> col = columns(kind, n);
                    const std::size_t row = static_cast<std::size_t>(n % kPartH) * kPitch;
                    std::vector<std::uint32_t> target = RandomTarget(rng, n), want = target;
                    kit::SoftPutRow(c.op, want.data(), part.data() + row, col.data(), n);
                    if (second.twice) kit::SoftPutRow(second.op, want.data(), part2.data() + row, col.data(), n);
                    kit::SoftPutTintedRow(c.op, second.op, second.twice, target.data(), picture.data() + row, col.data(), n, tint);
                    ASSERT_EQ(target, want);
                }
            // The part stretched to kW x kH, and mirrored both ways, turned.
            for (const bool mirrored : {false, true}) {
                std::vector<int> col(kW), rows(kH);
                for (int u = 0; u < kW; ++u) col[static_cast<std::size_t>(u)] = (mirrored ? kW - 1 - u : u) * kPartW / kW;
                for (int v = 0; v < kH; ++v) rows[static_cast<std::size_t>(v)] = (mirrored ? kH - 1 - v : v) * kPartH / kH * kPitch;
                std::int64_t stepX = 0, stepY = 0;
                while (stepX == 0 && stepY == 0) {
                    stepX = static_cast<std::int64_t>(rng() % (3 * kOne)) - 3 * kOne / 2;
                    stepY = static_cast<std::int64_t>(rng() % (3 * kOne)) - 3 * kOne / 2;
                }
                // Runs on rows of their own, one past each left as it was.
                std::vector<std::vector<std::uint32_t>> targets, wants;
                std::vector<kit::SoftTurnedRun> runs;
                for (int r = 0; r < 24; ++r) {
                    const std::int64_t lx = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(kW * kOne));
                    const std::int64_t ly = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(kH * kOne));
                    const int n = RunInside(lx, ly, stepX, stepY, kW * kOne, kH * kOne);
                    targets.push_back(RandomTarget(rng, n));
                    wants.push_back(targets.back());
                    kit::SoftPutTurnedRow(c.op, wants.back().data(), part.data(), col.data(), rows.data(), n, lx, ly, stepX, stepY);
                    if (second.twice)
                        kit::SoftPutTurnedRow(second.op, wants.back().data(), part2.data(), col.data(), rows.data(), n, lx, ly,
                                              stepX, stepY);
                    runs.push_back(kit::SoftTurnedRun{nullptr, n, lx, ly});
                }
                for (std::size_t r = 0; r < runs.size(); ++r) runs[r].d = targets[r].data();
                kit::SoftPutTurnedTintedRuns(c.op, second.op, second.twice, runs.data(), static_cast<int>(runs.size()),
                                             picture.data(), col.data(), rows.data(), stepX, stepY, tint);
                ASSERT_EQ(targets, wants) << (mirrored ? "mirrored" : "");
            }
        }
    }
}

// Every source alpha over every target level, one channel at a time: the
// blend's rounding and the add's saturation at their edges.
TEST(KitSoftBlend, EveryAlphaOverEveryLevelMatches) {
    for (kit::SoftOp op : {kit::SoftOp::Blend, kit::SoftOp::Add, kit::SoftOp::Mul}) {
        std::vector<std::uint32_t> src(256);
        std::vector<int> col(256);
        for (int level = 0; level < 256; ++level) {
            for (int a = 0; a < 256; ++a) {
                src[static_cast<std::size_t>(a)] = kit::SoftSource(static_cast<std::uint32_t>(a) << 24 | 0x00ff80ffu, op, 255, 255, 255, 255, true);
                col[static_cast<std::size_t>(a)] = a;
            }
            const std::uint32_t d = 0x5a000000u | static_cast<std::uint32_t>(level) << 16 | static_cast<std::uint32_t>(255 - level) << 8 |
                                    static_cast<std::uint32_t>(level);
            std::vector<std::uint32_t> target(256, d);
            kit::SoftPutRow(op, target.data(), src.data(), col.data(), 256);
            for (int a = 0; a < 256; ++a)
                ASSERT_EQ(target[static_cast<std::size_t>(a)], kit::SoftPut(op, d, src[static_cast<std::size_t>(a)])) << "alpha " << a << " level " << level;
        }
    }
}

// SDL's per-pixel-alpha blit, four pixels at a step and one at a time:
// clear, solid and every alpha between, widths that leave a tail.
TEST(KitSoftBlend, OverRowMatchesTheScalarFormula) {
    std::mt19937 rng(5);
    for (int n : {1, 2, 3, 4, 5, 8, 31, 64, 257}) {
        for (int round = 0; round < 40; ++round) {
            std::vector<std::uint32_t> src(static_cast<std::size_t>(n)), target(static_cast<std::size_t>(n));
            for (auto& s : src) {
                const std::uint32_t v = rng();
                // Whole steps of clear or solid pixels as well as mixed ones.
                const int kind = round % 3 == 0 ? static_cast<int>(v % 4) : static_cast<int>(round % 3);
                s = kind == 0 ? v & 0x00ffffffu : kind == 1 ? v | 0xff000000u : v;
            }
            for (auto& t : target) t = rng();
            std::vector<std::uint32_t> want = target;
            for (int i = 0; i < n; ++i)
                want[static_cast<std::size_t>(i)] = kit::SoftOver(target[static_cast<std::size_t>(i)], src[static_cast<std::size_t>(i)]);
            kit::SoftOverRow(target.data(), src.data(), n);
            for (int i = 0; i < n; ++i) ASSERT_EQ(target[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)]) << "width " << n << " pixel " << i;
        }
    }
    // Every alpha over every level, each byte on its own.
    for (int level = 0; level < 256; ++level) {
        std::vector<std::uint32_t> src(256), target(256, static_cast<std::uint32_t>(level) * 0x01010101u ^ 0x00ff0000u);
        for (int a = 0; a < 256; ++a) src[static_cast<std::size_t>(a)] = static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(255 - level) << 8 | static_cast<std::uint32_t>(a);
        const std::vector<std::uint32_t> before = target;
        kit::SoftOverRow(target.data(), src.data(), 256);
        for (int a = 0; a < 256; ++a)
            ASSERT_EQ(target[static_cast<std::size_t>(a)], kit::SoftOver(before[static_cast<std::size_t>(a)], src[static_cast<std::size_t>(a)])) << "alpha " << a << " level " << level;
    }
}

// A capture faded over the target, as the CPU road's mix writes it: colour
// (s x a + d x (255 - a) + 127) / 255, alpha a + (d x (255 - a) + 127) / 255.
std::uint32_t MixByHand(std::uint32_t d, std::uint32_t s, int a) {
    const int k = 255 - a;
    const auto ch = [&](int shift) {
        return (static_cast<int>((s >> shift) & 255) * a + static_cast<int>((d >> shift) & 255) * k + 127) / 255;
    };
    const int da = a + (static_cast<int>(d >> 24) * k + 127) / 255;
    return static_cast<std::uint32_t>(da) << 24 | static_cast<std::uint32_t>(ch(16)) << 16 |
           static_cast<std::uint32_t>(ch(8)) << 8 | static_cast<std::uint32_t>(ch(0));
}

// Stretched and unstretched rows at every strength, widths that leave a
// tail; then every strength over every level, each byte at its edges.
TEST(KitSoftBlend, MixRowMatchesTheRoundedMix) {
    std::mt19937 rng(11);
    for (int n : {1, 3, 4, 7, 8, 9, 17, 64, 333}) {
        for (int a = 1; a < 255; a += 9) {
            std::vector<std::uint32_t> src(static_cast<std::size_t>(n)), target(static_cast<std::size_t>(n));
            for (auto& v : src) v = rng();
            for (auto& v : target) v = rng();
            for (int stretch : {1, 2, 5}) {
                std::vector<int> col(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i) col[static_cast<std::size_t>(i)] = i / stretch;
                std::vector<std::uint32_t> got = target;
                kit::SoftMixRow(got.data(), src.data(), col.data(), n, a);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(got[static_cast<std::size_t>(i)],
                              MixByHand(target[static_cast<std::size_t>(i)], src[static_cast<std::size_t>(i / stretch)], a))
                        << "width " << n << " strength " << a << " stretch " << stretch << " pixel " << i;
            }
        }
    }
    std::vector<std::uint32_t> src(256);
    std::vector<int> col(256);
    for (int i = 0; i < 256; ++i) {
        src[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i) * 0x00010101u ^ 0x00ff0000u;
        col[static_cast<std::size_t>(i)] = i;
    }
    for (int a = 1; a < 255; ++a) {
        for (int level : {0, 1, 127, 128, 254, 255}) {
            std::vector<std::uint32_t> target(256, static_cast<std::uint32_t>(level) * 0x01010101u);
            kit::SoftMixRow(target.data(), src.data(), col.data(), 256, a);
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(target[static_cast<std::size_t>(i)],
                          MixByHand(static_cast<std::uint32_t>(level) * 0x01010101u, src[static_cast<std::size_t>(i)], a))
                    << "strength " << a << " level " << level << " pixel " << i;
        }
    }
}

// The mask's row loops, sixteen or four bytes at a step: masks of 0 and
// 255 as the kit makes them, other shown values, and widths with tails.
TEST(KitSoftBlend, MaskRowsMatchTheScalarFormula) {
    std::mt19937 rng(13);
    for (int n : {1, 3, 4, 15, 16, 17, 37, 1280}) {
        SCOPED_TRACE("width " + std::to_string(n));
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(n) + 1, 7);
        for (int i = 0; i < n; ++i) {
            const std::uint32_t v = rng();
            mask[static_cast<std::size_t>(i)] = v % 3 == 0 ? 0 : v % 3 == 1 ? 255 : static_cast<std::uint8_t>(v >> 8);
        }
        std::vector<std::uint32_t> out(static_cast<std::size_t>(n) + 1), kept(out.size());
        for (auto& p : out) p = rng();
        for (auto& p : kept) p = rng();
        std::vector<std::uint32_t> want = out;
        for (int i = 0; i < n; ++i)
            if (mask[static_cast<std::size_t>(i)] == 0) want[static_cast<std::size_t>(i)] = kept[static_cast<std::size_t>(i)];
        kit::SoftKeepHidden(out.data(), kept.data(), mask.data(), n);
        EXPECT_EQ(out, want);

        std::vector<std::uint8_t> kinds(static_cast<std::size_t>(n) + 1);
        for (auto& k : kinds) k = static_cast<std::uint8_t>(rng() % 4);
        std::vector<std::uint8_t> wantKinds = kinds;
        for (int i = 0; i < n; ++i) wantKinds[static_cast<std::size_t>(i)] |= mask[static_cast<std::size_t>(i)] != 0 ? 2 : 1;
        kit::SoftMaskKinds(kinds.data(), mask.data(), n);
        EXPECT_EQ(kinds, wantKinds);
    }
}

} // namespace
