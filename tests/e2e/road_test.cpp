// The road a new player walks, replayed headless once in each language: the
// title, the options where the language is set, a new game, the prologue
// with its choice, the town, and a save whose game block is checked. A road
// is a list of stages played one after another, each with its own probes,
// so that later stages (dungeon, battle, shop, ...) are appended to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/save_blocks.h"
#include "kit/kit.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/save_bytes.h"
#include "tests/e2e/shot.h"

namespace {

using save_bytes::Block;
using save_bytes::IntAt;
using save_bytes::SystemOption;

constexpr int kReturn = 28, kDown = 208, kUp = 200, kRight = 205, kCancel = 45;
constexpr int kSlot = 0;   // the latest save
constexpr int kFunds = 106, kCurrentTownPlace = 110;   // Player 188,248 and 188,264

struct Language {
    const char* name;
    int code;        // the options' language value
    int clicks;      // clicks on the language row from English
    std::u16string playerName;
};

const Language kLanguages[] = {
    {"Japanese", 0, 3, u"ギルドマスター"},
    {"English", 1, 0, u"Guildmaster"},
    {"SimplifiedChinese", 3, 1, u"会长"},
    {"TraditionalChinese", 2, 2, u"會長"},
};

// The replay script being written and the frame the next stage starts at.
struct Road {
    std::string script = "seed 7\n";
    int frame = 0;

    Road& Tap(int at, int key) {
        script += "at " + std::to_string(at) + " key down " + std::to_string(key) + "\n";
        script += "at " + std::to_string(at + 2) + " key up " + std::to_string(key) + "\n";
        return *this;
    }
    Road& At(int at, const std::string& what) {
        script += "at " + std::to_string(at) + " " + what + "\n";
        return *this;
    }
};

struct Played {
    const ReplayResult& result;
    const Language& language;
    Shot Take(const std::string& name) const {
        Shot s;
        EXPECT_TRUE(s.Read(result.folder / name)) << name;
        return s;
    }
};

// One stage: what it plays from road.frame on (moving road.frame past
// itself) and what it checks once the whole road has run.
struct Stage {
    const char* name;
    std::function<void(Road&, const Language&)> play;
    std::function<void(const Played&)> check;
};

// Bright pixels inside a rectangle: drawn text.
int BrightPixels(const Shot& s, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const std::uint32_t c = s.At(x, y);
            if (Channel(c, 0) + Channel(c, 8) + Channel(c, 16) > 600) ++n;
        }
    return n;
}

std::int32_t Counter(const std::vector<std::uint8_t>& block, int index) {
    return IntAt(block, offsetof(Player, counters) + 4 * static_cast<std::size_t>(index));
}

std::u16string NameAt(const std::vector<std::uint8_t>& block, std::size_t offset, std::size_t units) {
    std::u16string name;
    for (std::size_t i = 0; i < units && offset + 2 * i + 1 < block.size(); ++i) {
        char16_t u = 0;
        std::memcpy(&u, block.data() + offset + 2 * i, 2);
        if (u == 0) break;
        name.push_back(u);
    }
    return name;
}

// ---- The stages of the road ----

Stage Title() {
    return {"title",
            [](Road& road, const Language&) {
                // The opening is skipped; the title stands still.
                road.Tap(161, kReturn).At(170, "shot title.png");
                road.frame = 176;
            },
            [](const Played& p) {
                const Shot s = p.Take("title.png");
                // The night sky, not the black of the logo's end, and "press any key".
                EXPECT_FALSE(Near(s.At(640, 200), 0x000000, 8)) << std::hex << s.At(640, 200);
                EXPECT_GT(BrightPixels(s, 500, 565, 720, 605), 50);
            }};
}

Stage Options() {
    return {"options",
            [](Road& road, const Language& language) {
                // The title menu's third answer: up twice from no answer.
                road.Tap(road.frame, kReturn).Tap(road.frame + 30, kUp).Tap(road.frame + 44, kUp);
                road.Tap(road.frame + 58, kReturn);
                int at = road.frame + 80;
                road.At(at, "mouse 800 495");
                for (int i = 0; i < language.clicks; ++i, at += 12) road.At(at + 6, "click left");
                road.At(at + 40, "shot options.png");
                road.Tap(at + 42, kCancel);
                road.frame = at + 80;
            },
            [](const Played& p) {
                const Shot s = p.Take("options.png");
                // The options dialog is up: its heading's letters and the volume bars.
                EXPECT_GT(BrightPixels(s, 440, 95, 840, 145), 100);
                EXPECT_TRUE(Near(s.At(500, 200), 0x3C7FD0, 60)) << std::hex << s.At(500, 200);
                EXPECT_EQ(SystemOption(p.result, SystemSave::kOptionLanguage), p.language.code);
            }};
}

Stage NewGame() {
    return {"new game",
            [](Road& road, const Language&) {
                // The title menu again, its first answer.
                road.Tap(road.frame, kReturn).Tap(road.frame + 30, kDown).Tap(road.frame + 44, kReturn);
                road.frame += 60;
            },
            [](const Played&) {}};
}

