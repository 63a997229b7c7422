// The chest screen after a won battle: which buttons each step places and
// where, the typed message and when it starts again, the header's chance and
// the texts of a sprung trap.
#include <gtest/gtest.h>

#include "field/battle/interface_battle_chest.h"
#include "field/battle/interface_battle_phase.h"
#include "framework/manager_graphic.h"
#include "kit/kit.h"
#include "tests/field/battle/battle_fixture.h"

namespace {

// The screen's origin; each expected button position adds it to its layout child's offset, so the
// first command button lies at x = 40 + 30 = 70, y = 40 + 300 = 340.
constexpr int kOriginX = 40, kOriginY = 40;

// Builds a headless graphic manager over the battle fixture and binds the phase to the battle. It
// then writes the chest layout and system messages 26 to 45 as "row N", so a test can tell which
// message a step chose by its number alone.
class ChestScreenTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        // Headless mode is enabled before start-up, and the assertion ends the set-up if start-up
        // returns anything but zero.
        KitEnableHeadless(KitHeadlessOptions{});
        ASSERT_EQ(KitStartUp(), 0);
        KitSetDrawTarget(KitBackScreen);
        graphic_ = std::make_unique<ManagerGraphic>();
        graphic_->Setup(data_.get());
        // The battle's context is copied with the new graphic manager put in, then handed to both
        // the battle and the phase, so both draw through the same manager.
        GameContext context = battle_->context;
        context.graphic = graphic_.get();
        battle_->SetContext(context);
        phase_.SetContext(context);
        phase_.Reset();
        phase_.Bind(battle_.get());
        Layout();
        // Placeholders come first and three real texts overwrite them; messages 39 and 40 carry a
        // %s for the trap's text, and trap 11's text carries a %d for the loss count.
        for (int id = 26; id <= 45; ++id) Message(id, u"row " + Number(id));
        Message(32, u"A chest.");
        Message(39, u"A trap! %s");
        Message(40, u"Wrong guess! %s");
        Trap(11, u"%d pieces vanish!");
        // Tests start with the panel already arrived; the first test raises it to 300 to see the
        // panel still rising.
        battle_->resultOffset = 0;
    }
    void TearDown() override {
        // The manager is released before the kit shuts down, the reverse of set-up.
        graphic_.reset();
        KitShutDown();
        BattleTest::TearDown();
    }

    // Widens each character of std::to_string, so 33 becomes u"33"; this only holds because digits
    // are ASCII.
    static std::u16string Number(int v) {
        std::u16string s;
        for (char c : std::to_string(v)) s += static_cast<char16_t>(c);
        return s;
    }
    void Message(int id, const std::u16string& text) {
        SystemMessageRow& row = *data_->SystemMessage.Edit(id);
        row.valid = 1;
        row.id = id;
        row.text.english = text;
    }
    // Returns the row so a test can set further fields, such as the disarm difficulty.
    UnitTrapRow& Trap(int id, const std::u16string& result) {
        UnitTrapRow& row = *data_->UnitTrap.Edit(id);
        row.valid = 1;
        row.id = id;
        row.description.english = result;
        return row;
    }
    // The chest screen's layout as the sample data gives it.
    void Layout() {
        // Screen 131 holds eleven children. 606 steps 430 across and 110 down for the four command
        // cells, and 608 steps 285 by 100 for the nine trap cells. 607 and 610 share one spot as
        // the two message places StepMessage chooses between.
        DesignScreenRow& screen = *data_->DesignScreen.Edit(131);
        screen.valid = 1;
        screen.x = kOriginX;
        screen.y = kOriginY;
        struct Child {
            int id, x, y, stepX, stepY, image;
        };
        const Child children[] = {{600, 0, 0, 0, 0, 1082},     {602, 0, 220, 0, 0, 1093}, {603, 260, 0, 0, 0, 1091},
                                  {604, 290, 40, 0, 0, 0},     {605, 290, 110, 0, 0, 0},  {606, 30, 300, 430, 110, 1083},
                                  {607, 30, 244, 0, 0, 0},     {608, 30, 300, 285, 100, 1089},
                                  {609, 50, 326, 285, 100, 0}, {610, 30, 244, 0, 0, 0},   {611, 30, 300, 210, 40, 0}};
        for (const Child& c : children) {
            DesignScreenChildRow& row = *data_->DesignScreenChild.Edit(c.id);
            row.valid = 1;
            row.id = c.id;
            row.screen = 131;
            row.x = c.x;
            row.y = c.y;
            row.stepX = c.stepX;
            row.stepY = c.stepY;
            row.image = c.image;
        }
        for (int id = 1080; id <= 1093; ++id) {
            ImageRow& row = *data_->Image.Edit(id);
            row.valid = 1;
            row.id = id;
            // 1083 and 1084 are 400 wide, matching the tested command-button width; 1089 to 1092
            // are 264 wide, all others 64, and every image is 80 high.
            row.width = id == 1083 || id == 1084 ? 400 : id >= 1089 && id <= 1092 ? 264 : 64;
            row.height = 80;
        }
    }
    // Menu depth and the result list's cursor together pick the chest step that is drawn.
    void Step(int depth, int cursor) {
        record_.menuDepth = depth;
        record_.cursor[kResultList][0] = cursor;
    }
    // One drawn frame, with every button stale beforehand as the scene makes them.
    void DrawFrame() {
        // Marking every button stale and clearing the upper log beforehand means that afterwards
        // only buttons placed this frame count as shown, and the log holds only this frame's hover
        // text.
        for (UIButton& b : battle_->buttons5) b.stale = 1;
        for (UIButton& b : battle_->buttons6) b.stale = 1;
        param_->upperLog.Clear();
        battle_->DrawChest();
    }
    // A strong member in roster slot 0, its values kept as set.
    PlayerChara& Fighter() {
        // Hit points are set at 1000 current and final so the member survives whatever a trap
        // does.
        PlayerChara& m = InUse(0);
        CharaInt(m, CharaField::Kind) = 500;
        CharaInt(m, CharaField::Level) = 1;
        StatusValue(m, kStatusHp, StatusField::Current) = 1000;
        StatusValue(m, kStatusHp, StatusField::Final) = 1000;
        return m;
    }
    // Placed but still stale means a button drawn in an earlier frame and not this one.
    static bool Shown(const UIButton& b) { return b.placed && !b.stale; }
    InterfaceBattleChest& Chest() { return phase_.chest; }

    std::unique_ptr<ManagerGraphic> graphic_;
    InterfaceBattlePhase phase_;
};

