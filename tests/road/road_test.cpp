// The road a new player walks, played headless through the whole game once
// in each language: the title, the options where the language is set, a new
// game, the prologue with its choice, the town, a member made through the
// real dialogs, the cellar with a battle, its level-up and its chest, a
// gathering, the way home, Market Row's fund list, paid into, and enemy
// library, the cellar again for its boss and her story, the fund's payout at
// home, the workshop, a save whose game block is checked, Escape, asked
// first, to the title and the load that brings the same game back. A road is
// a list of stages played one after another, each with its own probes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "framework/save_blocks.h"
#include "kit/kit.h"
#include "tests/e2e/replay_runner.h"
#include "tests/road/road_stages.h"
#include "tests/e2e/sample_game.h"
#include "tests/e2e/save_bytes.h"
#include "tests/e2e/shot.h"
#include "tests/e2e/whole_game.h"

namespace {

using namespace road;

constexpr std::uint32_t kRoadSeed = 7;
constexpr int kLatest = 0;      // slot 0 keeps a copy of the latest save

const Language kLanguages[] = {
    {"Japanese", 0, 3, u"カイア"},
    {"English", 1, 0, u"Kaia"},
    {"SimplifiedChinese", 3, 1, u"凯娅"},
    {"TraditionalChinese", 2, 2, u"凱婭"},
};

}  // namespace

namespace road {
void PrintTo(const Language& language, std::ostream* out) { *out << language.name; }
}  // namespace road

