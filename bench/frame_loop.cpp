// CPU time of the frame loop while the game idles on its title: user plus
// system time over wall time, over 600 frames on the real clock, on the
// software renderer, once the title's opening is over. A paced loop that
// sleeps should use a small fraction of one core. The opening (the layers
// glowing in, the logo falling, the pictures of the town read ahead beside
// it) is measured on its own line. Runs headless, then in a window when a display is there
// (for example a virtual one: Xvfb :99 -screen 0 1280x720x24, DISPLAY=:99).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "framework/spine.h"
#include "kit/kit.h"

namespace {

constexpr double kGoalPercent = 10.0;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the game in this process and prints one line; the exit code.
int Measure(bool headless) {
    constexpr int kFirstLoopFrame = 131;  // after the logo and its fade
    // The glow's 120 frames, the logo's fall and bounces, with room to spare.
    constexpr int kOpeningFrames = 240;
    constexpr int kRestFrame = kFirstLoopFrame + kOpeningFrames;
    constexpr int kFrames = 600;
    if (headless) {
        KitHeadlessOptions options;
        options.virtualClock = false;
        KitEnableHeadless(options);
    } else {
        setenv("SDL_RENDER_DRIVER", "software", 1);
    }
    double cpuStart = 0, openingStart = 0, opening = 0;
    std::chrono::steady_clock::time_point wallStart;
    double cpu = 0, wall = 0;
    KitSetPresentHook([&](int frame) {
        if (frame == kFirstLoopFrame) {
            openingStart = CpuSeconds();
        } else if (frame == kRestFrame) {
            cpuStart = CpuSeconds();
            opening = cpuStart - openingStart;
            wallStart = std::chrono::steady_clock::now();
        } else if (frame == kRestFrame + kFrames) {
            cpu = CpuSeconds() - cpuStart;
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            KitInjectQuit();
        }
    });
    const char* name = headless ? "headless" : "window  ";
    if (GameMain() != 0 || wall <= 0) {
        std::fprintf(stderr, "bench_frame_loop: the game did not run its frames (%s)\n", name);
        return 1;
    }
    const double percent = 100 * cpu / wall;
    std::printf("%s  frames %d  wall %.3f s (%.2f ms a frame)  cpu %.3f s  cpu/wall %.1f%%  (goal %.0f%%: %s)\n",
                name, kFrames, wall, wall * 1000 / kFrames, cpu, percent, kGoalPercent,
                percent <= kGoalPercent ? "met" : "missed");
    std::printf("          the opening before it: %d frames, %.2f ms of CPU a frame\n", kOpeningFrames,
                opening * 1000 / kOpeningFrames);
    std::fflush(stdout);
    return 0;
}

// Each run in a process of its own: the game starts once per process.
int MeasureInChild(bool headless) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) _exit(Measure(headless));
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

}  // namespace

int main() {
    if (chdir(GALVORNE_GAME_DIR) != 0) {
        std::fprintf(stderr, "bench_frame_loop: cannot enter the game folder %s\n", GALVORNE_GAME_DIR);
        return 1;
    }
    int failed = MeasureInChild(true);
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != 0) failed |= MeasureInChild(false);
    else std::printf("window    skipped: no display (DISPLAY is not set)\n");
    return failed;
}
