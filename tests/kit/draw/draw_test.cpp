// Drawing read back as pixels on the software renderer.
#include "tests/kit/core_fixture.h"

#include <cmath>
#include <functional>

namespace {

struct BlendCase {
    const char* name;
    int mode, param;
    int br, bg, bb;       // brightness
    std::uint32_t src;    // 0xAARRGGBB of the picture
    int trans;
    std::uint32_t want;   // 0xRRGGBB over the background 0x6496c8 (100, 150, 200)
};

const BlendCase kBlendCases[] = {
    {"none copies", KitBlendNone, 0, 255, 255, 255, 0xffc86432, 1, 0xc86432},
    {"none transparent blends half alpha", KitBlendNone, 255, 255, 255, 255, 0x80c86432, 1, 0x967d7d},
    {"none opaque ignores alpha", KitBlendNone, 255, 255, 255, 255, 0x80c86432, 0, 0xc86432},
    {"alpha half", KitBlendAlpha, 128, 255, 255, 255, 0xffc86432, 1, 0x967d7d},
    {"alpha 300 acts as 255", KitBlendAlpha, 300, 255, 255, 255, 0xffc86432, 1, 0xc86432},
    {"alpha -5 acts as 0", KitBlendAlpha, -5, 255, 255, 255, 0xffc86432, 1, 0x6496c8},
    {"alpha opaque ignores picture alpha", KitBlendAlpha, 255, 255, 255, 255, 0x40c86432, 0, 0xc86432},
    {"add saturates", KitBlendAdd, 255, 255, 255, 255, 0xffc86432, 1, 0xfffafa},
    {"add half", KitBlendAdd, 128, 255, 255, 255, 0xffc86432, 1, 0xc8c8e1},
    {"add 999 acts as 255", KitBlendAdd, 999, 255, 255, 255, 0xffc86432, 1, 0xfffafa},
    {"subtract floors at 0", KitBlendSub, 255, 255, 255, 255, 0xffc86432, 1, 0x003296},
    {"subtract half", KitBlendSub, 128, 255, 255, 255, 0xffc86432, 1, 0x0064af},
    {"subtract uses picture alpha", KitBlendSub, 255, 255, 255, 255, 0x80c86432, 1, 0x0064af},
    {"subtract -5 acts as 0", KitBlendSub, -5, 255, 255, 255, 0xffc86432, 1, 0x6496c8},
    {"multiply", KitBlendMul, 255, 255, 255, 255, 0xffc86432, 1, 0x4e3b27},
    {"brightness multiplies each channel", KitBlendNone, 255, 128, 255, 0, 0xffc86432, 1, 0x646400},
    {"brightness 300 acts as 255", KitBlendAlpha, 255, 300, 300, 300, 0xffc86432, 1, 0xc86432},
    {"brightness under subtract", KitBlendSub, 255, 0, 255, 255, 0xffc86432, 1, 0x643296},
    {"brightness under add", KitBlendAdd, 255, 0, 0, 255, 0xffc86432, 1, 0x6496fa},
};

TEST_F(KitCoreTest, BlendModesGiveExpectedPixels) {
    for (const auto& c : kBlendCases) {
        SCOPED_TRACE(c.name);
        Fill(100, 150, 200);
        int pic = Solid(8, 8, c.src);
        ASSERT_GT(pic, 0);
        KitSetBrightness(c.br, c.bg, c.bb);
        KitSetBlendMode(c.mode, c.param);
        EXPECT_EQ(KitDrawImage(10, 10, pic, c.trans), 0);
        Reread();
        EXPECT_TRUE(NearRgb(Px(13, 13), c.want));
        EXPECT_TRUE(NearRgb(Px(20, 13), 0x6496c8)); // beside the picture: untouched
        KitReleaseHandle(pic);
    }
}

TEST_F(KitCoreTest, BlendParameterIsClampedWhenRead) {
    int mode = -1, param = -1;
    KitSetBlendMode(KitBlendAlpha, 300);
    KitGetBlendMode(&mode, &param);
    EXPECT_EQ(mode, KitBlendAlpha);
    EXPECT_EQ(param, 255);
    KitSetBlendMode(KitBlendAdd, -5);
    KitGetBlendMode(&mode, &param);
    EXPECT_EQ(param, 0);
    EXPECT_EQ(KitSetBlendMode(9, 10), -1); // unknown mode refused, old one kept
    KitGetBlendMode(&mode, &param);
    EXPECT_EQ(mode, KitBlendAdd);
}

TEST_F(KitCoreTest, RectanglesFollowBrightnessAndBlend) {
    Fill(100, 150, 200);
    // A white rectangle under red brightness is red.
    KitSetBrightness(255, 0, 0);
    KitDrawRectangle(0, 0, 10, 10, KitMakeColor(255, 255, 255), 1);
    // Subtract and add rectangles.
    KitSetBrightness(255, 255, 255);
    KitSetBlendMode(KitBlendSub, 255);
    KitDrawRectangle(20, 0, 30, 10, KitMakeColor(50, 50, 50), 1);
    KitSetBlendMode(KitBlendAdd, 255);
    KitDrawRectangle(40, 0, 50, 10, KitMakeColor(50, 50, 50), 1);
    // Outline: the edge changes, the inside does not; reversed corners work.
    KitSetBlendMode(KitBlendNone, 255);
    KitDrawRectangle(80, 20, 60, 0, KitMakeColor(0, 0, 0), 0);
    Reread();
    EXPECT_TRUE(NearRgb(Px(5, 5), 0xff0000));
    EXPECT_TRUE(NearRgb(Px(25, 5), 0x326496));
    EXPECT_TRUE(NearRgb(Px(45, 5), 0x96c8fa));
    EXPECT_TRUE(NearRgb(Px(60, 10), 0x000000));
    EXPECT_TRUE(NearRgb(Px(79, 19), 0x000000));
    EXPECT_TRUE(NearRgb(Px(70, 10), 0x6496c8));
    EXPECT_TRUE(NearRgb(Px(81, 10), 0x6496c8)); // right edge is exclusive
}

TEST_F(KitCoreTest, ConsecutiveSubtractDrawsAccumulateAndMixWithOtherDraws) {
    Fill(200, 200, 200);
    int pic = Solid(4, 4, 0xff323232);
    KitSetBlendMode(KitBlendSub, 255);
    for (int i = 0; i < 3; ++i) KitDrawImage(0, 0, pic, 1); // 200 - 3 x 50
    KitSetBlendMode(KitBlendNone, 255);
    KitDrawImage(2, 0, pic, 1);                            // a GPU draw in between
    KitSetBlendMode(KitBlendSub, 255);
    KitDrawImage(0, 0, pic, 1);                            // 50 - 50 on the left, 0 floor on the right
    Reread();
    EXPECT_TRUE(NearRgb(Px(0, 0), 0x000000));
    EXPECT_TRUE(NearRgb(Px(1, 1), 0x000000));
    EXPECT_TRUE(NearRgb(Px(2, 2), 0x000000));
    EXPECT_TRUE(NearRgb(Px(5, 2), 0x323232));
    EXPECT_TRUE(NearRgb(Px(7, 3), 0xc8c8c8));
}

// A subtract batch reads its box back once, however many draws it holds; a
// GPU draw ends the batch, and the next one reads again. The test's own
// screen read is not the game's and is not counted.
TEST_F(KitCoreTest, ReadsBackAreCountedOncePerSubtractBatch) {
    Fill(200, 200, 200);
    EXPECT_EQ(KitReadBacksSinceStart(), 0);
    int pic = Solid(4, 4, 0xff323232);
    KitSetBlendMode(KitBlendSub, 255);
    for (int i = 0; i < 3; ++i) KitDrawImage(0, 0, pic, 1);
    EXPECT_EQ(KitReadBacksSinceStart(), 1);
    KitSetBlendMode(KitBlendNone, 255);
    KitDrawImage(40, 0, pic, 1);
    KitSetBlendMode(KitBlendSub, 255);
    KitDrawImage(0, 0, pic, 1);
    EXPECT_EQ(KitReadBacksSinceStart(), 2);
    Reread();
    EXPECT_TRUE(NearRgb(Px(0, 0), 0x000000));
    EXPECT_EQ(KitReadBacksSinceStart(), 2);
}

TEST_F(KitCoreTest, MaskLetsOnlyThePicturesOpaquePixelsThrough) {
    Fill(0, 0, 255);
    // Mask picture 4x2: left column pair opaque, right pair transparent.
    std::vector<std::uint32_t> m = {0xff000000, 0xff000000, 0, 0, 0xff000000, 0xff000000, 0, 0};
    int maskPic = FromPixels(4, 2, m);
    ASSERT_GT(maskPic, 0);
    KitMaskFillRectangle(0, 0, 1280, 720, 1);
    KitMaskFillRectangle(0, 0, 4, 2, 0);
    KitMaskDrawImage(0, 0, maskPic);
    KitSetMaskTest(1);
    KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(255, 0, 0), 1);
    KitSetMaskTest(0);
    Reread();
    EXPECT_TRUE(NearRgb(Px(0, 0), 0xff0000));
    EXPECT_TRUE(NearRgb(Px(1, 1), 0xff0000));
    EXPECT_TRUE(NearRgb(Px(2, 0), 0x0000ff)); // hidden: keeps what was there
    EXPECT_TRUE(NearRgb(Px(3, 1), 0x0000ff));
    EXPECT_TRUE(NearRgb(Px(4, 0), 0xff0000)); // outside the hidden rectangle
    EXPECT_TRUE(NearRgb(Px(0, 2), 0xff0000));

