/*
 * Runs PaceFrame on the headless kit's clock: the first call returns without waiting, the second
 * waits one FramePeriodMs, and a frame that is 40 ms late is not made up, so a new period starts
 * from the late moment.
 */
#include <gtest/gtest.h>

#include "framework/spine.h"
#include "kit/kit.h"

namespace {

class FramePacing : public ::testing::Test {
protected:
    void SetUp() override {
        KitEnableHeadless(KitHeadlessOptions{});
        ASSERT_EQ(KitStartUp(), 0);
    }
    void TearDown() override { KitShutDown(); }
};

TEST_F(FramePacing, FirstFrameDoesNotWaitAndLateFramesAreNotMadeUp) {
    // Moves the clock to exactly 1000 ms whatever it read, e.g. by 880 if it read 120.
    KitAdvanceClock(1000 - KitNowMilliseconds(0));
    const int start = KitNowMilliseconds(0);
    int last = 0;
    PaceFrame(&last);
    EXPECT_EQ(KitNowMilliseconds(0), start);  // the first frame starts at once
    EXPECT_EQ(last, start);

    PaceFrame(&last);
    EXPECT_EQ(KitNowMilliseconds(0), start + FramePeriodMs);
    EXPECT_EQ(last, start + FramePeriodMs);

    KitAdvanceClock(40);  // a slow frame
    const int late = KitNowMilliseconds(0);
    PaceFrame(&last);
    EXPECT_EQ(KitNowMilliseconds(0), late);
    EXPECT_EQ(last, late);
    PaceFrame(&last);
    EXPECT_EQ(last, late + FramePeriodMs);
}

}  // namespace
