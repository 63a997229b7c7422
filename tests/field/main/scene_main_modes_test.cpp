// The main scene's input in each mode over a running game: the side panel's
// formation buttons away from town, its page, and the town's idle command.
#include "field/dungeon/dungeon_floor.h"
#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "menus/base/dialog_exchange.h"
#include "tests/scenario/scenario_world.h"

namespace {

// Clears the tables, sets the field and cover resume flags so that commands reach a mode, opens
// the main record for input, and puts roster members 0..2 in use at levels 5, 6 and 7.
class SceneMainModes : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        ClearEveryTable(w->data, &w->file.systemSave.language());
        w->scenes.param.FieldResume = 1;
        w->scenes.param.CoverResume = 1;
        SceneRecord& rec = Main().Record();
        rec.isOpen = 1;
        rec.takesInput = 1;
        rec.listId = -1;
        rec.menuDepth = 0;
        for (int r : {0, 1, 2}) {
            PlayerChara& m = w->file.player.roster[r];
            CharaInt(m, CharaField::Status) = kMemberStatusInUse;
            CharaInt(m, CharaField::Level) = 5 + r;
        }
    }
    SceneMain& Main() { return w->scenes.main; }
    BattleRequest& Battle() { return w->scenes.param.battle; }
    // Town is dungeon 0; any other mode stands on dungeon 1. Battle is chosen only by
    // BattleActive.
    void SetMode(SceneMain::Mode mode) {
        PlayerInt(w->file.player, PlayerCounter::CurrentDungeon) = mode == SceneMain::Mode::Town ? 0 : 1;
        Battle().BattleActive = mode == SceneMain::Mode::Battle ? 1 : 0;
    }
};

TEST_F(SceneMainModes, AwayFromTownASideMembersButtonOpensTheFormationOnItsFirstPage) {
    struct Case {
        const char* what;
        SceneMain::Mode mode;
        int page;
        int button;
        int selected;
    };
    // In dungeon and battle, the focused button's index names the member whatever the page. In
    // town, page 1 stays, and its button 1 names member 9.
    const Case cases[] = {
        {"dungeon", SceneMain::Mode::Dungeon, 2, 1, 1},
        {"battle", SceneMain::Mode::Battle, 3, 2, 2},
        {"town keeps its page", SceneMain::Mode::Town, 1, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMode(c.mode);
        Main().side.page = c.page;
        w->scenes.param.records[TownScene::Position].openRequest = 0;
        SelectedMember(w->scenes.param) = -1;
        for (UIButton& b : Main().side.positionButtons) b.focused = 0;
        Main().side.positionButtons[c.button].focused = 1;
        // Zeroing the level shows whether the battle's units are read from the roster again, which
        // should bring back 5 + button.
        Main().battle.partyUnits[c.button].level = 0;
        Main().Command(InputCode::Decide);
        EXPECT_EQ(SelectedMember(w->scenes.param), c.selected);
        EXPECT_EQ(w->scenes.param.records[TownScene::Position].openRequest, 1);
        if (c.mode == SceneMain::Mode::Battle) {
            // The battle's units follow the roster again at once.
            EXPECT_EQ(Main().battle.partyUnits[c.button].level, 5 + c.button);
        }
    }
}

TEST_F(SceneMainModes, AnyFrameAwayFromTownTurnsTheSidePanelToTheWalkingParty) {
    for (SceneMain::Mode mode : {SceneMain::Mode::Dungeon, SceneMain::Mode::Battle}) {
        SetMode(mode);
        Main().side.page = 3;
        // Even with no input, a frame in dungeon or battle sets the side panel back to page 0.
        Main().Command(InputCode::None);
        EXPECT_EQ(Main().side.page, 0);
    }
}

TEST_F(SceneMainModes, ADecideInTownWithNoCommandOpenLeavesNoCommandBehind) {
    SetMode(SceneMain::Mode::Town);
    // A side menu's command left over from before, at depth 0.
    Main().Record().cursor[59][0] = 5;
    Main().Command(InputCode::Decide);
    EXPECT_EQ(Main().Record().cursor[59][0], -1);
}

TEST_F(SceneMainModes, OnceTheBattlesOpeningRunsTheFloorBeneathIsNoLongerDrawn) {
    DungeonFloor& f = w->scenes.param.floor;
    f.built = 1;
    MapObject& party = f.actors[1];
    party.Init();
    party.active = 1;
    party.x = party.y = 2;
    f.player = &party;
    FloatingText& label = f.floatingTexts.emplace_back();
    label.x = label.y = 2;
    // The label stands on the party's cell at (2,2), so the floor's draw moves it.
    label.text = u"Glow Moss";
    // The floor runs on: its label rises a frame.
    Main().dungeon.Draw();
    const double rising = label.velocity;
    // One draw has already changed the label's velocity from -3.0.
    EXPECT_NE(rising, -3.0);
    w->scenes.param.battle.BattleActive = 1;
    w->scenes.param.battle.transitionStarted = 1;
    // With the battle active and its transition started, three more draws leave the label's
    // velocity and `fadeIn` as they were.
    for (int i = 0; i < 3; ++i) Main().dungeon.Draw();
    EXPECT_EQ(label.velocity, rising);
    EXPECT_EQ(label.fadeIn, 29);
}

// The opening's full-screen pictures are made on the frame after the
// encounter is armed, before the battle's first frame, which only draws on them.
TEST_F(SceneMainModes, TheBattlesOpeningScreensAreMadeBeforeItsFirstFrame) {
    SetMode(SceneMain::Mode::Dungeon);
    Battle().encounterArmed = 1;
    ManagerGraphic& graphic = w->graphic;
    Main().Command(InputCode::None);
    // The frame that arms the encounter makes no tinted background yet.
    EXPECT_EQ(Main().battle.tintedBackground, 0) << "not on the frame that arms it";
    // Advancing the frame count stands for the next frame, on which the asked-for capture graph
    // and background screen are made.
    ++graphic.frames;
    graphic.MakeAskedPictures();
    EXPECT_GT(w->data.ImageMakeGraph[InterfaceBattle::kCaptureGraph].graph, 0);
    EXPECT_GT(w->data.ImageMakeScreen[InterfaceBattle::kBackgroundScreen].graph, 0);
    EXPECT_GT(Main().battle.tintedBackground, 0);
}

}  // namespace