// At offset 300 nothing is placed and the text has not begun. At 0 the four cells fill two
// columns: i = 3 gives x = 40 + 30 + 430 = 500, y = 40 + 300 + 110 = 450.
TEST_F(ChestScreenTest, WhileThePanelRisesOnlyTheChestIsDrawnAndNoButtonCanBeFocused) {
    Step(0, 0);
    battle_->resultOffset = 300;
    DrawFrame();
    for (const UIButton& b : battle_->buttons5) EXPECT_FALSE(Shown(b));
    EXPECT_EQ(battle_->chestTextDone, 0);

    battle_->resultOffset = 0;
    DrawFrame();
    for (int i = 0; i < 4; ++i) {
        const UIButton& b = battle_->buttons5[i];
        ASSERT_TRUE(Shown(b)) << i;
        EXPECT_EQ(b.x1, kOriginX + 30 + (i % 2) * 430) << i;
        EXPECT_EQ(b.y1, kOriginY + 300 + (i / 2) * 110) << i;
        EXPECT_EQ(b.x2 - b.x1, 400) << i;
    }
    for (const UIButton& b : battle_->buttons6) EXPECT_FALSE(Shown(b));
}

// Once inspected, cell 1 is left out while cells 0, 2 and 3 remain.
TEST_F(ChestScreenTest, AnInspectedChestLeavesTheInspectCellEmpty) {
    Step(0, 1);
    Chest().chestInspected = 1;
    DrawFrame();
    EXPECT_TRUE(Shown(battle_->buttons5[0]));
    EXPECT_FALSE(Shown(battle_->buttons5[1]));
    EXPECT_TRUE(Shown(battle_->buttons5[2]));
    EXPECT_TRUE(Shown(battle_->buttons5[3]));
}

// Hovering command i names message 33 + i; at depth 1, cursor 2, a hovered trap button shows its
// candidate's description instead.
TEST_F(ChestScreenTest, AHoveredButtonNamesWhatItDoes) {
    Step(0, 0);
    for (int i = 0; i < 4; ++i) {
        battle_->buttons5[i].focused = 1;
        DrawFrame();
        EXPECT_EQ(param_->upperLog.text, u"row " + Number(33 + i)) << i;
        battle_->buttons5[i].focused = 0;
    }
    Step(1, 2);
    Chest().candidates[5].description = u"Easy to disarm";
    battle_->buttons6[5].focused = 1;
    DrawFrame();
    EXPECT_EQ(param_->upperLog.text, u"Easy to disarm");
}

