// The effect engine's worst frames: a full pool of steady particles (alpha,
// and alpha with its glow), a burst that fills the pool in one frame, a mass
// expiry, full-screen particles and the screen-capturing effects. Each case
// runs CPU-only (pictures not loaded, so nothing is handed to the renderer)
// and drawn on the software renderer with the present that flushes the frame,
// and reports the median and 99th percentile frame time, and the median CPU
// time of the frame over all the process's threads. Beside them, the
// sample game's own particle effects, all at once over the town's background,
// against the background alone: what the effects add to a frame on one core.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "field/effects/interface_effect.h"
#include "files/file_layer.h"
#include "framework/manager_graphic.h"
#include "framework/spine.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"
#include "tests/common/random_player.h"

namespace {

constexpr int kSpark = 1, kWide = 2;

// The kit's draws (the effects' random table among them) from a fixed seed.
constexpr std::uint32_t kSeed = 5489;

// A headless kit, the tables and their pictures, an effect engine.
class Bench {
public:
    // The bench's own sheet of two pictures, in a temporary folder.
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
        MakeEngine();
        if (drawn_)
            graphic->LoadCgSheet(51);
        else
            graphic->sheetLoaded[51] = 1;   // never loaded: no picture handles
        graphic->sheetLoaded[54] = 1;
    }
    // The sample game as it starts: its settings and archive, its tables,
    // drawn, in a private copy of the game folder.
    struct SampleGame {};
    explicit Bench(SampleGame) : drawn_(true) {
        previous_ = std::filesystem::current_path();
        dir_ = random_play::EnterPrivateGameFolder(GALVORNE_GAME_DIR, "galvorne-bench-effect");
        if (dir_.empty()) return;
        KitSetFileReader(ReadGameFile);
        KitHeadlessOptions options;
        options.seed = kSeed;
        KitEnableHeadless(options);
        ok_ = StartUpSettings(true);
        if (!ok_) return;
        data = std::make_unique<ManagerGadgetData>();
        data->Load(&language_);
        MakeEngine();
    }
    ~Bench() {
        effect.reset();
        if (graphic) graphic->ReleaseAll();
        graphic.reset();
        data.reset();
        if (ok_) KitShutDown();
        KitSetFileReader(nullptr);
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

    // One frame of an owner that shows effects, over the background when
    // one is set; the drawn case presents it.
    void Frame() {
        KitClearDrawTarget();
        if (background != 0) graphic->DrawBackground(background);
        if (effectsShown) {
            effect->Update();
            effect->DrawScreenEffects();
            effect->UpdateParticles();
        }
        KitSetBlendMode(KitBlendNone, 0);
        KitSetBrightness(255, 255, 255);
        if (drawn_) KitPresent();
    }

    std::unique_ptr<ManagerGadgetData> data;
    std::unique_ptr<ManagerGraphic> graphic;
    std::unique_ptr<InterfaceEffect> effect;
    int background = 0;   // ImageBackground row drawn first, 0 none
    bool effectsShown = true;

private:
    void MakeEngine() {
        graphic = std::make_unique<ManagerGraphic>();
        graphic->Setup(data.get());
        GameContext context;
        context.graphic = graphic.get();
        context.data = data.get();
        effect = std::make_unique<InterfaceEffect>();
        effect->SetContext(context);
        effect->Reset();
    }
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
    std::int32_t language_ = 0;
};

struct Figures {
    double median = 0, p99 = 0;
};

Figures Report(benchmark::State& state, std::vector<double>& times, std::vector<double>& cpu) {
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    if (times.empty()) return {};
    const Figures f{times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)]};
    state.counters["median_ms"] = f.median;
    state.counters["p99_ms"] = f.p99;
    // The draw threads' time too: on a busy machine the wall clock
    // measures the neighbours as much as the frame.
    state.counters["cpu_median_ms"] = cpu[cpu.size() / 2];
    return f;
}

