// The event characters' list over the field: which background lights it,
// how the entries slide and fade, when leaving ones are dropped, and that it
// is drawn once a frame. Nothing is drawn without a graphics manager.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "framework/scene_gadget_background.h"
#include "framework/scene_gadget_chara_graph.h"
#include "tables/manager_gadget_data.h"

namespace {

class CharaListTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = std::make_unique<ManagerGadgetData>();
        data->ImageBackground.Edit(4)->tone = 1;
        data->ImageBackground.Edit(5)->tone = 2;
        list.data = data.get();
        first.currentId = 4;
    }
    const CharaGraphEntry* Entry(int chara) const {
        for (const CharaGraphEntry& e : list.entries)
            if (e.chara == chara) return &e;
        return nullptr;
    }
    void Frame() {
        list.frameFlag = 0;   // the scene set clears it every frame
        list.DrawList(&first, &second, false, false);
    }

    std::unique_ptr<ManagerGadgetData> data;
    SceneGadgetCharaGraph list;
    SceneGadgetBackground first, second;
};

TEST_F(CharaListTest, TheShownBackgroundSetsTheTone) {
    Frame();
    EXPECT_EQ(list.background, &first);
    EXPECT_EQ((std::array<int, 4>{list.level, list.red, list.green, list.blue}), (std::array<int, 4>{245, 255, 235, 235}));
    second.currentId = 5;
    Frame();
    EXPECT_EQ(list.background, &second);
    EXPECT_EQ((std::array<int, 4>{list.level, list.red, list.green, list.blue}), (std::array<int, 4>{245, 235, 235, 255}));
    // A still on screen keeps the background that was current.
    second.currentId = 0;
    list.frameFlag = 0;
    list.DrawList(&first, &second, true, false);
    EXPECT_EQ(list.background, &second);
}

TEST_F(CharaListTest, EntriesSlideInAndLeaveByTheirSide) {
    list.Show(7, 1, 1);    // left
    list.Show(8, 1, 2);    // right
    ASSERT_NE(Entry(7), nullptr);
    EXPECT_EQ(Entry(7)->x, -200);
    EXPECT_EQ(Entry(8)->x, 490);
    Frame();
    EXPECT_LT(Entry(7)->x, -200);
    EXPECT_LT(Entry(8)->x, 490);
    EXPECT_GT(Entry(7)->alpha, 0);
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_NEAR(Entry(7)->x, -416, 1.0);
    EXPECT_NEAR(Entry(8)->x, 140, 1.0);
    EXPECT_NEAR(Entry(8)->alpha, 255, 1.0);

    // Hidden: the right one walks off ten pixels a frame, the left one goes at once.
    list.HideAll();
    const double x = Entry(8)->x;
    Frame();
    EXPECT_EQ(Entry(7), nullptr);
    ASSERT_NE(Entry(8), nullptr);
    EXPECT_EQ(Entry(8)->x, x + 10);
    EXPECT_LT(Entry(8)->alpha, 255);
    for (int i = 0; i < 120 && Entry(8) != nullptr; ++i) Frame();
    EXPECT_EQ(Entry(8), nullptr);
}

TEST_F(CharaListTest, DrawnOnceAFrameUnlessTheEventBackgroundIsUp) {
    list.Show(8, 1, 2);
    Frame();
    const double x = Entry(8)->x;
    list.DrawList(&first, &second, false, false);   // the same frame again
    EXPECT_EQ(Entry(8)->x, x);
    EXPECT_EQ(list.listClock, 1);
    // The event background clears the flag: each call draws.
    second.currentId = 5;
    list.DrawList(&first, &second, false, false);
    EXPECT_NE(Entry(8)->x, x);
    EXPECT_EQ(list.listClock, 2);
}

TEST_F(CharaListTest, TheClockWrapsAt6000) {
    list.listClock = 6000;
    Frame();
    EXPECT_EQ(list.listClock, 0);
}

}  // namespace