// Three columns: j = 5 gives x = 70 + 2 × 285 = 640, y = 340 + 100 = 440.
TEST_F(ChestScreenTest, TheDisarmListPlacesNineTrapButtonsInThreeColumns) {
    Step(1, 2);
    DrawFrame();
    for (int j = 0; j < 9; ++j) {
        const UIButton& b = battle_->buttons6[j];
        ASSERT_TRUE(Shown(b)) << j;
        EXPECT_EQ(b.x1, kOriginX + 30 + (j % 3) * 285) << j;
        EXPECT_EQ(b.y1, kOriginY + 300 + (j / 3) * 100) << j;
    }
    for (const UIButton& b : battle_->buttons5) EXPECT_FALSE(Shown(b));
    // Every other step shows no trap button.
    for (auto [depth, cursor] : {std::pair{1, 0}, {1, 1}, {1, 3}, {2, 0}, {0, 2}}) {
        Step(depth, cursor);
        DrawFrame();
        for (const UIButton& b : battle_->buttons6) EXPECT_FALSE(Shown(b)) << depth << "," << cursor;
    }
}

// "A chest." has eight characters, so frames 1 to 7 reveal one more each and the eighth completes
// it; the reveal counter then stays at 1000 however long drawing goes on.
TEST_F(ChestScreenTest, TheMessageIsTypedOneCharacterAFrameAndCompletesAtItsEnd) {
    Step(0, 0);   // "A chest.": eight characters
    for (int frame = 1; frame <= 7; ++frame) {
        DrawFrame();
        EXPECT_EQ(battle_->chestReveal, frame);
        EXPECT_EQ(battle_->chestTextDone, 0) << frame;
    }
    DrawFrame();
    EXPECT_EQ(battle_->chestTextDone, 1);
    for (int frame = 0; frame < 1200; ++frame) DrawFrame();
    EXPECT_EQ(battle_->chestReveal, 1000);
}

TEST_F(ChestScreenTest, EveryStepChangeTypesTheMessageAgain) {
    Fighter();
    // Request, the enemy and setupRequest followed by command 0 set up a battle, which leaves the
    // reveal at zero.
    Request(0, 1, 10, 1);
    Enemy(1, u"Rat");
    param_->battle.setupRequest = 1;
    phase_.Command(0);
    EXPECT_EQ(battle_->chestReveal, 0);
    record_.listId = BattlePhase::Results;
    battle_->resultOffset = 0;   // the panel has arrived
    Chest().chestTrap = 0;
    // Twenty frames are more than any "row N" message needs to finish typing.
    auto typed = [&] {
        for (int i = 0; i < 20; ++i) DrawFrame();
        ASSERT_EQ(battle_->chestTextDone, 1);
    };
    auto restarted = [&](const char* what) {
        EXPECT_EQ(battle_->chestReveal, 0) << what;
        EXPECT_EQ(battle_->chestTextDone, 0) << what;
    };
    Step(0, 0);
    typed();
    battle_->buttons5[1].focused = 1;   // inspect
    // Command 3 confirms the focused button, so each button is focused only for its own command.
    phase_.Command(3);
    battle_->buttons5[1].focused = 0;
    restarted("inspect");
    typed();
    battle_->buttons5[2].focused = 1;   // the disarm list
    phase_.Command(3);
    battle_->buttons5[2].focused = 0;
    restarted("disarm list");
    typed();
    // Command 8 leaves the disarm list, back to depth 0.
    phase_.Command(8);   // back from the list
    EXPECT_EQ(record_.menuDepth, 0);
    restarted("cancel");
    typed();
    battle_->buttons5[0].focused = 1;   // open
    phase_.Command(3);
    battle_->buttons5[0].focused = 0;
    restarted("open");
    typed();
    phase_.Command(3);   // the opened chest confirmed: the loot is shown
    EXPECT_EQ(record_.menuDepth, 2);
    restarted("confirm");
}

TEST_F(ChestScreenTest, TheHeaderShowsTheInspectionsChanceNeverTheDisarms) {
    PlayerChara& m = Fighter();
    // Trap skill and status 16 are raised far enough that any disarm figure would exceed 100, so a
    // header showing 0–100 can only be the inspection's chance.
    FamilyPoints(m, 6) = 400;                          // a master of traps: disarm figures far above 100
    StatusValue(m, 16, StatusField::Final) = 500;
    Request(0, 1, 1, 1);
    Enemy(1, u"Rat");
    Trap(3, u"-").disarmDifficulty = 0;
    param_->battle.setupRequest = 1;
    phase_.Command(0);
    Chest().PrepareRewards();
    EXPECT_EQ(Chest().chestChance, 0);
    EXPECT_EQ(Chest().HeaderLine(0), u"row 26");
    EXPECT_EQ(Chest().HeaderLine(1), u"row 27");

    Chest().chestTrap = 3;
    // The queued draw decides the inspection's roll; a queued 0 later lets the disarm succeed.
    Draws({100});
    Chest().InspectChest();
    const int inspected = Chest().chestChance;
    EXPECT_GE(inspected, 0);
    EXPECT_LE(inspected, 100);
    EXPECT_EQ(Chest().HeaderLine(0), u"row 28");
    EXPECT_EQ(Chest().HeaderLine(1), Number(inspected) + u"%");

    Chest().candidates[0].trap = 3;
    Draws({0});
    Chest().DisarmTrap(0);
    EXPECT_EQ(Chest().trapDisarmed, 1);
    EXPECT_EQ(Chest().chestChance, inspected);
    // After a disarm the header returns to message 26 and reads message 30, while chestChance
    // keeps the inspected value.
    EXPECT_EQ(Chest().HeaderLine(0), u"row 26");
    EXPECT_EQ(Chest().HeaderLine(1), u"row 30");
}

