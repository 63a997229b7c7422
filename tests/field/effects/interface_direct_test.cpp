// Timed direct cues: delays, holding rows and what each kind starts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "field/battle/interface_battle_script.h"
#include "kit/kit_gfx.h"
#include "tests/field/effects/effect_fixture.h"

namespace {

// Each test starts with `direct_` bound to the fixture's context and reset, and with effects 11,
// 12 and 13 defined with a life of 100. The effect-life test reads that 100 back as a group's
// `lifeTotal`.
class InterfaceDirectTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        direct_.SetContext(Context());
        direct_.Reset();
        for (int id : {11, 12, 13}) Effect(id, 100);
    }
    // Writes one DirectInfo row at index `row`, with its id equal to that index, so a direct's
    // cues are all the rows whose `direct` field matches. `hold` is stored as 0 or 1. A `life` of
    // 0 leaves the effect to take the life from its own row.
    void Cue(int row, int directId, const char16_t* kind, int value, int delay, bool hold = false, int life = 0) {
        DirectInfoRow& r = *data_->DirectInfo.Edit(row);
        r.valid = 1;
        r.id = row;
        r.direct = directId;
        r.kind = kind;
        r.value = value;
        r.delay = delay;
        r.hold = hold ? 1 : 0;
        r.effectLife = life;
    }
    // The effect ids of the groups running now, in the order they are held.
    std::vector<int> Started() const {
        std::vector<int> ids;
        for (const EffectGroup& g : direct_.effect.groups) ids.push_back(g.effectId);
        return ids;
    }
    // The effects started on each call of Update, up to the given call.
    std::vector<std::vector<int>> Run(int calls) {
        // `before` counts the groups already reported, so each entry keeps only the groups that
        // call appended. With a life of 100, no group ends within the calls these tests make.
        std::vector<std::vector<int>> started;
        std::size_t before = 0;
        for (int c = 0; c < calls; ++c) {
            direct_.Update();
            const std::vector<int> now = Started();
            started.emplace_back(now.begin() + static_cast<std::ptrdiff_t>(before), now.end());
            before = now.size();
        }
        return started;
    }

    InterfaceDirect direct_;
};

// Row 6 belongs to direct 8, so Start(7, ...) queues three cues. A delay of 0 fires on call 1
// (index 0), and a delay of 10 fires on call 10 (index 9), both cues together. Start's second and
// third arguments become the group's x and y.
TEST_F(InterfaceDirectTest, DelaysZeroTenAndTenFireOnTheFirstAndTogetherOnTheTenthCall) {
    Cue(3, 7, u"EFFECT", 11, 0);
    Cue(4, 7, u"EFFECT", 12, 10);
    Cue(5, 7, u"EFFECT", 13, 10);
    Cue(6, 8, u"EFFECT", 11, 0);   // another direct
    direct_.Start(7, 100, 200, 0);
    ASSERT_EQ(direct_.cues.size(), 3u);
    const auto started = Run(11);
    for (int c = 0; c < 11; ++c) {
        const std::vector<int> expected = c == 0 ? std::vector<int>{11} : c == 9 ? std::vector<int>{12, 13}
                                                                                : std::vector<int>{};
        EXPECT_EQ(started[static_cast<std::size_t>(c)], expected) << "call " << c + 1;
    }
    EXPECT_TRUE(direct_.cues.empty());
    EXPECT_EQ(direct_.effect.groups.front().x, 100);
    EXPECT_EQ(direct_.effect.groups.front().y, 200);
}

// The holding cue of delay 30 fires on call 30. The cue behind it begins counting only then: its
// delay of 5 fires on call 34 (index 33), counting call 30 as its first.
TEST_F(InterfaceDirectTest, AHoldingRowKeepsTheCuesBehindItFromCounting) {
    Cue(1, 7, u"EFFECT", 11, 30, true);
    Cue(2, 7, u"EFFECT", 12, 5);
    direct_.Start(7, 0, 0, 0);
    const auto started = Run(40);
    for (int c = 0; c < 40; ++c) {
        const std::vector<int> expected = c == 29 ? std::vector<int>{11} : c == 33 ? std::vector<int>{12}
                                                                                 : std::vector<int>{};
        EXPECT_EQ(started[static_cast<std::size_t>(c)], expected) << "call " << c + 1;
    }
}

// Update returns true while a cue is still queued. The delay-2 cue is waiting after call 1 and is
// played on call 2, which already returns false.
TEST_F(InterfaceDirectTest, UpdateTellsWhetherCuesRemain) {
    Cue(1, 7, u"EFFECT", 11, 2);
    direct_.Start(7, 0, 0, 0);
    EXPECT_TRUE(direct_.Update());
    EXPECT_FALSE(direct_.Update());
    EXPECT_FALSE(direct_.Update());
}

