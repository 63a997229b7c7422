// The program's spine played headless: start-up lines, logo, restart, mute,
// a start with no threads.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "framework/save_blocks.h"
#include "framework/spine.h"
#include "kit/kit.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"

#if defined(__SANITIZE_ADDRESS__)
#define SPINE_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPINE_TEST_UNDER_ASAN 1
#endif
#endif

namespace {

// The logo takes frames 0..89, its last picture 90 and its fade 91..130.
constexpr int FirstLoopFrame = 131;

std::vector<std::string> TimingLabels(const std::string& err) {
    std::vector<std::string> labels;
    static const std::regex line(R"(^([A-Za-z]+)\t\d+$)");
    std::istringstream in(err);
    bool inTables = false;  // the table loader's own lines sit inside "Data"
    for (std::string text; std::getline(in, text);) {
        if (text.rfind("Data\xE9\x80\x9F", 0) == 0) inTables = true;
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        if (inTables && m[1] != "Data") continue;
        inTables = false;
        labels.push_back(m[1]);
    }
    return labels;
}

std::vector<std::string> Without(const std::vector<std::string>& labels, const std::vector<std::string>& keep) {
    std::vector<std::string> out;
    for (const std::string& l : labels)
        for (const std::string& k : keep)
            if (l == k) out.push_back(l);
    return out;
}

int FramesPresented(const std::string& err) {
    static const std::regex line(R"(galvorne-replay: (\d+) frames presented)");
    std::smatch m;
    return std::regex_search(err, m, line) ? std::stoi(m[1]) : -1;
}

const std::vector<std::string> kSteps = {"File", "Data", "initResource", "Sound", "Gadget",
                                         "Graphics", "Event", "Scene", "SceneGadget", "SceneParam"};

TEST(Spine, StartUpLinesInOrderThenRestartLines) {
    ReplayFolder game;
    const int f = FirstLoopFrame + 5;
    const ReplayResult r = game.Run("at " + std::to_string(f) + " key down 1\nat " + std::to_string(f + 1) +
                                    " key up 1\nat " + std::to_string(f + 10) + " quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> expected = {"File",  "Data",  "initResource", "Sound",       "Gadget",
                                               "Graphics", "Event", "Scene",   // start-up
                                               "Gadget", "Scene", "Event", "SceneGadget", "SceneParam"};
    EXPECT_EQ(Without(TimingLabels(r.err), kSteps), expected) << r.err;
    EXPECT_NE(r.err.find("setFullScreen\n"), std::string::npos);
}

TEST(Spine, EscapeHeldRestartsEveryFrame) {
    ReplayFolder game;
    const int f = FirstLoopFrame + 2;
    const ReplayResult r = game.Run("at " + std::to_string(f) + " key down 1\nat " + std::to_string(f + 4) +
                                    " key up 1\nat " + std::to_string(f + 8) + " quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int restarts = 0;
    for (const std::string& l : TimingLabels(r.err)) restarts += l == "SceneParam";
    EXPECT_EQ(restarts, 4);
}

TEST(Spine, ClosingDuringTheLogoEndsNormally) {
    ReplayFolder game;
    const ReplayResult r = game.Run("at 10 quit\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The logo still takes its 90 frames and its last picture; the fade and
    // the frame loop then stop at their first test.
    EXPECT_EQ(FramesPresented(r.err), 91) << r.err;
    // The start-up steps still ran.
    EXPECT_EQ(Without(TimingLabels(r.err), {"Scene"}).size(), 1u);
}

TEST(Spine, TitleShowsAfterTheLogo) {
    ReplayFolder game;
    const ReplayResult r = game.Run("at 20 shot logo.png\nat 140 shot title.png\nat 141 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(std::filesystem::exists(r.folder / "logo.png"));
    ASSERT_TRUE(std::filesystem::exists(r.folder / "title.png"));
}

}  // namespace

namespace {

// The mute byte inside "save\savesys.dat": the 82-byte header, then the block.
int SavedMute(const ReplayResult& r) {
    const std::string bytes = r.ReadFile("save/savesys.dat");
    const std::size_t at = 82 + offsetof(SystemSave, switches) + SystemSave::kSwitchMute;
    return bytes.size() > at ? static_cast<unsigned char>(bytes[at]) : -1;
}

std::string HoldF6(int fromFrame, int frames, int quitFrame) {
    return "at " + std::to_string(fromFrame) + " key down 64\nat " + std::to_string(fromFrame + frames) +
           " key up 64\nat " + std::to_string(quitFrame) + " quit\n";
}

TEST(Spine, F6HeldTogglesMuteEverySixtyFrames) {
    // Held from the first loop frame for 130 frames: toggles at 0, 60 and 120.
    const struct {
        int lastLoopFrame;
        int mute;
    } cases[] = {{0, 1}, {59, 1}, {60, 0}, {119, 0}, {120, 1}, {140, 1}};
    for (const auto& c : cases) {
        ReplayFolder game;
        const ReplayResult r = game.Run(HoldF6(FirstLoopFrame - 1, 130, FirstLoopFrame + c.lastLoopFrame));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(SavedMute(r), c.mute) << "after loop frame " << c.lastLoopFrame;
    }
}

TEST(Spine, TheGameAlwaysStartsUnmuted) {
    ReplayFolder game;
    const std::string tap = HoldF6(FirstLoopFrame - 1, 1, FirstLoopFrame + 3);
    ReplayResult r = game.Run(tap);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(SavedMute(r), 1);
    // Saved muted; the next start forces mute off, so one tap mutes again.
    r = game.Run(tap);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(SavedMute(r), 1);
}

}  // namespace

namespace {

std::string Tap(int frame, int key) {
    return "at " + std::to_string(frame) + " key down " + std::to_string(key) + "\nat " + std::to_string(frame + 2) +
           " key up " + std::to_string(key) + "\n";
}

TEST(Spine, EndingTheGameFromTheTitleQuitsByItself) {
    ReplayFolder game;
    const int f = FirstLoopFrame + 30;
    // Return skips the opening, Return again asks the title menu; Up takes
    // the last answer, quit, and Return decides it.
    const ReplayResult r = game.Run(Tap(f, 28) + Tap(f + 15, 28) + Tap(f + 45, 200) + Tap(f + 60, 28) +
                                    "at 600 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("the game ended by itself"), std::string::npos) << r.err;
    EXPECT_LT(FramesPresented(r.err), 600);
}

TEST(Spine, CancellingTheTitleMenuKeepsPlaying) {
    ReplayFolder game;
    const int f = FirstLoopFrame + 30;
    const ReplayResult r = game.Run(Tap(f, 28) + Tap(f + 15, 28) + Tap(f + 45, 45) + "at 400 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("the game ended by itself"), std::string::npos) << r.err;
    EXPECT_EQ(FramesPresented(r.err), 401);
}

}  // namespace

namespace {

std::uint32_t Pixel(const std::filesystem::path& png, int x, int y) {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    if (!KitReadPngFile(png.string(), &w, &h, pixels) || x >= w || y >= h) return 0;
    return pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
}

TEST(Spine, TitleAndQuestionAsSeen) {
    ReplayFolder game;
    // The opening has played out by itself: one key asks the title menu.
    const int f = FirstLoopFrame + 200;
    const ReplayResult r = game.Run("at " + std::to_string(f - 1) + " shot title.png\n" + Tap(f, 28) + "at " +
                                    std::to_string(f + 30) + " shot question.png\nat " + std::to_string(f + 31) +
                                    " quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The title: the cream letters of the fallen logo over the night sky.
    EXPECT_EQ(Pixel(r.folder / "title.png", 445, 265), 0xFFE8B0u);
    EXPECT_NE(Pixel(r.folder / "title.png", 445, 140), 0xFFE8B0u);
    // The question: a dark band across the screen, no answer highlighted yet;
    // the blurred title shows through it in its own colours.
    EXPECT_EQ(Pixel(r.folder / "question.png", 100, 260), 0x1C2944u);
    for (int y : {296, 332, 368, 404}) EXPECT_LT(Pixel(r.folder / "question.png", 450, y) >> 16, 0x40u) << y;
}

}  // namespace

namespace {

TEST(Spine, TheLogoFadesInOverTheStudioCard) {
    ReplayFolder game;
    const ReplayResult r = game.Run("at 0 shot first.png\nat 15 shot half.png\nat 60 shot logo.png\nat 61 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The gold rule under the title logo: absent at first, half faded in, then whole.
    const std::uint32_t first = Pixel(r.folder / "first.png", 20, 331);
    const std::uint32_t half = Pixel(r.folder / "half.png", 20, 331);
    EXPECT_NE(first, 0xE0A040u);
    EXPECT_EQ(Pixel(r.folder / "logo.png", 20, 331), 0xE0A040u);
    EXPECT_GT((half >> 16) & 0xFF, (first >> 16) & 0xFF);
    EXPECT_LT((half >> 16) & 0xFF, 0xE0u);
}

}  // namespace

namespace {

// With no thread to be had (a thread limit, or no memory for a thread's
// stack), the start-up worker's steps and the logos' decoding are done by
// the loop itself: the logo shows whole and the start ends as it does.
TEST(Spine, StartsWithNoThreadToBeHad) {
    sample_game::HeadlessGame game;
    game.EnterFolder();
    KitHeadlessOptions options;
    options.copyToWindow = false;
    KitEnableHeadless(options);
    int frames = 0;
    std::uint32_t rule = 0;
    KitSetPresentHook([&frames, &rule](int frame) {
        frames = frame + 1;
        if (frame != 60) return;
        std::vector<std::uint32_t> shown;
        KitReadBackScreen(shown);
        rule = shown.size() == 1280u * 720u ? shown[331u * 1280u + 20u] & 0xFFFFFFu : 0;
        KitInjectQuit();
    });
    KitLimitThreadStartsForTest(0);
    const int result = GameMain();
    KitLimitThreadStartsForTest(-1);
    KitSetPresentHook(nullptr);
    EXPECT_EQ(result, 0);
    // The logo's 90 frames and its last picture; the start-up steps ran.
    EXPECT_EQ(frames, 91);
    EXPECT_EQ(rule, 0xE0A040u) << "the logo's gold rule";
}

// Short of address space the game says so at once and ends as it does out
// of memory, rather than crash in a library that does not check its own
// allocations; with what it needs it plays. The sanitizer cannot start in
// so little address space.
TEST(Spine, ShortOfAddressSpaceItEndsWithOneLine) {
#ifdef SPINE_TEST_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer needs terabytes of address space";
#endif
    const long neededKb = static_cast<long>(kAddressSpaceNeeded >> 10);
    const std::string quitAtTheTitle = "at " + std::to_string(FirstLoopFrame + 60) + " quit\n";
    const struct {
        const char* name;
        std::string limit;
        int exitCode;
    } cases[] = {
        {"address space", "ulimit -v " + std::to_string(neededKb - 1024), KitOutOfMemoryExit},
        {"data", "ulimit -d " + std::to_string(neededKb - 1024), KitOutOfMemoryExit},
        {"as needed", "ulimit -v " + std::to_string(neededKb), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayFolder game;
        const ReplayResult r = game.Run(quitAtTheTitle, c.limit);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 0) continue;
        const std::string line = "galvorne: out of memory: the system allows the game " +
                                 std::to_string(kAddressSpaceNeeded / (1 << 20) - 1) + " MB of address space (" +
                                 c.limit.substr(0, 9) + ") and it needs " +
                                 std::to_string(kAddressSpaceNeeded / (1 << 20)) + " MB; the game ends\n";
        EXPECT_EQ(r.err, line);
    }
}

}  // namespace