Stage Prologue() {
    return {"prologue",
            [](Road& road, const Language&) {
                road.At(road.frame + 80, "shot prologue.png");
                // The last line gives way to the choice; the first answer.
                road.At(road.frame + 500, "shot choice.png");
                road.Tap(road.frame + 510, kDown).Tap(road.frame + 525, kReturn);
                road.frame += 560;
            },
            [](const Played& p) {
                const Shot talk = p.Take("prologue.png");
                // The talk window across the bottom with the first line's text.
                EXPECT_TRUE(Near(talk.At(1100, 700), 0x182038, 40)) << std::hex << talk.At(1100, 700);
                EXPECT_GT(BrightPixels(talk, 240, 585, 900, 660), 150);
                const Shot choice = p.Take("choice.png");
                // The choice dialog's band with its two answers.
                EXPECT_TRUE(Near(choice.At(100, 300), 0x14182C, 40)) << std::hex << choice.At(100, 300);
                EXPECT_GT(BrightPixels(choice, 0, 300, 1280, 420), 100);
            }};
}

Stage Town() {
    return {"town",
            [](Road& road, const Language&) {
                road.At(road.frame + 200, "shot town.png");
                road.frame += 210;
            },
            [](const Played& p) {
                const Shot s = p.Take("town.png");
                // The talk window's lines have gone; the command buttons' captions stand at the right.
                EXPECT_LT(BrightPixels(s, 240, 585, 900, 660), 10);
                EXPECT_GT(BrightPixels(s, 760, 100, 980, 460), 100);
                // The place name at the top right of the field window.
                EXPECT_GT(BrightPixels(s, 600, 44, 945, 90), 20);
            }};
}

Stage Save() {
    return {"save",
            [](Road& road, const Language&) {
                // The save screen: a cell, its question's text, then yes. Slot 0
                // keeps a copy of the latest save.
                const int f = road.frame;
                road.At(f, "open 5").Tap(f + 42, kDown).Tap(f + 52, kDown).Tap(f + 62, kRight).Tap(f + 74, kReturn);
                road.Tap(f + 102, kReturn).Tap(f + 116, kReturn);
                road.frame = f + 150;
            },
            [](const Played& p) {
                const std::vector<std::uint8_t> block = Block(p.result, kSlot);
                ASSERT_FALSE(block.empty()) << "the game was saved";
                EXPECT_EQ(Counter(block, kFunds), 100) << "the funds of a new game";
                EXPECT_EQ(Counter(block, kCurrentTownPlace), 1) << "the town's first place";
                EXPECT_EQ(block[offsetof(Player, eventSeen) + 1666], 1) << "the prologue was seen";
                EXPECT_EQ(block[offsetof(Player, eventSeen) + 1667], 1) << "the first answer's event";
                EXPECT_EQ(block[offsetof(Player, eventSeen) + 1668], 0);
                EXPECT_EQ(block[offsetof(Player, gameFlags) + 300], 1) << "the prologue's flag";
                EXPECT_EQ(block[offsetof(Player, gameFlags) + 169], 1) << "the game has started";
                EXPECT_EQ(NameAt(block, offsetof(Player, keep400), Player::kPlayerNameUnits), p.language.playerName);
            }};
}

// The road so far; later stages append here.
std::vector<Stage> RoadStages() { return {Title(), Options(), NewGame(), Prologue(), Town(), Save()}; }

ReplayResult PlayRoad(const ReplayFolder& game, const Language& language) {
    Road road;
    for (const Stage& stage : RoadStages()) stage.play(road, language);
    road.At(road.frame + 10, "quit");
    return game.Run(road.script);
}

class RoadReplay : public testing::TestWithParam<Language> {};

TEST_P(RoadReplay, TitleOptionsNewGamePrologueTownAndSave) {
    const Language& language = GetParam();
    ReplayFolder game;
    const ReplayResult r = PlayRoad(game, language);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Played played{r, language};
    for (const Stage& stage : RoadStages()) {
        SCOPED_TRACE(stage.name);
        stage.check(played);
    }
}

INSTANTIATE_TEST_SUITE_P(FourLanguages, RoadReplay, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<Language>& param) { return std::string(param.param.name); });

// Under one seed the game plays the same: two runs of the road save the same
// game block. Only the save's stamp, the wall clock's date and time, may differ.
TEST(RoadReplayTwice, OneSeedGivesTheSameSaveByteForByte) {
    ReplayFolder first, second;
    const ReplayResult a = PlayRoad(first, kLanguages[1]);
    const ReplayResult b = PlayRoad(second, kLanguages[1]);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    std::vector<std::uint8_t> blockA = Block(a, kSlot), blockB = Block(b, kSlot);
    ASSERT_FALSE(blockA.empty());
    ASSERT_EQ(blockA.size(), blockB.size());
    bool sameStamp = true;
    for (int counter = Player::kStampDay; counter <= Player::kStampYear; ++counter) {
        const std::size_t at = offsetof(Player, counters) + 4 * static_cast<std::size_t>(counter);
        sameStamp = sameStamp && std::memcmp(blockA.data() + at, blockB.data() + at, 4) == 0;
        std::memcpy(blockB.data() + at, blockA.data() + at, 4);
    }
    EXPECT_TRUE(blockA == blockB);
    // Saved within the same minute the files are the same, header and digest included.
    if (sameStamp) {
        const std::string path = "save/save" + std::to_string(kSlot) + ".dat";
        EXPECT_TRUE(a.ReadFile(path) == b.ReadFile(path));
    }
}

}  // namespace
