// CPU time of the frame loop while the game idles on its title: user plus
// system time over wall time, over 600 frames on the real clock. A paced
// loop that sleeps should use a small fraction of one core.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "framework/spine.h"
#include "kit/kit.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
    if (chdir(GALVORNE_GAME_DIR) != 0) {
        std::fprintf(stderr, "bench_frame_loop: cannot enter the game folder %s\n", GALVORNE_GAME_DIR);
        return 1;
    }
    constexpr int kFirstLoopFrame = 131;  // after the logo and its fade
    constexpr int kFrames = 600;
    KitHeadlessOptions options;
    options.virtualClock = false;
    KitEnableHeadless(options);

    double cpuStart = 0;
    std::chrono::steady_clock::time_point wallStart;
    double cpu = 0, wall = 0;
    KitSetPresentHook([&](int frame) {
        if (frame == kFirstLoopFrame) {
            cpuStart = CpuSeconds();
            wallStart = std::chrono::steady_clock::now();
        } else if (frame == kFirstLoopFrame + kFrames) {
            cpu = CpuSeconds() - cpuStart;
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            KitInjectQuit();
        }
    });
    if (GameMain() != 0 || wall <= 0) {
        std::fprintf(stderr, "bench_frame_loop: the game did not run its frames\n");
        return 1;
    }
    std::printf("frames %d  wall %.3f s (%.2f ms a frame)  cpu %.3f s  cpu/wall %.1f%%\n", kFrames, wall,
                wall * 1000 / kFrames, cpu, 100 * cpu / wall);
    return 0;
}
