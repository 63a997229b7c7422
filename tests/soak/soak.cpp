// galvorne-soak FRAMES SEED [MAX-GROWTH-MB] [--floor|--battle]: plays the game
// headless for FRAMES frames of random keys, mouse moves, clicks, wheel and
// typed text drawn from SEED, in a private copy of the game folder whose
// save folder holds a game in the town in every slot. Now and then a click
// is aimed as a player means one: at a button the game has placed, mostly
// one on the way to the dungeon (the title's Load, yes, the town's Dungeons
// command, the dungeon list). On a floor errands come often and mostly walk
// the party toward the nearest enemy symbol, round the stairs, a few cells a
// click, until it steps on one and a battle begins; now and then they click
// a fixture or a cell by the party.
//
// Random input finds the title's quit answer: the game then ends by itself.
// The soak counts that run's frames, says so, and starts the game again with
// the next seed until FRAMES frames have passed in all.
//
// Memory is sampled every 600 frames. The peak resident size is reported.
// With MAX-GROWTH-MB, the run fails when, after the first minute of play
// (3,530 frames of 17 ms), the heap in use less what the pictures and sounds
// hold grows by more than that, sample by sample: pictures stay loaded once
// asked for, so what they hold follows the ones met and levels off, while a
// leak (or a store that never lets go) makes the rest climb. Unsanitized,
// it fails too when the resident size grows by more than that beyond what
// the pictures and sounds held grew by: that counts memory taken outside
// the heap, but a first-minute sample taken while little was held (a run
// that quit and began again) lets the pictures met later hide a leak.
// Sanitized, the resident size also carries the sanitizer's own keeping
// (freed blocks in quarantine, shadow, its allocator's caches: some 30 MB
// that come and go), so there only the heap is bounded.
// With --floor the run fails unless a floor was built, with --battle unless
// a battle was begun too, so that the way there cannot silently break.
// With GALVORNE_SOAK_FRAME_SUMS set to a file, each presented frame's
// pixel checksum is written there, one a line: a change to the drawing that
// must keep frames byte-identical is checked by comparing two runs' files.
// Exit: 0 done, 1 memory grew, 2 bad arguments or no game folder, 3 no
// floor (or no battle) as asked.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "framework/spine.h"
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "kit/kit_internal.h"
#include "kit/sound/sound_internal.h"
#include "tests/common/random_player.h"

#if defined(__SANITIZE_ADDRESS__)
#define GALVORNE_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GALVORNE_SOAK_ASAN 1
#endif
#endif

#ifdef GALVORNE_SOAK_ASAN
#include <sanitizer/allocator_interface.h>

// The sanitizer's default quarantine (256 MB of freed blocks) fills over the
// first minutes; a small one keeps the resident size reported near the
// unsanitized run's. ASAN_OPTIONS still overrides this.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

namespace {

constexpr long kFirstMinuteFrames = 60000 / FramePeriodMs;
constexpr int kSampleEvery = 600;

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the kit holds for the game's pictures and sounds: each picture's
// pixels and its textures (the software renderer keeps them in memory
// too), each sound's samples. All of it is on the heap. A streamed sound
// takes its whole sample buffer at once but writes it as it plays, so the
// heap holds all of it (wholeBuffers) and the resident size what is written.
long HeldKb(bool wholeBuffers) {
    std::int64_t bytes = kit::sound::HeldBytes(wholeBuffers);
    kit::ForEachLiveHandle(kit::HandleKind::Image, [&](const kit::HandleObject& object) {
        const auto& image = static_cast<const kit::Image&>(object);
        const std::int64_t area = std::int64_t(image.w) * image.h * 4;
        bytes += std::int64_t(image.pixels.capacity() * sizeof(std::uint32_t)) + (image.tex ? area : 0) +
                 (image.opaqueTex ? area : 0);
    });
    return static_cast<long>(bytes / 1024);
}

// The heap's blocks in use: allocated and not yet freed.
long LiveHeapKb() {
#ifdef GALVORNE_SOAK_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
#endif
}

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool needFloor = false, needBattle = false;
    if (argc > 1 && (std::string(argv[argc - 1]) == "--floor" || std::string(argv[argc - 1]) == "--battle")) {
        needBattle = std::string(argv[argc - 1]) == "--battle";
        needFloor = true;
        --argc;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: galvorne-soak FRAMES SEED [MAX-GROWTH-MB] [--floor|--battle]\n");
        return 2;
    }
    const long target = std::atol(argv[1]);
    const std::uint32_t seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const long maxGrowthKb = argc == 4 ? std::atol(argv[3]) * 1024 : -1;
    if (target <= 0) return 2;
    const auto began = std::chrono::steady_clock::now();

