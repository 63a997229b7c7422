// The battle's presentation queue: waits at each speed, delayed entries, log
// lines and their typing, unit changes and damage numbers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "field/battle/interface_battle_script.h"
#include "field/effects/interface_direct.h"
#include "framework/scene_gadget_set.h"
#include "tests/field/party/rules_fixture.h"

namespace {

// Records what the runner asks of the units.
class RecordingUnits : public BattleScriptUnits {
public:
    // Each override records the kind of entry that reached it (6, 13 or 20, the kinds the tests
    // push) together with the unit and the value. A test can then check the order and the payload
    // against what it queued.
    void ShowHp(BattleUnit& unit, int hp) override { calls.push_back({6, &unit, hp}); }
    void ShowLevel(BattleUnit& unit, int level) override { calls.push_back({13, &unit, level}); }
    void ShowBlink(BattleUnit& unit, int frames) override { calls.push_back({20, &unit, frames}); }
    struct Call {
        int kind;
        BattleUnit* unit;
        int value;
    };
    std::vector<Call> calls;
};

// Each test gets a fresh gadget set bound into the script's context, so damage numbers land in
// gadgets_->damage where the tests read them.
class BattleQueueTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        gadgets_ = std::make_unique<SceneGadgetSet>();
        GameContext c = Context();
        c.sceneGadget = gadgets_.get();
        // The context must carry the gadget set before SetContext. The script keeps the context it
        // is given.
        script_.SetContext(c);
        script_.Reset();
        // Tests start at speed 0 unless they change it, and the wait and typing counts below
        // depend on the speed.
        SetSpeed(0);
    }
    void SetSpeed(int speed) { file_->systemSave.options[SystemSave::kOptionBattleSpeed] = speed; }
    // Calls the runner until it is idle; the number of busy calls.
    int BusyCalls(int limit = 1000) {
        int n = 0;
        while (script_.Run(&units_) && n < limit) ++n;
        return n;
    }
    // The texts of the lines that have moved into the log, oldest first.
    std::vector<std::u16string> LogTexts() const {
        std::vector<std::u16string> texts;
        for (const BattleScriptEntry& e : script_.log) texts.push_back(e.text);
        return texts;
    }

    std::unique_ptr<SceneGadgetSet> gadgets_;
    InterfaceBattleScript script_;
    RecordingUnits units_;
};

TEST_F(BattleQueueTest, AnEmptyQueueIsIdleAtOnce) { EXPECT_FALSE(script_.Run(&units_)); }

// At speeds 0 and 1 the wait costs its full 30 calls. At speed 2 it costs a third, 30 / 3 = 10. At
// speed 3 it costs a single call.
TEST_F(BattleQueueTest, AThirtyFrameWaitHoldsThirtyCallsAtSlowSpeedsTenAtSpeedTwoOneAtSpeedThree) {
    const struct {
        int speed;
        int busy;
    } cases[] = {{0, 30}, {1, 30}, {2, 10}, {3, 1}};
    for (const auto& c : cases) {
        SetSpeed(c.speed);
        // Each case starts from an empty queue so the previous wait cannot add to the count.
        script_.Clear();
        script_.PushWait(30);
        EXPECT_EQ(BusyCalls(), c.busy) << "speed " << c.speed;
        EXPECT_TRUE(script_.queue.empty());
    }
}

// The effect is pushed with a delay of 20 ahead of a line. The line reaches the log on the first
// call. Calls 2 to 20 stay busy with no cue, and the cue appears only when call 21 finds the
// runner idle.
TEST_F(BattleQueueTest, ADelayedEffectStartsTwentyCallsAfterTheLineThatFollowsIt) {
    DirectInfoRow& cue = *data_->DirectInfo.Edit(1);
    cue.valid = 1;
    cue.id = 1;
    cue.direct = 9;
    cue.kind = u"SE";
    cue.value = 3;
    cue.delay = 50;
    InterfaceDirect direct;
    // The direct interface shares the script's context and is bound before anything is queued, so
    // the effect entry has somewhere to send its cue.
    direct.SetContext(script_.context);
    script_.direct = &direct;
    SetSpeed(2);
    script_.PushEffect(9, 20);
    script_.PushLine(u"A line");
    EXPECT_TRUE(script_.Run(&units_));
    EXPECT_EQ(LogTexts(), std::vector<std::u16string>{u"A line"});
    for (int call = 2; call <= 20; ++call) {
        EXPECT_TRUE(script_.Run(&units_)) << call;
        EXPECT_TRUE(direct.cues.empty()) << call;
    }
    EXPECT_FALSE(script_.Run(&units_));
    EXPECT_EQ(direct.cues.size(), 1u);
}

