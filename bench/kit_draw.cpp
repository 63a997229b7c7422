// Sprites a second into the back screen on the software renderer (headless).
#include "kit/kit.h"
#include "kit/kit_gfx.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A 64x64 sprite with a soft round edge, so alpha blending does real work.
// Starts the kit headless; false, with the benchmark skipped, when it did not.
bool StartKit(benchmark::State& state) {
    KitHeadlessOptions options;
    KitEnableHeadless(options);
    if (KitStartUp() == 0) return true;
    state.SkipWithError("the kit did not start");
    return false;
}

int MakeSprite() {
    std::vector<std::uint32_t> px(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int dx = x - 32, dy = y - 32, d2 = dx * dx + dy * dy;
            std::uint32_t a = d2 < 784 ? 255u : d2 < 1024 ? 128u : 0u;
            px[y * 64 + x] = (a << 24) | (static_cast<std::uint32_t>(x * 4) << 16) |
                             (static_cast<std::uint32_t>(y * 4) << 8) | 0x80u;
        }
    std::string path = "/tmp/bench_kit_sprite_" + std::to_string(::getpid()) + ".png";
    if (!KitWritePngFile(path, 64, 64, px)) return -1;
    int h = KitLoadImageFile(std::u16string(path.begin(), path.end()).c_str(), 0);
    std::remove(path.c_str());
    return h;
}

void SpritesAlphaBlended(benchmark::State& state, int mode) {
    if (!StartKit(state)) return;
    KitSetDrawTarget(KitBackScreen);
    int sprite = MakeSprite();
    if (sprite <= 0) {
        state.SkipWithError("no sprite");
        KitShutDown();
        return;
    }
    const int perFrame = 1000;
    KitSetBlendMode(mode, 200);
    for (auto _ : state) {
        for (int i = 0; i < perFrame; ++i)
            KitDrawImage((i * 97) % (1280 - 64), (i * 61) % (720 - 64), sprite, 1);
        // Reading the screen back makes the batched drawing actually happen.
        std::vector<std::uint32_t> px;
        KitReadBackScreen(px);
        benchmark::DoNotOptimize(px.data());
    }
    state.SetItemsProcessed(state.iterations() * perFrame);
    state.counters["sprites_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * perFrame, benchmark::Counter::kIsRate);
    KitSetBlendMode(KitBlendNone, 255);
    KitShutDown();
}

void BM_SpritesAlpha(benchmark::State& state) { SpritesAlphaBlended(state, KitBlendAlpha); }
void BM_SpritesSubtract(benchmark::State& state) { SpritesAlphaBlended(state, KitBlendSub); }

// A whole-screen tile wipe frame: 880 subtracted 32x32 tiles (the CPU path).
void BM_TileWipeFrame(benchmark::State& state) {
    if (!StartKit(state)) return;
    int tile = MakeSprite();
    for (auto _ : state) {
        KitSetBlendMode(KitBlendSub, 128);
        for (int r = 0; r < 22; ++r)
            for (int c = 0; c < 40; ++c)
                KitDrawImageStretched(32 * c, 8 + 32 * r, 32 * c + 32, 8 + 32 * r + 32, tile, 1);
        KitSetBlendMode(KitBlendNone, 255);
        KitPresent();
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    KitShutDown();
}

// A window frame 400x200 whose border, `border` pixels thick, is solid in
// its outer half and soft in its inner half, round a clear hole (none from
// 100 on), blended unmodulated: the layout's frames and panels. SDL's blit
// draws the thin borders, the kit's loop the picture without a hole.
int MakeFrame(int border) {
    std::vector<std::uint32_t> px(400 * 200, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) {
            const int edge = std::min({x, y, 399 - x, 199 - y});
            if (edge >= border) continue;
            const std::uint32_t a = edge < border / 2 ? 255u : 120u + static_cast<std::uint32_t>((x + y) % 100);
            px[static_cast<std::size_t>(y) * 400 + x] = a << 24 | static_cast<std::uint32_t>(x % 256) << 16 | 0x4080u;
        }
    return kit::CreateImageFromPixels(400, 200, std::move(px));
}

void BM_FramesOver(benchmark::State& state) {
    if (!StartKit(state)) return;
    KitSetDrawTarget(KitBackScreen);
    const int frame = MakeFrame(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KitSetBlendMode(KitBlendNone, 255);
        for (int i = 0; i < 8; ++i) {
            KitDrawImage(40 + (i % 3) * 410, 20 + (i / 3) * 230, frame, 1);
            KitDrawRectangle(10 + i * 20, 700, 20 + i * 20, 710, KitMakeColor(200, 10, 10), 1);
        }
        KitPresent();
    }
    KitShutDown();
}

BENCHMARK(BM_FramesOver)->Arg(4)->Arg(10)->Arg(20)->Arg(30)->Arg(45)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpritesAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpritesSubtract)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TileWipeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
