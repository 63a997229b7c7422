// The road's key screens drawn by SDL's accelerated renderer, as a player
// with a GPU sees them, against the software renderer's frames of the same
// script. Needs a display: the test starts a virtual one (Xvfb; Mesa's
// llvmpipe gives SDL its OpenGL renderer there) and is skipped where Xvfb
// is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/replay_runner.h"
#include "tests/e2e/shot.h"

namespace {

// A virtual display for the test's lifetime, on a display number it picks.
class VirtualDisplay {
public:
    VirtualDisplay() {
        if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) return;
        char pattern[] = "/tmp/galvorne-xvfb-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        const std::string numberFile = (folder_ / "display").string();
        pid_ = fork();
        if (pid_ == 0) {
            // Xvfb writes the display number it took to fd 3.
            const int fd = ::open(numberFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 3) < 0) _exit(127);
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, 1);
                dup2(quiet, 2);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && pid_ > 0; ++i) {
            std::ifstream in(numberFile);
            std::string number;
            if (in >> number && !number.empty() && number.back() != '\n') {
                name_ = ":" + number;
                return;
            }
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::filesystem::path folder_;
    std::string name_;
};

struct Screen {
    const char* name;
    int frame;
};

// From the title through its menu, a new game's prologue talk and choice,
// into the town and its side menu.
constexpr Screen kScreens[] = {
    {"title", 150}, {"title_menu", 200}, {"prologue_talk", 700}, {"prologue_choice", 1195}, {"town", 1600},
    {"town_menu", 1700},
};

std::string Script(bool accelerated) {
    std::string s = "seed 7\n";
    if (accelerated) s += "renderer accelerated\n";
    // The pointer rests away from every row, as the software run's does.
    s += "at 1 mouse 4 4\n";
    const auto tap = [&s](int frame, int key) {
        s += "at " + std::to_string(frame) + " key down " + std::to_string(key) + "\n";
        s += "at " + std::to_string(frame + 2) + " key up " + std::to_string(key) + "\n";
    };
    tap(161, 28);    // the opening skipped
    tap(176, 28);    // the title's menu
    tap(206, 208);   // New Game
    tap(220, 28);
    tap(1200, 208);  // the prologue's choice
    tap(1215, 28);
    tap(1650, 45);   // X: the town's side menu
    for (const Screen& screen : kScreens)
        s += "at " + std::to_string(screen.frame) + " shot " + screen.name + (accelerated ? "_gpu" : "_cpu") + ".png\n";
    s += "at 1710 quit\n";
    return s;
}

TEST(AcceleratedRoad, KeyScreensMatchTheSoftwareRenderersWithinATolerance) {
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    ASSERT_EQ(setenv("DISPLAY", display.name().c_str(), 1), 0);
    // Each run from no saves: the first's system save would ask the second
    // whether to skip the prologue.
    ReplayFolder cpuGame, gpuGame;
    const ReplayResult software = cpuGame.Run(Script(false));
    ASSERT_EQ(software.exitCode, 0) << software.err;
    const ReplayResult gpu = gpuGame.Run(Script(true));
    ASSERT_EQ(gpu.exitCode, 0) << gpu.err;
    ASSERT_NE(gpu.err.find("by the opengl renderer"), std::string::npos) << gpu.err;

    for (const Screen& screen : kScreens) {
        Shot cpu, accelerated;
        ASSERT_TRUE(cpu.Read(cpuGame.path() / (std::string(screen.name) + "_cpu.png"))) << screen.name;
        ASSERT_TRUE(accelerated.Read(gpuGame.path() / (std::string(screen.name) + "_gpu.png"))) << screen.name;
        ASSERT_EQ(cpu.width, accelerated.width);
        ASSERT_EQ(cpu.height, accelerated.height);
        // Blends and scaled copies may round a step apart; a picture out of
        // place or missing differs by far more, over a far larger area.
        constexpr int kTolerance = 8;
        int off = 0, left = cpu.width, top = cpu.height, right = -1, bottom = -1, worst = 0;
        for (int y = 0; y < cpu.height; ++y)
            for (int x = 0; x < cpu.width; ++x) {
                const std::uint32_t a = cpu.At(x, y), b = accelerated.At(x, y);
                if (Near(a, b, kTolerance)) continue;
                ++off;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                for (int s : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(a, s) - Channel(b, s)));
            }
        const int allowed = cpu.width * cpu.height / 1000;
        EXPECT_LE(off, allowed) << screen.name << ": " << off << " pixels differ by more than " << kTolerance
                                << " (at most " << worst << ") within x " << left << ".." << right << ", y " << top
                                << ".." << bottom;
    }
}

}  // namespace
