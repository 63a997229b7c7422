// The town's buttons: at most four places, and commands that slide in one
// after another from the first one placed at the current place.
#include "field/party/player_fields.h"
#include "tests/scenario/scenario_world.h"

namespace {

// Fixture on a full scenario world with every table emptied, so each test adds only the places,
// commands and layout rows it checks.
class TownDrawTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        ClearEveryTable(w->data, &w->file.systemSave.language());
        Player& p = w->file.player;
        PlayerInt(p, PlayerCounter::CurrentTownPlace) = 1;
        for (int e : {1645, 85, 86}) p.eventSeen[e] = 1;
        SceneRecord& rec = Main().Record();
        rec.listId = -1;
        rec.menuDepth = 0;
        // Command slides start at 1000 and place slides at -1000, away from the resting 0. A test
        // can then tell which buttons `Draw` moved, and how far.
        std::fill(std::begin(Main().commandSlide), std::end(Main().commandSlide), 1000);
        std::fill(std::begin(Main().placeSlide), std::end(Main().placeSlide), -1000);
    }
    SceneMain& Main() { return w->scenes.main; }
    // Makes command row `id` valid and ties it to town place `place`.
    TownPlaceCommandRow& Command(int id, int place) {
        TownPlaceCommandRow& row = *w->data.TownPlaceCommand.Edit(id);
        row.valid = 1;
        row.place = place;
        return row;
    }
};

// Six places are valid, but only four place buttons exist, holding places 1 to 4 in order.
TEST_F(TownDrawTest, AFifthPlaceIsIgnoredAndCommandsAfterOthersStillSlideIn) {
    for (int place = 1; place <= 6; ++place) w->data.TownPlace.Edit(place)->valid = 1;
    Command(1, 2);
    Command(4, 1);
    Command(6, 1);
    // Forty frames are enough for commands 4 and 6, which slide one after the other at the current
    // place 1, to both come to rest at 0.
    for (int frame = 0; frame < 40; ++frame) Main().Draw();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Main().placeButtons[i].userValue, i + 1);
    EXPECT_EQ(Main().commandSlide[4], 0);
    EXPECT_EQ(Main().commandSlide[6], 0);
    EXPECT_EQ(Main().commandSlide[1], 300);   // another place's command waits aside
    EXPECT_EQ(Main().placeSlide[0], 0);
}

// After a single frame the first command has left 1000, while the second, waiting its turn, has
// not moved.
TEST_F(TownDrawTest, TheSecondCommandWaitsForTheFirst) {
    w->data.TownPlace.Edit(1)->valid = 1;
    Command(4, 1);
    Command(6, 1);
    Main().Draw();
    EXPECT_LT(Main().commandSlide[4], 1000);
    EXPECT_EQ(Main().commandSlide[6], 1000);
}

// The host picture's position adds the layout child's offset, its screen's offset and the member's
// portrait offset. For x that is -185 + 40 + 7 = -138, and for y it is 100 - 20 + 3 = 83.
TEST_F(TownDrawTest, AHostStandsAtItsLayoutPlaceInsideItsScreen) {
    TownPlaceRow& place = *w->data.TownPlace.Edit(1);
    place.valid = 1;
    DesignScreenChildRow& child = *w->data.DesignScreenChild.Edit(395);
    child.valid = 1;
    child.screen = 29;
    child.x = -185;
    child.y = 100;
    DesignScreenRow& screen = *w->data.DesignScreen.Edit(29);
    screen.valid = 1;
    screen.x = 40;
    screen.y = -20;
    Player& p = w->file.player;
    CharaInt(p.roster[0], CharaField::PortraitX) = 7;
    CharaInt(p.roster[0], CharaField::PortraitY) = 3;
    StatusValue(p.roster[0], kStatusHp, StatusField::Current) = 10;
    for (int frame = 0; frame < 60; ++frame) Main().Draw();
    ASSERT_EQ(Main().placeButtons[0].userValue, 1);
    EXPECT_EQ(Main().townPictures[0].x, -185 + 40 + 7);
    EXPECT_EQ(Main().townPictures[0].y, 100 - 20 + 3);
}

}  // namespace

namespace {

// Rank pictures and overlays are pure functions of the level. Levels at or below 0 share one
// result, which checks the low clamp, and the overlay does not change in step with the picture.
TEST(FamilyRank, PicturesAndOverlaysByLevel) {
    struct Case {
        int level, picture, overlay;
    };
    const Case cases[] = {{-3, 772, 0}, {0, 772, 0},   {1, 775, 1119}, {3, 775, 777}, {5, 774, 0},
                          {9, 773, 777}, {10, 771, 1119}, {13, 770, 1119}, {14, 770, 0},  {16, 770, 777},
                          {19, 770, 777}};
    for (const Case& c : cases) {
        EXPECT_EQ(SceneMain::FamilyRankPicture(c.level), c.picture) << c.level;
        EXPECT_EQ(SceneMain::FamilyRankOverlay(c.level), c.overlay) << c.level;
    }
}

}  // namespace
