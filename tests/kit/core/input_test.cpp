// Input, clock, random numbers and the headless hooks.
#include "tests/kit/core_fixture.h"

#include <array>
#include <random>
#include <cstdlib>

namespace {

TEST_F(KitCoreTest, InjectedKeysReachTheKeyArray) {
    // Covers escape, return, a function key, both sides' modifiers, space, a letter, an arrow and
    // delete. Each must read up, then down after an injected press, then up again after the
    // release.
    const int codes[] = {KitKey::Escape, KitKey::Return, KitKey::F6, KitKey::LShift, KitKey::RControl,
                         KitKey::Space, KitKey::M, KitKey::Up, KitKey::Delete};
    for (int code : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(KitIsKeyDown(code), 0);
        KitInjectKey(code, true);
        EXPECT_EQ(KitIsKeyDown(code), 1);
        KitInjectKey(code, false);
        EXPECT_EQ(KitIsKeyDown(code), 0);
    }
    // Codes outside the key array read as up rather than failing.
    EXPECT_EQ(KitIsKeyDown(-1), 0);
    EXPECT_EQ(KitIsKeyDown(9999), 0);
}

// A press and its release between two frames: the next frame sees the
// button down once, the frame after sees it up.
TEST_F(KitCoreTest, TapBetweenFramesIsSeenForOneFrame) {
    // Each case names an input kind and which key, mouse button bit or pad bit it uses.
    enum Kind { Key, Mouse, Pad };
    const struct {
        Kind kind;
        int which;
    } cases[] = {{Key, KitKey::Return}, {Key, KitKey::X}, {Key, KitKey::Up}, {Mouse, 1}, {Mouse, 2},
                 {Pad, 0x10}, {Pad, 0x20}, {Pad, KitPad::Left}};
    // Reads a case as down from the key array, from the mouse button mask, or from pad 1's bits.
    auto down = [](Kind kind, int which) {
        if (kind == Key) return KitIsKeyDown(which) != 0;
        if (kind == Mouse) return (KitReadMouseButtons() & which) != 0;
        return (KitReadPadButtons(KitPad::InputPad1) & static_cast<KitPadBits>(which)) != 0;
    };
    auto inject = [](Kind kind, int which, bool d) {
        if (kind == Key) KitInjectKey(which, d);
        else if (kind == Mouse) KitInjectMouseButton(which, d);
        else KitInjectPadButton(which, d);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.which);
        // Press and release are both injected before the pump. The press must then hold for every
        // read in that frame, be gone after one KitPresent, and stay gone after the next.
        inject(c.kind, c.which, true);
        inject(c.kind, c.which, false);
        KitPumpMessages();
        EXPECT_TRUE(down(c.kind, c.which));
        EXPECT_TRUE(down(c.kind, c.which)); // the whole frame long
        KitPresent();
        EXPECT_FALSE(down(c.kind, c.which));
        KitPresent();
        EXPECT_FALSE(down(c.kind, c.which));
    }
    // A press the game has seen is released at once, and a tap whose press
    // came a frame earlier needs no extra frame.
    KitInjectKey(KitKey::Z, true);
    // Here the game has already seen Z's press in a presented frame, so its release clears the key
    // at once.
    KitPresent();
    KitInjectKey(KitKey::Z, false);
    EXPECT_EQ(KitIsKeyDown(KitKey::Z), 0);
}

// Real SDL events through the pump, press and release in one poll.
TEST_F(KitCoreTest, TapInsideOnePumpKeepsItsPress) {
    // Return's down and up and the left button's down and up are all queued before a single pump.
    // That frame must still show Return down and mouse mask 0x1, and the next frame, after a
    // present and a pump, shows both up.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    m.button.button = SDL_BUTTON_LEFT;
    SDL_PushEvent(&m);
    m.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&m);
    KitPumpMessages();
    EXPECT_EQ(KitIsKeyDown(KitKey::Return), 1);
    EXPECT_EQ(KitReadMouseButtons(), 0x1);
    KitPresent();
    KitPumpMessages();
    EXPECT_EQ(KitIsKeyDown(KitKey::Return), 0);
    EXPECT_EQ(KitReadMouseButtons(), 0);
}

TEST_F(KitCoreTest, RealKeyEventsGoThroughThePump) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_F6;
    SDL_PushEvent(&e);
    // The pump returns 0 while no quit has come.
    EXPECT_EQ(KitPumpMessages(), 0);
    EXPECT_EQ(KitIsKeyDown(KitKey::F6), 1);
}

