// A member made in the town through the real dialogs, headless over the
// sample data: the side panel's open slot, yes, a look chosen in the
// character dialog, a name typed into the name input, two classes. The
// first member is the player: the scenario's "<pl>" becomes that name.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "menus/base/dialog_exchange.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"

using sample_game::AnswerWhenOpen;
using sample_game::DismissNotices;
using sample_game::PumpedClick;
using sample_game::PumpedSteps;
using sample_game::Record;
using sample_game::StartGame;
using sample_game::WaitOpen;

namespace {

std::vector<std::uint32_t> Frames(int n) { return sample_game::PumpedFrames(n); }

constexpr int kMadeSlot = 5;

// A box of the screen where a question's band lies, left of the character
// dialog's portrait and below its cells.
struct QuestionPatch {
    int x, y, w, h;
};

// The mean colour of a patch, a channel at a time.
std::array<int, 3> PatchMean(const std::vector<std::uint32_t>& screen, const QuestionPatch& box) {
    std::array<long, 3> sum{};
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) {
            const std::uint32_t px = sample_game::At(screen, x, y);
            sum[0] += (px >> 16) & 255;
            sum[1] += (px >> 8) & 255;
            sum[2] += px & 255;
        }
    const long n = static_cast<long>(box.w) * box.h;
    return {static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
}

// Each patch of `shown` looks as it does in `expected`, colour for colour
// within a few steps: blurred, a picture keeps its patches' means.
void ExpectPatchesLike(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& expected,
                       std::initializer_list<QuestionPatch> patches, int tolerance, const char* what) {
    for (const QuestionPatch& box : patches) {
        const std::array<int, 3> got = PatchMean(shown, box), want = PatchMean(expected, box);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], want[c], tolerance)
                << what << ": patch at " << box.x << "," << box.y << " channel " << c;
    }
}

TEST(MemberCreation, ThroughTheCharacterAndNameDialogsTheFirstMemberNamesThePlayer) {
    sample_game::HeadlessGame game;
    game.Start();
    Player& p = g_managerFile.player;
    p.ResetPlayer();
    const std::u16string before = u"Guildmaster";
    std::copy(before.begin(), before.end(), p.playerName());
    p.eventSeen[1644] = 1;   // no greeting waits in the town
    p.eventSeen[1645] = 1;
    ASSERT_TRUE(p.SaveSlot(kMadeSlot));
    p.ResetPlayer();
    ASSERT_TRUE(ManagerFile::LoadSlot(p, kMadeSlot));

    Record(SceneIdTitle).closeRequest = 1;
    Record(SceneId::Main).openRequest = 1;
    const std::vector<std::uint32_t> town = Frames(150);
    ASSERT_EQ(CharaInt(p.roster[0], CharaField::Status), 1) << "slot 0 is open";

    // The open slot, then yes.
    PumpedClick(1100, 59);
    AnswerWhenOpen(1);
    DismissNotices();

    // The character dialog: the first cell, then yes to "this appearance?".
    ASSERT_TRUE(WaitOpen(SceneId::Chara));
    DismissNotices();
    // The question was fading out above the character dialog as it opened:
    // behind its cells lies the town, not the question's band, its text and
    // its marker.
    ExpectPatchesLike(Frames(1), town, {{20, 250, 560, 60}, {20, 320, 560, 60}, {20, 400, 560, 60}, {620, 380, 40, 30}},
                      8, "the character dialog's backdrop");
    const DesignScreenChildRow& cell = g_managerGadgetData.DesignScreenChild[330];
    PumpedClick(cell.x + 100, cell.y + 30);
    KitInjectKey(KitKey::Return, true);
    Frames(2);
    KitInjectKey(KitKey::Return, false);
    AnswerWhenOpen(1);
    for (int i = 0; i < 60 && Record(SceneId::Chara).isOpen; ++i) Frames(1);
    EXPECT_EQ(Record(SceneId::Chara).isOpen, 0);
    const int chosen = ChosenAppearance(g_sceneSet.param);
    EXPECT_GT(chosen, 0);
    DismissNotices();

    // The name input: the kit's entry gets the name and Return on its first frame.
    static bool typed = false;
    typed = false;
    KitSetPresentHook([](int) {
        if (typed || !Record(SceneId::InputName).isOpen) return;
        if (g_sceneSet.dialogInputName.inputLockout > 0) return;
        typed = true;
        KitInjectText(u"Kaia");
        KitInjectKey(KitKey::Return, true);
        KitInjectKey(KitKey::Return, false);
    });
    ASSERT_TRUE(WaitOpen(SceneId::InputName));
    DismissNotices();
    for (int i = 0; i < 60 && !g_sceneSet.dialogInputName.entered; ++i) Frames(1);
    KitSetPresentHook(nullptr);
    ASSERT_EQ(g_sceneSet.dialogInputName.entered, 1);
    AnswerWhenOpen(1);
    DismissNotices();

    // The class and the second class: the first family, then the second.
    // The second question opens as the first fades out: it stands over the
    // town as the first did, not over the first.
    ASSERT_TRUE(WaitOpen(SceneIdMenuSelecter));
    const std::vector<std::uint32_t> firstClass = Frames(1);
    sample_game::Answer(1);
    PumpedSteps(1);
    ASSERT_TRUE(WaitOpen(SceneIdMenuSelecter));
    ExpectPatchesLike(Frames(1), firstClass, {{20, 250, 360, 60}, {20, 400, 360, 60}}, 3,
                      "the second class question");
    sample_game::Answer(2);
    PumpedSteps(1);
    DismissNotices();
    Frames(60);

    const PlayerChara& m = p.roster[0];
    EXPECT_EQ(CharaInt(m, CharaField::Status), kMemberStatusInUse);
    EXPECT_EQ(CharaInt(m, CharaField::Appearance), chosen);
    EXPECT_EQ(std::u16string(m.name), u"Kaia");
    EXPECT_EQ(CharaInt(m, CharaField::MainClass), g_managerGadgetData.UnitCharaGinou[1].baseClass);
    EXPECT_EQ(CharaInt(m, CharaField::SubClass), g_managerGadgetData.UnitCharaGinou[2].baseClass);
    EXPECT_EQ(std::u16string(p.playerName()), u"Kaia");
    EXPECT_EQ(Record(SceneId::Main).menuDepth, 0);
    EXPECT_EQ(Record(SceneId::Main).takesInput, 1);

    // Saved and read back, the name and the member stay.
    ASSERT_TRUE(p.SaveSlot(kMadeSlot));
    Player loaded;
    ASSERT_TRUE(ManagerFile::LoadSlot(loaded, kMadeSlot));
    EXPECT_EQ(std::u16string(loaded.playerName()), u"Kaia");
    EXPECT_EQ(std::u16string(loaded.roster[0].name), u"Kaia");

}

