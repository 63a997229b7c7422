// The battle's presentation queue: waits at each speed, delayed entries, log
// lines and their typing, unit changes and damage numbers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "field/interface_battle_script.h"
#include "field/player_fields.h"
#include "field/interface_direct.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "tables/manager_gadget_data.h"

namespace {

// Also owns a SceneGadgetSet, because damage entries go there and the damage test reads them back.
class BattleQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = std::make_unique<ManagerGadgetData>();
// GALVORNE_TABLES expands the given macro once per table, so every table is cleared; the name is
// undefined again right after.
#define GALVORNE_CLEAR_TABLE(name, row, capacity, fields) data_->name.Clear(&language_);
        GALVORNE_TABLES(GALVORNE_CLEAR_TABLE)
#undef GALVORNE_CLEAR_TABLE
        file_ = std::make_unique<ManagerFile>();
        param_ = std::make_unique<SceneParam>();
        gadgets_ = std::make_unique<SceneGadgetSet>();
        GameContext c;
        c.data = data_.get();
        c.file = file_.get();
        c.sceneParam = param_.get();
        c.sceneGadget = gadgets_.get();
        script_.SetContext(c);
        script_.Reset();
        // Every test starts at speed 0, and the cases that need another speed call SetSpeed.
        SetSpeed(0);
    }
    // Besides the queue and log, this resets the two values that Run and TypeLog write back; a
    // complete_ of 1 means no line is mid-typing.
    void Clear() {
        script_.queue.clear();
        script_.log.clear();
        pause_ = 0;
        complete_ = 1;
    }
    // Returns true while the queue is busy. The tests show Run setting pause_ and TypeLog setting
    // complete_, and each reads back the other's value.
    bool Run() { return script_.Run(pause_, complete_); }
    std::vector<std::u16string> TypeLog() { return script_.TypeLog(complete_); }
    BattleUnit Unit(const char16_t* name, int side) {
        BattleUnit u;
        u.name = name;
        u.side = side;
        return u;
    }
    void SetSpeed(int speed) { file_->systemSave.options[SystemSave::kOptionBattleSpeed] = speed; }
    // Calls the runner until it is idle; the number of busy calls.
    int BusyCalls(int limit = 1000) {
        int n = 0;
        while (Run() && n < limit) ++n;
        return n;
    }
    std::vector<std::u16string> LogTexts() const {
        std::vector<std::u16string> texts;
        for (const BattleScriptEntry& e : script_.log) texts.push_back(e.text);
        return texts;
    }

    std::int32_t language_ = LanguageEnglish;
    std::unique_ptr<ManagerGadgetData> data_;
    std::unique_ptr<ManagerFile> file_;
    std::unique_ptr<SceneParam> param_;
    std::unique_ptr<SceneGadgetSet> gadgets_;
    InterfaceBattleScript script_;
    int pause_ = 0;
    std::uint8_t complete_ = 1;
};

TEST_F(BattleQueueTest, AnEmptyQueueIsIdleAtOnce) { EXPECT_FALSE(Run()); }

// Worked: a 30-frame wait holds 30 calls at speeds 0 and 1, a third of that (10) at speed 2, and a
// single call at speed 3.
TEST_F(BattleQueueTest, AThirtyFrameWaitHoldsThirtyCallsAtSlowSpeedsTenAtSpeedTwoOneAtSpeedThree) {
    const struct {
        int speed;
        int busy;
    } cases[] = {{0, 30}, {1, 30}, {2, 10}, {3, 1}};
    for (const auto& c : cases) {
        SetSpeed(c.speed);
        Clear();
        script_.PushWait(30);
        EXPECT_EQ(BusyCalls(), c.busy) << "speed " << c.speed;
        EXPECT_TRUE(script_.queue.empty());
    }
}