    // Test off: everything is drawable again.
    KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(0, 255, 0), 1);
    Reread();
    EXPECT_TRUE(NearRgb(Px(3, 1), 0x00ff00));
}

TEST_F(KitCoreTest, AMaskPictureOverTheScreensEdgeMarksOnlyItsPartOnTheScreen) {
    // 4x2, every pixel opaque but the right column.
    const std::vector<std::uint32_t> m = {0xff000000, 0xff000000, 0xff000000, 0, 0xff000000, 0xff000000, 0xff000000, 0};
    const int maskPic = FromPixels(4, 2, m);
    ASSERT_GT(maskPic, 0);
    struct Case {
        int x, y;
        std::vector<std::pair<int, int>> red, blue;
    };
    const Case cases[] = {
        {-1, -1, {{0, 0}, {1, 0}}, {{2, 0}, {0, 1}}},
        {1278, 719, {{1278, 719}, {1279, 719}}, {{1277, 719}, {1279, 718}}},
        {-5, 3, {}, {{0, 3}, {0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Fill(0, 0, 255);
        KitMaskFillRectangle(0, 0, 1280, 720, 0);
        KitMaskDrawImage(c.x, c.y, maskPic);
        KitSetMaskTest(1);
        KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(255, 0, 0), 1);
        KitSetMaskTest(0);
        Reread();
        for (auto [x, y] : c.red) EXPECT_TRUE(NearRgb(Px(x, y), 0xff0000)) << x << "," << y;
        for (auto [x, y] : c.blue) EXPECT_TRUE(NearRgb(Px(x, y), 0x0000ff)) << x << "," << y;
    }
}

// The field view draws the same mask every frame; a mask drawn again must
// still follow its picture's pixels, a picture made in a released one's
// place, and each step.
TEST_F(KitCoreTest, AMaskDrawnAgainEachFrameFollowsItsPictureAndSteps) {
    const std::vector<std::uint32_t> leftOnly = {0xff000000, 0};
    int maskPic = FromPixels(2, 1, leftOnly);
    ASSERT_GT(maskPic, 0);
    struct Frame {
        std::function<void(int&)> before;
        bool hole;       // a hidden rectangle over (0, 1) after the picture
        bool left, right; // (0, 0) and (1, 0) drawn red
    };
    const std::vector<Frame> frames = {
        {[](int&) {}, false, true, false},
        {[](int&) {}, false, true, false},
        {[](int&) {}, true, true, false},
        // The picture takes the target's opaque pixels.
        {[](int& pic) { EXPECT_EQ(KitCopyDrawTargetToImage(0, 0, 2, 1, pic), 0); }, false, true, true},
        // Released, and a picture with only its right pixel made after it.
        {[](int& pic) {
             KitReleaseHandle(pic);
             pic = FromPixels(2, 1, {0, 0xff000000});
         },
         false, false, true},
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        frames[f].before(maskPic);
        Fill(0, 0, 255);
        KitMaskFillRectangle(0, 0, 1280, 720, 1);
        KitMaskFillRectangle(0, 0, 2, 1, 0);
        KitMaskDrawImage(0, 0, maskPic);
        if (frames[f].hole) KitMaskFillRectangle(0, 1, 1, 2, 0);
        KitSetMaskTest(1);
        KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(255, 0, 0), 1);
        KitSetMaskTest(0);
        Reread();
        EXPECT_TRUE(NearRgb(Px(0, 0), frames[f].left ? 0xff0000 : 0x0000ff));
        EXPECT_TRUE(NearRgb(Px(1, 0), frames[f].right ? 0xff0000 : 0x0000ff));
        EXPECT_TRUE(NearRgb(Px(0, 1), frames[f].hole ? 0x0000ff : 0xff0000));
        KitPresent();
    }
}

// More masks in turn than the kit keeps, each set again and again: every
// frame shows its own mask's hole and no other's, also after a picture in
// some masks is released and another made in its place.
TEST_F(KitCoreTest, MasksSetInTurnEachShowTheirOwnHole) {
    int pic = FromPixels(2, 1, {0xff000000, 0});
    ASSERT_GT(pic, 0);
    constexpr int kMasks = 6;
    // Mask k: a hole at (10k, 0)-(10k + 4, 4) and, for even k, the picture at (100 + 10k, 0).
    const auto setMask = [&pic](int k) {
        KitMaskFillRectangle(0, 0, 1280, 720, 0);
        KitMaskFillRectangle(10 * k, 0, 10 * k + 4, 4, 1);
        if (k % 2 == 0) KitMaskDrawImage(100 + 10 * k, 0, pic);
    };
    const int order[] = {0, 1, 2, 0, 3, 4, 5, 1, 0, 5, 2, 2, 4, 0, 3, 1};
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            // Only the right pixel now: kept masks must not find the old picture.
            KitReleaseHandle(pic);
            pic = FromPixels(2, 1, {0, 0xff000000});
        }
        for (int k : order) {
            SCOPED_TRACE("round " + std::to_string(round) + " mask " + std::to_string(k));
            Fill(0, 0, 255);
            setMask(k);
            KitSetMaskTest(1);
            KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(255, 0, 0), 1);
            KitSetMaskTest(0);
            Reread();
            for (int m = 0; m < kMasks; ++m) {
                EXPECT_TRUE(NearRgb(Px(10 * m + 2, 2), m == k ? 0xff0000 : 0x0000ff)) << "hole of mask " << m;
                if (m % 2 != 0) continue;
                EXPECT_TRUE(NearRgb(Px(100 + 10 * m, 0), m == k && round == 0 ? 0xff0000 : 0x0000ff)) << "picture of mask " << m;
                EXPECT_TRUE(NearRgb(Px(101 + 10 * m, 0), m == k && round == 1 ? 0xff0000 : 0x0000ff)) << "picture of mask " << m;
            }
            KitPresent();
        }
    }
}