    const std::filesystem::path folder = random_play::EnterPrivateGameFolder(GALVORNE_GAME_DIR, "galvorne-soak");
    if (folder.empty()) {
        std::fprintf(stderr, "galvorne-soak: no game folder at %s\n", GALVORNE_GAME_DIR);
        return 2;
    }
    if (!random_play::WriteTownSaves()) {
        std::fprintf(stderr, "galvorne-soak: cannot write the saves\n");
        return 2;
    }

    const char* sumsPath = std::getenv("GALVORNE_SOAK_FRAME_SUMS");
    std::ofstream sums;
    if (sumsPath != nullptr && *sumsPath != '\0') sums.open(sumsPath);
    std::vector<std::uint32_t> shown;

    long total = 0;
    long residentAfterMinute = -1, residentMax = 0, heldAfterMinute = -1, heldMax = 0;
    // The live heap not held by pictures and sounds.
    long otherAfterMinute = 0, otherMax = 0;
    int runs = 0, quits = 0;
    std::set<int> scenesSeen;
    // How far random input gets: floors built, frames on them, battles
    // begun, frames in battle, aimed clicks.
    long floorFrames = 0, battleFrames = 0, aimedClicks = 0, uncovered = 0;
    int floorsBuilt = 0, battlesBegun = 0;
    bool inBattle = false, entering = false;
    while (total < target) {
        const std::uint32_t runSeed = random_play::BeginHeadlessRun(seed, runs);
        random_play::RandomPlayer player(runSeed);
        bool ending = false;
        const long start = total;
        KitSetPresentHook([&](int) {
            ++total;
            if (sums.is_open() && KitReadBackScreen(shown)) {
                std::uint64_t sum = 1469598103934665603ull; // FNV-1a
                for (std::uint32_t px : shown) sum = (sum ^ px) * 1099511628211ull;
                sums << total << ' ' << std::hex << sum << std::dec << '\n';
            }
            if (total % kSampleEvery == 0) {
                const long kb = ResidentKb();
                const long held = HeldKb(true);
                const long live = LiveHeapKb();
#ifdef GALVORNE_SOAK_ASAN
                // Sanitized, each byte of the heap has an eighth of a byte of shadow.
                const long residentHeld = HeldKb(false) * 9 / 8;
#else
                const long residentHeld = HeldKb(false);
#endif
                if (total >= kFirstMinuteFrames) {
                    if (residentAfterMinute < 0) {
                        residentAfterMinute = kb;
                        heldAfterMinute = residentHeld;
                        otherAfterMinute = otherMax = live - held;
                    }
                    residentMax = std::max(residentMax, kb);
                    // The most held: memory a picture let go of stays with
                    // the allocator for the next one.
                    heldMax = std::max(heldMax, residentHeld);
                    otherMax = std::max(otherMax, live - held);
                }
                // The kit's live pictures and sounds show whether what grows is
                // pictures kept (bounded by their ids) or something else.
                // The heap in use tells live memory from freed memory the
                // allocator keeps.
                std::fprintf(stderr,
                             "galvorne-soak: frame %ld, resident %ld KB, heap in use %ld KB, %d pictures, %d sounds, "
                             "held %ld KB\n",
                             total, kb, live, kit::LiveHandleCount(kit::HandleKind::Image),
                             kit::LiveHandleCount(kit::HandleKind::Sound), held);
            }
            for (int id = 0; id < static_cast<int>(std::size(g_sceneSet.param.records)); ++id)
                if (g_sceneSet.param.records[id].isOpen) scenesSeen.insert(id);
            SceneParam& param = g_sceneSet.param;
            // A floor is built when its enter request is taken.
            if (entering && !param.DungeonRequest[InterfaceDungeon::kEnterFloor] && param.floor.built) {
                ++floorsBuilt;
                std::fprintf(stderr, "galvorne-soak: floor %d built at frame %ld (dungeon %d, floor %d)\n", floorsBuilt,
                             total, g_managerFile.player.counters[PlayerCounter::CurrentDungeon],
                             g_managerFile.player.counters[PlayerCounter::CurrentFloor]);
            }
            entering = param.DungeonRequest[InterfaceDungeon::kEnterFloor] != 0;
            if (param.floor.built) ++floorFrames;
            if (param.battle.BattleActive != 0) {
                if (!inBattle) {
                    ++battlesBegun;
                    std::fprintf(stderr, "galvorne-soak: battle %d begins at frame %ld\n", battlesBegun, total);
                }
                ++battleFrames;
            }
            inBattle = param.battle.BattleActive != 0;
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
        uncovered += KitUncoveredHiddenDraws();
        inBattle = false;
        entering = false;
        aimedClicks += player.aimedClicks;
        ++runs;
        if (!ending) ++quits;
        if (!ending)
            std::fprintf(stderr, "galvorne-soak: run %d (seed %u) quit by itself after %ld frames; starting again\n",
                         runs, runSeed, total - start);
    }

    std::string seen;
    for (int id : scenesSeen) seen += " " + std::to_string(id);
    const long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
    std::printf("galvorne-soak: %ld frames in %d runs (%d quit by themselves), %ld s; %ld aimed clicks\n", total, runs,
                quits, seconds, aimedClicks);
    std::printf("galvorne-soak: scenes open at some point:%s\n", seen.c_str());
    std::printf("galvorne-soak: %d floors built, %ld frames on a floor; %d battles begun, %ld frames in battle\n",
                floorsBuilt, floorFrames, battlesBegun, battleFrames);
    std::printf("galvorne-soak: peak resident %ld KB; after the first minute %ld KB, at most %ld KB\n",
                PeakResidentKb(), residentAfterMinute, residentMax);
    std::printf("galvorne-soak: held by pictures and sounds after the first minute %ld KB, at most %ld KB\n",
                heldAfterMinute, heldMax);
    // Growth beyond the first minute that what is held does not account for.
    const long residentUnaccounted = (residentMax - residentAfterMinute) - std::max(0L, heldMax - heldAfterMinute);
    const long heapUnaccounted = otherMax - otherAfterMinute;
    if (residentAfterMinute >= 0)
        std::printf("galvorne-soak: after the first minute the resident size grew by %ld KB, %ld KB of it not held; "
                    "the heap not held grew by %ld KB\n",
                    residentMax - residentAfterMinute, residentUnaccounted, heapUnaccounted);
#ifdef GALVORNE_SOAK_ASAN
    const bool residentChecked = false;
#else
    const bool residentChecked = true;
#endif
    const bool checked = maxGrowthKb >= 0 && residentAfterMinute >= 0;
    if (checked)
        std::printf("galvorne-soak: %ld KB allowed, the heap %ld KB%s\n", maxGrowthKb, heapUnaccounted,
                    residentChecked ? (", the resident size " + std::to_string(residentUnaccounted) + " KB").c_str()
                                    : "");
    std::filesystem::current_path("/");
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (checked && (heapUnaccounted > maxGrowthKb || (residentChecked && residentUnaccounted > maxGrowthKb))) {
        std::printf("galvorne-soak: memory grew after the first minute by more than the pictures and sounds "
                    "hold\n");
        return 1;
    }
    if (uncovered > 0) {
        std::printf("galvorne-soak: %ld frames missed draws left out under a dialog's backdrop\n", uncovered);
        return 1;
    }
    if ((needFloor && floorsBuilt == 0) || (needBattle && battlesBegun == 0)) {
        std::printf("galvorne-soak: the way to the dungeon was not found (%d floors, %d battles)\n", floorsBuilt,
                    battlesBegun);
        return 3;
    }
    return 0;
}