namespace {

std::uint32_t Pixel(const Picture& s, int x, int y) { return At(s, x, y); }

// ---- The stages of the road ----

Stage Title() {
    return {"title", [](Road&) {
                // The logo, then the opening, skipped; the title stands still.
                StepFrames(161);
                const Picture s = Tap(KitKey::Return, 7);
                // The night sky, not the black of the logo's end, and "press any key".
                EXPECT_FALSE(Near(Pixel(s, 640, 200), 0x000000, 8)) << std::hex << Pixel(s, 640, 200);
                EXPECT_GT(BrightPixels(s, 500, 565, 720, 605), 50);
                StepFrames(6);
            }};
}

Stage Options() {
    return {"options", [](Road& road) {
                // The title menu's third answer: up twice from no answer.
                Tap(KitKey::Return, 28);
                Tap(KitKey::Up, 12);
                Tap(KitKey::Up, 12);
                Tap(KitKey::Return, 20);
                // The language row, clicked once the dialog listens.
                KitInjectMouseMove(800, 495);
                StepFrames(6);
                for (int i = 0; i < road.language.clicks; ++i) {
                    KitInjectMouseButton(1, true);
                    StepFrames(1);
                    KitInjectMouseButton(1, false);
                    StepFrames(11);
                }
                const Picture s = RunFrames(40);
                // The options dialog is up: its heading's letters and the volume bars.
                EXPECT_GT(BrightPixels(s, 440, 95, 840, 145), 100);
                EXPECT_TRUE(Near(Pixel(s, 500, 200), 0x3C7FD0, 60)) << std::hex << Pixel(s, 500, 200);
                Tap(KitKey::X, 36);
                // Kept in the system save as the dialog closed.
                const ReplayResult files{0, "", road.folder};
                EXPECT_EQ(save_bytes::SystemOption(files, SystemSave::kOptionLanguage), road.language.code);
                EXPECT_EQ(g_managerGraphic.language, road.language.code);
            }};
}

Stage NewGame() {
    return {"new game", [](Road&) {
                // The title menu again, its first answer.
                Tap(KitKey::Return, 28);
                Tap(KitKey::Down, 12);
                Tap(KitKey::Return, 14);
            }};
}

Stage Prologue() {
    return {"prologue", [](Road& road) {
                const Picture talk = RunFrames(80);
                LookShot(road, "talk", talk);
                // The talk window across the bottom with the first line's text.
                EXPECT_TRUE(Near(Pixel(talk, 1100, 700), 0x182038, 40)) << std::hex << Pixel(talk, 1100, 700);
                EXPECT_GT(BrightPixels(talk, 240, 585, 900, 660), 150);
                // No name yet: the first member names the player.
                EXPECT_EQ(std::u16string(Block().playerName()), u"");
                // The window hides the roster panel's rows, funds and play time
                // beneath its right end: each of its rows is one colour there.
                for (int y : {612, 640, 672}) {
                    int showsThrough = -1;
                    for (int x = 990; x < 1265 && showsThrough < 0; ++x)
                        if (Pixel(talk, x, y) != Pixel(talk, 950, y)) showsThrough = x;
                    EXPECT_EQ(showsThrough, -1) << "row " << y;
                }
                // Read on with Return, the pointer on the window, as a player
                // does: the last of its seven lines gives way to the choice.
                ASSERT_TRUE(ReadTalkUntil([] { return Record(SceneId::EventChoice).isOpen != 0; }, 2400))
                    << "no choice";
                const Picture choice = RunFrames(60);
                LookShot(road, "choice", choice);
                EXPECT_EQ(Record(SceneId::EventChoice).isOpen, 1);
                // The choice dialog's band with its two answers.
                EXPECT_TRUE(Near(Pixel(choice, 100, 300), 0x14182C, 40)) << std::hex << Pixel(choice, 100, 300);
                EXPECT_GT(BrightPixels(choice, 0, 300, 1280, 420), 100);
                // The first answer.
                StepFrames(8);
                Tap(KitKey::Down, 13);
                Tap(KitKey::Return, 33);
                EXPECT_EQ(Block().eventSeen[1667], 1) << "the first answer was taken";
            }};
}

Stage Town() {
    return {"town", [](Road& road) {
                ASSERT_TRUE(WaitForTown(600)) << "the town never took input";
                KitInjectMouseMove(1270, 715);
                road.town = RunFrames(30);
                LookShot(road, "town", road.town);
                const Picture& s = road.town;
                // The talk window's lines have gone; the command buttons' captions stand at the right.
                EXPECT_LT(BrightPixels(s, 240, 585, 900, 660), 40);
                EXPECT_GT(BrightPixels(s, 760, 100, 980, 460), 100);
                // The place name at the top right of the field window.
                EXPECT_GT(BrightPixels(s, 600, 44, 945, 90), 20);
                EXPECT_EQ(PlayerInt(Block(), PlayerCounter::Funds), 100) << "the funds of a new game";
            }};
}

Stage Save() {
    return {"save", [](Road& road) {
                ASSERT_TRUE(TownTakesInput());
                KitInjectMouseMove(1270, 715);
                road.savedTown = RunFrames(10);
                // Cancel in the idle town asks the system menu: save.
                Tap(KitKey::X, 1);
                ASSERT_TRUE(Choose(1)) << "no system menu";
                ASSERT_TRUE(WaitForFileScreen(g_sceneSet.dialogFileSave)) << "the save screen never took input";
                const Picture cells = RunFrames(2);
                // The fifteen cells' captions.
                EXPECT_GT(BrightPixels(cells, 0, 80, 1280, 640), 300);
                ASSERT_TRUE(DecideSavedCell(SceneId::FileSave));
                ASSERT_TRUE(Choose(1)) << "saving was not asked about";
                StepFrames(2);
                const ReplayResult files{0, "", road.folder};
                road.saved = save_bytes::Block(files, kSavedCell);
                ASSERT_FALSE(road.saved.empty()) << "the game was saved";
                EXPECT_TRUE(save_bytes::Block(files, kLatest) == road.saved) << "slot 0 keeps the latest save";
                Player saved{};
                std::memcpy(&saved, road.saved.data(), sizeof saved);
                EXPECT_EQ(PlayerInt(saved, PlayerCounter::Funds), road.funds) << "the funds after the workshop and the payout";
                // The smiths' fund keeps what was paid into it; what it earned was collected.
                EXPECT_EQ(saved.funds[kSmithsFund].invested, kInvested);
                EXPECT_EQ(saved.funds[kSmithsFund].accruedIncome, 0.0);
                // The Spore Mother was warned of, beaten, and her story told.
                EXPECT_EQ(saved.eventSeen[kBossWarning] & 1, 1);
                EXPECT_EQ(saved.eventSeen[kBossFallen] & 1, 1) << "the story after the victory";
                EXPECT_EQ(PlayerInt(saved, PlayerCounter::CurrentDungeon), 0);
                EXPECT_EQ(saved.eventSeen[1666], 1) << "the prologue was seen";
                EXPECT_EQ(saved.eventSeen[1667], 1) << "the first answer's event";
                EXPECT_EQ(saved.eventSeen[1668], 0);
                EXPECT_EQ(saved.gameFlags[300], 1) << "the prologue's flag";
                EXPECT_EQ(saved.gameFlags[169], 1) << "the game has started";
                // The member made, who names the player.
                const PlayerChara& m = saved.roster[0];
                EXPECT_EQ(CharaInt(m, CharaField::Status), kMemberStatusInUse);
                EXPECT_EQ(std::u16string(m.name), road.language.memberName);
                EXPECT_EQ(CharaInt(m, CharaField::MainClass), g_managerGadgetData.UnitCharaGinou[1].baseClass);
                EXPECT_EQ(CharaInt(m, CharaField::SubClass), g_managerGadgetData.UnitCharaGinou[2].baseClass);
                // The cellar's battle lifted the member a level; the level the member
                // stands at since (its chest's trap may have drained one), in the block's bytes.
                constexpr std::size_t kLevelAt = offsetof(Player, roster) + offsetof(PlayerChara, ints) + 4 * CharaField::Level;
                EXPECT_GE(road.risen, 2) << "the battle lifted the member a level";
                EXPECT_EQ(BlockInt(saved, kLevelAt), road.level);
                EXPECT_EQ(std::u16string(saved.playerName()), road.language.memberName);
                // The expedition: the cellar's first floor reached, the battle won, the find kept.
                EXPECT_GE(saved.dungeons[1].storyFloors, 1) << "the cellar is open";
                EXPECT_EQ(saved.dungeons[1].deepestFloor, 0) << "only going down raises the deepest floor";
                EXPECT_EQ(PlayerInt(saved, PlayerCounter::BattlesFought), road.battles + road.lost);
                EXPECT_EQ(PlayerInt(saved, PlayerCounter::BattlesWon), road.battles);
                ASSERT_EQ(road.kills.size(), std::size(saved.kills));
                for (std::size_t i = 0; i < road.kills.size(); ++i)
                    EXPECT_EQ(saved.kills[i], road.kills[i]) << "the kills of enemy " << i;
                EXPECT_EQ(saved.materials[road.material].totalGathered, road.gatheredInAll);
                EXPECT_EQ(saved.materials[road.material].storedCount, road.stored);
                EXPECT_GE(road.stored, road.carried);
                EXPECT_EQ(saved.materials[road.material].tripCount, 0);
                // The sword made in the workshop, no one's yet.
                ASSERT_GT(road.itemSlot, 0);
                const InventorySlot& sword = saved.inventory[road.itemSlot];
                EXPECT_EQ(sword.item, 1);
                EXPECT_EQ(sword.flag, 1);
                EXPECT_EQ(sword.owner, -1);
                Tap(KitKey::X, 1);
                ASSERT_TRUE(WaitForTown(120)) << "the town after the save screen";
            }};
}

Stage QuitToTitle() {
    return {"quit to title", [](Road&) {
                const Picture s = QuitToTheTitle();
                EXPECT_FALSE(Near(Pixel(s, 640, 200), 0x000000, 8)) << std::hex << Pixel(s, 640, 200);
            }};
}

Stage Load() {
    return {"load", [](Road& road) {
                ASSERT_NO_FATAL_FAILURE(LoadTheSavedCell());
                KitInjectMouseMove(1270, 715);
                const Picture loaded = RunFrames(30);
                // The town as it was saved.
                for (auto [x, y] : {std::pair{500, 200}, {1100, 700}, {820, 156}})
                    EXPECT_EQ(Pixel(loaded, x, y), Pixel(road.savedTown, x, y)) << x << "," << y;
                // The game block in memory is the saved one but for the time played since.
                ASSERT_EQ(road.saved.size(), sizeof(Player));
                std::vector<std::uint8_t> now(sizeof(Player));
                std::memcpy(now.data(), &Block(), sizeof(Player));
                const std::size_t played = offsetof(Player, counters) + 4 * static_cast<std::size_t>(Player::kPlayFrames);
                std::memcpy(now.data() + played, road.saved.data() + played, 4);
                for (std::size_t i = 0; i < now.size(); ++i)
                    if (now[i] != road.saved[i]) {
                        ADD_FAILURE() << "the loaded game differs at byte " << i;
                        break;
                    }
                EXPECT_EQ(Funds(), road.funds);
                EXPECT_EQ(std::u16string(Block().playerName()), road.language.memberName);
                EXPECT_EQ(CharaInt(Block().roster[0], CharaField::Level), road.level) << "the member's level came back";
            }};
}

// The stages in the order a player meets them.
std::vector<Stage> RoadStages() {
    return {Title(),  Options(), NewGame(), Prologue(), Town(),  MakeMember(), SetOut(), Walk(),
            Fight(),  Revive(),  Gather(),  WayHome(), Market(),   Boss(),    Shop(), Save(), QuitToTitle(), Load()};
}

// Plays the whole road in the language, in a private copy of the game
// folder; what the game wrote on stderr.
std::string PlayRoad(const ReplayFolder& game, const Language& language) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(game.path());
    std::fflush(stderr);
    const int err = dup(2);
    const int file = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    close(file);
    Road road{language, game.path(), {}, {}, {}, 0, 0, 0, 0, 0, 0, 0, 0, {}, 0};
    const int result = WholeGame::Play(kRoadSeed, [&road] {
        for (const Stage& stage : RoadStages()) {
            SCOPED_TRACE(stage.name);
            stage.play(road);
            if (testing::Test::HasFatalFailure()) return;
        }
    });
    std::fflush(stderr);
    dup2(err, 2);
    close(err);
    EXPECT_EQ(result, 0) << "the game did not start";
    const ReplayResult files{0, "", game.path()};
    std::filesystem::current_path(previous);
    return files.ReadFile("stderr.txt");
}