// A mask readied ahead is kept: the frame that sets it again, after another
// mask, takes it instead of making it, and lets the same pixels through.
TEST_F(KitCoreTest, AMaskReadiedAheadIsTakenWhenSetAgain) {
    const int pic = FromPixels(2, 1, {0xff000000, 0});
    ASSERT_GT(pic, 0);
    const auto setHole = [pic] {
        KitMaskFillRectangle(0, 0, 1280, 720, 1);
        KitMaskFillRectangle(0, 0, 4, 4, 0);
        KitMaskDrawImage(0, 0, pic);
    };
    setHole();
    ASSERT_EQ(KitReadyMask(), 0);
    KitSetMaskTest(0);
    const std::size_t readied = kit::MasksMade();
    // Another mask in between, drawn under.
    KitMaskFillRectangle(0, 0, 1280, 720, 0);
    KitSetMaskTest(1);
    KitDrawRectangle(0, 0, 10, 10, KitMakeColor(0, 255, 0), 1);
    KitSetMaskTest(0);
    EXPECT_EQ(kit::MasksMade(), readied + 1);
    Fill(0, 0, 255);
    setHole();
    KitSetMaskTest(1);
    KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(255, 0, 0), 1);
    KitSetMaskTest(0);
    EXPECT_EQ(kit::MasksMade(), readied + 1) << "taken from the kept masks";
    Reread();
    EXPECT_TRUE(NearRgb(Px(0, 0), 0xff0000));   // the picture's opaque pixel
    EXPECT_TRUE(NearRgb(Px(1, 0), 0x0000ff));   // hidden
    EXPECT_TRUE(NearRgb(Px(2, 2), 0x0000ff));
    EXPECT_TRUE(NearRgb(Px(5, 5), 0xff0000));
}

