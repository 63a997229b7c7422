// A captured screen thinned over the screen again and again (the blurred
// backdrop behind dialogs) keeps its colours: no drift darker or bluer.
#include "tests/kit/core_fixture.h"

namespace {

TEST_F(KitCoreTest, ACaptureBlendedOverItselfKeepsItsColours) {
    const int capture = KitCreateBlankImage(1280, 720);
    ASSERT_GT(capture, 0);
    // Dark blue on the left, sky blue on the right: the colours whose low
    // red and green channels lost most under truncating blends.
    Fill(32, 48, 80);
    KitDrawRectangle(640, 0, 1280, 720, KitMakeColor(101, 145, 190), 1);
    ASSERT_EQ(KitCopyDrawTargetToImage(0, 0, 1280, 720, capture), 0);
    for (int step = 0; step < 5; ++step) {
        KitSetBlendMode(KitBlendAlpha, 30);
        for (int dx : {10, 5, 0, -5})
            for (int dy : {10, 5, 0, -5}) KitDrawImageStretched(dx, dy, dx + 1280, dy + 720, capture, 0);
        ASSERT_EQ(KitCopyDrawTargetToImage(0, 0, 1280, 720, capture), 0);
    }
    KitSetBlendMode(KitBlendNone, 0);
    Reread();
    for (int y : {0, 360, 719}) {
        EXPECT_EQ(Px(0, y), 0x203050u) << y;
        EXPECT_EQ(Px(300, y), 0x203050u) << y;
        EXPECT_EQ(Px(1000, y), 0x6591beu) << y;
        EXPECT_EQ(Px(1279, y), 0x6591beu) << y;
    }
    // Where the two meet the copies mix them: something between, no other hue.
    const std::uint32_t edge = Px(640, 360);
    for (int shift : {0, 8, 16}) {
        const int c = static_cast<int>((edge >> shift) & 255);
        EXPECT_GT(c, static_cast<int>((0x203050u >> shift) & 255)) << std::hex << edge;
        EXPECT_LT(c, static_cast<int>((0x6591beu >> shift) & 255)) << std::hex << edge;
    }
}

TEST_F(KitCoreTest, ACaptureBlendedAtHalfMixesWithRounding) {
    const int capture = KitCreateBlankImage(1280, 720);
    ASSERT_GT(capture, 0);
    Fill(200, 100, 51);
    ASSERT_EQ(KitCopyDrawTargetToImage(0, 0, 1280, 720, capture), 0);
    Fill(0, 0, 0);
    KitSetBlendMode(KitBlendAlpha, 128);
    KitDrawImageStretched(0, 0, 1280, 720, capture, 0);
    KitSetBlendMode(KitBlendNone, 0);
    Reread();
    // 200 x 128 / 255 = 100.4, 100 x 128 / 255 = 50.2, 51 x 128 / 255 = 25.6.
    EXPECT_EQ(Px(640, 360), 0x64321au);
}

}  // namespace
