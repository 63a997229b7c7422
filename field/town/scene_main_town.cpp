// Town mode of the main scene: the tick, Decide, Cancel and the wheel; the
// commands of the places, the inn, the loan and the system menu. Multi-step
// actions keep the scene's input off and advance one step per replayed Decide.
#include <algorithm>
#include <cmath>

#include "field/party/player_fields.h"
#include "field/main/scene_main.h"
#include "menus/base/dialog_exchange.h"
#include "framework/gadget_controller.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// The member panel is list 58; while it is open, Decide and Cancel go to it.
constexpr int kMemberPanelList = 58;
constexpr int kNoticeSound = 61;
constexpr int kPlaceCount = 80;
constexpr int kDungeonListCommand = 5;

// These commands open a side list at depth 1 that stays open until Cancel: 5 is the dungeon list,
// 7 the fund list, and 12 to 14 are views of the item list.
bool IsSideMenuCommand(int c) { return c == 5 || c == 7 || c == 12 || c == 13 || c == 14; }
// Commands whose open list is the item list: the equipment list and the shop.
bool IsItemListCommand(int c) { return c == 1 || c == 2 || c == 12 || c == 13 || c == 14; }
constexpr int kFundCommand = 7;

}  // namespace

// InputCode::None arrives on each tick without input and drives TownTick. Codes other than the
// five named ones are ignored.
void SceneMain::TownInput(int code) {
    switch (code) {
        case InputCode::None: TownTick(); break;
        case InputCode::Decide: TownDecide(); break;
        case InputCode::Cancel: TownCancel(); break;
        case InputCode::WheelUp:
        case InputCode::WheelDown: TownWheel(code); break;
        default: break;
    }
}

void SceneMain::Alert(int text) { sceneGadget->selecterAlert.AddText(player.GetSystemMessage(text), kNoticeSound, -1); }

// This only raises the request flag and the dialog opens later. That is why steps that open
// dialogs wait on a countdown or on DialogPending.
void SceneMain::OpenScene(int sceneId) { param->records[sceneId].openRequest = 1; }

// keepOpenQuestion is set for every question asked through this helper. InnStep and LoanStep call
// the menu directly without it.
int SceneMain::AskYesNo(int text, int yes, int no) {
    return sceneGadget->selecterMenu.AskYesNo(
        *record, player,
        {.text = player.GetSystemMessage(text), .yesText = yes, .noText = no, .keepOpenQuestion = true});
}

// Commands 23 and 24 are offered only until RecruitTried is set, and only while their event flags
// and character unlocks stay unmet. Every other valid, enabled row is offered.
bool SceneMain::IsCommandOffered(int p) const {
    const TownPlaceCommandRow& row = data->TownPlaceCommand[p];
    if (!row.valid || row.disabled) return false;
    const Player& block = file->player;
    const bool tried = block.gameFlags[TownFlag::RecruitTried] != 0;
    if (p == 23) return !tried && !block.eventSeen[2376] && !player.IsCharaUnlocked(7);
    if (p == 24) return !tried && !player.IsCharaUnlocked(12) && !block.eventSeen[2379];
    return true;
}

// Returns the list that belongs to the open command: the item list for commands 1, 2, 12, 13 and
// 14, otherwise the fund or dungeon list. At depth 0, or for any other command, it returns null.
MenuBaseProject* SceneMain::OpenSideMenu() {
    if (record->menuDepth <= 0) return nullptr;
    const int command = TownCommand();
    if (IsItemListCommand(command)) return &itemList;
    if (command == kFundCommand) return &fundList;
    if (command == kDungeonListCommand) return &dungeonList;
    return nullptr;
}

