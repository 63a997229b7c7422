// galvorne-soak FRAMES SEED [MAX-GROWTH-MB]: plays the game headless for
// FRAMES frames of random keys, mouse moves, clicks, wheel and typed text
// drawn from SEED, in a private copy of the game folder whose save folder
// holds games in the town (odd slots) and in the first dungeon (even
// slots), so loading a game reaches both. A game loaded in a dungeon enters
// its floor as the town's dungeon list will once it is built.
//
// Random input finds the title's quit answer: the game then ends by itself.
// The soak counts that run's frames, says so, and starts the game again with
// the next seed until FRAMES frames have passed in all.
//
// Memory is sampled every 600 frames. The peak resident size is reported;
// with MAX-GROWTH-MB, the run fails when the resident size grows by more
// than that after the first minute of play (3,530 frames of 17 ms).
// Exit: 0 done, 1 memory grew, 2 bad arguments or no game folder.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "field/interface_dungeon.h"
#include "field/player_fields.h"
#include "framework/globals.h"
#include "framework/spine.h"
#include "kit/kit.h"

namespace {

constexpr long kFirstMinuteFrames = 60000 / FramePeriodMs;
constexpr int kSampleEvery = 600;

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Keys a player uses, and a few more; Escape (back to the title) and F6
// (mute, saved) are drawn rarely so that play gets somewhere.
constexpr int kKeys[] = {KitKey::Up,     KitKey::Down,     KitKey::Left,   KitKey::Right, KitKey::Return,
                         KitKey::Z,      KitKey::X,        KitKey::LShift, KitKey::LControl, KitKey::Space,
                         KitKey::PageUp, KitKey::PageDown, KitKey::A,      KitKey::Backspace, KitKey::Tab,
                         KitKey::Num1,   KitKey::Delete};

class RandomPlayer {
public:
    explicit RandomPlayer(std::uint32_t seed) : rng_(seed) {}

    // The input of one frame.
    void Play() {
        for (auto it = held_.begin(); it != held_.end();) {
            if (--it->second <= 0) {
                KitInjectKey(it->first, false);
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
        if (buttonHeld_ != 0) {
            KitInjectMouseButton(buttonHeld_, false);
            buttonHeld_ = 0;
        }
        const int roll = Roll(1000);
        if (roll < 250) {
            const int key = Roll(2000) == 0 ? KitKey::Escape
                            : Roll(1000) == 0 ? KitKey::F6
                                              : kKeys[Roll(static_cast<int>(std::size(kKeys)))];
            if (std::none_of(held_.begin(), held_.end(), [key](const auto& h) { return h.first == key; })) {
                KitInjectKey(key, true);
                held_.push_back({key, 1 + Roll(key == KitKey::Escape ? 2 : 12)});
            }
        } else if (roll < 400) {
            KitInjectMouseMove(Roll(1280), Roll(720));
        } else if (roll < 480) {
            buttonHeld_ = Roll(5) == 0 ? 2 : 1;
            KitInjectMouseButton(buttonHeld_, true);
        } else if (roll < 510) {
            KitInjectMouseWheel(Roll(7) - 3);
        } else if (roll < 515) {
            std::u16string text;
            for (int n = 1 + Roll(4); n > 0; --n) text.push_back(Roll(3) == 0 ? u'\u3042' + Roll(80) : u'a' + Roll(26));
            KitInjectText(text);
        }
    }

private:
    int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::mt19937 rng_;
    std::vector<std::pair<int, int>> held_;   // key, frames left
    int buttonHeld_ = 0;
};

// Games saved in the town (odd slots) and in the first dungeon (even slots).
bool WriteSaves() {
    Player& p = g_managerFile.player;
    for (int slot = 1; slot <= kSaveSlotCount; ++slot) {
        p.ResetPlayer();
        PlayerChara& m = p.roster[0];
        CharaInt(m, CharaField::Status) = kMemberStatusInUse;
        CharaInt(m, CharaField::Kind) = 1;
        CharaInt(m, CharaField::Appearance) = 1;
        CharaInt(m, CharaField::MainClass) = 1;
        CharaInt(m, CharaField::Level) = 3;
        const std::u16string name = u"Arin";
        std::copy(name.begin(), name.end(), m.name);
        PlayerInt(p, PlayerCounter::Funds) = 500;
        p.counters[PlayerCounter::CurrentDungeon] = slot % 2 == 0 ? 1 : 0;
        p.counters[PlayerCounter::CurrentFloor] = slot % 2 == 0 ? 1 : 0;
        if (!p.SaveSlot(slot)) return false;
    }
    p.ResetPlayer();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: galvorne-soak FRAMES SEED [MAX-GROWTH-MB]\n");
        return 2;
    }
    const long target = std::atol(argv[1]);
    const std::uint32_t seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const long maxGrowthKb = argc == 4 ? std::atol(argv[3]) * 1024 : -1;
    if (target <= 0) return 2;

    // A private game folder: the built one's files, a save folder of its own.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/galvorne-soak-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return 2;
    const std::filesystem::path folder = pattern;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(GALVORNE_GAME_DIR, error))
        if (entry.path().filename() != "save") std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
    if (error) {
        std::fprintf(stderr, "galvorne-soak: no game folder at %s\n", GALVORNE_GAME_DIR);
        return 2;
    }
    std::filesystem::current_path(folder);
    if (!WriteSaves()) {
        std::fprintf(stderr, "galvorne-soak: cannot write the saves\n");
        return 2;
    }