// Three parts split at the breaks, but the part that is only a dash is dropped, leaving two
// entries.
TEST_F(BattleQueueTest, ALineSplitsAtBreaksAndSkipsTheDashedMiddle) {
    script_.PushLine(u"First<br>-<br>Third");
    ASSERT_EQ(script_.queue.size(), 2u);
    EXPECT_EQ(script_.queue.front().text, u"First");
    EXPECT_EQ(script_.queue.back().text, u"Third");
}

// Both <src> and %s take the name literally, so percent signs inside a name survive unchanged and
// an unmatched %d stays as text.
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
        script_.Clear();
        script_.PushLine(c.text, c.name, false);
        ASSERT_EQ(script_.queue.size(), 1u);
        EXPECT_EQ(script_.queue.front().text, c.expected);
    }
    script_.Clear();
    // With no name, a format's own %% collapses to % while the lone %s is left as written.
    // PushFormattedLine, by contrast, keeps the text exactly as given.
    script_.PushLine(u"50%% done %s");
    EXPECT_EQ(script_.queue.front().text, u"50% done %s");
    script_.Clear();
    script_.PushFormattedLine(u"Bo%%b healed 5", false);
    EXPECT_EQ(script_.queue.front().text, u"Bo%%b healed 5");
}

// 150 characters plus a 100-character name make 250, which is cut to 199.
TEST_F(BattleQueueTest, ALongLineIsCutTo199Characters) {
    std::u16string format(150, u'a');
    format += u"%s";
    script_.PushLine(format, std::u16string(100, u'b'), false);
    ASSERT_EQ(script_.queue.size(), 1u);
    EXPECT_EQ(script_.queue.front().text.size(), 199u);
    script_.Clear();
    std::u16string pairs;
    // Each emoji is a surrogate pair, so 120 of them make 240 code units. Cutting at 199 would
    // strand a high half at index 198, so only 99 whole pairs are kept.
    for (int i = 0; i < 120; ++i) pairs += u"\U0001F600";
    script_.PushLine(pairs);
    EXPECT_EQ(script_.queue.front().text.size(), 198u);   // the pair at 198..199 is not split
}

// The true flag marks the line as an enemy's. The other line keeps white text with a green edge.
TEST_F(BattleQueueTest, EnemyLinesAreTintedRed) {
    script_.PushLine(u"x", u"Slime", true);
    script_.PushLine(u"y", u"Ann", false);
    EXPECT_EQ(script_.queue.front().textColour, KitMakeColor(255, 200, 200));
    EXPECT_EQ(script_.queue.front().edgeColour, KitMakeColor(255, 144, 144));
    EXPECT_EQ(script_.queue.back().textColour, KitMakeColor(255, 255, 255));
    EXPECT_EQ(script_.queue.back().edgeColour, KitMakeColor(155, 255, 144));
}

// At speed 0 the three lines move to the log on the first call and leave a pause of 15, five per
// line (one line gives 5 in the next test).
TEST_F(BattleQueueTest, ThreeLinesAtSpeedZeroPauseFifteenFramesAndTypeOneAfterTheOther) {
    script_.PushLine(u"ab<br>cd<br>ef");
    EXPECT_FALSE(script_.Run(&units_));
    EXPECT_EQ(script_.scriptPause, 15);
    EXPECT_EQ(LogTexts().size(), 3u);
    // One character every five frames, the first at once; later lines wait.
    std::vector<std::u16string> shown = script_.TypeLog();
    EXPECT_EQ(shown, std::vector<std::u16string>{u"a"});
    EXPECT_EQ(script_.logComplete, 0);
    for (int i = 0; i < 5; ++i) shown = script_.TypeLog();
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"ab", u"c"}));
    // A zero wait still cannot pass while the log is typing, so Run reports busy.
    script_.PushWait(0);
    EXPECT_TRUE(script_.Run(&units_));   // held while a line is being typed
}