TEST_F(KitCoreTest, KeyboardMergesIntoPadBits) {
    const struct {
        int key;
        KitPadBits bit;
    } cases[] = {
        {KitKey::Z, 0x10}, {KitKey::X, 0x20}, {KitKey::C, 0x40}, {KitKey::A, 0x80},
        {KitKey::S, 0x100}, {KitKey::D, 0x200}, {KitKey::Q, 0x400}, {KitKey::W, 0x800},
        {KitKey::Down, 0x1}, {KitKey::Left, 0x2}, {KitKey::Right, 0x4}, {KitKey::Up, 0x8},
    };
    // Z, X, C, A, S, D, Q and W give 0x10 up to 0x800, and the arrows give the low four bits (Down
    // 0x1, Left 0x2, Right 0x4, Up 0x8). InputKeyPad1 merges the keyboard in, while InputPad1
    // reads the pad alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        KitInjectKey(c.key, true);
        EXPECT_EQ(KitReadPadButtons(KitPad::InputKeyPad1), c.bit);
        EXPECT_EQ(KitReadPadButtons(KitPad::InputPad1), 0u); // the pad alone has no keyboard
        KitInjectKey(c.key, false);
    }
    KitInjectKey(KitKey::Z, true);
    KitInjectKey(KitKey::Up, true);
    // Z's 0x10 with Up's 0x8 gives 0x18. The arrows also move the merged stick: Up alone reads as
    // x 0, y -1000.
    EXPECT_EQ(KitReadPadButtons(KitPad::InputKeyPad1), 0x18u);
    int x = 5, y = 5;
    KitReadPadStick(&x, &y, KitPad::InputKeyPad1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -1000);
    EXPECT_EQ(KitReadPadHat(KitPad::InputPad1, 0), -1); // no pad: centred
}

// SDL's virtual controller: buttons a b x y back guide start ls rs lb rb up down left right.
TEST_F(KitCoreTest, FirstPadButtonsStickAndHat) {
    // A virtual controller with 6 axes, 15 buttons and no hats. The test is skipped where SDL
    // cannot attach one.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    if (index < 0) GTEST_SKIP() << "no virtual pads here";
    KitPumpMessages(); // the kit opens the pad that was plugged in
    SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(joy, nullptr);
    auto press = [&](std::initializer_list<int> buttons) {
        // Every button is cleared before the wanted ones are set, and then the pump runs, so each
        // case stands alone.
        for (int b = 0; b < 15; ++b) SDL_JoystickSetVirtualButton(joy, b, 0);
        for (int b : buttons) SDL_JoystickSetVirtualButton(joy, b, 1);
        KitPumpMessages();
    };
    const struct {
        int sdlButton;
        KitPadBits bit;
    } buttons[] = {{0, 0x10}, {1, 0x20}, {2, 0x40}, {3, 0x80}, {9, 0x100}, {10, 0x200}, {4, 0x400}, {6, 0x800},
                   {12, KitPad::Down}, {13, KitPad::Left}, {14, KitPad::Right}, {11, KitPad::Up}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.sdlButton);
        press({b.sdlButton});
        EXPECT_EQ(KitReadPadButtons(KitPad::InputPad1), b.bit);
        EXPECT_EQ(KitReadPadButtons(KitPad::InputKeyPad1), b.bit);
    }
    const struct {
        std::initializer_list<int> dpad;
        int angle;
    } hats[] = {{{}, -1}, {{11}, 0}, {{11, 14}, 4500}, {{14}, 9000}, {{12}, 18000}, {{12, 13}, 22500}, {{13}, 27000}};
    for (const auto& h : hats) {
        press(h.dpad);
        EXPECT_EQ(KitReadPadHat(KitPad::InputPad1, 0), h.angle);
    }
    const struct {
        int axis, want;
    } sticks[] = {{0, 0}, {4000, 0}, {-4000, 0}, {-20000, -610}, {32767, 1000}, {-32768, -1000}};
    for (const auto& st : sticks) {
        SCOPED_TRACE(st.axis);
        SDL_JoystickSetVirtualAxis(joy, 0, static_cast<Sint16>(st.axis));
        SDL_JoystickSetVirtualAxis(joy, 1, static_cast<Sint16>(st.axis));
        KitPumpMessages();
        int x = 9, y = 9;
        KitReadPadStick(&x, &y, KitPad::InputKeyPad1);
        EXPECT_EQ(x, st.want);
        EXPECT_EQ(y, st.want);
    }
    // Button 0 is held when the pad is unplugged. After the detach and a pump, the bits must read
    // 0 and the hat -1, so no held state survives.
    press({0});
    SDL_JoystickDetachVirtual(index);
    KitPumpMessages();
    EXPECT_EQ(KitReadPadButtons(KitPad::InputPad1), 0u); // unplugged
    EXPECT_EQ(KitReadPadHat(KitPad::InputPad1, 0), -1);
}

