/*
 * Runs the main scene. Reset binds every hosted part to the scene's context, and Open sets up the
 * opening town state and registers every button group. Command sends each input code to the mode
 * worked out afresh on that call. Draw paints the shared frame round that mode's view. The fade
 * counters in the scene parameters are used up one frame per draw: out, then hold, then in.
 */
#include "field/main/scene_main.h"

#include <algorithm>
#include <iterator>

#include "field/party/player_fields.h"
#include "framework/gadget_set.h"
#include "framework/helpers.h"
#include "menus/base/dialog_exchange.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "kit/kit.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// The record cursor list that holds the side panel's selected member.
constexpr int kSideMemberList = 57;
// CurrentDungeon values at or above this count as the town.
constexpr int kDungeonCount = 50;
constexpr int kFadeFrames = 30;
// The CG sheet loaded before the frame pictures from the third on.
constexpr int kResidentSheet = 13;
// At 60 frames a second, 216000 frames make one hour.
constexpr int kFramesPerHour = 216000;

}  // namespace

// Every hosted part gets the same context before its Reset; battlePhase is bound to battle only
// after all of them have reset.
void SceneMain::Reset() {
    record->menuDepth = 0;
    const GameContext context = Context();
    for (InterfaceBase* part : std::initializer_list<InterfaceBase*>{&town, &dungeon, &battle, &battlePhase, &side, &itemList, &fundList, &dungeonList}) {
        part->SetContext(context);
        part->Reset();
    }
    battlePhase.Bind(&battle);
    memberPanelSlide = -1000;
    shownFunds = 0;
    townCheckCountdown = 60;
}

// Opens on town place kOpeningPlace. Town pictures go back to their defaults (x and y 1000, alpha
// 0), command slides to 1000 and place slides to -1000. NEW badges are refreshed, and the list id
// and town command (cursor 59) are cleared.
void SceneMain::Open() {
    StartOpen();
    record->lastIndex[0][0] = 3;
    PortraitAdjustMode = false;
    event->Reset();
    PlayerInt(file->player, PlayerCounter::CurrentTownPlace) = kOpeningPlace;
    for (TownPicture& picture : townPictures) picture = TownPicture{};
    std::fill(std::begin(commandSlide), std::end(commandSlide), 1000);
    std::fill(std::begin(placeSlide), std::end(placeSlide), -1000);
    player.UpdateNewBadges();
    record->listId = -1;
    record->cursor[59][0] = -1;
    side.Build(MenuMainSide::kSideList, true);

    // The order decides which of two overlapping buttons takes the mouse.
    ClearButtonGroups();
    // Each count must equal the size of its array, since PointerOnButton reads exactly that many
    // buttons from each pointer.
    AddButtonGroup(itemList.listButtons, 18);
    AddButtonGroup(itemList.spareButtons, 6);
    AddButtonGroup(itemList.tabButtons, 11);
    AddButtonGroup(itemList.categoryButtons, 5);
    AddButtonGroup(itemList.sortButtons, 3);
    AddButtonGroup(itemList.statCells, 20);
    AddButtonGroup(dungeonList.tabButtons, MenuMainDungeonList::kButtons);
    AddButtonGroup(dungeonList.dungeonButtons, MenuMainDungeonList::kButtons);
    AddButtonGroup(dungeonList.floorButtons, MenuMainDungeonList::kButtons);
    AddButtonGroup(fundList.tabButtons, 11);
    AddButtonGroup(fundList.rowButtons, 9);
    AddButtonGroup(toolButtons, 6);
    AddButtonGroup(familyBadges, 8);
    AddButtonGroup(actionButtons, 2);
    AddButtonGroup(figureButtons, 3);
    AddButtonGroup(equipmentButtons, 4);
    AddButtonGroup(skillActionButtons, 3);
    AddButtonGroup(classButtons, 2);
    AddButtonGroup(abilityButtons, 6);
    AddButtonGroup(placeButtons, 4);
    AddButtonGroup(commandButtons, 30);
    AddButtonGroup(side.slotButtons, 8);
    AddButtonGroup(side.positionButtons, 8);
    AddButtonGroup(&side.panelButton, 1);
    // The battle groups are sized as InterfaceBattle declares them: 3, 3, 1, 1, 4 and 9.
    AddButtonGroup(battle.buttons1, 3);
    AddButtonGroup(battle.buttons2, 3);
    AddButtonGroup(battle.buttons3, 1);
    AddButtonGroup(battle.buttons4, 1);
    AddButtonGroup(battle.buttons5, 4);
    AddButtonGroup(battle.buttons6, 9);
}

// A negative id or one of 50 and above reads as 0, the town, so tables indexed by it stay in
// bounds; 57 gives 0.
int SceneMain::DungeonId() const {
    const int id = file->player.counters[PlayerCounter::CurrentDungeon];
    return id >= 0 && id < kDungeonCount ? id : 0;
}