TEST_F(KitCoreTest, MaskHoldsAcrossPresentAndSubtract) {
    Fill(200, 200, 200);
    KitMaskFillRectangle(0, 0, 10, 10, 0);
    KitSetMaskTest(1);
    KitSetBlendMode(KitBlendSub, 255);
    KitDrawRectangle(0, 0, 20, 20, KitMakeColor(100, 100, 100), 1);
    KitPresent();
    KitSetBlendMode(KitBlendNone, 255);
    KitDrawRectangle(0, 0, 20, 20, KitMakeColor(0, 0, 0), 0);
    Reread(); // reading back composes too
    EXPECT_TRUE(NearRgb(Px(5, 5), 0xc8c8c8));
    EXPECT_TRUE(NearRgb(Px(0, 0), 0xc8c8c8)); // the outline is hidden here
    EXPECT_TRUE(NearRgb(Px(15, 15), 0x646464));
    EXPECT_TRUE(NearRgb(Px(19, 15), 0x000000));
    KitSetMaskTest(0);
}

TEST_F(KitCoreTest, CaptureCopiesTheTargetOpaque) {
    Fill(10, 20, 30);
    KitDrawRectangle(100, 100, 110, 110, KitMakeColor(250, 0, 0), 1);
    int cap = KitCreateBlankImage(1280, 720);
    ASSERT_GT(cap, 0);
    EXPECT_EQ(KitCopyDrawTargetToImage(0, 0, 1280, 720, cap), 0);
    Fill(0, 255, 0);
    KitSetBlendMode(KitBlendAlpha, 255);
    EXPECT_EQ(KitDrawImage(0, 0, cap, 1), 0); // transparent draw: still fully covers
    Reread();
    EXPECT_TRUE(NearRgb(Px(105, 105), 0xfa0000));
    EXPECT_TRUE(NearRgb(Px(500, 500), 0x0a141e));
    // A part of the screen lands at the picture's top left.
    int part = KitCreateBlankImage(20, 20);
    EXPECT_EQ(KitCopyDrawTargetToImage(100, 100, 120, 120, part), 0);
    Fill(0, 0, 0);
    KitDrawImage(0, 0, part, 0);
    Reread();
    EXPECT_TRUE(NearRgb(Px(5, 5), 0xfa0000));
    EXPECT_TRUE(NearRgb(Px(15, 15), 0x0a141e));
}