TEST_F(KitCoreTest, MousePositionButtonsAndWheel) {
    KitInjectMouseMove(640, 360);
    int x = 0, y = 0;
    KitGetMousePosition(&x, &y);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 360);
    KitInjectMouseButton(1, true);
    // Each mouse button sets its own bit: button 1 is 0x1 and button 2 is 0x2.
    EXPECT_EQ(KitReadMouseButtons(), 0x1);
    KitInjectMouseButton(2, true);
    EXPECT_EQ(KitReadMouseButtons(), 0x3);
    KitInjectMouseButton(1, false);
    EXPECT_EQ(KitReadMouseButtons(), 0x2);
    KitInjectMouseWheel(2);
    KitInjectMouseWheel(-1);
    // The wheel steps add up (2 - 1 = 1). Reading with 0 leaves the sum in place; reading with 1
    // returns it and clears it.
    EXPECT_EQ(KitReadMouseWheel(0), 1); // kept
    EXPECT_EQ(KitReadMouseWheel(1), 1); // then cleared
    EXPECT_EQ(KitReadMouseWheel(1), 0);
}

TEST_F(KitCoreTest, MouseMapsThroughTheLetterbox) {
    // A window twice as wide as tall: the picture sits in the middle.
    SDL_SetWindowSize(kit::Window(), 2560, 1080);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(kit::Window(), &ww, &wh);
    if (ww != 2560 || wh != 1080) GTEST_SKIP() << "this video driver cannot resize";
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 320 + 960; // 1920 wide, 320 each side
    e.motion.y = 540;
    SDL_PushEvent(&e);
    KitPumpMessages();
    int x = 0, y = 0;
    KitGetMousePosition(&x, &y);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 360);
    e.motion.x = 100; // left of the picture
    SDL_PushEvent(&e);
    KitPumpMessages();
    KitGetMousePosition(&x, &y);
    EXPECT_LT(x, 0);
    // An injected move is stored as game coordinates, not passed through the letterbox.
    KitInjectMouseMove(1000, 700);
    KitGetMousePosition(&x, &y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 700);
}

TEST_F(KitCoreTest, QuitEndsThePump) {
    EXPECT_EQ(KitPumpMessages(), 0);
    KitInjectQuit();
    // Once a quit has come, every later pump returns -1 until the kit is restarted.
    EXPECT_EQ(KitPumpMessages(), -1);
    EXPECT_EQ(KitPumpMessages(), -1);
    KitShutDown();
    ASSERT_EQ(KitStartUp(), 0);
    EXPECT_EQ(KitPumpMessages(), 0); // a new start forgets it
}

TEST_F(KitCoreTest, PresentHookSeesFrameCountsAndCanInject) {
    std::vector<int> seen;
    // The hook gets the frame count of each present, starting at 0. A key injected from it at
    // frame 1 is still down after the third present.
    KitSetPresentHook([&](int frame) {
        seen.push_back(frame);
        if (frame == 1) KitInjectKey(KitKey::Return, true);
    });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(KitPresent(), 0);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), seen);
    EXPECT_EQ(KitIsKeyDown(KitKey::Return), 1);
    EXPECT_EQ(KitIsWindowActive(), 1);
    EXPECT_EQ(KitPendingLoadCount(), 0);
}

TEST_F(KitCoreTest, InjectedTextReachesListenersWhole) {
    std::string got;
    // SDL_TEXTINPUT carries a fixed-size text buffer, so text this long must come in over several
    // events. The listener appends them, and the joined UTF-8 must convert back to the injected
    // UTF-16, surrogate pair included.
    int id = kit::AddEventListener([&](const SDL_Event& e) {
        if (e.type == SDL_TEXTINPUT) got += e.text.text;
    });
    std::u16string text = u"Galvorne \u30ac\u30eb\u30f4\u30a9\u30eb\u30cd \U0001F600 and a long tail of words";
    KitInjectText(text);
    kit::RemoveEventListener(id);
    EXPECT_EQ(kit::Utf8ToUtf16(got), text);
    KitInjectText(u"x");
    EXPECT_EQ(kit::Utf8ToUtf16(got), text); // removed listeners hear nothing
}