// Battle is checked first, because a battle may run while CurrentDungeon is set.
SceneMain::Mode SceneMain::CurrentMode() const {
    if (param->battle.BattleActive) return Mode::Battle;
    if (DungeonId() != 0) return Mode::Dungeon;
    return Mode::Town;
}

// Portrait adjusting takes every code before any mode sees it. While FieldResume is 0, codes are
// dropped.
bool SceneMain::Command(int code) {
    if (PortraitAdjustMode) {
        PortraitStep(code);
        return true;
    }
    // A cover scene is showing.
    if (param->FieldResume == 0) return true;
    switch (CurrentMode()) {
        case Mode::Dungeon:
            // Away from town the panel shows the walking party, so its first page.
            side.page = 0;
            // A Decide on a focused formation button opens the position scene and never reaches
            // the dungeon.
            if (code == InputCode::Decide && SideMemberDecide()) break;
            // A press on the panel or another of the scene's buttons is theirs, not a step.
            dungeon.pressTaken = !PointerOnButton();
            dungeon.Command(code);
            break;
        case Mode::Battle:
            side.page = 0;
            if (code == InputCode::Decide && SideMemberDecide()) {
                // The order may have changed: the units follow the roster.
                battle.BuildPartyUnits(false);
                break;
            }
            battlePhase.Command(code);
            break;
        case Mode::Town: TownInput(code); break;
    }
    // After any mode's input, an armed encounter or a setup request has the battle prepare its
    // opening screens ahead.
    if (param->battle.encounterArmed || param->battle.setupRequest) battle.AskOpeningScreensAhead();
    return true;
}

bool SceneMain::PointerOnButton() const {
    // Where the pointer is now, as the walk reads it, not at the last hover.
    int x = 0, y = 0;
    KitGetMousePosition(&x, &y);
    // Every registered group counts here, whichever mode is shown.
    for (const auto& [buttons, count] : buttonGroups) {
        for (int i = 0; i < count; ++i)
            if (buttons[i].Covers(x, y)) return true;
    }
    return false;
}

// Side page p holds members 8p to 8p+7, so focused button 3 on page 1 selects member 11; the first
// focused button wins.
bool SceneMain::SideMemberDecide() {
    for (int i = 0; i < 8; ++i)
        if (side.positionButtons[i].focused) {
            SelectedMember(*param) = i + 8 * side.page;
            OpenScene(TownScene::Position);
            return true;
        }
    return false;
}

void SceneMain::PortraitStep(int code) {
    PlayerChara* member = nullptr;
    const int m = record->cursor[kSideMemberList][0];
    if (m >= 0 && m < kRosterSize) member = &file->player.roster[m];
    // Shift makes each arrow move 50 instead of 5.
    const int step = (KitIsKeyDown(KitKey::LShift) || KitIsKeyDown(KitKey::RShift)) ? 10 : 1;
    int dx = 0, dy = 0;
    switch (code) {
        case InputCode::Up: dy = -5 * step; break;
        case InputCode::Down: dy = 5 * step; break;
        case InputCode::Left: dx = -5 * step; break;
        case InputCode::Right: dx = 5 * step; break;
        case InputCode::Decide:
            // Decide ends the mode, yet the move below still runs, with dx and dy both 0.
            sceneGadget->selecterAlert.AddText(player.GetSystemMessage(308), 61, -1);
            PortraitAdjustMode = false;
            break;
        default: break;
    }
    // With no valid member under cursor 57, the keys can only end the mode.
    if (member == nullptr) return;
    std::int32_t& x = CharaInt(*member, CharaField::PortraitX);
    std::int32_t& y = CharaInt(*member, CharaField::PortraitY);
    // X goes through Saturate on a 64-bit sum, while Y is clamped to -120..720; y 715 moved down
    // 50 stays at 720.
    x = Saturate(static_cast<long long>(x) + dx);
    y = static_cast<std::int32_t>(std::clamp(static_cast<long long>(y) + dy, -120LL, 720LL));
}

bool SceneMain::DrawReadsScreen() const {
    return dungeon.direct.MayCopyScreen() || battle.direct.MayCopyScreen() ||
           (CurrentMode() == Mode::Battle && battle.OpeningCapturesField());
}