    long total = 0;
    long residentAfterMinute = -1, residentMax = 0;
    int runs = 0;
    std::set<int> scenesSeen;
    bool dungeonSeen = false;
    // How far random input gets: frames on a built floor, battles begun, frames in battle.
    long floorFrames = 0, battleFrames = 0;
    int battlesBegun = 0;
    bool inBattle = false;
    while (total < target) {
        const std::uint32_t runSeed = seed + static_cast<std::uint32_t>(runs) * 7919u;
        KitHeadlessOptions options;
        options.seed = runSeed;
        KitEnableHeadless(options);
        RandomPlayer player(runSeed);
        bool ending = false;
        const long start = total;
        KitSetPresentHook([&](int) {
            ++total;
            if (total % kSampleEvery == 0) {
                const long kb = ResidentKb();
                if (total >= kFirstMinuteFrames) {
                    if (residentAfterMinute < 0) residentAfterMinute = kb;
                    residentMax = std::max(residentMax, kb);
                }
                if (total % (kSampleEvery * 10) == 0)
                    std::fprintf(stderr, "galvorne-soak: frame %ld, resident %ld KB\n", total, kb);
            }
            for (int id = 0; id < static_cast<int>(std::size(g_sceneSet.param.records)); ++id)
                if (g_sceneSet.param.records[id].isOpen) scenesSeen.insert(id);
            SceneParam& param = g_sceneSet.param;
            if (param.floor.built) {
                if (floorFrames == 0) std::fprintf(stderr, "galvorne-soak: first dungeon floor at frame %ld\n", total);
                dungeonSeen = true;
                ++floorFrames;
            }
            if (param.battle.BattleActive != 0) {
                if (!inBattle) {
                    ++battlesBegun;
                    std::fprintf(stderr, "galvorne-soak: battle %d begins at frame %ld\n", battlesBegun, total);
                }
                ++battleFrames;
            }
            inBattle = param.battle.BattleActive != 0;
            if (param.records[SceneId::Main].isOpen && !param.floor.built &&
                g_managerFile.player.counters[PlayerCounter::CurrentDungeon] != 0 &&
                !param.DungeonRequest[InterfaceDungeon::kEnterFloor])
                g_sceneSet.main.dungeon.StartFromTown();
            if (total >= target && !ending) {
                ending = true;
                KitInjectQuit();
            }
            if (!ending) player.Play();
        });
        if (GameMain() != 0) {
            std::fprintf(stderr, "galvorne-soak: the game did not start\n");
            return 2;
        }
        KitSetPresentHook(nullptr);
        inBattle = false;
        ++runs;
        if (!ending)
            std::fprintf(stderr, "galvorne-soak: run %d (seed %u) quit by itself after %ld frames; starting again\n",
                         runs, runSeed, total - start);
    }

    std::string seen;
    for (int id : scenesSeen) seen += " " + std::to_string(id);
    std::printf("galvorne-soak: %ld frames in %d runs; scenes open at some point:%s; dungeon floor %s\n", total,
                runs, seen.c_str(), dungeonSeen ? "built" : "never built");
    std::printf("galvorne-soak: %ld frames on a dungeon floor; %d battles begun, %ld frames in battle\n", floorFrames,
                battlesBegun, battleFrames);
    std::printf("galvorne-soak: peak resident %ld KB; after the first minute %ld KB, at most %ld KB\n",
                PeakResidentKb(), residentAfterMinute, residentMax);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder, error);
    if (maxGrowthKb >= 0 && residentAfterMinute >= 0 && residentMax - residentAfterMinute > maxGrowthKb) {
        std::printf("galvorne-soak: memory grew by %ld KB after the first minute\n", residentMax - residentAfterMinute);
        return 1;
    }
    return 0;
}