// Direct 9's row carries the cue. The effect pushed before the line fires only after the line is
// logged and 19 more busy calls have run, on the twenty-first call, which returns idle.
TEST_F(BattleQueueTest, ADelayedEffectStartsTwentyCallsAfterTheLineThatFollowsIt) {
    DirectInfoRow& cue = *data_->DirectInfo.Edit(1);
    cue.valid = 1;
    cue.id = 1;
    cue.direct = 9;
    cue.kind = u"SE";
    cue.value = 3;
    cue.delay = 50;
    InterfaceDirect direct;
    direct.SetContext(script_.context);
    // script_ keeps a pointer to direct, a local that lives until the test ends.
    script_.direct = &direct;
    SetSpeed(2);
    script_.PushEffect(9, 20);
    script_.PushLine(u"A line");
    EXPECT_TRUE(Run());
    EXPECT_EQ(LogTexts(), std::vector<std::u16string>{u"A line"});
    for (int call = 2; call <= 20; ++call) {
        EXPECT_TRUE(Run()) << call;
        EXPECT_TRUE(direct.cues.empty()) << call;
    }
    EXPECT_FALSE(Run());
    EXPECT_EQ(direct.cues.size(), 1u);
}

// "<br>" splits the text into queue entries, and a part that is only a dash is dropped.
TEST_F(BattleQueueTest, ALineSplitsAtBreaksAndSkipsTheDashedMiddle) {
    script_.PushLine(u"First<br>-<br>Third");
    ASSERT_EQ(script_.queue.size(), 2u);
    EXPECT_EQ(script_.queue.front().text, u"First");
    EXPECT_EQ(script_.queue.back().text, u"Third");
}

// Both "<src>" and a lone %s are replaced by the name, which is inserted as plain text, so a %
// inside it is never expanded. A %d with nothing to fill it stays as text.
TEST_F(BattleQueueTest, NamesAreNeverReadAsFormats) {
    const struct {
        const char16_t* text;
        const char16_t* name;
        const char16_t* expected;
    } cases[] = {
        {u"<src> attacks!", u"Ann", u"Ann attacks!"},
        {u"%s attacks!", u"Ann", u"Ann attacks!"},
        {u"<src> attacks!", u"100%s %d%%", u"100%s %d%% attacks!"},
        {u"%s and <src>", u"%s", u"%s and %s"},
        {u"%d hits", u"Ann", u"%d hits"},
    };
    for (const auto& c : cases) {
        Clear();
        const BattleUnit u = Unit(c.name, kSideParty);
        script_.PushLine(c.text, &u);
        ASSERT_EQ(script_.queue.size(), 1u);
        EXPECT_EQ(script_.queue.front().text, c.expected);
    }
    Clear();
    // Without a unit, PushLine turns %% into % but leaves %s; PushFormattedLine leaves its text as
    // given.
    script_.PushLine(u"50%% done %s");
    EXPECT_EQ(script_.queue.front().text, u"50% done %s");
    Clear();
    script_.PushFormattedLine(u"Bo%%b healed 5");
    EXPECT_EQ(script_.queue.front().text, u"Bo%%b healed 5");
}

TEST_F(BattleQueueTest, ALongLineIsCutTo199Characters) {
    BattleUnit u;
    u.name = std::u16string(100, u'b');
    // 150 characters plus a 100-character name make 250, which is cut to 199.
    script_.PushLine(std::u16string(150, u'a') + u"%s", &u);
    ASSERT_EQ(script_.queue.size(), 1u);
    EXPECT_EQ(script_.queue.front().text.size(), 199u);
    Clear();
    std::u16string pairs;
    // 120 surrogate pairs make 240 code units; cutting at 199 would split the pair at 198 and 199,
    // so only 198 are kept.
    for (int i = 0; i < 120; ++i) pairs += u"\U0001F600";
    script_.PushLine(pairs);
    EXPECT_EQ(script_.queue.front().text.size(), 198u);   // the pair at 198..199 is not split
}