// The lines naming data the road needed and did not find.
std::string MissingData(const std::string& err) {
    std::istringstream lines(err);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("missing: ", 0) == 0 || line.rfind("warning: ", 0) == 0) found += line + "\n";
    return found;
}

// Every text the road shows cut by an edge of the screen, drawn outside the
// box it belongs to where the drawing code names one, or, having a box of
// its own, drawn later in the frame over the box of another text (a box that
// neither holds its own box nor lies in it), once each. Texts whose box lies
// wholly right of the field window are left out of the last: the field's own
// texts slide out there under the window mask, which the watch does not see.
// Texts wholly off the screen are hidden on purpose, and so is a gathered
// material's name left behind at the edge as the party walks on. Texts that
// slide are judged where they come to rest: a text counts once it stood still for half
// a second. A key-guide line stands still part way in while the line above
// it slides in first, for some ten frames.
class TextsThatDoNotFit {
public:
    TextsThatDoNotFit() {
        KitSetTextWatch([this](const KitTextExtent& e) {
            if (e.target != KitBackScreen) return;
            const bool away = e.x >= 1280 || e.y >= 720 || e.x + e.width <= 0 || e.y + e.height <= 0;
            if (away) return;
            if (e.frame != frame_) {
                JudgeOverlaps();
                frame_ = e.frame;
                drawn_.clear();
            }
            drawn_.push_back(e);
            std::ostringstream key;
            key << "\"" << Utf8(e.text) << "\" at " << e.x << "," << e.y << " size " << e.width << "x" << e.height;
            if (!Inside(e, 0, 0, 1280, 720)) {
                // A gathered material's name stays over its cell while the
                // view follows the party: walking away takes it past the edge.
                if (FloatsOverTheFloor(e.text)) return;
                key << "\n";
            } else if (e.boxWidth > 0 && !Inside(e, e.boxX, e.boxY, e.boxWidth, e.boxHeight)) {
                key << " outside its box at " << e.boxX << "," << e.boxY << " size " << e.boxWidth << "x"
                    << e.boxHeight << "\n";
            } else {
                return;
            }
            Count(key.str(), e.frame);
        });
    }
    ~TextsThatDoNotFit() { KitSetTextWatch(nullptr); }
    const std::string& found() const { return found_; }

private:
    static constexpr int kRestFrames = 30;
    struct Seen {
        int lastFrame = -10;
        int run = 0;
    };
    struct Box {
        int x, y, width, height;
        bool operator==(const Box&) const = default;
    };
    static bool Inside(const KitTextExtent& e, int x, int y, int width, int height) {
        return e.x >= x && e.y >= y && e.x + e.width <= x + width && e.y + e.height <= y + height;
    }
    static bool Holds(const Box& outer, const Box& inner) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
               inner.y + inner.height <= outer.y + outer.height;
    }
    static bool Meet(const Box& a, const Box& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }
    static bool FloatsOverTheFloor(const std::u16string& text) {
        const auto& names = Floor().floatingTexts;
        return std::any_of(names.begin(), names.end(), [&](const FloatingText& f) { return f.text == text; });
    }
    static std::string Utf8(const std::u16string& text) {
        std::string out;
        for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }
    // Counts a fault seen in a frame; it is found once it held for kRestFrames.
    void Count(const std::string& key, int frame) {
        Seen& seen = seen_[key];
        seen.run = seen.lastFrame == frame - 1 ? seen.run + 1 : seen.lastFrame == frame ? seen.run : 1;
        seen.lastFrame = frame;
        if (seen.run >= kRestFrames && found_.find(key) == std::string::npos) found_ += key;
    }
    // The texts of the frame just drawn over the boxes of the others.
    void JudgeOverlaps() {
        constexpr int kFieldRight = 980;
        for (std::size_t i = 0; i < drawn_.size(); ++i) {
            const KitTextExtent& text = drawn_[i];
            const Box extent{text.x, text.y, text.width, text.height};
            const Box own{text.boxX, text.boxY, text.boxWidth, text.boxHeight};
            if (own.width <= 0 || own.x >= kFieldRight) continue;
            for (std::size_t j = 0; j < i; ++j) {
                const KitTextExtent& other = drawn_[j];
                const Box box{other.boxX, other.boxY, other.boxWidth, other.boxHeight};
                if (box.width <= 0 || box == own || !Meet(extent, box)) continue;
                if (Holds(box, own) || Holds(own, box)) continue;

                std::ostringstream key;
                key << "\"" << Utf8(text.text) << "\" at " << text.x << "," << text.y << " size " << text.width << "x"
                    << text.height << " over the box of \"" << Utf8(other.text) << "\" at " << box.x << "," << box.y
                    << " size " << box.width << "x" << box.height << "\n";
                Count(key.str(), frame_);
            }
        }
    }
    std::map<std::string, Seen> seen_;
    std::string found_;
    int frame_ = -1;
    std::vector<KitTextExtent> drawn_;
};