TEST_F(KitCoreTest, VirtualClockMovesOnlyWhenTold) {
    int t0 = KitNowMilliseconds();
    // The clock stands still unless it is advanced. KitWaitUntil moves it forward to the target
    // but never back.
    EXPECT_EQ(KitNowMilliseconds(), t0);
    KitAdvanceClock(17);
    EXPECT_EQ(KitNowMilliseconds(), t0 + 17);
    KitWaitUntil(t0 + 100);
    EXPECT_EQ(KitNowMilliseconds(), t0 + 100);
    KitWaitUntil(t0 + 50); // never backwards
    EXPECT_EQ(KitNowMilliseconds(), t0 + 100);
}

// On the virtual clock the date is a fixed day moved on by the clock, so
// a replay's saves are the same bytes whenever it runs.
TEST_F(KitCoreTest, VirtualClockGivesAFixedDate) {
    const auto date = [] {
        const KitDateTime d = KitLocalTime();
        return std::array{d.year, d.month, d.day, d.hour, d.minute};
    };
    // The clock must start below one minute so the date shows minute 0. Waiting until ((24 × 60 +
    // 61) × 60 + 30) × 1000 ms moves it one day, 61 minutes and 30 seconds, which is the next day
    // at 01:01.
    ASSERT_LT(KitNowMilliseconds(), 60000);
    EXPECT_EQ(date(), (std::array{2026, 1, 1, 0, 0}));
    KitWaitUntil(((24 * 60 + 61) * 60 + 30) * 1000);
    EXPECT_EQ(date(), (std::array{2026, 1, 2, 1, 1}));
}

TEST(KitRandom, MatchesMt19937) {
    std::mt19937 raw(5489u);
    // The raw engine at seed 5489 must give these three standard first outputs.
    EXPECT_EQ(raw(), 3499211612u);
    EXPECT_EQ(raw(), 581869302u);
    EXPECT_EQ(raw(), 3890346734u);
    const struct {
        int n;
        int want[5];
    } cases[] = {{99, {81, 13, 90, 83, 12}}, {100, {82, 13, 91, 84, 12}}, {9, {8, 1, 9, 8, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        KitSeedRandom(5489u);
        for (int w : c.want) EXPECT_EQ(KitRandom(c.n), w);
    }
    KitSeedRandom(5489u);
    // n = 0 and negative n give 0, and the largest int range never gives a negative result.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(KitRandom(0), 0);
    EXPECT_EQ(KitRandom(-3), 0);
    KitSeedRandom(1u);
    for (int i = 0; i < 1000; ++i) {
        int r = KitRandom(2147483647);
        EXPECT_GE(r, 0);
    }
}

TEST(KitRandom, HeadlessStartUsesTheGivenSeed) {
    KitHeadlessOptions options;
    options.seed = 5489u;
    KitEnableHeadless(options);
    ASSERT_EQ(KitStartUp(), 0);
    // A headless start with seed 5489 must draw the same 81 and 13 as seeding directly.
    EXPECT_EQ(KitRandom(99), 81);
    EXPECT_EQ(KitRandom(99), 13);
    KitShutDown();
}

// A normal start must not seed from a clock that restarts with the program:
// every launch would then replay one of a handful of sequences.
TEST(KitRandom, NormalStartSeedDiffersFromLaunchTicks) {
    if (KitIsHeadless()) GTEST_SKIP() << "headless was switched on earlier in this process";
    // Dummy drivers allow a normal, non-headless start with no screen or sound device.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(KitStartUp(), 0);
    int drawn[3];
    for (int& d : drawn) d = KitRandom(2147483647);
    KitShutDown();
    // Every seed a tick count could give in the first 30 seconds.
    for (std::uint32_t seed = 0; seed < 30000; ++seed) {
        KitSeedRandom(seed);
        if (KitRandom(2147483647) != drawn[0]) continue;
        bool same = KitRandom(2147483647) == drawn[1] && KitRandom(2147483647) == drawn[2];
        EXPECT_FALSE(same) << "seeded with " << seed;
    }
}

} // namespace