// The member menu's remake: while the character dialog is open the member
// wears no look, so its own is offered (not greyed as taken); choosing it
// again keeps the look and costs the level the remake costs.
TEST(MemberCreation, ARemakeOffersTheMembersOwnLookAgain) {
    sample_game::HeadlessGame game;
    game.Start();
    sample_game::WriteSampleGame([](Player& p) {
        CharaInt(p.roster[0], CharaField::Level) = 10;
        p.eventSeen[1644] = 1;
        p.eventSeen[87] = 1;
    });
    Player& p = g_managerFile.player;
    const int look = CharaInt(p.roster[0], CharaField::Appearance);
    ASSERT_GT(look, 0);
    KitInjectMouseMove(640, 700);
    sample_game::EnterTheTown(150);

    // The member's slot opens the member panel; its menu button, the first answer (remake), yes.
    PumpedClick(1100, 20 + 32);
    Frames(40);
    ASSERT_EQ(Record(SceneId::Main).listId, 58);
    const UIButton& menu = g_sceneSet.main.actionButtons[0];
    PumpedClick((menu.x1 + menu.x2) / 2, (menu.y1 + menu.y2) / 2);
    AnswerWhenOpen(1);
    AnswerWhenOpen(1);
    DismissNotices();
    ASSERT_TRUE(WaitOpen(SceneId::Chara));
    DismissNotices();
    EXPECT_EQ(CharaInt(p.roster[0], CharaField::Appearance), 0);

    const MenuDialogChara& grid = g_sceneSet.dialogChara.grid;
    int item = -1;
    for (int k = 0; k < MenuDialogChara::kPerPage; ++k)
        if (grid.items[k].used && grid.items[k].index == look) item = k;
    ASSERT_GE(item, 0) << "the member's look is not on the first page";
    EXPECT_EQ(grid.items[item].masked, 0) << "the member's own look is offered as taken";
    const int x = g_managerGraphic.PlaceChildX(330, item % MenuDialogChara::kColumns, -1);
    const int y = g_managerGraphic.PlaceChildY(330, item / MenuDialogChara::kColumns, -1);
    PumpedClick(x + 100, y + 30);
    KitInjectKey(KitKey::Return, true);
    Frames(2);
    KitInjectKey(KitKey::Return, false);
    AnswerWhenOpen(1);
    for (int i = 0; i < 60 && Record(SceneId::Chara).isOpen; ++i) Frames(1);
    ASSERT_EQ(Record(SceneId::Chara).isOpen, 0) << "the look was not taken";
    DismissNotices();
    Frames(40);
    EXPECT_EQ(Record(SceneId::Main).menuDepth, 0);
    EXPECT_EQ(Record(SceneId::Main).takesInput, 1);
    EXPECT_EQ(CharaInt(p.roster[0], CharaField::Appearance), look);
    EXPECT_EQ(CharaInt(p.roster[0], CharaField::Level), 8);

    // Saved and read back, the member wears its look.
    ASSERT_TRUE(p.SaveSlot(kMadeSlot));
    Player loaded;
    ASSERT_TRUE(ManagerFile::LoadSlot(loaded, kMadeSlot));
    EXPECT_EQ(CharaInt(loaded.roster[0], CharaField::Appearance), look);
    EXPECT_EQ(CharaInt(loaded.roster[0], CharaField::Level), 8);
}

}  // namespace
