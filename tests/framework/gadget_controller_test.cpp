// Input codes frame by frame, from injected keyboard and mouse events.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "framework/gadget_controller.h"
#include "framework/manager_file.h"
#include "kit/kit.h"

namespace {

using Codes = std::vector<int>;

class Controller : public ::testing::Test {
protected:
    // Each test gets a fresh kit and a ManagerFile holding default system settings; pad.file
    // points at it before initResource runs, and cases inside one test call initResource again to
    // start over.
    void SetUp() override {
        KitEnableHeadless(KitHeadlessOptions{});
        ASSERT_EQ(KitStartUp(), 0);
        file = std::make_unique<ManagerFile>();
        file->systemSave.ClearSystemSave();
        file->systemSave.SetSystemDefaults();
        pad.file = file.get();
        pad.initResource();
    }
    void TearDown() override { KitShutDown(); }

    // One frame: the events, the poll at the end of the frame, then the
    // codes of the next frame; the frame ends with its picture shown.
    Codes Frame() {
        KitPumpMessages();
        pad.Poll();
        pad.BuildCodes();
        Codes codes(pad.codes.begin(), pad.codes.end());
        KitPresent();
        return codes;
    }
    // Frames (1-based) whose codes hold the code, over n frames.
    std::vector<int> FramesWith(int code, int n) {
        std::vector<int> frames;
        // Frames count from 1 at this call, not from the start of the test, and the break lists a
        // frame only once even if its code appears twice in it.
        for (int f = 1; f <= n; ++f) {
            const Codes codes = Frame();
            for (int c : codes)
                if (c == code) {
                    frames.push_back(f);
                    break;
                }
        }
        return frames;
    }

    // Declared before pad, so it is destroyed after pad, which holds a raw pointer to it.
    std::unique_ptr<ManagerFile> file;
    GadgetController pad;
};

// The key is pressed before the first frame: the code shows on the press and then every ninth
// frame, so 30 frames give 1, 10, 19 and 28.
TEST_F(Controller, HeldDirectionRepeatsEveryNinthFrame) {
    KitInjectKey(KitKey::Down, true);
    EXPECT_EQ(FramesWith(InputCode::Down, 30), (std::vector<int>{1, 10, 19, 28}));
}

// FramesWith restarts its count, so its frame 9 is the tenth frame overall: Left shows nine frames
// after Up, even though Up was let go at once.
TEST_F(Controller, SecondDirectionWaitsForTheLock) {
    KitInjectKey(KitKey::Up, true);
    EXPECT_EQ(Frame(), Codes{InputCode::Up});
    KitInjectKey(KitKey::Up, false);
    KitInjectKey(KitKey::Left, true);
    std::vector<int> frames = FramesWith(InputCode::Left, 12);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), 9);  // the lock set in frame 1 runs out
}

TEST_F(Controller, DiagonalSwitchPicksTheDirection) {
    // Each pass sets switch 1, re-inits the pad and clears dirLock so no lock left from the last
    // pass delays it; then every code over 20 frames must be the one direction the switch picks.
    for (const auto& [switchOn, expected] : {std::pair{0, InputCode::Right}, std::pair{1, InputCode::Up}}) {
        file->systemSave.switches[1] = static_cast<std::uint8_t>(switchOn);
        pad.initResource();
        pad.dirLock = 0;
        KitInjectKey(KitKey::Up, true);
        KitInjectKey(KitKey::Right, true);
        for (int f = 0; f < 20; ++f)
            for (int c : Frame()) EXPECT_EQ(c, expected) << "switch " << switchOn;
        KitInjectKey(KitKey::Up, false);
        KitInjectKey(KitKey::Right, false);
        // Two frames with nothing held, so the next pass starts from released keys.
        Frame();
        Frame();
    }
}

// With Z held, Decide comes on frame 1, next on frame 17, 18 or 19, then exactly every 12 frames,
// e.g. 17, 29, 41, 53.
TEST_F(Controller, DecideButtonHeldRepeatsThroughItsLock) {
    KitInjectKey(KitKey::Z, true);  // pad button 1, the default decide button
    const std::vector<int> frames = FramesWith(InputCode::Decide, 60);
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0], 1);
    EXPECT_GE(frames[1], 17);
    EXPECT_LE(frames[1], 19);
    for (std::size_t i = 2; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], 12);
}

// Return held spaces Decide differently from Z: every ten frames from the first.
TEST_F(Controller, ReturnHeldDecidesEveryTenthFrame) {
    KitInjectKey(KitKey::Return, true);
    EXPECT_EQ(FramesWith(InputCode::Decide, 30), (std::vector<int>{1, 11, 21}));
}

TEST_F(Controller, RightClickCancelsOnlyWhenShort) {
    const struct {
        int polls;
        bool cancels;
    } cases[] = {{1, true}, {14, true}, {15, false}, {40, false}};
    // Each case holds the right button for its number of polls: up to 14 the release gives Cancel,
    // from 15 on it gives none, and MouseRightDown comes once per press either way; holdRight is
    // reset and one frame runs first, so the count starts clean.
    for (const auto& c : cases) {
        pad.initResource();
        pad.holdRight = -1;
        Frame();
        KitInjectMouseButton(2, true);
        int downs = 0, cancels = 0;
        for (int f = 0; f < c.polls; ++f)
            for (int code : Frame()) downs += code == InputCode::MouseRightDown;
        KitInjectMouseButton(2, false);
        for (int code : Frame()) cancels += code == InputCode::Cancel;
        EXPECT_EQ(downs, 1) << c.polls;
        EXPECT_EQ(cancels, c.cancels ? 1 : 0) << c.polls;
        for (int f = 0; f < 20; ++f) Frame();  // let the hold count settle
    }
}