// A screen picture faded over the target is read back once while it stays
// as it is; each way of drawing on it makes the next fade read it again.
TEST_F(KitCoreTest, FadedCaptureIsReadAgainOnlyOnceChanged) {
    int scr = KitCreateScreenImage(1280, 720, 0);
    ASSERT_GT(scr, 0);
    const auto paint = [&scr](int r, int g, int b) {
        KitSetDrawTarget(scr);
        Fill(r, g, b);
        KitSetDrawTarget(KitBackScreen);
    };
    const auto fade = [this, &scr](std::uint32_t want) {
        Fill(0, 0, 0);
        KitSetBlendMode(KitBlendAlpha, 128);
        KitDrawImageStretched(0, 0, 1280, 720, scr, 0);
        KitSetBlendMode(KitBlendNone, 255);
        Reread();
        EXPECT_TRUE(NearRgb(Px(640, 360), want)) << std::hex << Px(640, 360);
    };
    paint(200, 0, 0);
    const long before = KitReadBacksSinceStart();
    fade(0x640000);
    const long first = KitReadBacksSinceStart() - before;
    fade(0x640000);
    EXPECT_EQ(KitReadBacksSinceStart() - before - first, first - 1) << "the second fade reads the picture again";
    paint(0, 200, 0);
    fade(0x006400);
    // A copy of the back screen into it, and a blur, change it too.
    Fill(0, 0, 200);
    KitCopyDrawTargetToImage(0, 0, 1280, 720, scr);
    fade(0x000064);
    // Let go: a new screen picture at the same place starts cleared.
    KitReleaseHandle(scr);
    scr = KitCreateScreenImage(1280, 720, 0);
    fade(0x000000);
    KitReleaseHandle(scr);
}

