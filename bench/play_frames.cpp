// CPU time of real play frames on the software renderer: the soak's random
// player with aims plays the sample game headless from the title through the
// town, its dialogs, a dungeon floor, a talk and a battle. Each presented
// frame's CPU time (this process, all its threads, user plus system) is
// filed under the scene state it showed, and each state's median, 99th
// percentile and worst printed against the goals. The frames that open a
// dialog, where its backdrop is captured and blurred, are filed on their
// own, and the logo's, among which the start-up steps run, under logo.
// Virtual clock and fixed seeds, so runs are comparable.
// With --window the same game is drawn in a real window on $DISPLAY by the
// renderer a player gets: the kit's pick, or the one SDL_RENDER_DRIVER
// names. There the worst frame is held to a goal too; an accelerated
// renderer forced onto a rasterizer on the CPU (Mesa's llvmpipe), which the
// kit would not pick, is held to the frame period alone.
// With GALVORNE_BENCH_SLOW_FRAMES set, each frame over the goal is listed;
// with GALVORNE_BENCH_MARK, each frame's end on the monotonic clock and its
// state, to cut a profile taken with `perf record -k CLOCK_MONOTONIC` frame
// by frame. With --slowest the ten slowest frames after the logo are listed
// with their run, frame number and state, the frames to look at first.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/spine.h"
#include "kit/kit.h"
#include "tests/common/random_player.h"

namespace {

constexpr double kGoalMs = 16.7, kMedianGoalMs = 8.0, kWorstGoalMs = 33.0;
constexpr long kFrames = 3200;
// The soak's seed that reaches a floor, a talk and a battle.
constexpr std::uint32_t kSeed = 3;

enum State { Title, Town, Dialog, Floor, Battle, Talk, Blur, Other, Logo, StateCount };
constexpr std::array<const char*, StateCount> kNames = {"title", "town",        "dialog_open", "floor", "battle",
                                                        "talk",  "dialog_blur", "other",       "logo"};

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int Captured() {
    int n = 0;
    for (const SceneRecord& r : g_sceneSet.param.records) n += r.backdropCaptured != 0;
    return n;
}

// The logo's frames, its fade included: the start-up steps run among them
// and open the title under the logo, which shows from the next frame on.
constexpr int kLogoFrames = 131;

// What the frame just drawn showed, the most specific first.
State StateShown(int frame, bool blurred) {
    const SceneParam& param = g_sceneSet.param;
    if (frame < kLogoFrames) return Logo;
    if (blurred) return Blur;
    if (param.records[SceneId::Message].isOpen) return Talk;
    const SceneBase* top = random_play::TopScene();
    if (top != nullptr && top != &g_sceneSet.main && top->record->sceneId != SceneId::Title) return Dialog;
    if (param.battle.BattleActive != 0) return Battle;
    if (param.floor.built) return Floor;
    if (param.records[SceneId::Main].isOpen) return Town;
    if (param.records[SceneId::Title].isOpen) return Title;
    return Other;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const std::size_t at = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[at];
}

// What a state's frames are held to; a limit of 0 holds nothing.
struct Goals {
    double median = kMedianGoalMs, p99 = kGoalMs, worst = 0;
    const char* what = "median <= 8.0 ms and p99 <= 16.7 ms";
};

Goals GoalsFor(bool window, const std::string& renderer, const std::string& device) {
    if (!window) return {};
    if (renderer != "software" && KitPickRenderer(renderer, device) == KitRendererPick::Software)
        return {kGoalMs, 0, 0, "median <= 16.7 ms, forced onto a rasterizer on the CPU"};
    return {kMedianGoalMs, kGoalMs, kWorstGoalMs, "median <= 8.0 ms, p99 <= 16.7 ms and worst <= 33.0 ms"};
}

}  // namespace

