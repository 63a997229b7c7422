// Loading a floor's tile set from its sheet.
#include <gtest/gtest.h>

#include "field/dungeon/map_tips.h"
#include "tests/framework/graphic_fixture.h"

namespace {

class MapTipsTest : public GraphicTest {
protected:
    // Writes a valid design row; the first test shows wallStyle 4 coming back as wallShift and
    // keepPassages as keepCorridors.
    void Design(int id, int sheet, int band) {
        StageDungeonMapDesignRow& row = *data_->StageDungeonMapDesign.Edit(id);
        row.valid = 1;
        row.sheet = sheet;
        row.band = band;
        row.keepPassages = 1;
        row.wallStyle = 4;
    }
    // Packs width * 1000 + height, so 24024 is 24 by 24 and 12024 is 12 wide and 24 high.
    static int Width(KitImageHandle h) {
        int w = 0, hh = 0;
        KitQueryImageSize(h, &w, &hh);
        return w * 1000 + hh;
    }
};

// A 240 by 384 sheet with band 1 must give every piece block the same sizes at the listed indices:
// 24 square, 12 square, 12 by 24, 24 by 12 and 24 by 48; design reads -1 before the first load.
TEST_F(MapTipsTest, DesignZeroLoadsOnTheFirstFloor) {
    SetupGraphic();
    WriteSolid("resource/maptip_t/map_03.png", 240, 384, Argb(10, 20, 30));
    Design(0, 3, 1);
    EXPECT_EQ(graphic_->mapTips.design, -1);
    ASSERT_TRUE(MapTips::Load(*graphic_, *data_, 0));
    const MapTipSet& set = graphic_->mapTips;
    EXPECT_EQ(set.loaded, 1);
    EXPECT_EQ(set.design, 0);
    EXPECT_EQ(set.wallShift, 4);
    EXPECT_EQ(set.keepCorridors, 1);
    EXPECT_EQ(set.background, 7);
    for (const MapTipPieces* block : {&set.floorPieces, &set.wallPieces, &set.corridorPieces}) {
        EXPECT_EQ(Width((*block)[0]), 24024);
        EXPECT_EQ(Width((*block)[9]), 12012);
        EXPECT_EQ(Width((*block)[45]), 24024);
        EXPECT_EQ(Width((*block)[46]), 12024);
        EXPECT_EQ(Width((*block)[48]), 24012);
        EXPECT_EQ(Width((*block)[65]), 12012);
        EXPECT_EQ(Width((*block)[69]), 24048);
    }
    EXPECT_EQ(Width(set.stairsUp), 24024);
    EXPECT_EQ(Width(set.stairsDown), 24024);
}

// Loading design 1 again keeps the same handle, while design 2 replaces the set, after which the
// first handle makes KitQueryImageSize return nonzero.
TEST_F(MapTipsTest, TheSameDesignKeepsItsSetAndAnotherReplacesIt) {
    SetupGraphic();
    WriteSolid("resource/maptip_t/map_01.png", 216, 192, Argb(1, 2, 3));
    WriteSolid("resource/maptip_t/map_02.png", 216, 192, Argb(4, 5, 6));
    Design(1, 1, 0);
    Design(2, 2, 0);
    ASSERT_TRUE(MapTips::Load(*graphic_, *data_, 1));
    const KitImageHandle first = graphic_->mapTips.floorPieces[45];
    ASSERT_TRUE(MapTips::Load(*graphic_, *data_, 1));
    EXPECT_EQ(graphic_->mapTips.floorPieces[45], first);
    ASSERT_TRUE(MapTips::Load(*graphic_, *data_, 2));
    EXPECT_EQ(graphic_->mapTips.design, 2);
    // The first set's pieces were released.
    int w = 0, h = 0;
    EXPECT_NE(KitQueryImageSize(first, &w, &h), 0);
}

// Design 5 is refused while it has no row, and again once its row names sheet 9, which has no file
// written; nothing counts as loaded.
TEST_F(MapTipsTest, AMissingSheetOrRowIsRefused) {
    SetupGraphic();
    EXPECT_FALSE(MapTips::Load(*graphic_, *data_, 5));
    Design(5, 9, 0);
    EXPECT_FALSE(MapTips::Load(*graphic_, *data_, 5));
    EXPECT_EQ(graphic_->mapTips.loaded, 0);
}

// A sheet not opened for want of file handles is no refusal: the set stays
// asked for (the floor's draw loads it again), unnamed, and loads once
// handles are free.
TEST_F(MapTipsTest, ASheetNotOpenedForWantOfHandlesLoadsAtTheNextAsk) {
    SetupGraphic();
    WriteSolid("resource/maptip_t/map_04.png", 216, 192, Argb(1, 2, 3));
    Design(3, 4, 0);
    // Every read now reports KitFileNoHandles; the load must fail without writing to stderr,
    // leaving loaded at 0 and wanted at 1.
    KitSetFileReader([](const char16_t*, std::vector<std::uint8_t>&, std::uint64_t) { return KitFileNoHandles; });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(MapTips::Load(*graphic_, *data_, 3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(graphic_->mapTips.loaded, 0);
    EXPECT_EQ(graphic_->mapTips.wanted, 1);
    // nullptr puts the normal reader back, so the next load succeeds and clears wanted.
    KitSetFileReader(nullptr);
    ASSERT_TRUE(MapTips::Load(*graphic_, *data_, graphic_->mapTips.design));
    EXPECT_EQ(graphic_->mapTips.wanted, 0);
    EXPECT_EQ(Width(graphic_->mapTips.floorPieces[0]), 24024);
}

}  // namespace