TEST_F(ChestScreenTest, EachStepTypesItsOwnMessage) {
    struct Case {
        const char* what;
        int depth, cursor, trap;
        std::uint8_t disarmed, wrong, failed, wiped, shown;
        int child;
        std::u16string text;
    };
    // Fields are step, depth, cursor, trap id, then the five flags, the expected layout child and
    // text; child 0 with empty text means the step types nothing.
    const Case cases[] = {
        {"the chest", 0, 0, 11, 0, 0, 0, 0, 0, 607, u"A chest."},
        {"after inspection", 0, 1, 11, 0, 0, 0, 0, 0, 607, u"row 31"},
        {"opened without a trap", 1, 0, 0, 0, 0, 0, 0, 0, 607, u"row 38"},
        {"opened, the trap goes off", 1, 0, 11, 0, 0, 0, 0, 0, 610, u"A trap! 7 pieces vanish!"},
        {"every member failed the disarm", 1, 0, 11, 0, 0, 1, 0, 0, 610, u"A trap! 7 pieces vanish!"},
        {"the wrong trap named", 1, 0, 11, 0, 1, 0, 0, 0, 610, u"Wrong guess! 7 pieces vanish!"},
        {"both", 1, 0, 11, 0, 1, 1, 0, 0, 610, u"7 pieces vanish!"},
        {"opened, disarmed", 1, 0, 11, 1, 0, 0, 0, 0, 607, u"row 41"},
        {"the disarm list", 1, 2, 11, 0, 0, 0, 0, 0, 607, u"row 42"},
        {"leaving", 1, 3, 11, 0, 0, 0, 0, 0, 607, u"row 37"},
        {"inspecting shows nothing more", 1, 1, 11, 0, 0, 0, 0, 0, 0, u""},
        {"the party wiped out", 2, 0, 11, 0, 0, 0, 1, 1, 607, u"row 43"},
        {"the trap's notice", 2, 0, 11, 0, 0, 0, 0, 1, 607, u"row 44"},
        {"the loot", 2, 0, 11, 0, 0, 0, 0, 0, 607, u"row 45"},
        {"other cursors", 2, 3, 11, 0, 0, 0, 0, 0, 0, u""},
    };
    // The trap's %d is filled with this total, giving "7 pieces vanish!".
    battle_->trapLossTotal = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InterfaceBattleChest& box = Chest();
        box.chestTrap = c.trap;
        box.trapDisarmed = c.disarmed;
        box.wrongGuess = c.wrong;
        box.disarmFailed = c.failed;
        box.partyWiped = c.wiped;
        box.trapShown = c.shown;
        const InterfaceBattleChest::StepText m = box.StepMessage(c.depth, c.cursor);
        EXPECT_EQ(m.child, c.child);
        EXPECT_EQ(m.text, c.text);
    }
}

TEST_F(ChestScreenTest, TrapTextsAreNeverPrintfFormats) {
    Chest().chestTrap = 11;
    battle_->trapLossTotal = 3;
    // A translation that broke its conversion, and a trap text asking for a text it is not given.
    Message(39, u"Falle! %d% %s");
    Trap(11, u"%s: %d verloren");
    const std::u16string shown = Chest().TrapMessage();
    EXPECT_EQ(shown.rfind(u"Falle! %d%", 0), 0u) << std::string(shown.begin(), shown.end());
    EXPECT_EQ(Chest().StepMessage(1, 0).text, shown);
    Chest().wrongGuess = 1;
    Chest().disarmFailed = 1;
    // With both a wrong guess and a failed disarm only the trap text is shown; its %d becomes 3
    // while its %s is kept.
    EXPECT_EQ(Chest().TrapMessage(), u"%s: 3 verloren");
}

}  // namespace
