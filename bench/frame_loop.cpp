// CPU time of the frame loop while the game idles on its title: user plus
// system time over wall time, over 600 frames on the real clock, on the
// software renderer. A paced loop that sleeps should use a small fraction
// of one core. Runs headless, then in a window when a display is there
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
    constexpr int kFrames = 600;
    if (headless) {
        KitHeadlessOptions options;
        options.virtualClock = false;
        KitEnableHeadless(options);
    } else {
        setenv("SDL_RENDER_DRIVER", "software", 1);
    }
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
    const char* name = headless ? "headless" : "window  ";
    if (GameMain() != 0 || wall <= 0) {
        std::fprintf(stderr, "bench_frame_loop: the game did not run its frames (%s)\n", name);
        return 1;
    }
    const double percent = 100 * cpu / wall;
    std::printf("%s  frames %d  wall %.3f s (%.2f ms a frame)  cpu %.3f s  cpu/wall %.1f%%  (goal %.0f%%: %s)\n",
                name, kFrames, wall, wall * 1000 / kFrames, cpu, percent, kGoalPercent,
                percent <= kGoalPercent ? "met" : "missed");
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