class RoadReplay : public testing::TestWithParam<Language> {};

TEST_P(RoadReplay, FromTheTitleThroughThePrologueToASaveLoadedBack) {
    ReplayFolder game;
    TextsThatDoNotFit cut;
    const std::string err = PlayRoad(game, GetParam());
    EXPECT_EQ(MissingData(err), "") << "every row, picture and sound the road needs is there";
    EXPECT_EQ(cut.found(), "") << "every text of the road fits on the screen and in its box, clear of the others";
}

INSTANTIATE_TEST_SUITE_P(FourLanguages, RoadReplay, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<Language>& param) { return std::string(param.param.name); });

// Under one seed the game plays the same: two runs of the road, each in a
// process of its own, save the same game block. Only the save's stamp, the
// wall clock's date and time, may differ.
TEST(RoadReplayTwice, OneSeedGivesTheSameSaveByteForByte) {
    ReplayFolder first, second;
    // The two runs play side by side; neither sees the other's folder.
    std::vector<pid_t> children;
    for (const ReplayFolder* game : {&first, &second}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            (void)PlayRoad(*game, kLanguages[1]);
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the road failed in its own run";
    }
    const ReplayResult a{0, "", first.path()}, b{0, "", second.path()};
    std::vector<std::uint8_t> blockA = save_bytes::Block(a, kSavedCell), blockB = save_bytes::Block(b, kSavedCell);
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
        const std::string path = "save/save" + std::to_string(kSavedCell) + ".dat";
        EXPECT_TRUE(a.ReadFile(path) == b.ReadFile(path));
    }
}

}  // namespace
