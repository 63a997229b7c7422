// The effect engine's worst frames: a full pool of steady particles (alpha,
// and alpha with its glow), a burst that fills the pool in one frame, a mass
// expiry, full-screen particles and the screen-capturing effects. Each case
// runs CPU-only (pictures not loaded, so nothing is handed to the renderer)
// and drawn on the software renderer with the present that flushes the frame,
// and reports the median and 99th percentile frame time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "field/effects/interface_effect.h"
#include "framework/manager_graphic.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kSpark = 1, kWide = 2;

// A headless kit in a temporary folder, a sheet of two pictures, an engine.
class Bench {
public:
    explicit Bench(bool drawn) : drawn_(drawn) {
        previous_ = std::filesystem::current_path();
        char pattern[] = "/tmp/galvorne-bench-effect-XXXXXX";
        ok_ = ::mkdtemp(pattern) != nullptr;
        if (!ok_) return;
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        KitHeadlessOptions options;
        KitEnableHeadless(options);
        ok_ = KitStartUp() == 0;
        if (!ok_) return;
        KitSetDrawTarget(KitBackScreen);
        WriteSheet();
        data = std::make_unique<ManagerGadgetData>();
        Image(kSpark, 0, 0, 32, 32);
        Image(kWide, 32, 0, 320, 180);
        graphic = std::make_unique<ManagerGraphic>();
        graphic->Setup(data.get());
        if (drawn_)
            graphic->LoadCgSheet(51);
        else
            graphic->sheetLoaded[51] = 1;   // never loaded: no picture handles
        graphic->sheetLoaded[54] = 1;
        GameContext context;
        context.graphic = graphic.get();
        context.data = data.get();
        effect = std::make_unique<InterfaceEffect>();
        effect->SetContext(context);
        effect->Reset();
    }
    ~Bench() {
        effect.reset();
        if (graphic) graphic->ReleaseAll();
        graphic.reset();
        data.reset();
        if (ok_) KitShutDown();
        std::filesystem::current_path(previous_);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }

    EffectRow& Effect(int id, int life) {
        EffectRow& r = *data->Effect.Edit(id);
        r.valid = 1;
        r.id = id;
        r.life = life;
        return r;
    }
    // Particles spread over the screen, turning, opaque to transparent.
    EffectParticleEmitterRow& Emitter(int row, int effectId, int count, int life) {
        EffectParticleEmitterRow& r = *data->EffectParticleEmitter.Edit(row);
        r.valid = 1;
        r.id = row;
        r.enabled = 1;
        r.effect = effectId;
        r.emitterLife = 1;
        r.count = count;
        r.life = life;
        r.image = kSpark;
        r.scaleXEnd = r.scaleXStart = r.scaleYEnd = r.scaleYStart = 1;
        r.baseScaleXHigh = r.baseScaleYHigh = 2;
        r.baseScaleXLow = r.baseScaleYLow = 1;
        r.speedFactor = r.emitterSpeedFactor = 1;
        r.speedHigh = 2;
        r.directionHigh = 360;
        r.spinHigh = 6;
        r.spinLow = -6;
        r.alphaStart = 1;
        r.redHigh = r.greenHigh = r.blueHigh = 255;
        r.redLow = r.greenLow = r.blueLow = 128;
        r.offsetXHigh = 620;
        r.offsetXLow = -620;
        r.offsetYHigh = 340;
        r.offsetYLow = -340;
        return r;
    }

    // One frame of an owner that shows effects; the drawn case presents it.
    void Frame() {
        KitClearDrawTarget();
        effect->Update();
        effect->DrawScreenEffects();
        effect->UpdateParticles();
        KitSetBlendMode(KitBlendNone, 0);
        KitSetBrightness(255, 255, 255);
        if (drawn_) KitPresent();
    }

    std::unique_ptr<ManagerGadgetData> data;
    std::unique_ptr<ManagerGraphic> graphic;
    std::unique_ptr<InterfaceEffect> effect;

private:
    void Image(int id, int x, int y, int w, int h) {
        ImageRow& r = *data->Image.Edit(id);
        r.valid = 1;
        r.id = id;
        r.sheet = 51;
        r.sourceX = x;
        r.sourceY = y;
        r.width = w;
        r.height = h;
        r.name = u"bench";
    }
    static void WriteSheet() {
        std::filesystem::create_directories("resource/cg");
        const int w = 352, h = 180;
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t& p = px[static_cast<std::size_t>(y) * w + x];
                if (x < 32 && y < 32) {
                    // A soft round spark.
                    const int dx = x - 16, dy = y - 16, d2 = dx * dx + dy * dy;
                    const int a = d2 >= 256 ? 0 : 255 - d2;
                    p = (static_cast<std::uint32_t>(a) << 24) | 0xfff0c0u;
                } else if (x >= 32) {
                    p = 0x80000000u | static_cast<std::uint32_t>((x * 3) % 256) << 8 | 0x2040c0u;
                }
            }
        KitWritePngFile("resource/cg/imagearchive_51.png", w, h, px);
    }

    bool drawn_;
    bool ok_ = false;
    std::filesystem::path dir_, previous_;
};