TEST_F(BattleQueueTest, EnemyLinesAreTintedRed) {
    const BattleUnit slime = Unit(u"Slime", kSideEnemy);
    const BattleUnit ann = Unit(u"Ann", kSideParty);
    script_.PushLine(u"x", &slime);
    script_.PushLine(u"y", &ann);
    // Enemy lines get a red tint on both the text and the edge; party lines keep white text with
    // their own edge colour.
    EXPECT_EQ(script_.queue.front().textColour, KitMakeColor(255, 200, 200));
    EXPECT_EQ(script_.queue.front().edgeColour, KitMakeColor(255, 144, 144));
    EXPECT_EQ(script_.queue.back().textColour, KitMakeColor(255, 255, 255));
    EXPECT_EQ(script_.queue.back().edgeColour, KitMakeColor(155, 255, 144));
}

TEST_F(BattleQueueTest, ThreeLinesAtSpeedZeroPauseFifteenFramesAndTypeOneAfterTheOther) {
    script_.PushLine(u"ab<br>cd<br>ef");
    EXPECT_FALSE(Run());
    // Three lines at speed 0 pause 15 frames, 5 per line, which matches the single-line test
    // below.
    EXPECT_EQ(pause_, 15);
    EXPECT_EQ(LogTexts().size(), 3u);
    // One character every five frames, the first at once; later lines wait.
    std::vector<std::u16string> shown = TypeLog();
    EXPECT_EQ(shown, std::vector<std::u16string>{u"a"});
    EXPECT_EQ(complete_, 0);
    // Six TypeLog calls in all show three characters, and the third one starts the second line.
    for (int i = 0; i < 5; ++i) shown = TypeLog();
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"ab", u"c"}));
    script_.PushWait(0);
    // Even a zero wait keeps Run busy while complete_ is 0.
    EXPECT_TRUE(Run());   // held while a line is being typed
}

// Speeds outside 0 to 3 read as 0. One three-character line then pauses 5 frames and needs 11
// TypeLog calls to complete; the cap of 100 stops the loop if it never does.
TEST_F(BattleQueueTest, ASavedSpeedOutsideTheRangeCountsAsZeroSoTheLogStillCompletes) {
    for (int speed : {-1, 4, 1000}) {
        SetSpeed(speed);
        EXPECT_EQ(script_.Speed(), 0);
        Clear();
        script_.PushLine(u"abc");
        Run();
        EXPECT_EQ(pause_, 5);
        int frames = 0;
        do {
            TypeLog();
            ++frames;
        } while (!complete_ && frames < 100);
        EXPECT_EQ(frames, 11) << speed;
    }
}

TEST_F(BattleQueueTest, TheLogKeepsSixLines) {
    SetSpeed(3);
    // At speed 3, eight one-letter lines leave only the last six, and one TypeLog call shows them
    // fully typed.
    for (int i = 0; i < 8; ++i) script_.PushLine(std::u16string(1, static_cast<char16_t>(u'a' + i)));
    Run();
    const std::vector<std::u16string> shown = TypeLog();
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"c", u"d", u"e", u"f", u"g", u"h"}));
    EXPECT_EQ(complete_, 1);
}

// Worked: 250 clamps to the maximum of 120, -5 clamps to 0, and 37 passes unchanged. Roster entry
// 2 gets the same current HP.
TEST_F(BattleQueueTest, HitPointEntriesClampToTheUnitAndReachItsMember) {
    const struct {
        int value;
        double hp;
        int memberHp;
    } cases[] = {{250, 120, 120}, {-5, 0, 0}, {37, 37, 37}};
    for (const auto& c : cases) {
        BattleUnit u;
        u.maxHp = 120;
        u.rosterIndex = 2;
        // The same unit-less entry kind is reused on each pass; u is new every time, so only the
        // clamp differs.
        script_.PushEntry(6, c.value, &u, 0);
        EXPECT_FALSE(Run());
        EXPECT_EQ(u.hp, c.hp);
        EXPECT_EQ(StatusValue(file_->player.roster[2], kStatusHp, StatusField::Current), c.memberHp);
    }
    BattleUnit enemy;   // no roster index: only the unit changes
    enemy.maxHp = 10;
    script_.PushEntry(6, 4, &enemy, 0);
    // An entry with a null unit is dropped, and Run still ends idle.
    script_.PushEntry(6, 1, nullptr, 0);   // a hit point entry without a unit is dropped
    EXPECT_FALSE(Run());
    EXPECT_EQ(enemy.hp, 4);
}

