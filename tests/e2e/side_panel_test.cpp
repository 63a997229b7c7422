// The town's side panel over the sample data: a member's status lines are
// drawn inside that member's slot, wherever the slot row's step puts it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

constexpr int kPoison = 63;

// Bright pixels of the status column (x 1000..1130) between two heights; the
// "Locked" of the third slot is grey and does not count.
int BrightRows(const std::vector<std::uint32_t>& s, int y1, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = 1000; x < 1130; ++x) {
            const std::uint32_t c = At(s, x, y);
            if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 500) ++n;
        }
    return n;
}

TEST(SidePanel, StatusLinesFollowTheirSlotByTheSlotRowsStep) {
    HeadlessGame game;
    game.Start();
    WriteSampleGame();
    Player& p = g_managerFile.player;
    // A second member, poisoned, in the second slot.
    p.roster[1] = p.roster[0];
    StatusValue(p.roster[1], kStatusHp, StatusField::Current) = 9999;
    ASSERT_TRUE(g_managerGadgetData.UnitStatusChange.Contains(kPoison));
    // Slots a hundred pixels apart: the second slot's status line stands at
    // the status row's height plus 100.
    DesignScreenChildRow& slot = *g_managerGadgetData.DesignScreenChild.Edit(321);
    slot.stepY = 100;
    const int lineY = g_managerGadgetData.DesignScreenChild[726].y + 100;
    KitInjectMouseMove(640, 700);
    EnterTheTown(150);
    // Poisoned on the way (the town heals every status while no dungeon is under way).
    p.counters[PlayerCounter::CurrentDungeon] = 1;
    const std::int32_t turns = 3;
    std::memcpy(p.roster[1].counters + 4 * kPoison, &turns, sizeof turns);
    const std::vector<std::uint32_t> town = RunFrames(10);
    EXPECT_GT(BrightRows(town, lineY, lineY + 16), 10) << "the poison line in the second slot";
}

TEST(SidePanel, AnOpenSlotIsDrawnInItsSlotFrame) {
    HeadlessGame game;
    game.Start();
    WriteSampleGame();
    Player& p = g_managerFile.player;
    KitInjectMouseMove(640, 700);
    EnterTheTown(60);
    CharaInt(p.roster[1], CharaField::Status) = 1;
    // The slot's frame in a picture that shows: the open slot stands on it.
    DesignScreenChildRow& slot = *g_managerGadgetData.DesignScreenChild.Edit(321);
    const std::vector<std::uint32_t> bare = RunFrames(2);
    const int kept = slot.image;
    slot.image = 1203;
    const std::vector<std::uint32_t> framed = RunFrames(2);
    slot.image = kept;
    const int x = slot.x, y = slot.y + slot.stepY;
    EXPECT_TRUE(BoxChanged(bare, framed, x, y, x + 40, y + 40));
}

}  // namespace
