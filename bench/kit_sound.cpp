// CPU cost of the sound mixer: one second of 16 voices at once, mixed in
// device-sized blocks as the audio callback does.
#include "kit/sound/mixer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Each timed iteration advances by kBlock until it reaches kRate, so it mixes ceil(48000 / 1024) =
// 47 blocks, which is 48128 frames, a little over one second.
constexpr int kRate = 48000;
constexpr int kBlock = 1024;

void BM_MixOneSecond16Voices(benchmark::State& state) {
    const int voices = int(state.range(0));
    std::vector<float> pcm(size_t(kRate) * 2 * 3);   // three seconds of noise
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (float& s : pcm) s = dist(rng);
    // pcm.size() / 2 is 144000, the number of two-float frames in the noise buffer.
    kit::mixer::Clip clip{pcm.data(), std::int64_t(pcm.size() / 2), kRate / 2, std::int64_t(pcm.size() / 2)};
    std::vector<kit::mixer::Voice> vs(static_cast<size_t>(voices));
    for (int i = 0; i < voices; ++i) {
        vs[size_t(i)].playing = true;
        vs[size_t(i)].looped = true;
        // Staggered start positions keep the voices off the same samples; voice 15 starts at 15 *
        // 4099 = 61485.
        vs[size_t(i)].position = i * 4099;
        // Volumes step by 9 from 100, so 16 voices span 100 to 235.
        vs[size_t(i)].gain = kit::mixer::VolumeToGain(100 + i * 9);
    }
    std::vector<float> out(kBlock * 2);
    for (auto _ : state) {
        for (int done = 0; done < kRate; done += kBlock) {
            // The block is cleared to silence before the voices are mixed into it.
            std::fill(out.begin(), out.end(), 0.0f);
            for (auto& v : vs) kit::mixer::MixVoice(clip, v, out.data(), kBlock);
            kit::mixer::ClampBuffer(out.data(), kBlock * 2);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts kRate frames per voice and iteration, not the 48128 actually mixed.
    state.SetItemsProcessed(state.iterations() * kRate * voices);   // voice frames
}
BENCHMARK(BM_MixOneSecond16Voices)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