TEST_F(BattleQueueTest, ALevelEntryOfZeroLeavesTheMemberAtOneAndRebuildsTheUnits) {
    int rebuilds = 0;
    // Counts calls to the callback, which the level entry is expected to make once.
    script_.rebuildUnits = [&] { ++rebuilds; };
    BattleUnit u;
    u.rosterIndex = 1;
    u.level = 9;
    script_.PushEntry(13, 0, &u, 0);
    EXPECT_FALSE(Run());
    EXPECT_EQ(u.level, 0);
    // The unit's level becomes 0, but the stored member level has a floor of 1.
    EXPECT_EQ(CharaInt(file_->player.roster[1], CharaField::Level), 1);
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(BattleQueueTest, ABlinkEntrySetsBothCountersAndTheHitPause) {
    BattleUnit u;
    // The value 12 goes to blinkRemaining, blinkTotal and hitPause alike.
    script_.PushEntry(20, 12, &u, 0);
    EXPECT_FALSE(Run());
    EXPECT_EQ(u.blinkRemaining, 12);
    EXPECT_EQ(u.blinkTotal, 12);
    EXPECT_EQ(u.hitPause, 12);
}

TEST_F(BattleQueueTest, DamageNumbersTakeTheirStyleAndAreCentredByDigitCount) {
    data_->FontNumber.Edit(15)->digitWidth = 20;
    // The entries here pass 1 as their last argument, and the expected positions use group anchor
    // 1 at (600, 200).
    param_->groupAnchorX[1] = 600;
    param_->groupAnchorY[1] = 200;
    const struct {
        int kind;
        int value;
        int style;
        int digits;
    } cases[] = {{9, 5, 0, 1}, {33, 42, 1, 2}, {7, 123456, 5, 6}, {12, 99999, 6, 5}, {10, 1000, 7, 4},
                 {31, 100, 8, 3}, {32, 7, 9, 1}};
    for (const auto& c : cases) {
        gadgets_->damage.entries.clear();
        script_.PushEntry(c.kind, c.value, nullptr, 1);
        // Seeding the same value before and after Run replays Run's draws, so the test can
        // recompute the jitter, given that Run draws in this order.
        KitSeedRandom(5);
        Run();
        KitSeedRandom(5);
        const int r1 = KitRandom(30), r2 = KitRandom(30), r3 = KitRandom(10), r4 = KitRandom(10);
        ASSERT_EQ(gadgets_->damage.entries.size(), 1u);
        const DamageEntry& d = gadgets_->damage.entries.front();
        EXPECT_EQ(d.kind, c.style);
        EXPECT_EQ(d.number, c.value);
        // Worked: 6 digits x 20 / 2 centres a 123456 number 60 to the left of the jittered anchor.
        EXPECT_EQ(d.x, 600 - r1 + r2 - (c.digits * 20) / 2) << c.kind;
        EXPECT_EQ(d.y, 200 - r3 + r4);
    }
}

TEST_F(BattleQueueTest, TypeTextStopsAtTheRevealAndTellsWhenTheEndIsReached) {
    // Starting from 9 shows that TypeText writes complete on every call.
    std::uint8_t complete = 9;
    EXPECT_EQ(TypeText(u"abc", 0, &complete), u"");
    EXPECT_EQ(complete, 0);
    // A reveal of 2.2 already shows all of "abc" and sets complete; an empty text is complete even
    // at 0.
    EXPECT_EQ(TypeText(u"abc", 2.2, &complete), u"abc");
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(TypeText(u"abc", 1000, &complete), u"abc");
    EXPECT_EQ(TypeText(u"", 0, &complete), u"");
    EXPECT_EQ(complete, 1);
}

}  // namespace