double Millis(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of every thread of the process, in milliseconds.
double ProcessCpuMillis() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One timed frame an iteration, each after `untimed` when given, then the report.
Figures TimeFrames(benchmark::State& state, Bench& b, const std::function<void()>& untimed = {}) {
    std::vector<double> times, cpu;
    for (auto _ : state) {
        if (untimed) {
            state.PauseTiming();
            untimed();
            state.ResumeTiming();
        }
        const double cpuStart = ProcessCpuMillis();
        const auto start = std::chrono::steady_clock::now();
        b.Frame();
        times.push_back(Millis(start));
        cpu.push_back(ProcessCpuMillis() - cpuStart);
    }
    return Report(state, times, cpu);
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

// The sample game's particle effects: every valid Effect row that one of its
// enabled emitter rows names, with the emitters a start of it makes.
struct SampleEffects {
    std::map<int, int> emittersOf;
    int rows = 0;
};

SampleEffects FindSampleEffects(Bench& b) {
    SampleEffects found;
    const ManagerGadgetData& data = *b.data;
    for (int r = 1; r < decltype(data.EffectParticleEmitter)::kCapacity; ++r) {
        const EffectParticleEmitterRow& e = data.EffectParticleEmitter[r];
        if (!e.valid || !e.enabled || !data.Effect[e.effect].valid) continue;
        found.emittersOf[e.effect] = 0;
        ++found.rows;
    }
    // What a start makes is the engine's to say: each started once alone.
    for (auto& [id, emitters] : found.emittersOf) {
        b.effect->ClearAll();
        b.effect->Start(id, 0, 640, 360, 0, nullptr, nullptr, 0);
        emitters = b.effect->emitterIds.UsedCount();
    }
    b.effect->Reset();
    std::erase_if(found.emittersOf, [](const auto& effect) { return effect.second == 0; });
    return found;
}

// The town's background: the scene the sample effects are drawn over.
constexpr int kSceneBackground = 1;
// Frames run before the measured ones, so that every effect has ended and
// been started again at least once and the mix is the steady one.
constexpr int kSettleFrames = 240;
constexpr int kSampleFrames = 600;

Figures g_sceneAlone, g_withEffects;

// Where the i-th sample effect starts: spread over the screen, four to a row.
void StartSample(Bench& b, int id, int i) {
    b.effect->Start(id, 0, 160 + 320 * (i % 4), 180 + 360 * (i / 4 % 2), 0, nullptr, nullptr, 0);
}

// The pixels of the frame just drawn, or a skip when they cannot be read.
bool ReadFrame(benchmark::State& state, std::vector<std::uint32_t>& pixels) {
    if (KitReadBackScreen(pixels)) return true;
    state.SkipWithError("the back screen could not be read");
    return false;
}

// A checksum of a frame's colours (FNV-1a over 32 bits), to compare the
// pixels of two builds.
double FrameSum(const std::vector<std::uint32_t>& pixels) {
    std::uint32_t h = 2166136261u;
    for (std::uint32_t p : pixels) h = (h ^ (p & 0xffffffu)) * 16777619u;
    return static_cast<double>(h);
}

// range(0): 0 the town's background alone, 1 with every sample particle
// effect over it, each started again when it ends.
void BM_SampleEffects(benchmark::State& state) {
    const bool shown = state.range(0) != 0;
    Bench b{Bench::SampleGame{}};
    if (!b.ok()) return state.SkipWithError("the sample game did not start (no game folder, or the kit)");
    const SampleEffects sample = FindSampleEffects(b);
    if (sample.emittersOf.empty()) return state.SkipWithError("the sample data has no particle effects");
    // The sheets the particles' pictures live on.
    for (int r = 1; r < decltype(b.data->EffectParticleEmitter)::kCapacity; ++r) {
        const EffectParticleEmitterRow& e = b.data->EffectParticleEmitter[r];
        const ImageRow& picture = b.data->Image[e.image];
        if (e.valid && sample.emittersOf.count(e.effect) != 0 && picture.valid) b.graphic->LoadCgSheet(picture.sheet);
    }
    b.background = kSceneBackground;
    b.effectsShown = false;
    b.Frame();
    std::vector<std::uint32_t> scene, drawn;
    if (!ReadFrame(state, scene)) return;
    if (std::all_of(scene.begin(), scene.end(), [](std::uint32_t p) { return (p & 0xffffffu) == 0; }))
        return state.SkipWithError("the scene's background drew nothing");
    b.effectsShown = shown;

    // The pool holds 249 emitters and the sample effects ask for more at
    // once: an ended effect waits for room, so that every start gets all of
    // its emitters. Frames waited and emitters refused are reported.
    long waits = 0, refused = 0, particles = 0, emitters = 0;
    int mostParticles = 0;
    const auto restart = [&] {
        if (!shown) return;
        int i = -1;
        for (const auto& [id, wanted] : sample.emittersOf) {
            ++i;
            if (std::any_of(b.effect->groups.begin(), b.effect->groups.end(),
                            [id](const EffectGroup& g) { return g.effectId == id; }))
                continue;
            const IdPool& pool = b.effect->emitterIds;
            if (wanted > pool.Capacity() - 1 - pool.UsedCount() && wanted <= pool.Capacity() - 1) {
                ++waits;
                continue;
            }
            StartSample(b, id, i);
            refused += wanted - static_cast<long>(b.effect->groups.back().emitterIds.size());
        }
    };
    for (int f = 0; f < kSettleFrames; ++f) {
        restart();
        b.Frame();
    }
    if (shown) {
        if (!ReadFrame(state, drawn)) return;
        long changed = 0;
        for (std::size_t p = 0; p < drawn.size(); ++p) changed += (drawn[p] & 0xffffffu) != (scene[p] & 0xffffffu);
        if (changed == 0 || b.effect->particleIds.UsedCount() == 0)
            return state.SkipWithError("the sample effects drew nothing over the scene");
        state.counters["changed_px"] = static_cast<double>(changed);
        state.counters["settled_sum"] = FrameSum(drawn);
    }
    waits = refused = 0;
    const long readBacks = KitReadBacksSinceStart();
    const Figures f = TimeFrames(state, b, [&] {
        particles += b.effect->particleIds.UsedCount();
        emitters += b.effect->emitterIds.UsedCount();
        mostParticles = std::max(mostParticles, b.effect->particleIds.UsedCount());
        restart();
    });
    (shown ? g_withEffects : g_sceneAlone) = f;
    if (!shown) return;
    const double frames = static_cast<double>(state.iterations());
    state.counters["effects"] = static_cast<double>(sample.emittersOf.size());
    state.counters["emitter_rows"] = sample.rows;
    state.counters["emitters"] = static_cast<double>(emitters) / frames;
    state.counters["particles"] = static_cast<double>(particles) / frames;
    state.counters["particles_max"] = mostParticles;
    state.counters["start_waits"] = static_cast<double>(waits);
    state.counters["emitters_refused"] = static_cast<double>(refused);
    state.counters["read_backs"] = static_cast<double>(KitReadBacksSinceStart() - readBacks) / frames;
    // The last frame's pixels: a faster draw must leave them as they were.
    if (ReadFrame(state, drawn)) state.counters["last_sum"] = FrameSum(drawn);
}

// The goal: the sample effects add at most 2 ms to the scene's median frame.
void PrintSampleGoal() {
    constexpr double kGoalMs = 2.0;
    if (g_sceneAlone.median <= 0 || g_withEffects.median <= 0) {
        std::cout << "sample effects goal: not measured (both BM_SampleEffects cases must run)" << std::endl;
        return;
    }
    const double added = g_withEffects.median - g_sceneAlone.median;
    char line[256];
    std::snprintf(line, sizeof line,
                  "sample effects goal: add %.2f ms to the median frame (p99 %+.2f ms) on one core (goal <= %.1f ms): %s",
                  added, g_withEffects.p99 - g_sceneAlone.p99, kGoalMs, added <= kGoalMs ? "met" : "missed");
    std::cout << line << std::endl;
}

// range(0): 0 CPU-only, 1 drawn.
BENCHMARK(BM_SteadyBlendAlpha)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_SteadyBlendGlow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_BurstToFullPool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_MassExpiry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_FullScreenParticles)->Args({0, 16})->Args({1, 16})->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_CapturingScreenEffects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_SampleEffects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(kSampleFrames);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintSampleGoal();
    benchmark::Shutdown();
    return 0;
}