// Buffers made ahead change nothing drawn: the spare screen picture a
// capture takes starts clear, and a blur of it reads what was drawn.
TEST_F(KitCoreTest, PreparedFrameBuffersDrawAsFreshOnes) {
    ASSERT_EQ(KitPrepareFrameBuffers(), 0);
    Fill(10, 20, 30);
    const int cap = KitCreateBlankImage(1280, 720);
    ASSERT_GT(cap, 0);
    KitSetBlendMode(KitBlendAlpha, 255);
    KitDrawImage(0, 0, cap, 1);
    Reread();
    EXPECT_TRUE(NearRgb(Px(640, 360), 0x0a141e, 0));
    KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(200, 100, 50), 1);
    EXPECT_EQ(KitCopyDrawTargetToImage(0, 0, 1280, 720, cap), 0);
    EXPECT_EQ(KitBlurImage(cap, 8), 0);
    Fill(0, 0, 0);
    KitSetBlendMode(KitBlendNone, 255);
    KitDrawImage(0, 0, cap, 0);
    Reread();
    EXPECT_TRUE(NearRgb(Px(640, 360), 0xc86432, 1));
    KitReleaseHandle(cap);
}

// A dialog's backdrop may open over another's: the first two captures
// take screens made before play, each clear as a fresh one; only a third
// makes its own.
TEST_F(KitCoreTest, TwoCapturesTakeScreensPreparedBeforePlay) {
    ASSERT_EQ(KitPrepareFrameBuffers(), 0);
    ASSERT_EQ(KitPrepareFrameBuffers(), 0); // prepared once, however asked
    EXPECT_EQ(KitScreensMadeSinceStart(), 0);
    Fill(10, 20, 30);
    std::vector<int> caps;
    for (int i = 0; i < 3; ++i) {
        caps.push_back(KitCreateBlankImage(1280, 720));
        ASSERT_GT(caps.back(), 0);
        EXPECT_EQ(KitScreensMadeSinceStart(), i < 2 ? 0 : 1) << "capture " << i;
        KitSetBlendMode(KitBlendAlpha, 255);
        KitDrawImage(0, 0, caps.back(), 1);
        Reread();
        EXPECT_EQ(Px(640, 360), 0x0a141eu) << "capture " << i << " starts clear";
    }
    for (const int cap : caps) KitReleaseHandle(cap);
}