// Runs every tick: the autosave, the side cursor and the open list's tabs, the place music, then
// the town events. When no event starts and no dungeon is current, each member in use with
// positive HP is healed to full and its counters are zeroed. Members at 0 HP stay down here;
// InnStep revives them.
void SceneMain::TownTick() {
    Player& block = file->player;
    if (sceneGadget->autoSaver.Tick()) sceneGadget->voiceCommon.Play(30);

    // The side panel's cursor follows the mouse; the equipment list follows it.
    for (int i = 0; i < 8; ++i) {
        if (!side.slotButtons[i].focused) continue;
        // Slot buttons map onto the roster by page: with 2 columns, 4 rows and page 1, button 3 is
        // member 11. An index past the roster stops the search.
        const int index = i + side.columns * side.rows * side.page;
        if (index < 0 || index >= kRosterSize) break;
        SideMemberCursor() = index;
        // While the equipment list is open, it is rebuilt whenever the hovered member in use
        // differs from the selected one.
        if (TownCommand() == 1 && CharaInt(block.roster[index], CharaField::Status) == kMemberStatusInUse &&
            index != SelectedMember(*param)) {
            SelectedMember(*param) = index;
            itemList.Build(MenuMainItemList::kEquipList, true);
        }
        break;
    }
    if (record->menuDepth > 0) {
        if (IsItemListCommand(TownCommand())) itemList.UpdateTabs();
        if (TownCommand() == kFundCommand) fundList.UpdateTabs();
        if (TownCommand() == kDungeonListCommand) dungeonList.UpdateTabs();
    }

    const int place = block.counters[PlayerCounter::CurrentTownPlace];
    // Music plays only for places 1 to 4, while the scene takes input and no result cover is
    // showing.
    if (record->takesInput && block.gameFlags[TownFlag::ResultCoverShowing] == 0 && place >= 1 && place <= 4)
        sound->bgm.Play(kPlaceMusic[place], 1, false, 1);

    if (CheckTownEvents() || block.counters[PlayerCounter::CurrentDungeon] != 0) return;

    for (PlayerChara& m : block.roster) {
        if (CharaInt(m, CharaField::Status) != kMemberStatusInUse) continue;
        std::int32_t& hp = StatusValue(m, kStatusHp, StatusField::Current);
        const int maxHp = StatusValue(m, kStatusHp, StatusField::Final);
        if (hp > 0 && hp < maxHp) hp = maxHp;
        std::fill(std::begin(m.counters), std::end(m.counters), 0);
    }
}

// Handlers are checked in a fixed order: side members, the side panel button, an open side list,
// the member panel, places at depth 0, then commands. The first one that takes the Decide ends the
// call.
void SceneMain::TownDecide() {
    // Idle: no command is open, so no closed list runs or draws during a creation.
    if (record->menuDepth == 0) TownCommand() = -1;
    if (SideMemberDecide()) return;
    if (side.panelButton.focused) {
        side.Decide();
        return;
    }
    // While a side list is open above depth 0, Decides reach only that list. This includes command
    // 1, which the member panel's equipment step sets.
    if (record->menuDepth > 0 && (IsSideMenuCommand(TownCommand()) || IsItemListCommand(TownCommand()))) {
        // The item, dungeon and fund lists take their own Decide.
        if (MenuBaseProject* list = OpenSideMenu()) list->Decide();
        return;
    }
    if (record->listId == kMemberPanelList) {
        MemberPanelDecide();
        return;
    }
    if (record->menuDepth == 0)
        for (UIButton& b : placeButtons)
            if (b.focused && b.enabled) {
                const int place = b.userValue;
                // Place 0 and places 80 and above are refused, but the focused button still ends
                // the call.
                if (place > 0 && place < kPlaceCount) {
                    file->player.counters[PlayerCounter::CurrentTownPlace] = place;
                    sound->se.Play(16, 1.0);
                    player.UpdateNewBadges();
                }
                return;
            }
    // A command button first opens depth 1. Later Decides on the same button rerun CommandStep at
    // the current depth, which is how the inn and loan steps advance.
    for (UIButton& b : commandButtons) {
        if (!b.focused) continue;
        if (record->menuDepth == 0) {
            sound->se.Play(16, 1.0);
            record->menuDepth = 1;
        }
        TownCommand() = b.userValue;
        CommandStep();
        return;
    }
}

