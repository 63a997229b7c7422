// The frame shown blurred as it stood under its overlays: the rows they
// drew over in the frame before are kept as they stood before they drew,
// and put back before the blur; where they cannot be, the kit says so.
#include "tests/kit/core_fixture.h"

#include <string>

namespace {

// What a frame's overlays draw: a band blended over rows y1..y2 and a
// turned picture in them (drawn on the CPU), or nothing when y1 == y2.
struct Rows {
    int y1 = 0, y2 = 0;
};

class KitOverlaysTest : public KitCoreTest {
public:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KitCoreTest::SetUp());
        std::vector<std::uint32_t> sky(1280 * 720);
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x)
                sky[static_cast<std::size_t>(y) * 1280 + x] =
                    0xff000000u | static_cast<std::uint32_t>(x * 7 % 256) << 16 | static_cast<std::uint32_t>(y % 256) << 8 | 90;
        sky_ = FromPixels(1280, 720, std::move(sky));
        mark_ = Solid(60, 20, 0xffe0d040u);
    }

    // The scene under the overlays, a little different each frame.
    void DrawScene(int frame) {
        KitClearDrawTarget(nullptr);
        KitSetBlendMode(KitBlendNone, 0);
        KitDrawImage(0, 0, sky_, 0);
        KitDrawRectangle(100 + 40 * frame, 0, 300 + 40 * frame, 720, KitMakeColor(30, 200, 120), 1);
    }
    void DrawOverlay(const Rows& rows) {
        if (rows.y1 == rows.y2) return;
        KitSetBlendMode(KitBlendAlpha, 180);
        KitDrawRectangle(0, rows.y1, 1280, rows.y2, KitMakeColor(250, 250, 250), 1);
        KitDrawImageRotated(640, (rows.y1 + rows.y2) / 2, 1.0, 0.3, mark_, 1);
        KitSetBlendMode(KitBlendNone, 0);
    }
    // A frame drawn and shown with its overlays marked off; `under` (when
    // given) gets the screen as it stood before they drew.
    void Frame(int frame, const std::vector<Rows>& overlays, int under = 0) {
        DrawScene(frame);
        if (under > 0) {
            ASSERT_EQ(KitCopyDrawTargetToImage(0, 0, 1280, 720, under), 0);
        }
        KitBeginOverlayDraws();
        for (const Rows& rows : overlays) DrawOverlay(rows);
        KitEndOverlayDraws();
        ASSERT_EQ(KitPresent(), 0);
    }
    std::vector<std::uint32_t> Shown(int image) {
        KitClearDrawTarget(nullptr);
        KitSetBlendMode(KitBlendNone, 0);
        KitDrawImage(0, 0, image, 0);
        std::vector<std::uint32_t> px;
        EXPECT_TRUE(KitReadBackScreen(px));
        return px;
    }

private:
    int sky_ = 0, mark_ = 0;
};

TEST_F(KitOverlaysTest, TheShownFrameIsBlurredAsItStoodUnderItsOverlays) {
    const Rows none{}, top{0, 40}, guide{548, 610};
    // The overlays of the frame before and of the frame shown.
    const struct Case {
        const char* what;
        std::vector<Rows> before, shown;
    } cases[] = {
        {"no overlay", {none}, {none}},
        {"a band along the top", {top}, {top}},
        {"two bands apart", {top, guide}, {top, guide}},
        {"a band drawn over fewer rows than before", {{540, 620}}, {{560, 600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int capture = KitCreateScreenImage(1280, 720, 0), under = KitCreateScreenImage(1280, 720, 0),
                  raw = KitCreateScreenImage(1280, 720, 0);
        Frame(0, c.before);
        Frame(1, c.shown, under);
        DrawScene(2);
        ASSERT_EQ(KitShownFrameUnderOverlays(), 1);
        ASSERT_EQ(KitBlurShownFrameToImage(capture, 6), 0);
        ASSERT_EQ(KitCopyShownFrameToImage(raw), 0);
        ASSERT_EQ(KitBlurImage(under, 6), 0);
        ASSERT_EQ(KitBlurImage(raw, 6), 0);
        const std::vector<std::uint32_t> got = Shown(capture);
        EXPECT_TRUE(got == Shown(under)) << "not the frame under its overlays";
        if (c.shown.front().y1 != c.shown.front().y2) {
            EXPECT_FALSE(got == Shown(raw)) << "the overlays drew nothing";
        }
        for (int h : {capture, under, raw}) KitReleaseHandle(h);
        KitPresent();
    }
}

// Where the rows under the overlays were not kept, or were drawn over after
// them, the frame shown cannot be had without them: the caller must take
// the screen drawn so far instead.
TEST_F(KitOverlaysTest, OverlaysBeyondTheRowsKeptLeaveTheFrameShownUnknown) {
    const Rows top{0, 40}, middle{300, 340};
    const struct Case {
        const char* what;
        void (*shown)(KitOverlaysTest&);
    } cases[] = {
        {"first drawn in this frame", [](KitOverlaysTest& t) {
             t.Frame(1, {{300, 340}});
         }},
        {"drawn in other rows than in the frame before", [](KitOverlaysTest& t) {
             t.Frame(1, {{600, 640}});
         }},
        {"a row kept drawn over after the overlays", [](KitOverlaysTest& t) {
             t.DrawScene(1);
             KitBeginOverlayDraws();
             t.DrawOverlay(Rows{0, 40});
             KitEndOverlayDraws();
             KitDrawRectangle(500, 30, 600, 60, KitMakeColor(1, 2, 3), 1);
             ASSERT_EQ(KitPresent(), 0);
         }},
        {"not marked off", [](KitOverlaysTest& t) {
             t.DrawScene(1);
             t.DrawOverlay(Rows{0, 40});
             ASSERT_EQ(KitPresent(), 0);
         }},
        {"the next frame's overlays begun, keeping their own rows", [](KitOverlaysTest& t) {
             t.Frame(1, {{0, 40}});
             t.DrawScene(2);
             KitBeginOverlayDraws();
         }},
        {"over most of the screen", [](KitOverlaysTest& t) {
             t.Frame(1, {{0, 700}});
             t.Frame(2, {{0, 700}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame(0, {c.shown == cases[0].shown ? Rows{} : top});
        c.shown(*this);
        EXPECT_EQ(KitShownFrameUnderOverlays(), 0);
        const int capture = KitCreateScreenImage(1280, 720, 0);
        EXPECT_EQ(KitBlurShownFrameToImage(capture, 6), -1);
        KitReleaseHandle(capture);
        // Marked frames in the same rows bring it back.
        Frame(3, {middle});
        Frame(4, {middle});
        EXPECT_EQ(KitShownFrameUnderOverlays(), 1);
    }
}

} // namespace
