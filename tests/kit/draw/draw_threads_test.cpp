// Turned and stretched pictures drawn into the CPU copy are recorded and
// drawn later by several threads, each over its own bands of rows: the
// pixels are byte for byte those of one thread drawing each as it comes.
#include "tests/kit/core_fixture.h"
#include "kit/draw/draw_state.h"
#include "kit/draw/soft_bands.h"

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>

// Every thread_local with a destructor is registered with the C library
// when a thread first touches it; counted here on the way through. Short of
// memory glibc aborts the process when it cannot register one.
namespace {
std::atomic<int> g_threadExitDestructors{0};
}  // namespace

extern "C" int __cxa_thread_atexit_impl(void (*destructor)(void*), void* object, void* dso) {
    using Register = int (*)(void (*)(void*), void*, void*);
    static const auto next = reinterpret_cast<Register>(::dlsym(RTLD_NEXT, "__cxa_thread_atexit_impl"));
    g_threadExitDestructors.fetch_add(1, std::memory_order_relaxed);
    return next(destructor, object, dso);
}

namespace {

std::uint32_t ThreadArgb(int a, int r, int g, int b) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

struct ThreadPictures {
    int sky, spark, block;
};

ThreadPictures MakeThreadPictures() {
    std::vector<std::uint32_t> sky(1280 * 720);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) sky[static_cast<std::size_t>(y) * 1280 + x] = ThreadArgb(255, x * 5 % 256, y * 7 % 256, (x + y) % 256);
    // A soft round spark with uneven colours, and an opaque block whose
    // every pixel differs, so a wrong source pixel shows.
    std::vector<std::uint32_t> spark(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int d2 = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            spark[static_cast<std::size_t>(y) * 32 + x] = ThreadArgb(d2 >= 256 ? 0 : 255 - d2, 255 - x * 4, 240 - y * 3, x * 8);
        }
    std::vector<std::uint32_t> block(24 * 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = ThreadArgb(255, static_cast<int>(i * 13 % 256), static_cast<int>(i % 24 * 10), 90);
    return {kit::CreateImageFromPixels(1280, 720, std::move(sky)), kit::CreateImageFromPixels(32, 32, std::move(spark)),
            kit::CreateImageFromPixels(24, 20, std::move(block))};
}

// One kind of draw, repeated a few times around its place so the copies
// overlap, with the place clipped by every edge of the screen in turn.
struct ThreadCase {
    const char* name;
    int mode, strength, r, g, b;
    bool spark; // else the opaque block
    double scaleX, scaleY, angle;
    int mirror, x, y;
};

const ThreadCase kThreadCases[] = {
    {"blend turned", KitBlendAlpha, 255, 255, 255, 255, true, 1.5, 1.5, 0.7, 0, 640, 360},
    {"blend thinned tinted", KitBlendAlpha, 140, 255, 120, 40, true, 2.0, 1.3, 2.1, 1, 300, 200},
    {"blend stretched", KitBlendAlpha, 200, 200, 255, 255, true, 3.0, 2.0, 0.0, 0, 900, 500},
    {"blend mirrored", KitBlendAlpha, 90, 255, 255, 255, true, -1.7, 1.7, 0.0, 1, 100, 650},
    {"add turned", KitBlendAdd, 180, 255, 200, 120, true, 1.2, 1.9, 4.0, 0, 0, 0},
    {"add stretched", KitBlendAdd, 255, 255, 255, 255, true, 2.5, 2.5, 0.0, 0, 1280, 720},
    {"add turned mirrored", KitBlendAdd, 60, 100, 255, 200, true, 1.0, 1.0, 5.5, 1, 1270, 10},
    {"copy turned", KitBlendNone, 255, 255, 255, 255, false, 2.0, 2.0, 1.0, 0, 10, 710},
    {"copy stretched", KitBlendNone, 255, 255, 255, 255, false, 3.0, 4.0, 0.0, 0, 10, 360},
    {"copy stretched tinted", KitBlendNone, 255, 180, 90, 255, false, 1.5, 3.5, 0.0, 1, 640, -15},
    {"copy shrunk", KitBlendNone, 255, 255, 255, 255, false, 0.5, 0.75, 0.0, 0, 1275, 400},
    {"multiply stretched", KitBlendMul, 200, 255, 128, 60, true, 2.0, 3.0, 0.0, 0, 640, 715},
};

void DrawThreadCase(const ThreadCase& c, const ThreadPictures& p) {
    for (int k = 0; k < 6; ++k) {
        KitSetBlendMode(c.mode, c.strength);
        KitSetBrightness(c.r, c.g, c.b);
        const int trans = c.mode == KitBlendNone && !c.spark ? 0 : 1;
        KitDrawImageRotatedAtPivotXY(c.x + k * 7 - 18, c.y + k * 5 - 12, 12, 10, c.scaleX, c.scaleY,
                                     c.angle == 0.0 ? 0.0 : c.angle + k * 0.3, c.spark ? p.spark : p.block, trans, c.mirror);
    }
}

// Hundreds of particles of every mode piled over one spot and spread over
// the screen, tinted, turned and stretched, in one batch.
void DrawPile(const ThreadPictures& p) {
    const int modes[] = {KitBlendAlpha, KitBlendAdd, KitBlendNone, KitBlendAlpha, KitBlendMul};
    for (int i = 0; i < 600; ++i) {
        const int k = i * 7919 + 3;
        const int mode = modes[i % 5];
        KitSetBlendMode(mode, 40 + k % 216);
        KitSetBrightness(128 + k % 128, 255 - k % 90, 160 + (k / 7) % 96);
        const double scale = 0.6 + (k % 29) / 10.0;
        const bool spot = i % 2 == 0;
        const int x = spot ? 640 + k % 41 - 20 : k % 1400 - 60, y = spot ? 360 + (k / 41) % 31 - 15 : (k / 1400) % 800 - 40;
        const double angle = mode == KitBlendMul ? 0.0 : (k % 628) / 100.0;
        KitDrawImageRotatedAtPivotXY(x, y, 16, 16, scale, scale * (i % 3 ? 1.0 : 0.6), angle, i % 4 ? p.spark : p.block,
                                     mode == KitBlendNone ? i % 3 : 1, i % 7 == 0);
    }
}

// The back screen after each step, drawn with `threads` threads, every
// batch split however small unless minPixels says otherwise.
std::vector<std::vector<std::uint32_t>> ThreadedFrames(int threads, const std::vector<std::function<void(const ThreadPictures&)>>& steps,
                                                       std::size_t minPixels = 0) {
    kit::SetDrawThreads(threads, minPixels);
    KitHeadlessOptions options;
    KitEnableHeadless(options);
    EXPECT_EQ(KitStartUp(), 0);
    KitSetDrawTarget(KitBackScreen);
    const ThreadPictures p = MakeThreadPictures();
    std::vector<std::vector<std::uint32_t>> frames;
    for (const auto& step : steps) {
        KitClearDrawTarget(nullptr);
        KitSetBlendMode(KitBlendNone, 255);
        KitSetBrightness(255, 255, 255);
        KitDrawImage(0, 0, p.sky, 0);
        step(p);
        frames.emplace_back();
        EXPECT_TRUE(KitReadBackScreen(frames.back()));
    }
    KitShutDown();
    kit::SetDrawThreads(0);
    return frames;
}

void ExpectSameThreadedFrames(const std::vector<std::vector<std::uint32_t>>& want, const std::vector<std::vector<std::uint32_t>>& got,
                              const std::vector<std::string>& names) {
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t f = 0; f < want.size(); ++f) {
        SCOPED_TRACE(names[f]);
        ASSERT_EQ(want[f].size(), got[f].size());
        std::size_t differ = 0, first = 0;
        for (std::size_t i = 0; i < want[f].size(); ++i)
            if (want[f][i] != got[f][i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << "first at x " << first % 1280 << " y " << first / 1280;
    }
}

} // namespace

TEST(KitDrawThreads, BandsOfRowsGiveTheOneThreadPixels) {
    std::vector<std::function<void(const ThreadPictures&)>> steps;
    std::vector<std::string> names;
    for (const ThreadCase& c : kThreadCases) {
        steps.push_back([&c](const ThreadPictures& p) { DrawThreadCase(c, p); });
        names.emplace_back(c.name);
    }
    steps.push_back([](const ThreadPictures& p) { DrawPile(p); });
    names.emplace_back("pile");
    const auto one = ThreadedFrames(1, steps);
    for (int threads : {3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ExpectSameThreadedFrames(one, ThreadedFrames(threads, steps), names);
    }
}

// Out of threads (a thread limit, or no memory for a thread's stack): the
// threads that cannot start are not needed, the caller draws the bands no
// worker takes, and the frames are the one thread's.
TEST(KitDrawThreads, ThreadsThatCannotStartLeaveTheirBandsToTheCaller) {
    const std::vector<std::function<void(const ThreadPictures&)>> steps{
        [](const ThreadPictures& p) { DrawThreadCase(kThreadCases[0], p); }, [](const ThreadPictures& p) { DrawPile(p); }};
    const std::vector<std::string> names{kThreadCases[0].name, "pile"};
    const auto one = ThreadedFrames(1, steps);
    for (int starts : {0, 1}) {
        SCOPED_TRACE(std::to_string(starts) + " of 3 workers start");
        KitLimitThreadStartsForTest(starts);
        ExpectSameThreadedFrames(one, ThreadedFrames(4, steps), names);
        KitLimitThreadStartsForTest(-1);
    }
}

// The draw threads' copies of parts live where a failed allocation is an
// exception the thread's work meets, not in thread_locals whose
// destructors the C library must register, or abort the process.
TEST(KitDrawThreads, DrawThreadsRegisterNoThreadExitDestructor) {
    const std::vector<std::function<void(const ThreadPictures&)>> steps{
        [](const ThreadPictures& p) { DrawThreadCase(kThreadCases[0], p); }, [](const ThreadPictures& p) { DrawPile(p); }};
    const int before = g_threadExitDestructors.load();
    ThreadedFrames(4, steps);
    EXPECT_EQ(g_threadExitDestructors.load(), before);
}

// Subtract, a plain picture with transparency and a subtracted rectangle,
// drawn on the CPU copy between recorded pictures, keep their place, and a
// picture let go before its recorded draw is drawn still shows: the frame
// is the one drawn with the screen read back after every draw.
TEST(KitDrawThreads, OtherCpuDrawsKeepTheirPlaceAmongRecordedOnes) {
    const auto mixed = [](bool readEach) {
        return [readEach](const ThreadPictures& p) {
            std::vector<std::uint32_t> scratch;
            const std::function<void()> draws[] = {
                [&] {
                    KitSetBlendMode(KitBlendAdd, 200);
                    KitDrawImageRotatedAtPivotXY(600, 300, 16, 16, 3.0, 3.0, 0.5, p.spark, 1, 0);
                },
                [&] {
                    KitSetBlendMode(KitBlendSub, 150);
                    KitDrawImageRotatedAtPivotXY(610, 310, 16, 16, 2.0, 2.0, 0.0, p.spark, 1, 0);
                },
                [&] {
                    KitSetBlendMode(KitBlendAlpha, 170);
                    KitDrawImageRotatedAtPivotXY(590, 290, 16, 16, 2.5, 1.5, 1.2, p.spark, 1, 1);
                },
                [&] {
                    KitSetBlendMode(KitBlendNone, 255);
                    KitDrawImage(585, 280, p.spark, 1);
                },
                [&] {
                    KitSetBlendMode(KitBlendAdd, 255);
                    KitDrawImageStretched(560, 270, 660, 340, p.spark, 1);
                },
                [&] {
                    KitSetBlendMode(KitBlendSub, 90);
                    KitDrawRectangle(580, 260, 640, 330, KitMakeColor(200, 40, 120), 1);
                },
                [&] {
                    KitSetBlendMode(KitBlendNone, 255);
                    KitDrawImageRotatedAtPivotXY(620, 320, 12, 10, 2.0, 2.0, 2.5, p.block, 0, 0);
                },
                [&] {
                    // A picture let go right after its draw, and another
                    // made in its memory.
                    KitSetBlendMode(KitBlendAlpha, 220);
                    KitSetBrightness(250, 140, 90);
                    const int brief = kit::CreateImageFromPixels(40, 40, std::vector<std::uint32_t>(40 * 40, 0xe040c0ffu));
                    KitDrawImageRotatedAtPivotXY(600, 330, 20, 20, 1.5, 1.5, 0.9, brief, 1, 0);
                    if (readEach) KitReadBackScreen(scratch);
                    KitReleaseHandle(brief);
                    const int next = kit::CreateImageFromPixels(40, 40, std::vector<std::uint32_t>(40 * 40, 0xff102030u));
                    KitSetBrightness(255, 255, 255);
                    KitDrawImage(0, 0, next, 0);
                    KitReleaseHandle(next);
                },
            };
            for (const auto& draw : draws) {
                draw();
                if (readEach) KitReadBackScreen(scratch);
            }
            KitSetBlendMode(KitBlendNone, 255);
        };
    };
    const std::vector<std::string> names{"mixed draws"};
    const auto apart = ThreadedFrames(1, {mixed(true)});
    ExpectSameThreadedFrames(apart, ThreadedFrames(1, {mixed(false)}), names);
    ExpectSameThreadedFrames(apart, ThreadedFrames(4, {mixed(false)}), names);
}

// A glow's added copy right after its alpha draw, over the same pixels
// (turned, stretched, mirrored, cut by the screen's edges), is drawn in the
// same pass: the frame is the one drawn with the screen read back after
// every draw, which draws each alone.
TEST(KitDrawThreads, GlowPairsGiveThePixelsOfTwoDraws) {
    const auto glow = [](bool readEach) {
        return [readEach](const ThreadPictures& p) {
            std::vector<std::uint32_t> scratch;
            for (int i = 0; i < 40; ++i) {
                const int k = i * 7919 + 3;
                const double scale = 0.8 + (k % 23) / 10.0, angle = i % 5 == 0 ? 0.0 : (k % 628) / 100.0;
                const int x = k % 1400 - 60, y = (k / 1400) % 800 - 40;
                KitSetBrightness(128 + k % 128, 255 - k % 90, 200);
                for (int pass = 0; pass < 2; ++pass) {
                    KitSetBlendMode(pass == 0 ? (i % 3 ? KitBlendAlpha : KitBlendAdd) : KitBlendAdd, pass == 0 ? 60 + k % 196 : 20 + k % 60);
                    KitDrawImageRotatedAtPivotXY(x, y, 16, 16, scale, scale * (i % 3 ? 1.0 : 0.6), angle, p.spark, 1, i % 7 == 0);
                    if (readEach) KitReadBackScreen(scratch);
                }
            }
        };
    };
    const std::vector<std::string> names{"glow"};
    for (int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ExpectSameThreadedFrames(ThreadedFrames(threads, {glow(true)}), ThreadedFrames(threads, {glow(false)}), names);
    }
}

// Each particle tinted its own way makes a part of its own, and a part whose
// buffer a recorded draw still reads is made in another. The buffers let go
// are kept for the parts after, but no more than kSparePartBytes of them,
// however many a batch let go at once.
TEST(KitDrawThreads, SparePartBuffersStayUnderTheirCeiling) {
    std::size_t mostKept = 0;
    const auto sparks = [&mostKept](int side) {
        return [&mostKept, side](const ThreadPictures&) {
            std::vector<std::uint32_t> px(static_cast<std::size_t>(side) * side);
            for (std::size_t i = 0; i < px.size(); ++i) px[i] = ThreadArgb(static_cast<int>(i % 251), 200, static_cast<int>(i % 97), 60);
            const int picture = kit::CreateImageFromPixels(side, side, std::move(px));
            for (int i = 0; i < 160; ++i) {
                KitSetBlendMode(i % 2 ? KitBlendAlpha : KitBlendAdd, 30 + i);
                KitSetBrightness(255 - i, 100 + i / 2, 200);
                // Stretched beyond twice its size: tinted from a part.
                const int x = i * 37 % 1100 - 100, y = i * 53 % 560 - 100;
                KitDrawImageStretched(x, y, x + side * 5 / 2, y + side * 5 / 2, picture, 1);
            }
            std::vector<std::uint32_t> shown;
            KitReadBackScreen(shown);
            KitReleaseHandle(picture);
            const kit::draw::Gfx& g = kit::draw::G();
            std::size_t kept = 0;
            for (const kit::draw::Buffer& b : g.spareParts) kept += b.capacity() * sizeof(std::uint32_t);
            EXPECT_EQ(kept, g.spareBytes);
            EXPECT_LE(kept, kit::draw::kSparePartBytes) << side << " pixels a side";
            mostKept = std::max(mostKept, kept);
        };
    };
    // Parts of 160 KB, then larger ones the spares grow into.
    ThreadedFrames(1, {sparks(200), sparks(200), sparks(300), sparks(420)});
    EXPECT_GT(mostKept, kit::draw::kSparePartBytes / 2);
}

// Glows, each tinted its own way, hold more part memory than a batch may
// before they hold enough pixels for the threads: batches go to the threads
// as memory adds up, and at the most a batch may hold, recording goes on
// once the threads take the next. Small glows on four threads, and large
// ones that keep one worker drawing while more are recorded: the frame is
// the one thread's.
TEST(KitDrawThreads, BatchesSentForTheirMemoryKeepTheDrawOrder) {
    const auto glows = [](double scale) {
        return [scale](const ThreadPictures& p) {
            for (int i = 0; i < 3000; ++i) {
                const int k = i * 7919 + 3;
                KitSetBrightness(100 + k % 156, 255 - k % 120, 60 + (k / 7) % 196);
                for (int pass = 0; pass < 2; ++pass) {
                    KitSetBlendMode(pass == 0 ? KitBlendAlpha : KitBlendAdd, pass == 0 ? 90 + k % 166 : 30 + k % 50);
                    KitDrawImageRotatedAtPivotXY(640 + k % 301 - 150, 360 + (k / 301) % 201 - 100, 16, 16, scale, scale,
                                                 (k % 628) / 100.0, p.spark, 1, 0);
                }
            }
        };
    };
    const struct {
        double scale;
        int threads;
        std::size_t minPixels;
    } cases[] = {{0.6, 4, kit::kThreadedBatchPixels}, {4.0, 2, std::size_t{1} << 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads");
        const std::vector<std::string> names{"glows"};
        ExpectSameThreadedFrames(ThreadedFrames(1, {glows(c.scale)}), ThreadedFrames(c.threads, {glows(c.scale)}, c.minPixels),
                                 names);
    }
}

// A turned picture taller than the runs found together in one go, drawn
// over all its rows at once, gives the pixels of its rows drawn one by one:
// at every turn, alone and as a glow's pair.
TEST(KitDrawThreads, TurnedRowsDrawnTogetherMatchRowByRow) {
    constexpr int kPartW = 10, kPartH = 50, kW = 30, kH = 230;
    std::vector<std::uint32_t> part(kPartW * kPartH), part2(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
        part[i] = kit::SoftSource(ThreadArgb(static_cast<int>(i * 37 % 256), static_cast<int>(i * 11 % 256), 200, static_cast<int>(i % 256)),
                                  kit::SoftOp::Blend, 255, 255, 255, 255, true);
        part2[i] = kit::SoftSource(ThreadArgb(255, 90, static_cast<int>(i * 5 % 256), 30), kit::SoftOp::Add, 85, 255, 255, 255, true);
    }
    std::vector<int> tables(kW + kH);
    for (int u = 0; u < kW; ++u) tables[static_cast<std::size_t>(u)] = u * kPartW / kW;
    for (int v = 0; v < kH; ++v) tables[static_cast<std::size_t>(kW + v)] = v * kPartH / kH * kPartW;
    constexpr int kPitch = 320, kRows = 320;
    for (double degrees : {0.5, 17.0, 45.0, 90.0, 133.0, 180.0, 271.0, 359.5}) {
        for (bool pair : {false, true}) {
            SCOPED_TRACE(std::to_string(degrees) + (pair ? " with its glow" : ""));
            kit::SoftDraw d;
            d.op = kit::SoftOp::Blend;
            d.turned = true;
            d.px = part.data();
            d.X0 = 145, d.Y0 = 45, d.W = kW, d.H = kH;
            const double rad = degrees * 3.14159265358979323846 / 180.0;
            d.cs = std::cos(rad), d.sn = std::sin(rad);
            d.cx = d.X0 + kW / 2.0, d.cy = d.Y0 + kH / 2.0;
            d.x1 = 0, d.y1 = 0, d.x2 = kPitch, d.y2 = kRows;
            d.then = pair;
            d.op2 = kit::SoftOp::Add;
            d.px2 = part2.data();
            std::vector<std::uint32_t> together(kPitch * kRows), alone;
            for (std::size_t i = 0; i < together.size(); ++i) together[i] = ThreadArgb(255, static_cast<int>(i % 251), static_cast<int>(i % 241), 60);
            alone = together;
            kit::DrawSoftRows(d, tables.data(), tables.data() + kW, together.data(), kPitch, 0, kRows);
            for (int y = 0; y < kRows; ++y) kit::DrawSoftRows(d, tables.data(), tables.data() + kW, alone.data(), kPitch, y, y + 1);
            std::size_t drawn = 0;
            for (std::size_t i = 0; i < alone.size(); ++i) drawn += alone[i] != (ThreadArgb(255, static_cast<int>(i % 251), static_cast<int>(i % 241), 60));
            EXPECT_GT(drawn, static_cast<std::size_t>(kW * kH / 2));
            ASSERT_EQ(together, alone);
        }
    }
}

// Pictures of different sizes and mirrorings stretched to the same size
// one after another (each draw's tables are kept for the next): two that
// do not overlap give the same pixels in either order.
TEST(KitDrawThreads, DrawsOfOneSizeGiveTheirPixelsInEitherOrder) {
    struct Pair {
        const char* name;
        int mirrorSpark, mirrorBlock;
        double angle;
    };
    const Pair kPairs[] = {
        {"unturned", 0, 0, 0.0}, {"block mirrored", 0, 1, 0.0}, {"both mirrored", 1, 1, 0.0},
        {"upside down", 2, 0, 0.0}, {"spark upside down, block mirrored", 2, 1, 0.0},
    };
    const auto draw = [](const Pair& pair, bool sparkFirst) {
        return [pair, sparkFirst](const ThreadPictures& p) {
            // 32 x 32 at 1.5 x 1.25 and 24 x 20 at 2 x 2: both 48 x 40.
            const auto spark = [&] {
                KitSetBlendMode(KitBlendAlpha, 200);
                KitDrawImageRotatedAtPivotXY(300, 300, 16, 16, 1.5, 1.25, pair.angle, p.spark, 1, pair.mirrorSpark);
            };
            const auto block = [&] {
                KitSetBlendMode(KitBlendAdd, 150);
                KitDrawImageRotatedAtPivotXY(700, 400, 12, 10, 2.0, 2.0, pair.angle, p.block, 1, pair.mirrorBlock);
            };
            for (int k = 0; k < 2; ++k) {
                if (sparkFirst) spark(), block();
                else block(), spark();
            }
        };
    };
    std::vector<std::function<void(const ThreadPictures&)>> sparkFirst, blockFirst;
    std::vector<std::string> names;
    for (const Pair& pair : kPairs) {
        sparkFirst.push_back(draw(pair, true));
        blockFirst.push_back(draw(pair, false));
        names.emplace_back(pair.name);
    }
    ExpectSameThreadedFrames(ThreadedFrames(1, sparkFirst), ThreadedFrames(1, blockFirst), names);
}

// A picture's tinted part kept from an unturned stretch holds only the rows
// its visible box reaches, while a turned draw of it reads every row. With
// every kept place holding an opaque part from before, an unturned and a
// turned draw of one picture in one tint (apart) give the same pixels in
// either order.
TEST(KitDrawThreads, KeptPartsGiveTheirPixelsInEitherOrder) {
    const auto draws = [](bool turnedFirst) {
        return [turnedFirst](const ThreadPictures& p) {
            std::vector<std::uint32_t> solid(32 * 32);
            for (std::size_t i = 0; i < solid.size(); ++i) solid[i] = ThreadArgb(255, static_cast<int>(i % 256), 255, 40);
            const int opaque = kit::CreateImageFromPixels(32, 32, std::move(solid));
            KitSetBlendMode(KitBlendAlpha, 200);
            for (int i = 0; i < 20; ++i) {
                KitSetBrightness(255 - i, 255, 255);
                KitDrawImageRotatedAtPivotXY(60 + i * 60, 100, 16, 16, 1.0, 1.0, 0.5, opaque, 0, 0);
            }
            std::vector<std::uint32_t> scratch;
            EXPECT_TRUE(KitReadBackScreen(scratch));
            KitReleaseHandle(opaque);
            KitSetBrightness(255, 200, 120);
            const auto plain = [&] { KitDrawImageRotatedAtPivotXY(300, 400, 16, 16, 1.5, 1.5, 0.0, p.spark, 1, 0); };
            const auto turned = [&] { KitDrawImageRotatedAtPivotXY(800, 400, 16, 16, 1.5, 1.5, 0.7, p.spark, 1, 0); };
            if (turnedFirst) turned(), plain();
            else plain(), turned();
        };
    };
    ExpectSameThreadedFrames(ThreadedFrames(1, {draws(true)}), ThreadedFrames(1, {draws(false)}), {"two orders"});
}