void SceneMain::Draw() {
    // The frame sheet must be loaded before the first frame picture, which lies under the side
    // panel.
    graphic->LoadCgSheet(kFrameSheet);
    DrawFramePicture(0);
    side.Draw();

    // The field view is cut to the window shape of the mask picture, which
    // also keeps it off the side panel drawn before it.
    graphic->MaskFromImage(kWindowMask);

    switch (CurrentMode()) {
        case Mode::Town: DrawTown(); break;
        case Mode::Dungeon: dungeon.Draw(); break;
        case Mode::Battle:
            // Under the battle's background the floor shows only its waiting
            // backdrop, which the background would copy over whole.
            if (battle.CoversField()) graphic->LoadBackground(InterfaceDungeon::kWaitingBackground);
            else dungeon.Draw();
            battle.Draw();
            break;
    }
    // The fade and damage numbers are still drawn under the mask, so they cover only the field
    // window. KitSetMaskTest(0) then lifts the mask for the frame pictures and texts.
    DrawFieldFade();
    sceneGadget->damage.Update(false);
    sceneGadget->damage.Draw();
    KitSetMaskTest(0);

    DrawFrameImages();
    DrawPlaceName();
    DrawPlayTime();
    DrawFunds();
}

// Only the first nonzero counter advances each frame. Out from 30 gives alpha 0, then 127 at 15
// and 246 at 1. Hold gives 255. In gives 255 at 30 and 8 at 1. Alpha 0 draws nothing.
void SceneMain::DrawFieldFade() {
    int* fade = param->FieldFade;   // out, hold, in
    int alpha = 0;
    if (fade[0] > 0) {
        alpha = static_cast<int>((1.0 - static_cast<double>(fade[0]) / kFadeFrames) * 255);
        --fade[0];
    } else if (fade[1] > 0) {
        --fade[1];
        alpha = 255;
    } else if (fade[2] > 0) {
        alpha = static_cast<int>(static_cast<double>(fade[2]) / kFadeFrames * 255);
        --fade[2];
    }
    if (alpha <= 0) return;
    ApplyBlendMode(KitBlendAlpha, alpha);
    // The black cover spans the whole 1280 by 720 screen.
    KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(0, 0, 0), 1);
    KitSetBlendMode(KitBlendNone, 0);
}

void SceneMain::DrawFramePicture(int n) {
    const auto& [child, image] = kFramePictures[n];
    graphic->DrawDesignImage(child, 0, 0, image, true, -1, -1, -1);
}

void SceneMain::DrawFrameImages() {
    DrawFramePicture(1);
    graphic->LoadCgSheet(kResidentSheet);
    for (int n = 2; n < static_cast<int>(std::size(kFramePictures)); ++n) DrawFramePicture(n);
}

// Negative values are drawn as 0, with the row's number font and digit count.
void SceneMain::DrawLayoutNumber(int child, int value) {
    const DesignScreenChildRow& row = data->DesignScreenChild[child];
    graphic->PlaceChildX(child, 0, -1);
    graphic->PlaceChildY(child, 0, -1);
    graphic->DrawNumber(row.numberFont, std::max(0, value), row.digits, true, -1, -1, -1);
}

// In town the place's second text is shown; in a dungeon or battle, the dungeon name, the floor
// number and picture 294 are shown.
void SceneMain::DrawPlaceName() {
    const Player& block = file->player;
    if (CurrentMode() == Mode::Town) {
        const int place = block.counters[PlayerCounter::CurrentTownPlace];
        graphic->DrawDesignText({291, data->TownPlace[place].GetText2(), 0, 0, -1, 1, -1, -1});
        return;
    }
    graphic->DrawDesignText({291, data->StageDungeon[DungeonId()].GetName(), 0, 0, -1, 1, -1, -1});
    DrawLayoutNumber(290, block.counters[PlayerCounter::CurrentFloor]);
    graphic->DrawDesignImage(294, 0, 0, -1, true, -1, -1, -1);
}

void SceneMain::DrawPlayTime() {
    const int f = file->systemSave.options[SystemSave::kOptionPlayTimeShown];
    // Past 999 hours the hours stay while minutes and seconds run on.
    const int hours = std::min(999, f / kFramesPerHour);
    // f = 7,384,000 gives 34 hours; 123,066 seconds minus 34 × 3600 leaves 666, shown as
    // 034:11:06.
    const int s = f / 60 - (f / kFramesPerHour) * 3600;
    graphic->DrawDesignImage(326, 0, 0, -1, true, -1, -1, -1);
    graphic->DrawDesignText({327, FormatText(u"%03d:%02d:%02d", {hours, s / 60, s % 60}), 0, 0, -1, 1, -1, -1});
}

void SceneMain::DrawFunds() {
    graphic->DrawDesignImage(398, 0, 0, -1, true, -1, -1, -1);
    graphic->DrawDesignImage(400, 0, 0, -1, true, -1, -1, -1);
    // The drawn value is shownFunds, which Approach moves toward the funds (negative read as 0) at
    // rate 5.0 on each drawn frame.
    Approach(&shownFunds, std::max(0, file->player.counters[PlayerCounter::Funds]), 5.0);
    DrawLayoutNumber(399, shownFunds);
}