int main(int argc, char** argv) {
    bool window = false, slowest = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--window") {
            window = true;
        } else if (arg == "--slowest") {
            slowest = true;
        } else if (arg.rfind("--benchmark_", 0) == 0) {
            // The other benchmarks' flags, given to every bench by one
            // command: this one has no use for them.
        } else {
            std::fprintf(arg == "--help" ? stdout : stderr,
                         "usage: bench_play_frames [--window] [--slowest]\n"
                         "  --window   draw in a real window on $DISPLAY with the renderer the kit picks,\n"
                         "             or the one SDL_RENDER_DRIVER names\n"
                         "  --slowest  list the ten slowest frames after the logo, with their run and state\n");
            return arg == "--help" ? 0 : 2;
        }
    }
    std::string renderer, device;
    const std::filesystem::path folder = random_play::EnterPrivateGameFolder(GALVORNE_GAME_DIR, "galvorne-bench");
    if (folder.empty() || !random_play::WriteTownSaves()) {
        std::fprintf(stderr, "bench_play_frames: no game folder at %s\n", GALVORNE_GAME_DIR);
        return 1;
    }
    std::array<std::vector<double>, StateCount> times;
    struct Frame {
        double ms;
        int run, frame;
        State state;
    };
    std::vector<Frame> frames;
    long total = 0;
    for (int run = 0; total < kFrames; ++run) {
        random_play::RandomPlayer player(random_play::BeginHeadlessRun(kSeed, run, window));
        bool ending = false;
        double last = -1;
        int captured = 0;
        KitSetPresentHook([&](int frame) {
            const double now = CpuMs();
            if (renderer.empty()) {
                renderer = KitRendererName();
                device = KitRendererDevice();
            }
            const int nowCaptured = Captured();
            State shown = Other;
            if (last >= 0) {
                shown = StateShown(frame, nowCaptured > captured);
                times[shown].push_back(now - last);
                if (shown != Logo) frames.push_back({now - last, run, frame, shown});
                if (std::getenv("GALVORNE_BENCH_SLOW_FRAMES") && now - last > kGoalMs)
                    std::fprintf(stderr, "slow run %d frame %d %s %.1f ms\n", run, frame, kNames[shown], now - last);
            }
            captured = nowCaptured;
            if (std::getenv("GALVORNE_BENCH_MARK")) {
                timespec m{};
                clock_gettime(CLOCK_MONOTONIC, &m);
                std::fprintf(stderr, "mark %d %ld.%09ld %s\n", frame, static_cast<long>(m.tv_sec), m.tv_nsec, kNames[shown]);
            }
            if (++total >= kFrames && !ending) {
                ending = true;
                KitInjectQuit();
            }
            if (!ending) player.Play();
            last = CpuMs();
        });
        if (GameMain() != 0) {
            std::fprintf(stderr, "bench_play_frames: the game did not start\n");
            return 1;
        }
        KitSetPresentHook(nullptr);
    }
    std::filesystem::current_path("/");
    std::error_code error;
    std::filesystem::remove_all(folder, error);

    const Goals goals = GoalsFor(window, renderer, device);
    bool met = true;
    std::printf("CPU a presented frame by scene state, %ld frames of seed %u, %s, renderer %s%s%s (goal: %s in each)\n",
                total, kSeed, window ? "in a window" : "headless", renderer.c_str(), device.empty() ? "" : " on ",
                device.c_str(), goals.what);
    for (int s = 0; s < StateCount; ++s) {
        if (times[s].empty()) continue;
        const double median = Percentile(times[s], 0.5), p99 = Percentile(times[s], 0.99), worst = Percentile(times[s], 1.0);
        // A dialog's first frames, which blur its backdrop, are held to the
        // frame like the rest; the logo's are not play.
        const bool counted = s != Logo;
        const bool over = counted && ((goals.median > 0 && median > goals.median) || (goals.p99 > 0 && p99 > goals.p99) ||
                                      (goals.worst > 0 && worst > goals.worst));
        if (over) met = false;
        std::printf("play_frames/%-12s %7.2f ms median  p99 %7.2f ms  max %7.2f ms  %5zu frames  %s\n", kNames[s], median,
                    p99, worst, times[s].size(), !counted ? "start-up, no goal" : over ? "missed" : "met");
    }
    std::printf("play_frames goal: %s\n", met ? "met" : "missed");
    if (slowest) {
        const std::size_t shown = std::min<std::size_t>(10, frames.size());
        std::partial_sort(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(shown), frames.end(),
                          [](const Frame& a, const Frame& b) { return a.ms > b.ms; });
        for (std::size_t i = 0; i < shown; ++i)
            std::printf("slowest %2zu: run %d frame %5d %-12s %7.2f ms\n", i + 1, frames[i].run, frames[i].frame,
                        kNames[frames[i].state], frames[i].ms);
    }
    return 0;
}
