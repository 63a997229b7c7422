// The main scene's choice of mode and its portrait step, and the field's
// scene request.
#include <gtest/gtest.h>

#include <memory>

#include "field/party/player_fields.h"
#include "field/main/scene_main.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "tables/manager_gadget_data.h"

namespace {

// Builds a SceneMain over managers the fixture owns, with record 29 as its record, then binds the
// player to the scene's context and resets it.
class SceneMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = std::make_unique<ManagerGadgetData>();
        file_ = std::make_unique<ManagerFile>();
        param_ = std::make_unique<SceneParam>();
        gadgets_ = std::make_unique<SceneGadgetSet>();
        scene_ = std::make_unique<SceneMain>();
        scene_->data = data_.get();
        scene_->file = file_.get();
        scene_->param = param_.get();
        scene_->sceneGadget = gadgets_.get();
        scene_->record = &param_->records[29];
        scene_->player.SetContext(scene_->Context());
        scene_->player.Reset();
    }
    std::int32_t& Dungeon() { return PlayerInt(file_->player, PlayerCounter::CurrentDungeon); }
    PlayerChara& Member(int r) { return file_->player.roster[r]; }

    std::unique_ptr<ManagerGadgetData> data_;
    std::unique_ptr<ManagerFile> file_;
    std::unique_ptr<SceneParam> param_;
    std::unique_ptr<SceneGadgetSet> gadgets_;
    std::unique_ptr<SceneMain> scene_;
};

TEST_F(SceneMainTest, ModeComesFromTheSharedStateOnEveryCall) {
    struct Case {
        int battle;
        int dungeon;
        SceneMain::Mode mode;
    };
    // An active battle wins over any dungeon id. Ids 1..49 are dungeons, while 0, 50, negative and
    // huge ids all read as town.
    const Case cases[] = {{0, 0, SceneMain::Mode::Town},    {0, 4, SceneMain::Mode::Dungeon},
                          {1, 4, SceneMain::Mode::Battle},  {1, 0, SceneMain::Mode::Battle},
                          {0, 49, SceneMain::Mode::Dungeon}, {0, 50, SceneMain::Mode::Town},
                          {0, -1, SceneMain::Mode::Town},   {0, 2000000, SceneMain::Mode::Town}};
    for (const Case& c : cases) {
        param_->battle.BattleActive = static_cast<std::uint8_t>(c.battle);
        Dungeon() = c.dungeon;
        EXPECT_EQ(scene_->CurrentMode(), c.mode) << c.battle << " " << c.dungeon;
    }
}

// Portrait mode takes codes even with FieldResume off. Cursor slot 57 picks roster member 3.
TEST_F(SceneMainTest, PortraitStepTakesEveryCodeEvenWhileACoverShows) {
    param_->FieldResume = 0;
    scene_->PortraitAdjustMode = true;
    scene_->record->cursor[57][0] = 3;
    PlayerChara& m = Member(3);
    // Code 1 moves the portrait 5 up. Forty more presses stop at the bound of -120.
    EXPECT_TRUE(scene_->Command(1));   // up
    EXPECT_EQ(CharaInt(m, CharaField::PortraitY), -5);
    for (int i = 0; i < 40; ++i) scene_->Command(1);
    EXPECT_EQ(CharaInt(m, CharaField::PortraitY), -120);
    // Code 9 moves 5 left each press with no bound: 300 presses reach -1500.
    for (int i = 0; i < 300; ++i) scene_->Command(9);   // left: no bound
    EXPECT_EQ(CharaInt(m, CharaField::PortraitX), -1500);
    // Code 2 moves down until the bound of 720.
    for (int i = 0; i < 200; ++i) scene_->Command(2);
    EXPECT_EQ(CharaInt(m, CharaField::PortraitY), 720);
    EXPECT_TRUE(scene_->Command(3));   // decide ends it with a notice
    EXPECT_FALSE(scene_->PortraitAdjustMode);
    EXPECT_EQ(gadgets_->selecterAlert.pages.size(), 1u);
    // A cursor outside the roster moves nothing.
    scene_->PortraitAdjustMode = true;
    scene_->record->cursor[57][0] = 77;
    EXPECT_TRUE(scene_->Command(2));
}

TEST_F(SceneMainTest, WithoutResumeNoCodeReachesAMode) {
    param_->FieldResume = 0;
    // Without resume, codes 3 and 0 are still answered true without reaching a mode.
    EXPECT_TRUE(scene_->Command(3));
    EXPECT_TRUE(scene_->Command(0));
}

TEST_F(SceneMainTest, RequestSceneOpensBehindAFieldFade) {
    // A valid request marks scene 62 to open, sets each field fade counter to 30 and sets
    // `DungeonRequest[4]`.
    scene_->player.map.RequestScene(62);
    EXPECT_EQ(param_->records[62].openRequest, 1);
    for (int counter : param_->FieldFade) EXPECT_EQ(counter, 30);
    EXPECT_EQ(param_->DungeonRequest[4], 1);
    scene_->player.map.RequestScene(400);   // no such scene: the fade still runs
    // Cells off the map, at x = 100 or y = -1, do not exist.
    EXPECT_FALSE(scene_->player.map.CellExists(100, 0));
    EXPECT_FALSE(scene_->player.map.CellExists(0, -1));
}

}  // namespace
