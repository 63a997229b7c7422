// A battle of the sample dungeon seen headless: the party walks into an enemy
// symbol, the dungeon view bleaches out, the enemy pictures and the panels
// slide in one after another at their frames, the member's Insight opens a
// group's detail panel, the hit point pips darken after damage, the battle
// is played by mouse to victory and the chest is left for the dungeon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "field/dungeon/dungeon_floor.h"
#include "field/battle/interface_battle.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "tables/text_format.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"
#include "tests/e2e/shot.h"

using sample_game::At;
using sample_game::RunFrames;
using sample_game::StepFrames;
using sample_game::StartGame;

namespace {

constexpr int kFighterSlot = 6;
constexpr int kRat = 11, kBeetle = 12;
constexpr int kLore = 2, kInsight = 5;   // the scholars' skill that reads the foes


// The largest step of a colour channel between side by side or stacked
// pixels inside a rectangle: a smooth blur steps by a level or two.
int LargestStep(const std::vector<std::uint32_t>& s, int x1, int y1, int x2, int y2) {
    int largest = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            for (const std::uint32_t next : {At(s, x + 1, y), At(s, x, y + 1)})
                for (int shift : {0, 8, 16})
                    largest = std::max(largest, std::abs(static_cast<int>((At(s, x, y) >> shift) & 0xFF) -
                                                         static_cast<int>((next >> shift) & 0xFF)));
    return largest;
}

// The slide schedule: an offset eased towards 0 by a third and at least a pixel a frame.
int Ease(int v) {
    v = static_cast<int>(v - v / 3.0);
    return v > 0 ? v - 1 : v < 0 ? v + 1 : 0;
}

// Draw frames (1 = the first frame the battle is drawn) on which each panel
// first stands at its place, following the order: units, list, log, commands.
struct Arrivals {
    int units = 0, list = 0, log = 0, command = 0;
};
Arrivals Schedule() {
    Arrivals a;
    int units = -1000, list = 1000, log = -1000, command = 1000;
    for (int t = 1; t < 200; ++t) {
        units = Ease(units);
        if (units >= -9) list = Ease(list);
        if (list < 10) log = Ease(log);
        if (log >= -9) command = Ease(command);
        if (units == 0 && a.units == 0) a.units = t;
        if (list == 0 && a.list == 0) a.list = t;
        if (log == 0 && a.log == 0) a.log = t;
        if (command == 0 && a.command == 0) a.command = t;
    }
    return a;
}

class BattleDraw : public ::testing::Test {
protected:
    void SetUp() override {
        game_.Start(5);
        ASSERT_NO_FATAL_FAILURE(sample_game::WriteGameInTheCellar(kFighterSlot, [](PlayerChara& m) {
            CharaInt(m, CharaField::Level) = 8;
            CharaInt(m, CharaField::SubClass) = kLore;
            m.skills[kInsight].value = 1;
            StatusValue(m, kStatusHp, StatusField::Current) = 9999;   // the rules cut it to the member's maximum
            const std::u16string name = u"Arin";
            std::copy(name.begin(), name.end(), m.name);
        }));
        sample_game::System().options[SystemSave::kOptionBattleSpeed] = 2;
        sample_game::System().options[SystemSave::kOptionBattleAuto] = 0;
        ASSERT_NO_FATAL_FAILURE(sample_game::EnterTheCellar());
    }
    static InterfaceBattle& Battle() { return g_sceneSet.main.battle; }
    static BattleRequest& Request() { return g_sceneSet.param.battle; }

    // Saves a frame for a look by eye when GALVORNE_SHOTS names a folder.
    static void Shot(const std::string& name) {
        if (const char* folder = std::getenv("GALVORNE_SHOTS"))
            KitSaveBackScreenPng(std::string(folder) + "/" + name + ".png");
    }

    // An enemy symbol of three groups (two rats, a beetle, a rat) put one
    // step from the party, and the party sent onto it.
    static void WalkIntoASymbol() {
        ASSERT_GE(sample_game::WalkIntoEnemySymbol({{kRat, 1, 2}, {kBeetle, 1, 1}, {kRat, 1, 1}}), 0);
    }