// Screens let go are kept for the next ones made, of either kind: each
// made again starts clear (transparent with alpha, else black), whatever
// the one before held.
TEST_F(KitCoreTest, ScreensMadeAgainStartClear) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<int> screens;
        for (const int alpha : {1, 0, 1, 0, 1}) {
            const int scr = KitCreateScreenImage(1280, 720, alpha);
            ASSERT_GT(scr, 0);
            screens.push_back(scr);
        }
        for (std::size_t i = 0; i < screens.size(); ++i) {
            ASSERT_EQ(KitSetDrawTarget(screens[i]), 0);
            Fill(0, 0, 255);
            KitSetDrawTarget(KitBackScreen);
            Fill(0, 255, 0);
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImage(0, 0, screens[i], 1);
            Reread();
            EXPECT_TRUE(NearRgb(Px(700, 400), 0x0000ff)) << "screen " << i << " drawn on";
        }
        for (const int scr : screens) KitReleaseHandle(scr);
        // Made again: nothing of the blue above shows.
        for (const int alpha : {1, 0, 1, 0}) {
            const int scr = KitCreateScreenImage(1280, 720, alpha);
            ASSERT_GT(scr, 0);
            Fill(0, 255, 0);
            KitSetBlendMode(KitBlendNone, 255);
            KitDrawImage(0, 0, scr, 1);
            Reread();
            EXPECT_TRUE(NearRgb(Px(700, 400), alpha ? 0x00ff00 : 0x000000)) << "alpha " << alpha;
            KitReleaseHandle(scr);
        }
    }
}

TEST_F(KitCoreTest, ScreenImageAsDrawTarget) {
    int scr = KitCreateScreenImage(64, 64, 1);
    ASSERT_GT(scr, 0);
    EXPECT_EQ(KitSetDrawTarget(scr), 0);
    KitDrawRectangle(0, 0, 32, 64, KitMakeColor(255, 255, 0), 1);
    EXPECT_EQ(KitDrawImage(0, 0, scr, 1), -1); // not onto itself
    KitSetDrawTarget(KitBackScreen);
    Fill(0, 0, 255);
    KitDrawImage(0, 0, scr, 1);
    Reread();
    EXPECT_TRUE(NearRgb(Px(10, 10), 0xffff00));
    EXPECT_TRUE(NearRgb(Px(40, 10), 0x0000ff)); // cleared transparent
    int pic = Solid(4, 4, 0xffffffff);
    EXPECT_EQ(KitSetDrawTarget(pic), -1);      // a loaded picture is not a target
    // Releasing the current target falls back to the back screen.
    KitSetDrawTarget(scr);
    KitReleaseHandle(scr);
    KitDrawRectangle(0, 0, 4, 4, KitMakeColor(1, 2, 3), 1);
    Reread();
    EXPECT_TRUE(NearRgb(Px(1, 1), 0x010203, 0));
}

