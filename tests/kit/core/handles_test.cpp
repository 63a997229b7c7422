// Handle lifetimes: sub-images, stale and foreign handles, restarts.
#include "tests/kit/core_fixture.h"

namespace {

// Counts its own live instances through the shared int: the constructor raises it and the
// destructor lowers it, so a test can see when the kit destroys a registered object.
struct Dummy : kit::HandleObject {
    explicit Dummy(int* alive) : alive_(alive) { ++*alive_; }
    ~Dummy() override { --*alive_; }
    int* alive_;
};

TEST_F(KitCoreTest, SubImageOutlivesItsParent) {
    int sheet = FromPixels(2, 1, {0xffff0000, 0xff00ff00});
    // The sub-image is column 1 of the two-pixel sheet, the green 0xff00ff00. After the sheet is
    // released, drawing the sub-image stretched to 8x8 must still give green at (4,4), and its
    // size must still read 1x1.
    int right = KitCreateSubImage(1, 0, 1, 1, sheet);
    ASSERT_GT(right, 0);
    EXPECT_EQ(KitReleaseHandle(sheet), 0);
    Fill(0, 0, 0);
    EXPECT_EQ(KitDrawImageStretched(0, 0, 8, 8, right, 0), 0);
    Reread();
    EXPECT_TRUE(NearRgb(Px(4, 4), 0x00ff00, 0));
    int w = 0, h = 0;
    EXPECT_EQ(KitQueryImageSize(right, &w, &h), 0);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
}

TEST_F(KitCoreTest, SubImageOutsideTheParentIsRefused) {
    int sheet = Solid(4, 4, 0xffffffff);
    // Refused with -1: x 2 plus width 3 passes the sheet's width of 4, a negative x, a zero width,
    // and the non-handle -1. Only the full 4x4 rectangle is accepted.
    EXPECT_EQ(KitCreateSubImage(2, 2, 3, 1, sheet), -1);
    EXPECT_EQ(KitCreateSubImage(-1, 0, 1, 1, sheet), -1);
    EXPECT_EQ(KitCreateSubImage(0, 0, 0, 1, sheet), -1);
    EXPECT_EQ(KitCreateSubImage(0, 0, 1, 1, -1), -1);
    EXPECT_GT(KitCreateSubImage(0, 0, 4, 4, sheet), 0);
}

TEST_F(KitCoreTest, BadReleasesAreHarmless) {
    int pic = Solid(2, 2, 0xffffffff);
    EXPECT_EQ(KitReleaseHandle(pic), 0);
    // A second release of the same handle fails, as do 0, -1 and a number never handed out.
    EXPECT_EQ(KitReleaseHandle(pic), -1); // twice
    EXPECT_EQ(KitReleaseHandle(0), -1);
    EXPECT_EQ(KitReleaseHandle(-1), -1);
    EXPECT_EQ(KitReleaseHandle(123456), -1);
    // The slot is reused, but the old handle stays dead.
    int again = Solid(2, 2, 0xffffffff);
    ASSERT_GT(again, 0);
    // The new image must get a different handle number even if the slot behind it is reused, so
    // every call through the old number keeps failing while the new one works.
    EXPECT_NE(again, pic);
    EXPECT_EQ(KitQueryImageSize(pic, nullptr, nullptr), -1);
    EXPECT_EQ(KitDrawImage(0, 0, pic, 1), -1);
    EXPECT_EQ(KitReleaseHandle(pic), -1);
    EXPECT_EQ(KitQueryImageSize(again, nullptr, nullptr), 0);
}

TEST_F(KitCoreTest, DrawingBadHandlesDrawsNothing) {
    // Fill the target with 7,7,7 first, so the unchanged pixel at (0,0) afterwards shows that each
    // failed draw left the target alone.
    Fill(7, 7, 7);
    for (int h : {-1, 0, 99}) {
        EXPECT_EQ(KitDrawImage(0, 0, h, 1), -1);
        EXPECT_EQ(KitDrawImageStretched(0, 0, 50, 50, h, 1), -1);
        EXPECT_EQ(KitDrawImageRotated(20, 20, 1.0, 0.5, h, 1), -1);
        EXPECT_EQ(KitDrawImageRotatedAtPivot(20, 20, 0, 0, 1.0, 0.5, h, 1), -1);
        EXPECT_EQ(KitMaskDrawImage(0, 0, h), -1);
    }
    Reread();
    EXPECT_TRUE(NearRgb(Px(0, 0), 0x070707, 0));
}

TEST_F(KitCoreTest, OtherKindsAreRefusedByImageCalls) {
    int alive = 0;
    // A handle registered as Sound or Font is refused by the image calls, and LookupHandle gives
    // null when asked for the wrong kind.
    int sound = kit::RegisterHandle(kit::HandleKind::Sound, std::make_unique<Dummy>(&alive));
    int font = kit::RegisterHandle(kit::HandleKind::Font, std::make_unique<Dummy>(&alive));
    ASSERT_GT(sound, 0);
    ASSERT_GT(font, 0);
    EXPECT_EQ(KitDrawImage(0, 0, sound, 1), -1);
    EXPECT_EQ(KitQueryImageSize(font, nullptr, nullptr), -1);
    EXPECT_EQ(KitCreateSubImage(0, 0, 1, 1, font), -1);
    EXPECT_EQ(kit::LookupHandle(sound, kit::HandleKind::Font), nullptr);
    EXPECT_NE(kit::LookupHandle(sound, kit::HandleKind::Sound), nullptr);
    // The generic release frees any kind; shut-down frees the rest.
    EXPECT_EQ(KitReleaseHandle(sound), 0);
    // After the sound's release only the font's Dummy is left alive; KitShutDown destroys it, and
    // the kit is then started again.
    EXPECT_EQ(alive, 1);
    KitShutDown();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(KitStartUp(), 0);
}

TEST_F(KitCoreTest, RestartRefusesOldHandlesAndRunsShutDownHooks) {
    int pic = Solid(2, 2, 0xffffffff);
    std::vector<int> order;
    kit::AtShutDown([&] { order.push_back(1); });
    kit::AtShutDown([&] { order.push_back(2); });
    EXPECT_EQ(KitShutDown(), 0);
    // Shut-down hooks run in the reverse of their registration order: 2 first, then 1.
    EXPECT_EQ((std::vector<int>{2, 1}), order);
    // While the kit is stopped, drawing and clearing fail. After a restart the old handle stays
    // invalid, LiveHandleCount for HandleKind::None reads zero, and the hooks do not run again.
    EXPECT_EQ(KitDrawImage(0, 0, pic, 1), -1); // stopped kit
    EXPECT_EQ(KitClearDrawTarget(nullptr), -1);
    ASSERT_EQ(KitStartUp(), 0);
    EXPECT_EQ(KitQueryImageSize(pic, nullptr, nullptr), -1);
    EXPECT_EQ(kit::LiveHandleCount(kit::HandleKind::None), 0);
    EXPECT_EQ(KitClearDrawTarget(nullptr), 0);
    EXPECT_EQ(order.size(), 2u); // hooks ran once only
}

} // namespace