// Kinds are matched exactly, so "EFFECTS" and lower-case "effect" play nothing. Values past their
// tables (effect 200 and -1, ME 15, SE 5000, BGM -3) start nothing. Every cue is still taken off
// the queue on the first call.
TEST_F(InterfaceDirectTest, UnknownKindsAndIdsOutsideTheirTablesPlayNothingAndAreDropped) {
    Cue(1, 7, u"EFFECTS", 11, 0);
    Cue(2, 7, u"effect", 11, 0);
    Cue(3, 7, u"EFFECT", 200, 0);
    Cue(4, 7, u"EFFECT", -1, 0);
    Cue(5, 7, u"ME", 15, 0);
    Cue(6, 7, u"SE", 5000, 0);
    Cue(7, 7, u"BGM", -3, 0);
    direct_.Start(7, 0, 0, 0);
    EXPECT_FALSE(direct_.Update());
    EXPECT_TRUE(direct_.cues.empty());
    EXPECT_TRUE(direct_.effect.groups.empty());
}

// Cue 1 gives life 0, so its group takes the effect row's 100; cue 2's 40 wins over the row.
// Start's fourth argument, 9, reaches the group as its `size`.
TEST_F(InterfaceDirectTest, AnEffectCueTakesTheRowsLifeUnlessItGivesOne) {
    Cue(1, 7, u"EFFECT", 11, 0, false, 0);
    Cue(2, 7, u"EFFECT", 12, 0, false, 40);
    direct_.Start(7, 0, 0, 9);
    direct_.Update();
    ASSERT_EQ(direct_.effect.groups.size(), 2u);
    EXPECT_EQ(direct_.effect.groups.front().lifeTotal, 100);
    EXPECT_EQ(direct_.effect.groups.back().lifeTotal, 40);
    EXPECT_EQ(direct_.effect.groups.back().size, 9);
}

// Direct 99 has no rows, so nothing is queued. Clear then drops both the started group and the cue
// still waiting on its delay of 5.
TEST_F(InterfaceDirectTest, ADirectWithoutRowsQueuesNothingAndClearDropsEverything) {
    direct_.Start(99, 0, 0, 0);
    EXPECT_TRUE(direct_.cues.empty());
    Cue(1, 7, u"EFFECT", 11, 0);
    Cue(2, 7, u"EFFECT", 12, 5);
    direct_.Start(7, 0, 0, 0);
    direct_.Update();
    direct_.Clear();
    EXPECT_TRUE(direct_.cues.empty());
    EXPECT_TRUE(direct_.effect.groups.empty());
}

// A direct with an effect cue has the effects' sheet cut on the loading
// thread as soon as it is known, so the effect's first draw only takes it:
// here the file is gone by then. A direct of sounds alone asks for nothing.
// A battle's queued direct is known before it starts.
TEST_F(InterfaceDirectTest, AnEffectCueHasItsSheetCutAheadForTheFirstDraw) {
    // Empties any earlier decoded-ahead pictures, so the waiting count starts at 0.
    KitDropImagesDecodedAhead();
    Cue(1, 5, u"SE", 1, 0);
    Cue(2, 6, u"SE", 1, 0);
    Cue(3, 6, u"EFFECT", 11, 20);
    // Direct 5 has sound cues only, so nothing is asked of the loading thread.
    direct_.DecodeAhead(5);
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 0u);
    // A battle's line of actions asks when it queues the direct.
    InterfaceBattleScript script;
    script.direct = &direct_;
    script.PushEffect(6, 0);
    // Decoding runs on another thread, so the count is polled for up to 500 × 10 ms before the
    // test insists on one waiting picture.
    for (int wait = 0; wait < 500 && kit::PicturesDecodedAheadWaiting() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(kit::PicturesDecodedAheadWaiting(), 1u);
    // With the sheet's file gone, the draw can only use the picture already cut ahead.
    std::filesystem::remove("resource/cg/imagearchive_51.png");
    direct_.effect.Start(11, 0, 0, 0, 0, nullptr, nullptr, 0);
    direct_.effect.DrawScreenEffects();
    // Image rows 1 and 3 both get handles from the one sheet, and taking it leaves nothing
    // waiting.
    EXPECT_GT(data_->Image[1].graph, 0);
    EXPECT_GT(data_->Image[3].graph, 0);
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 0u);
}

}  // namespace