void Report(benchmark::State& state, std::vector<double>& times) {
    std::sort(times.begin(), times.end());
    if (times.empty()) return;
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

double Millis(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One timed frame an iteration, each after `untimed` when given, then the report.
void TimeFrames(benchmark::State& state, Bench& b, const std::function<void()>& untimed = {}) {
    std::vector<double> times;
    for (auto _ : state) {
        if (untimed) {
            state.PauseTiming();
            untimed();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        b.Frame();
        times.push_back(Millis(start));
    }
    Report(state, times);
}

// A full pool of particles that live through the run, emitted untimed.
void Steady(benchmark::State& state, int blend) {
    Bench b(state.range(0) != 0);
    if (!b.ok()) return state.SkipWithError("kit did not start");
    b.Effect(10, 1000000).looping = 1;
    b.Emitter(1, 10, 6999, 1000000).blend = blend;
    b.effect->Start(10, 0, 640, 360, 0, nullptr, nullptr, 0);
    b.Frame();
    if (b.effect->particleIds.UsedCount() != 6999) return state.SkipWithError("pool not full");
    TimeFrames(state, b);
}
void BM_SteadyBlendAlpha(benchmark::State& state) { Steady(state, 0); }
void BM_SteadyBlendGlow(benchmark::State& state) { Steady(state, 4); }

// One frame that fills the empty pool: 249 emitters of 28 particles each.
void BM_BurstToFullPool(benchmark::State& state) {
    Bench b(state.range(0) != 0);
    if (!b.ok()) return state.SkipWithError("kit did not start");
    b.Effect(10, 100);
    EffectParticleEmitterRow& row = b.Emitter(1, 10, 28, 60);
    row.shape = 8;
    b.Emitter(2, 10, 28, 60).shape = 8;
    TimeFrames(state, b, [&b] {
        b.effect->ClearAll();
        b.effect->Start(10, 0, 640, 360, 0, nullptr, nullptr, 0);
    });
    if (b.effect->particleIds.UsedCount() != 6972) state.SkipWithError("burst did not fill the pool");
}

// The frame in which a group of 249 emitters ends and takes its 6,972
// persisting particles with it.
void BM_MassExpiry(benchmark::State& state) {
    Bench b(state.range(0) != 0);
    if (!b.ok()) return state.SkipWithError("kit did not start");
    b.Effect(10, 3);
    b.Emitter(1, 10, 28, 60).shape = 8;
    EffectParticleEmitterRow& second = b.Emitter(2, 10, 28, 60);
    second.shape = 8;
    b.data->EffectParticleEmitter.Edit(1)->keepParticles = 1;
    second.keepParticles = 1;
    TimeFrames(state, b, [&b] {
        b.effect->ClearAll();
        b.effect->Start(10, 0, 640, 360, 0, nullptr, nullptr, 0);
        b.Frame();
        b.Frame();
    });
    if (b.effect->particleIds.UsedCount() != 0) state.SkipWithError("the particles did not end");
}

// Particles drawn over the whole screen (range(1) of them), added light.
void BM_FullScreenParticles(benchmark::State& state) {
    Bench b(state.range(0) != 0);
    if (!b.ok()) return state.SkipWithError("kit did not start");
    b.Effect(10, 1000000).looping = 1;
    EffectParticleEmitterRow& row = b.Emitter(1, 10, static_cast<int>(state.range(1)), 1000000);
    row.fullScreen = 1;
    row.image = kWide;
    row.blend = 2;
    row.interval = 1000000;   // one emission: the pool holds range(1) particles, not a growing pile
    b.effect->Start(10, 0, 640, 360, 0, nullptr, nullptr, 0);
    b.Frame();
    TimeFrames(state, b);
    if (b.effect->particleIds.UsedCount() != state.range(1)) state.SkipWithError("pool not at the asked count");
}

// The freeze of effect 15, the red alarm 16 and the shake 19 together, each
// copying the screen, over a full pool of particles.
void BM_CapturingScreenEffects(benchmark::State& state) {
    Bench b(state.range(0) != 0);
    if (!b.ok()) return state.SkipWithError("kit did not start");
    for (int id : {15, 16, 19}) b.Effect(id, 1000000).looping = 1;
    b.Effect(10, 1000000).looping = 1;
    b.Emitter(1, 10, 6999, 1000000);
    b.effect->Start(10, 0, 640, 360, 0, nullptr, nullptr, 0);
    b.effect->Start(15, 0, 0, 0, 0, nullptr, nullptr, 0);
    b.effect->Start(16, 0, 0, 0, 0, nullptr, nullptr, 0);
    b.effect->Start(19, 0, 0, 0, 0, nullptr, nullptr, 0);
    for (int f = 0; f < 41; ++f) b.Frame();   // effect 15 past its two flashes
    TimeFrames(state, b);
}

// range(0): 0 CPU-only, 1 drawn.
BENCHMARK(BM_SteadyBlendAlpha)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_SteadyBlendGlow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_BurstToFullPool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_MassExpiry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_FullScreenParticles)->Args({0, 16})->Args({1, 16})->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_CapturingScreenEffects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