// Side-list commands build their list and stay at depth 1. Dialog commands request their scene and
// close the command. The inn and the loan manage their own depth, and unknown commands just close.
void SceneMain::CommandStep() {
    const int command = TownCommand();
    if (IsSideMenuCommand(command)) {
        // The lists slide in and stay open at depth 1 until Cancel.
        itemList.slideOffset = -1200;
        fundList.slideOffset = -1200;
        dungeonList.slideOffset = -1200;
        // The selected member is cleared so that no member from an earlier equipment list stays
        // selected.
        SelectedMember(*param) = -1;
        switch (command) {
            case kDungeonListCommand: dungeonList.Build(MenuMainDungeonList::kList, true); break;
            case kFundCommand: fundList.Build(MenuMainFundList::kList, true); break;
            case 12: itemList.Build(MenuMainItemList::kRefineList, true); break;
            case 13: itemList.Build(MenuMainItemList::kSellList, true); break;
            case 14: itemList.Build(MenuMainItemList::kCraftList, true); break;
            default: break;
        }
        return;
    }
    Player& block = file->player;
    const auto openDialog = [this](int scene) {
        sound->se.Play(16, 1.0);
        OpenScene(scene);
        record->menuDepth = 0;
    };
    switch (command) {
        case 8: InnStep(); return;
        case 15: LoanStep(); return;
        case 17: openDialog(TownScene::History); return;
        case 18: openDialog(TownScene::Memo); return;
        case 20: openDialog(TownScene::Tactics); return;
        case 21: openDialog(TownScene::LibraryEnemy); return;
        case 22: openDialog(TownScene::LibraryItem); return;
        case 23:
            // The ids in this range are tried in order until one starts. The command is marked
            // tried whether or not any of them started.
            for (int id = 2365; id <= 2376; ++id)
                if (event->StartEvent(id, true, true, false)) break;
            block.gameFlags[TownFlag::RecruitTried] = 1;
            record->menuDepth = 0;
            return;
        case 24:
            // Only a started first event, or the fallback taken when IsCharaUnlocked(10) is false,
            // marks the command tried. The other fallback leaves the command offered.
            if (event->StartEvent(2377, true, true, false)) {
                block.gameFlags[TownFlag::RecruitTried] = 1;
            } else if (player.IsCharaUnlocked(10)) {
                event->StartEvent(2379, true, true, true);
            } else {
                event->StartEvent(2378, true, true, true);
                block.gameFlags[TownFlag::RecruitTried] = 1;
            }
            record->menuDepth = 0;
            return;
        default: record->menuDepth = 0; return;
    }
}

// The inn runs over depths 1 to 6, one per Decide. It asks and takes payment, stops the music,
// plays three voices that each wait for the event messages to empty, then revives.
void SceneMain::InnStep() {
    Player& block = file->player;
    switch (record->menuDepth) {
        case 1: {
            const int cost = player.CalcReviveCost();
            // A cost of 0 means no member in use is down, so the inn only plays a voice.
            if (cost == 0) {
                sceneGadget->voiceCommon.Play(24);
                record->menuDepth = 0;
                return;
            }
            const int answer = sceneGadget->selecterMenu.AskYesNo(
                *record, player,
                {.text = FormatText(player.GetSystemMessage(309), {cost}), .yesText = 310, .noText = 148});
            if (answer == 0) return;
            if (answer != 1) {
                record->menuDepth = 0;
                return;
            }
            // Payment goes through AddFunds, so a short balance becomes debt. A tenth of the cost,
            // truncated, goes into fund 1: cost 9 adds 0 and cost 1000 adds 100.
            player.AddFunds(-cost);
            player.AddToFund(1, static_cast<int>(cost * 0.1));
            sound->se.Play(49, 1.0);
            record->menuDepth = 2;
            record->takesInput = 0;
            return;
        }
        case 2:
            sound->bgm.StopTrack(-1, false);
            sound->bgm.currentId = 0;
            sound->bgm.ApplyVolume();
            sceneGadget->voiceCommon.Play(26);
            record->menuDepth = 3;
            return;
        case 3:
        case 4:
        case 5:
        case 6: {
            if (!event->EventMessageList.empty()) return;
            // Depth 3 plays the first voice and depth 5 the last, each only once the event message
            // list is empty.
            static constexpr int kVoices[] = {27, 28, 29};   // depths 3 to 5
            const int depth = record->menuDepth;
            if (depth < 6) {
                sceneGadget->voiceCommon.Play(kVoices[depth - 3]);
                record->menuDepth = depth + 1;
                return;
            }
            // Revival covers every roster entry with HP below 1, whatever its status, and sets its
            // HP to the final value.
            for (PlayerChara& m : block.roster) {
                std::int32_t& hp = StatusValue(m, kStatusHp, StatusField::Current);
                if (hp < 1) hp = StatusValue(m, kStatusHp, StatusField::Final);
            }
            sceneGadget->voiceCommon.Play(23);
            record->menuDepth = 0;
            record->takesInput = 1;
            return;
        }
        default: record->menuDepth = 0; record->takesInput = 1; return;
    }
}