// A wheel step is injected on each of 9 frames, yet only 3 WheelUp codes come out: at most one in
// any three frames.
TEST_F(Controller, WheelCodesAreAtMostOneEveryThreeFrames) {
    int wheel = 0;
    for (int f = 0; f < 9; ++f) {
        KitInjectMouseWheel(1);
        for (int c : Frame()) wheel += c == InputCode::WheelUp;
    }
    EXPECT_EQ(wheel, 3);
}

// The left release and a wheel step land in the same frame, and that frame gives WheelDown alone.
TEST_F(Controller, LeftReleaseWithAWheelCodeIsNoDecide) {
    KitInjectMouseButton(1, true);
    EXPECT_EQ(Frame(), Codes{InputCode::MouseLeftDown});
    KitInjectMouseButton(1, false);
    KitInjectMouseWheel(-1);
    EXPECT_EQ(Frame(), Codes{InputCode::WheelDown});
}

// With inputLock at 25, Space held from the start gives nothing for 25 frames and then shows on
// the 26th without a new press.
TEST_F(Controller, InputLockSwallowsEverything) {
    pad.inputLock = 25;
    KitInjectKey(KitKey::Space, true);
    for (int f = 0; f < 25; ++f) EXPECT_TRUE(Frame().empty()) << f;
    EXPECT_EQ(Frame(), Codes{InputCode::Space});
}

// X stays held through all 60 locked frames, and frame 61 still reports it as both Cancel and
// Pad2.
TEST_F(Controller, PadLockIgnoresMergedKeysThenCountsANewPress) {
    pad.padLock = 60;
    KitInjectKey(KitKey::X, true);  // pad button 2, the default cancel button
    for (int f = 0; f < 60; ++f)
        for (int c : Frame()) EXPECT_NE(c, InputCode::Cancel) << f;
    const Codes after = Frame();
    EXPECT_NE(std::find(after.begin(), after.end(), InputCode::Cancel), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), InputCode::Pad2), after.end());
}

// Press and release both land before the frame reads them: the tap still
// gives its code once, as a slow press would.
TEST_F(Controller, TapInsideOneFrameCountsOnce) {
    enum Kind { Key, Mouse, Pad };
    const struct {
        Kind kind;
        int which;
        int code;
    } cases[] = {
        {Key, KitKey::Return, InputCode::Decide}, {Key, KitKey::Z, InputCode::Decide},
        {Key, KitKey::X, InputCode::Cancel},      {Key, KitKey::Down, InputCode::Down},
        {Mouse, 1, InputCode::Decide},            {Mouse, 1, InputCode::MouseLeftDown},
        {Mouse, 2, InputCode::Cancel},            {Pad, 0x10, InputCode::Decide},
        {Pad, 0x20, InputCode::Cancel},           {Pad, KitPad::Up, InputCode::Up},
    };
    // Before each case the pad is re-inited and 30 frames run; then the press and the release are
    // both injected before any frame reads them.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.which << " code " << c.code);
        pad.initResource();
        for (int f = 0; f < 30; ++f) Frame();  // every lock runs out
        for (bool down : {true, false}) {
            if (c.kind == Key) KitInjectKey(c.which, down);
            else if (c.kind == Mouse) KitInjectMouseButton(c.which, down);
            else KitInjectPadButton(c.which, down);
        }
        EXPECT_EQ(FramesWith(c.code, 20).size(), 1u);
        EXPECT_EQ(KitReadPadButtons(KitPad::InputKeyPad1), 0u);  // released for good
        EXPECT_EQ(KitReadMouseButtons(), 0);
    }
}

// ButtonMask follows file->systemSave as it changes: the option set after initResource is seen
// without initialising again.
TEST_F(Controller, ButtonMaskFollowsTheConfiguration) {
    EXPECT_EQ(pad.ButtonMask(LogicalButton::Decide), 0x10);
    EXPECT_EQ(pad.ButtonMask(LogicalButton::Cancel), 0x20);
    EXPECT_EQ(pad.ButtonMask(LogicalButton::Alt2), 0x800);
    EXPECT_EQ(pad.ButtonMask(LogicalButton::PadUp), 0x8);
    file->systemSave.options[LogicalButton::Decide] = 8;
    EXPECT_EQ(pad.ButtonMask(LogicalButton::Decide), -1);
    EXPECT_EQ(pad.ButtonMask(5), -1);
}

// The hat value reads as hundredths of a degree clockwise from up, with -1 for none; 4500 and
// 22500 hold two directions, and 35000 counts as up alone. held is ordered up, right, down, left.
TEST(HatDirections, Sectors) {
    const struct {
        int hat;
        bool up, right, down, left;
    } cases[] = {
        {-1, false, false, false, false}, {0, true, false, false, false},
        {35000, true, false, false, false}, {4500, true, true, false, false},
        {9000, false, true, false, false},  {18000, false, false, true, false},
        {22500, false, false, true, true},  {27000, false, false, false, true},
    };
    for (const auto& c : cases) {
        bool held[4];
        GadgetController::HatDirections(c.hat, held);
        EXPECT_EQ(held[0], c.up) << c.hat;
        EXPECT_EQ(held[1], c.right) << c.hat;
        EXPECT_EQ(held[2], c.down) << c.hat;
        EXPECT_EQ(held[3], c.left) << c.hat;
    }
}

}  // namespace