TEST_F(KitCoreTest, RotationAboutPivotLandsOnExpectedPixels) {
    // 20x4 red bar with its pivot at (2, 2); quarter turn clockwise puts the bar below the pivot.
    int bar = Solid(20, 4, 0xffff0000);
    for (int mode : {KitBlendNone, KitBlendSub}) {
        SCOPED_TRACE(mode);
        Fill(mode == KitBlendSub ? 255 : 0, mode == KitBlendSub ? 255 : 0, mode == KitBlendSub ? 255 : 0);
        KitSetBlendMode(mode, 255);
        EXPECT_EQ(KitDrawImageRotatedAtPivot(100, 100, 2, 2, 1.0, std::acos(-1.0) / 2, bar, 1), 0);
        KitSetBlendMode(KitBlendNone, 255);
        std::uint32_t hit = mode == KitBlendSub ? 0x00ffff : 0xff0000;
        std::uint32_t miss = mode == KitBlendSub ? 0xffffff : 0x000000;
        Reread();
        EXPECT_TRUE(NearRgb(Px(99, 115), hit));
        EXPECT_TRUE(NearRgb(Px(100, 99), hit));
        EXPECT_TRUE(NearRgb(Px(115, 100), miss)); // where the unturned bar would be
        EXPECT_TRUE(NearRgb(Px(99, 118), miss));  // past the end (17 pixels after the pivot)
    }
    // Scale 2 doubles the reach; XY scales stretch one axis.
    Fill(0, 0, 0);
    KitDrawImageRotatedAtPivot(100, 100, 2, 2, 2.0, std::acos(-1.0) / 2, bar, 1);
    KitDrawImageRotatedAtPivotXY(600, 100, 0, 0, 3.0, 1.0, 0.0, bar, 1);
    Reread();
    EXPECT_TRUE(NearRgb(Px(99, 130), 0xff0000));
    EXPECT_TRUE(NearRgb(Px(659, 101), 0xff0000));
    EXPECT_TRUE(NearRgb(Px(661, 101), 0x000000));
    EXPECT_TRUE(NearRgb(Px(600, 105), 0x000000));
}

TEST_F(KitCoreTest, RotatedAboutCentre) {
    int bar = Solid(20, 4, 0xff00ff00);
    Fill(0, 0, 0);
    EXPECT_EQ(KitDrawImageRotated(200, 200, 1.0, std::acos(-1.0) / 2, bar, 1), 0);
    Reread();
    EXPECT_TRUE(NearRgb(Px(200, 191), 0x00ff00));
    EXPECT_TRUE(NearRgb(Px(200, 208), 0x00ff00));
    EXPECT_TRUE(NearRgb(Px(209, 200), 0x000000));
}

TEST_F(KitCoreTest, ReversedRectanglesFlip) {
    // 2x2: red | green on top, blue | white below.
    int pic = FromPixels(2, 2, {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff});
    Fill(0, 0, 0);
    KitDrawImageStretched(0, 0, 20, 20, pic, 0);       // as is
    KitDrawImageStretched(60, 0, 40, 20, pic, 0);      // mirrored left-right
    KitDrawImageStretched(80, 20, 100, 0, pic, 0);     // upside down
    KitDrawImagePartStretched(120, 0, 184, 64, 1, 1, 1, 1, pic, 1); // one pixel blown up
    Reread();
    EXPECT_TRUE(NearRgb(Px(2, 2), 0xff0000));
    EXPECT_TRUE(NearRgb(Px(17, 2), 0x00ff00));
    EXPECT_TRUE(NearRgb(Px(42, 2), 0x00ff00));
    EXPECT_TRUE(NearRgb(Px(57, 2), 0xff0000));
    EXPECT_TRUE(NearRgb(Px(82, 2), 0x0000ff));
    EXPECT_TRUE(NearRgb(Px(82, 17), 0xff0000));
    EXPECT_TRUE(NearRgb(Px(120, 0), 0xffffff));
    EXPECT_TRUE(NearRgb(Px(183, 63), 0xffffff));
    EXPECT_TRUE(NearRgb(Px(184, 63), 0x000000));
    EXPECT_EQ(KitDrawImagePartStretched(0, 0, 10, 10, 1, 1, 2, 2, pic, 1), -1); // source outside the picture
}

TEST_F(KitCoreTest, ClearAndPresent) {
    Fill(9, 9, 9);
    const int rect[4] = {10, 10, 20, 20};
    EXPECT_EQ(KitClearDrawTarget(rect), 0);
    Reread();
    EXPECT_TRUE(NearRgb(Px(15, 15), 0x000000, 0));
    EXPECT_TRUE(NearRgb(Px(25, 15), 0x090909, 0));
    EXPECT_EQ(KitClearDrawTarget(nullptr), 0);
    EXPECT_EQ(KitPresent(), 0);
    Reread();
    EXPECT_TRUE(NearRgb(Px(25, 15), 0x000000, 0));
}

} // namespace
