// SHA-256 throughput of our digest beside the system's sha256sum on the
// same file (the tool's time includes starting the process).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "framework/sha256.h"

namespace {

std::vector<unsigned char> RandomBytes(std::size_t n) {
    // The fixed seed gives the same bytes on every run; each byte is the low 8 bits of one 32-bit
    // draw.
    std::mt19937 rng(42);
    std::vector<unsigned char> v(n);
    for (auto& b : v) b = static_cast<unsigned char>(rng());
    return v;
}

void BM_Sha256(benchmark::State& state) {
    const auto data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // A fresh hasher each iteration restarts the digest state; Update, Final and HexDigest run
        // in that order.
        GflSHA256 sha;
        // The size is narrowed to 32 bits; the largest Arg, 16 MiB, fits.
        sha.Update(data.data(), static_cast<std::uint32_t>(data.size()));
        sha.Final();
        benchmark::DoNotOptimize(sha.HexDigest());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// A system save, a slot save, and 16 MiB.
BENCHMARK(BM_Sha256)->Arg(57584)->Arg(201552)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

void BM_Sha256Sum(benchmark::State& state) {
    const auto data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    // One fixed path, rewritten with new contents for each Arg and removed after the loop.
    const std::string path = "/tmp/galvorne-bench-sha256.bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // The digest text goes to /dev/null; only the command's exit status is checked.
    const std::string cmd = "sha256sum " + path + " > /dev/null";
    for (auto _ : state) {
        // Any nonzero status, whether from a missing tool or a failure, marks the run skipped and
        // leaves the loop.
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("sha256sum is not available");
            break;
        }
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// Real time is used because the hashing runs in child processes, whose CPU time does not count
// toward this process's CPU time.
BENCHMARK(BM_Sha256Sum)->Arg(201552)->Arg(16 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