    sample_game::HeadlessGame game_;
};

TEST_F(BattleDraw, TheBattleOpensSlidesInAndIsWonByMouse) {
    ASSERT_NO_FATAL_FAILURE(WalkIntoASymbol());
    std::vector<std::uint32_t> shown = sample_game::UntilBattleDrawn();
    ASSERT_EQ(Request().BattleActive, 1);
    int t = 1;   // the draw frame just shown
    // The dungeon view bleaches out inside the window; the cut corner keeps the backdrop's dark.
    const std::uint32_t centre = At(shown, 490, 300);
    EXPECT_GT(Red(centre), 140);
    EXPECT_GT(Green(centre), 140);
    EXPECT_GT(Blue(centre), 140);
    EXPECT_LT(Red(At(shown, 40, 20)) + Green(At(shown, 40, 20)) + Blue(At(shown, 40, 20)), 150);
    Shot("battle_01_transition");

    const Arrivals a = Schedule();
    auto until = [&](int frame) {
        if (frame > t) shown = RunFrames(frame - t);
        t = std::max(t, frame);
    };
    // No enemy picture while the units slide; the groups stand the frame they arrive.
    until(a.units - 1);
    EXPECT_NE(Battle().unitsOffset, 0);
    until(a.units);
    EXPECT_EQ(Battle().unitsOffset, 0);
    EXPECT_EQ(Battle().slideSoundPlayed[0], 1);
    // The list waits for the units: it is still on its way when they stand.
    EXPECT_GT(Battle().listOffset, 0);
    EXPECT_EQ(Battle().logOffset, -1000);
    until(a.list - 1);
    const std::vector<std::uint32_t> listComing = shown;
    until(a.list);
    EXPECT_EQ(Battle().listOffset, 0);
    // The first group's button stands at its place: its left end was not there a frame before.
    EXPECT_TRUE(sample_game::BoxChanged(listComing, shown, 30, 322, 60, 380));
    EXPECT_LT(Battle().logOffset, 0);
    until(a.log);
    EXPECT_EQ(Battle().logOffset, 0);
    EXPECT_EQ(Battle().slideSoundPlayed[3], 1);
    EXPECT_NE(Battle().commandOffset, 0);
    until(a.command);
    EXPECT_EQ(Battle().commandOffset, 0);
    shown = RunFrames(30);
    Shot("battle_02_panels");
    // The background is the view blurred smooth, with no mesh of shifted
    // copies and no blocks: bare strips above the groups and under the detail panel.
    EXPECT_LE(LargestStep(shown, 660, 15, 760, 50), 4);
    EXPECT_LE(LargestStep(shown, 250, 20, 500, 50), 4);
    EXPECT_LE(LargestStep(shown, 420, 456, 750, 530), 4);   // under the log panel (312..452)

    // Insight lets the party read the beetles: resting on their group slides
    // the detail panel in. In each language every text of it lies inside the
    // panel, and each skill name inside its own cell of the grid.
    ASSERT_GT(Battle().player.skill.MaxPartyPassive(6), 0);
    const UIButton& beetles = Battle().buttons1[1];
    KitInjectMouseMove((beetles.x1 + beetles.x2) / 2, (beetles.y1 + beetles.y2) / 2);
    ASSERT_TRUE(sample_game::RunUntil([] { return Battle().infoOffset == 0; }, 120)) << "the detail panel";
    const ManagerGadgetData& data = g_managerGadgetData;
    const DesignScreenChildRow& cell = data.DesignScreenChild[564];
    const int listTop = data.DesignScreenChild[565].y;   // the panel's texts stand above the enemy list
    for (const auto& [language, tag] : sample_game::kFourLanguages) {
        SCOPED_TRACE(tag);
        sample_game::SetGameLanguage(language);
        // The names as the battle's set-up gives them in this language.
        for (BattleUnit& unit : Battle().enemyUnits) unit.name = data.UnitEnemyIndivid[unit.enemyRow].GetText2();
        std::vector<KitTextExtent> drawn;
        KitSetTextWatch([&drawn](const KitTextExtent& e) {
            if (e.target == KitBackScreen) drawn.push_back(e);
        });
        shown = RunFrames(2);
        KitSetTextWatch(nullptr);
        Shot(std::string("battle_02_detail_") + tag);
        const BattleUnit& beetle = Battle().enemyUnits[kEnemyGroupSlots];
        std::vector<std::u16string> wanted = {FormatText(u"Lv%d %s", {beetle.level, beetle.name})};
        for (int skill : data.UnitEnemyIndivid[kBeetle].skills)
            if (skill != 0) wanted.push_back(data.UnitSkill[skill].GetText4());
        for (const std::u16string& text : wanted) {
            const bool seen = std::any_of(drawn.begin(), drawn.end(), [&](const KitTextExtent& e) {
                return e.text == text && e.boxWidth > 0 && e.y < listTop;
            });
            EXPECT_TRUE(seen) << "a text of the detail panel was not drawn in a box";
        }
        for (const KitTextExtent& e : drawn) {
            const bool inBox = e.boxWidth == 0 || (e.x >= e.boxX && e.x + e.width <= e.boxX + e.boxWidth &&
                                                   e.y >= e.boxY && e.y + e.height <= e.boxY + e.boxHeight);
            EXPECT_TRUE(inBox) << "text at " << e.x << "," << e.y << " size " << e.width << "x" << e.height
                               << " box " << e.boxX << "," << e.boxY << " " << e.boxWidth << "x" << e.boxHeight;
            const bool skillName = std::find(wanted.begin() + 1, wanted.end(), e.text) != wanted.end();
            if (skillName) {
                EXPECT_EQ(e.boxWidth, cell.stepX) << "a skill name boxed by its cell";
            }
        }
        // The beetle's empty skill slots leave their cells blank: the grid's
        // cells hold its named skills and nothing else.
        ASSERT_LT(wanted.size(), 6u) << "the beetle needs an empty skill slot";
        const auto inCell = [&](const KitTextExtent& e) { return e.boxWidth == cell.stepX && e.boxHeight == cell.stepY; };
        EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), inCell), 0);
        for (const KitTextExtent& e : drawn) {
            if (!inCell(e)) continue;
            EXPECT_NE(std::find(wanted.begin() + 1, wanted.end(), e.text), wanted.end())
                << "a skill cell drew " << e.text.size() << " characters that name no skill";
        }
    }
    sample_game::System().options[SystemSave::kOptionLanguage] = 1;
    g_managerGraphic.language = 1;
    for (BattleUnit& unit : Battle().enemyUnits) unit.name = data.UnitEnemyIndivid[unit.enemyRow].GetText2();
    KitInjectMouseMove(640, 560);   // off the groups: the panel slides back out
    shown = RunFrames(30);
    EXPECT_LT(Battle().infoOffset, -300);

    // The groups and their pips: three buttons, a pip per rat and beetle.
    for (int g = 0; g < 3; ++g) EXPECT_EQ(Battle().buttons1[g].placed, 1);
    for (int g = 0; g < 3; ++g) {
        const int anchorX = g_sceneSet.param.groupAnchorX[g];
        EXPECT_GT(anchorX, 20 + g * 245) << g;
        EXPECT_LT(anchorX, 20 + g * 245 + 238) << g;
    }
    // A full unit's pip is red right under its rim.
    const std::uint32_t fullPip = At(shown, 200 + 10, 354 + 3);
    EXPECT_GT(Red(fullPip), 150) << std::hex << fullPip;

    // Fight by mouse: the command button starts the turn.
    sample_game::PumpedClick(865, 138);
    StepFrames(1);   // the release reaches the battle a frame later
    EXPECT_TRUE(Request().turnReady || Battle().Phase() != BattlePhase::TurnRunning);
    // Until something is hurt but standing, or the fight is over.
    BattleUnit* hurt = nullptr;
    bool numbers = false;   // a damage number flew
    for (int i = 0; i < 600 && hurt == nullptr; ++i) {
        shown = RunFrames(1);
        numbers = numbers || !g_sceneSet.sceneGadget.damage.entries.empty();
        for (int u = 0; u < kEnemyUnits && hurt == nullptr; ++u) {
            BattleUnit& e = Battle().enemyUnits[u];
            if (e.Living() && InterfaceBattle::PipBlackRows(e.hp, e.maxHp) >= 5) hurt = &e;
        }
        if (Battle().Phase() >= BattlePhase::Over) break;
        if (!Request().turnReady && Battle().Phase() == BattlePhase::TurnRunning && Battle().script.queue.empty())
            sample_game::PumpedClick(865, 138);
    }
    if (hurt != nullptr) {
        shown = RunFrames(1);
        const int index = Battle().UnitIndex(*hurt) - kFirstEnemyUnit;
        const int g = index / kEnemyGroupSlots, u = index % kEnemyGroupSlots;
        const int k = InterfaceBattle::PipBlackRows(hurt->hp, hurt->maxHp);
        const std::uint32_t top = At(shown, 200 + u * 22 + 10, 354 + g * 66 + 3);
        EXPECT_EQ(top, 0u) << std::hex << top << " k " << k;
        if (k < 16) {
            EXPECT_GT(Red(At(shown, 200 + u * 22 + 10, 354 + g * 66 + 16)), 150);
        }
        Shot("battle_03_hurt");
    }

    // Auto on by the wheel over its switch, then one fight command: every turn after it plays itself.
    // A turn waits for the command while its start's lines (a poisoned member's
    // loss) stand queued: they play once the turn is decided.
    KitInjectMouseMove(865, 321);
    StepFrames(3);
    KitInjectMouseWheel(1);
    StepFrames(2);
    EXPECT_EQ(sample_game::System().options[SystemSave::kOptionBattleAuto], 1);
    for (int i = 0; i < 3000 && Battle().Phase() < BattlePhase::Results; ++i) {
        StepFrames(1);
        numbers = numbers || !g_sceneSet.sceneGadget.damage.entries.empty();
        if (!Request().turnReady && Battle().Phase() == BattlePhase::TurnRunning) sample_game::PumpedClick(865, 138);
        if (i == 200) Shot("battle_04_fight");
    }
    ASSERT_EQ(Battle().Phase(), BattlePhase::Results) << "phase " << Battle().Phase();
    EXPECT_EQ(Request().outcome, kBattleVictory);
    EXPECT_TRUE(numbers);
    // The log tells the victory.
    bool told = false;
    for (const BattleScriptEntry& e : Battle().script.log) told = told || e.text == Battle().player.GetSystemMessage(49);
    EXPECT_TRUE(told);
    for (int i = 0; i < 400 && !Battle().panelsLeaving; ++i) StepFrames(1);
    ASSERT_EQ(Battle().panelsLeaving, 1);
    // The panels slide out in turn and the result panel rises.
    for (int i = 0; i < 200 && Battle().resultOffset != 0; ++i) StepFrames(1);
    EXPECT_EQ(Battle().resultOffset, 0);
    EXPECT_EQ(Battle().unitsOffset, -1000);
    EXPECT_EQ(Battle().commandOffset, 1000);
    EXPECT_EQ(Battle().slideSoundPlayed[5], 1);
    Shot("battle_05_result");

    // The chest, once the level-up dialog has counted and gone: open it by
    // mouse, confirm what it held, and the battle is over.
    const SceneRecord& levelUp = g_sceneSet.param.records[SceneId::LvUp];
    for (int i = 0; i < 2000 && levelUp.isOpen; ++i) StepFrames(1);
    ASSERT_EQ(levelUp.isOpen, 0);
    StepFrames(5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Battle().buttons5[i].placed, 1) << i;
    const UIButton& open = Battle().buttons5[0];
    sample_game::PumpedClick((open.x1 + open.x2) / 2, (open.y1 + open.y2) / 2);
    StepFrames(1);
    EXPECT_EQ(Battle().context.record->menuDepth, 1);
    for (int i = 0; i < 3 && Request().BattleActive; ++i) {
        sample_game::PumpedClick(600, 620);   // no button there: confirm
        StepFrames(60);
    }
    for (int i = 0; i < 300 && Request().BattleActive; ++i) StepFrames(1);
    EXPECT_EQ(Request().BattleActive, 0);
    EXPECT_EQ(g_managerFile.player.counters[PlayerCounter::CurrentDungeon], 1);
    StepFrames(30);
    Shot("battle_06_back");
}

}  // namespace