// Any debt still owed refuses the loan. An accepted loan adds the amount straight to funds,
// bypassing the debt share in AddFunds, and sets the debt to 1.2 times the amount, truncated: 2000
// borrowed leaves 2400 owed.
void SceneMain::LoanStep() {
    Player& block = file->player;
    if (block.counters[PlayerCounter::Debt] > 0) {
        sceneGadget->voiceCommon.Play(22);
        record->menuDepth = 0;
        return;
    }
    const int amount = player.CalcLoanAmount();
    const int answer = sceneGadget->selecterMenu.AskYesNo(
        *record, player, {.text = FormatText(player.GetSystemMessage(311), {amount}), .yesText = 312, .noText = 148});
    if (answer == 0) return;
    if (answer == 1) {
        std::int32_t& funds = block.counters[PlayerCounter::Funds];
        funds = Saturate(1LL * funds + amount);
        block.counters[PlayerCounter::Debt] = TruncSaturate(amount * 1.2);
        sound->se.Play(49, 1.0);
        Alert(313);
        sceneGadget->voiceCommon.Play(3);
    }
    record->menuDepth = 0;
}

// Cancel first lowers an open command by one depth, then closes the member panel. At depth 0 with
// no panel open, it asks for save, load or options; a negative depth ignores Cancel. Ask returns 0
// while waiting, and no scene opens for any other answer.
void SceneMain::TownCancel() {
    if (record->menuDepth > 0) {
        --record->menuDepth;
        sound->se.Play(17, 1.0);
        return;
    }
    if (record->menuDepth < 0) return;
    if (record->listId == kMemberPanelList) {
        record->listId = -1;
        sound->se.Play(17, 1.0);
        return;
    }
    SceneGadgetSelecterFlex& ask = sceneGadget->selecterMenu;
    ask.Begin(1, 1, 1, 1);
    ask.AddChoice(SelecterChoice{player.GetSystemMessage(304), 1, u"", 0, 0, 16, -1});
    ask.AddChoice(SelecterChoice{player.GetSystemMessage(305), 2, u"", 0, 0, 16, -1});
    ask.AddChoice(SelecterChoice{player.GetSystemMessage(358), 3, u"", 0, 0, 16, -1});
    switch (ask.Ask(*record, 0)) {
        case 1: OpenScene(TownScene::Save); break;
        case 2: OpenScene(TownScene::Load); break;
        case 3: OpenScene(TownScene::Option); break;
        default: break;
    }
}

// The focused ability button takes the wheel first, then the side panel's pages, then the open
// list.
void SceneMain::TownWheel(int code) {
    if (MemberPanelWheel(code)) return;
    if (side.panelButton.focused) {
        sound->se.Play(62, 1.0);
        // Pages wrap at both ends: with lastPage 2, wheel up from page 0 goes to 2, and wheel down
        // from page 2 goes to 0.
        side.page += code == InputCode::WheelUp ? -1 : 1;
        if (side.page < 0) side.page = side.lastPage;
        if (side.page > side.lastPage) side.page = 0;
        return;
    }
    if (MenuBaseProject* list = OpenSideMenu()) list->TurnPage(code);
}