// Speed() maps every out-of-range saved value to 0. So "abc" gets the speed-0 pause of 5 and
// completes after 11 typing frames in every case. The 100-frame cap keeps a log that never
// completes from hanging the test.
TEST_F(BattleQueueTest, ASavedSpeedOutsideTheRangeCountsAsZeroSoTheLogStillCompletes) {
    for (int speed : {-1, 4, 1000}) {
        SetSpeed(speed);
        EXPECT_EQ(script_.Speed(), 0);
        script_.Clear();
        script_.PushLine(u"abc");
        script_.Run(&units_);
        EXPECT_EQ(script_.scriptPause, 5);
        int frames = 0;
        do {
            script_.TypeLog();
            ++frames;
        } while (!script_.logComplete && frames < 100);
        EXPECT_EQ(frames, 11) << speed;
    }
}

// Eight lines go in but only the last six stay, so "a" and "b" are gone. At speed 3 a single
// typing call completes them all.
TEST_F(BattleQueueTest, TheLogKeepsSixLines) {
    SetSpeed(3);
    for (int i = 0; i < 8; ++i) script_.PushLine(std::u16string(1, static_cast<char16_t>(u'a' + i)));
    script_.Run(&units_);
    const std::vector<std::u16string> shown = script_.TypeLog();
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"c", u"d", u"e", u"f", u"g", u"h"}));
    EXPECT_EQ(script_.logComplete, 1);
}

TEST_F(BattleQueueTest, UnitEntriesReachTheUnitsInOrderAndNeedAUnit) {
    BattleUnit* unit = reinterpret_cast<BattleUnit*>(&units_);   // only its address is used
    script_.PushEntry(6, 250, unit, 0);
    script_.PushEntry(13, 0, unit, 0);
    script_.PushEntry(20, 12, unit, 0);
    // An entry with no unit is dropped, so only the three entries above reach the units.
    script_.PushEntry(6, 1, nullptr, 0);
    EXPECT_FALSE(script_.Run(&units_));
    ASSERT_EQ(units_.calls.size(), 3u);
    EXPECT_EQ(units_.calls[0].kind, 6);
    EXPECT_EQ(units_.calls[0].value, 250);
    EXPECT_EQ(units_.calls[1].kind, 13);
    EXPECT_EQ(units_.calls[1].value, 0);
    EXPECT_EQ(units_.calls[2].kind, 20);
    EXPECT_EQ(units_.calls[2].unit, unit);
}

// Font 15 has digits 20 wide and group 1 is anchored at (600, 200). The last argument of PushEntry
// names group 1. Reseeding with 5 replays the four jitter draws the runner made. For example,
// 123456 has six digits and is shifted left by 6 × 20 / 2 = 60.
TEST_F(BattleQueueTest, DamageNumbersTakeTheirStyleAndAreCentredByDigitCount) {
    data_->FontNumber.Edit(15)->digitWidth = 20;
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
        KitSeedRandom(5);
        script_.Run(&units_);
        KitSeedRandom(5);
        const int r1 = KitRandom(30), r2 = KitRandom(30), r3 = KitRandom(10), r4 = KitRandom(10);
        ASSERT_EQ(gadgets_->damage.entries.size(), 1u);
        const DamageEntry& d = gadgets_->damage.entries.front();
        EXPECT_EQ(d.kind, c.style);
        EXPECT_EQ(d.number, c.value);
        EXPECT_EQ(d.x, 600 - r1 + r2 - (c.digits * 20) / 2) << c.kind;
        EXPECT_EQ(d.y, 200 - r3 + r4);
    }
}

// Starting complete at 9 shows that TypeText always writes the flag. A reveal of 0 shows nothing
// and leaves it unset. A reveal of 2.2 already shows all of "abc". A reveal past the end is
// capped, and an empty text counts as complete at once.
TEST_F(BattleQueueTest, TypeTextStopsAtTheRevealAndTellsWhenTheEndIsReached) {
    std::uint8_t complete = 9;
    EXPECT_EQ(TypeText(u"abc", 0, &complete), u"");
    EXPECT_EQ(complete, 0);
    EXPECT_EQ(TypeText(u"abc", 2.2, &complete), u"abc");
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(TypeText(u"abc", 1000, &complete), u"abc");
    EXPECT_EQ(TypeText(u"", 0, &complete), u"");
    EXPECT_EQ(complete, 1);
}

}  // namespace
