// The road's key screens drawn by SDL's accelerated renderer, as a player
// with a GPU sees them, against the software renderer's frames of the same
// input: the title to the town by a replay script, then a town dialog, a
// talk, a dungeon floor and a battle with its effects played by the sample
// game's helpers. The reads back from the GPU on each of those screens are
// printed a frame at a time, and held to one. Needs a display: the test starts a virtual one
// (Xvfb; Mesa's llvmpipe gives SDL its OpenGL renderer there) and is skipped
// where Xvfb is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"
#include "tests/e2e/shot.h"
#include "tests/common/virtual_display.h"

namespace {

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

// Both renderers' frames of a screen agree within a small tolerance; where
// they do not, the failure says how many pixels differ, by how much, and
// the box they lie in.
void ExpectNearFrames(const std::string& name, const Shot& cpu, const Shot& accelerated) {
    ASSERT_EQ(cpu.width, accelerated.width) << name;
    ASSERT_EQ(cpu.height, accelerated.height) << name;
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
    EXPECT_LE(off, allowed) << name << ": " << off << " pixels differ by more than " << kTolerance << " (at most "
                            << worst << ") within x " << left << ".." << right << ", y " << top << ".." << bottom;
}

// ---- The screens past the town, played by the sample game's helpers ----

namespace sg = sample_game;

// What a tour leaves in its folder: <screen>.png, and in reads.txt the
// renderer's name, then a line for each screen: its name and the reads back
// of each frame it was held.
class TourLog {
public:
    explicit TourLog(std::filesystem::path folder) : folder_(std::move(folder)), reads_(folder_ / "reads.txt") {}
    // Holds the screen for a few frames, counting each one's reads back;
    // the last one is kept.
    void Keep(const char* name) {
        if (!named_) reads_ << KitRendererName() << "\n";
        named_ = true;
        reads_ << name;
        for (int i = 0; i < kHeld; ++i) {
            const long before = KitReadBacksSinceStart();
            if (i + 1 < kHeld) sg::StepFrames(1);
            else picture_ = sg::RunFrames(1);
            reads_ << " " << KitReadBacksSinceStart() - before;
        }
        reads_ << "\n";
        for (auto& px : picture_) px |= 0xFF000000u;
        EXPECT_TRUE(KitWritePngFile((folder_ / (std::string(name) + ".png")).string(), 1280, 720, picture_)) << name;
    }
    static constexpr int kHeld = 4;

private:
    std::filesystem::path folder_;
    std::ofstream reads_;
    std::vector<std::uint32_t> picture_;
    bool named_ = false;
};

// The title, the town with a dialog over it, then a talk: the sample game
// loaded in the town, its history opened from its command and closed, and a talk with
// a speaker's face started.
void TownDialogAndTalk(TourLog& log, bool accelerated) {
    sg::HeadlessGame game;
    game.Start(5, accelerated);
    ASSERT_NO_FATAL_FAILURE(sg::WriteSampleGame());
    StatusValue(g_managerFile.player.roster[0], kStatusHp, StatusField::Current) = 9999;   // held to the maximum
    // The title, early in its opening.
    sg::StepFrames(20);
    ASSERT_EQ(sg::Record(SceneIdTitle).isOpen, 1);
    log.Keep("title");
    (void)sg::EnterTheTown(150 - TourLog::kHeld);
    log.Keep("town");
    // "History", the harbor's sixth command.
    sg::Click(820, 130 + 62 * 5 + 26);
    KitInjectMouseMove(1200, 700);
    sg::StepFrames(40 - TourLog::kHeld);
    ASSERT_EQ(sg::Record(SceneId::History).isOpen, 1);
    log.Keep("town_dialog");
    KitInjectMouseButton(2, true);   // a right click closes it
    sg::StepFrames(2);
    KitInjectMouseButton(2, false);
    sg::StepFrames(30);
    ASSERT_EQ(sg::Record(SceneId::History).isOpen, 0);
    ASSERT_TRUE(g_managerEvent.StartEvent(1666, false, false, true));
    sg::StepFrames(60 - TourLog::kHeld);
    ASSERT_EQ(sg::Record(SceneId::Message).isOpen, 1);
    log.Keep("talk");
}

// A floor of the cellar, then a battle on it with its effects playing: the
// party sent onto an enemy symbol beside it, and the fight command given
// once the battle's panels stand.
void FloorAndBattle(TourLog& log, bool accelerated) {
    sg::HeadlessGame game;
    game.Start(5, accelerated);
    ASSERT_NO_FATAL_FAILURE(sg::WriteGameInTheCellar(6, [](PlayerChara& m) {
        CharaInt(m, CharaField::Level) = 8;
        StatusValue(m, kStatusHp, StatusField::Current) = 9999;
    }));
    sg::System().options[SystemSave::kOptionBattleSpeed] = 2;
    sg::System().options[SystemSave::kOptionBattleAuto] = 0;
    ASSERT_NO_FATAL_FAILURE(sg::EnterTheCellar());
    log.Keep("floor");
    ASSERT_GE(sg::WalkIntoEnemySymbol({{11, 1, 2}, {12, 1, 1}, {11, 1, 1}}), 0);
    const BattleRequest& battle = g_sceneSet.param.battle;
    ASSERT_TRUE(sg::RunUntil([&] { return battle.BattleActive && battle.drawReady; }, 200));
    sg::StepFrames(60);   // the panels slide in
    sg::PumpedClick(865, 138);   // fight
    // Until a blow's effect has thrown a few particles.
    const InterfaceEffect& effect = g_sceneSet.main.battle.direct.effect;
    ASSERT_TRUE(sg::RunUntil([&] { return effect.particleIds.UsedCount() >= 8; }, 300)) << "no effect played";
    log.Keep("battle");
}

// The tour's parts and the screens each keeps.
struct TourPart {
    void (*play)(TourLog&, bool);
    const char* screens[4];
};
const TourPart kTourParts[] = {
    {TownDialogAndTalk, {"title", "town", "town_dialog", "talk"}},
    {FloorAndBattle, {"floor", "battle"}},
};

// Pixels of the floor's view, right of its mini map, bluer than red: the
// cellar's corridor and floor tiles are slate blue over a brown backdrop,
// so a view showing only its backdrop has none.
int SlatePixels(const Shot& shot) {
    int n = 0;
    for (int y = 8; y < 536; ++y)
        for (int x = 240; x < 970; ++x) n += Blue(shot.At(x, y)) > Red(shot.At(x, y)) + 16;
    return n;
}

// Plays a part of the tour in a child process, so that each renderer starts
// from the same fresh state; waited for by Finish. Each part has its own:
// a talk left open when its game ends leaves its backdrop to a later game
// of the same process, over the floor.
class Tour {
public:
    Tour(bool accelerated, void (*play)(TourLog&, bool)) {
        char pattern[] = "/tmp/galvorne-tour-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        pid_ = fork();
        if (pid_ != 0) return;
        {
            TourLog log(folder_);
            play(log, accelerated);
        }
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ~Tour() {
        Finish();
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    // Whether the tour played to its end.
    bool Finish() {
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            ok_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            pid_ = -1;
        }
        return ok_;
    }
    const std::filesystem::path& folder() const { return folder_; }
    std::string Reads() const {
        std::ifstream in(folder_ / "reads.txt");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
    std::filesystem::path folder_;
};

TEST(AcceleratedRoad, KeyScreensMatchTheSoftwareRenderersWithinATolerance) {
    test_display::VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "no virtual display (install xvfb to run this test)";
    ASSERT_EQ(setenv("DISPLAY", display.name().c_str(), 1), 0);
    // The rasteriser's worker threads give the same pixels for a fifth more
    // CPU; the test runs beside others, so one thread draws.
    ASSERT_EQ(setenv("LP_NUM_THREADS", "1", 0), 0);
    // The tours play beside the replays, each part in a process of its own.
    std::vector<std::unique_ptr<Tour>> cpuTours, gpuTours;
    for (const TourPart& part : kTourParts) {
        cpuTours.push_back(std::make_unique<Tour>(false, part.play));
        gpuTours.push_back(std::make_unique<Tour>(true, part.play));
    }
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
        ExpectNearFrames(screen.name, cpu, accelerated);
    }

    for (std::size_t p = 0; p < cpuTours.size(); ++p) {
        Tour& cpuTour = *cpuTours[p];
        Tour& gpuTour = *gpuTours[p];
        ASSERT_TRUE(cpuTour.Finish());
        ASSERT_TRUE(gpuTour.Finish());
        ASSERT_EQ(gpuTour.Reads().substr(0, 7), "opengl\n") << gpuTour.Reads();
        // For the record: the reads back of each frame held on each screen.
        // Each one stalls the frame on a GPU; none of these screens needs more
        // than one.
        std::printf("reads back a frame, accelerated:\n%s", gpuTour.Reads().c_str());
        std::istringstream lines(gpuTour.Reads());
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream counts(line);
            std::string name;
            counts >> name;
            for (long n = 0; counts >> n;) EXPECT_LE(n, 1) << line;
        }
        for (const char* name : kTourParts[p].screens) {
            if (name == nullptr) break;
            Shot cpu, accelerated;
            ASSERT_TRUE(cpu.Read(cpuTour.folder() / (std::string(name) + ".png"))) << name;
            ASSERT_TRUE(accelerated.Read(gpuTour.folder() / (std::string(name) + ".png"))) << name;
            ExpectNearFrames(name, cpu, accelerated);
            // The floor's tiles show on both: a few cells' worth of slate.
            if (std::string(name) == "floor") {
                for (const Shot* shot : {&cpu, &accelerated})
                    EXPECT_GT(SlatePixels(*shot), 4 * 72 * 72) << (shot == &cpu ? "software" : "accelerated");
            }
            // For a look by eye, when GALVORNE_SHOTS names a folder.
            if (const char* folder = std::getenv("GALVORNE_SHOTS"))
                for (const Tour* tour : {&cpuTour, &gpuTour}) {
                    std::error_code ec;
                    std::filesystem::copy_file(tour->folder() / (std::string(name) + ".png"),
                                               std::filesystem::path(folder) / (std::string("accelerated_road_") + name +
                                                                                (tour == &cpuTour ? "_cpu.png" : "_gpu.png")),
                                               std::filesystem::copy_options::overwrite_existing, ec);
                }
        }
    }
}

}  // namespace
