/*
 * Runs the town's dungeon list, whose choice lives in three player counters that Counter reads and
 * writes in place. Build fills the tab, dungeon and floor rows from those counters, the story
 * progress and the stage table. UpdateTabs runs each frame and acts on hover: it rewrites the
 * counters and rebuilds when the tab or the dungeon changes. Decide is a step machine keyed on the
 * record's menu depth: depth 1 checks the party and asks, a yes moves to depth 2 and stops input,
 * and the later Decide calls wait, start the field fade, wait it out, save and enter the dungeon.
 * Draw shows one page of dungeons together with the floors and tabs.
 */
#include "menus/town/menu_main_dungeon_list.h"

#include <algorithm>

#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/scene_set.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

constexpr int kIdleVoiceFrames = 1200;
constexpr int kIdleSituation = 43;
constexpr int kNoticeSound = 61;
constexpr int kGroups = 13;
constexpr int kChapterTabs = 8;
constexpr int kFadeFrames = 30;
constexpr int kAnswerWait = 10;
constexpr int kStatusOpen = 1;
// Layout and pictures.
constexpr int kChildTab = 524;
constexpr int kChildDungeon = 526;
constexpr int kChildDungeonName = 527;
constexpr int kChildFloor = 530;
constexpr int kChildFloorLabel = 531;
constexpr int kImageTab = 864, kImageTabCurrent = 865, kImageTabHovered = 866;
constexpr int kImageDungeon = 939, kImageDungeonChosen = 940, kImageDungeonHovered = 941;
constexpr int kImageFloor = 942, kImageFloorChosen = 943, kImageFloorHovered = 944;
// Texts.
constexpr int kTextNoDungeon = 124, kTextRosterOpen = 125, kTextNobodyStanding = 126;
constexpr int kTextQuestion = 127, kTextYes = 128, kTextNo = 129;
// Common voice situations.
constexpr int kVoiceSetOutSeven = 47, kVoiceSetOut = 20, kVoiceStay = 25;

}  // namespace

void MenuMainDungeonList::Reset() {
    BindContext();
    // Idle voice countdown restarts at 1200 frames whenever the list is reset.
    idleVoiceCountdown = kIdleVoiceFrames;
}

// Returns a reference into the save block, so every assignment through Counter changes the saved
// choice directly.
std::int32_t& MenuMainDungeonList::Counter(int index) const { return context.file->player.counters[index]; }

int MenuMainDungeonList::ChosenDungeon() const {
    const int d = Counter(kChosenDungeonCounter);
    return d >= 1 && d < kDungeons ? d : 0;
}

std::vector<int> MenuMainDungeonList::StartFloors(int reached, int opened, int floorCount) {
    // Example: reached 37, opened 30, 60 floors gives deepest 30 and step 6, so the offer is 1, 7,
    // 13, 19, 25, 30. Reached 0 gives deepest 1 and just {1}.
    const int deepest = std::max(1, std::min(reached, opened));
    const int step = std::max(2, floorCount / 10);
    std::vector<int> floors;
    // At most kFloorRows - 1 (10) entries come before the deepest, so the result never holds more
    // than 11, the size of floorRows.
    for (int f = 1; f < deepest && static_cast<int>(floors.size()) < kFloorRows - 1; f += step) floors.push_back(f);
    floors.push_back(deepest);
    return floors;
}

void MenuMainDungeonList::Build(int list, bool resetCursor) {
    columns = 1;
    rows = kButtons;
    listId = list;
    player.Refresh();
    const ManagerGadgetData& data = *context.data;
    const Player& block = context.file->player;
    if (resetCursor) {
        // A zero in either counter, as in a fresh save, gets its default, but only when the cursor
        // is being reset.
        if (Counter(kTabFilterCounter) == 0) Counter(kTabFilterCounter) = kTabAll;
        if (Counter(kChosenFloorCounter) == 0) Counter(kChosenFloorCounter) = 1;
    }

    // Tabs: all, chapter 1, then one more for each chapter the story reached.
    for (UIButton& b : tabButtons) {
        b.Reset();
        b.userValue = 0;
    }
    tabButtons[0].userValue = kTabAll;
    tabButtons[1].userValue = kTabChapter1;
    const int chapter = block.counters[PlayerCounter::Chapter];
    // Tab k shows from chapter k onward. For example, chapter 3 fills tabs 2 and 3 with the values
    // 946 and 947. Tabs left at 0 are skipped by Draw and ignored by UpdateTabs.
    for (int k = 2; k <= kChapterTabs; ++k)
        if (chapter > k - 1) tabButtons[k].userValue = kTabChapter1 - 1 + k;

    const int tab = Counter(kTabFilterCounter);
    for (MenuRow& row : dungeonRows) row.Clear();
    int count = 0;
    // Rows are ordered by area group first, then by dungeon id. Each dungeon has one area, so at
    // most 49 rows are filled.
    for (int g = 1; g <= kGroups; ++g)
        for (int d = 1; d < kDungeons; ++d) {
            const StageDungeonRow& stage = data.StageDungeon[d];
            if (!stage.valid || stage.area != g || block.dungeons[d].storyFloors < 1) continue;
            // A chapter tab's value less 944 gives the stage's listTab, so kTabChapter1 (945)
            // matches listTab 1.
            if (tab != kTabAll && stage.listTab != tab - (kTabChapter1 - 1)) continue;
            MenuRow& row = dungeonRows[count++];
            row.used = 1;
            row.index = d;
            row.label = stage.GetName();
        }
    // With no dungeon listed, the last index becomes -1.
    if (int* last = LastIndexCell(listId, 0)) *last = count - 1;
    if (int* cursor = CursorCell(listId, 0)) *cursor = 0;
    UpdatePages(resetCursor, 0);

    for (MenuRow& row : floorRows) row.Clear();
    const int chosen = ChosenDungeon();
    const std::vector<int> floors = FloorsOf(chosen);
    // FloorsOf returns at most kFloorRows entries, so i stays within floorRows.
    for (std::size_t i = 0; i < floors.size(); ++i) {
        floorRows[i].used = 1;
        floorRows[i].index = floors[i];
        floorRows[i].label = FormatText(u"%dF", {floors[i]});
    }
    // A save may hold any floor: the party only ever starts on one offered here.
    Counter(kChosenFloorCounter) = OfferedFloor(chosen, Counter(kChosenFloorCounter));
}

std::vector<int> MenuMainDungeonList::FloorsOf(int dungeon) const {
    const Player& block = context.file->player;
    if (dungeon == 0 || block.dungeons[dungeon].storyFloors < 1) return {1};
    return StartFloors(block.dungeons[dungeon].deepestFloor, block.dungeons[dungeon].storyFloors,
                       context.data->StageDungeon[dungeon].floors);
}

int MenuMainDungeonList::OfferedFloor(int dungeon, int floor) const {
    const std::vector<int> floors = FloorsOf(dungeon);
    // Example: with the offer {1, 7, 13, 19, 25, 30}, floor 20 gives 19, and floor 0 gives the
    // first, 1.
    int offered = floors.front();
    for (int f : floors)
        if (f <= floor) offered = std::max(offered, f);
    return offered;
}

void MenuMainDungeonList::UpdateTabs() {
    for (const UIButton& b : tabButtons)
        if (b.focused && b.userValue != 0 && b.userValue != Counter(kTabFilterCounter)) {
            Counter(kTabFilterCounter) = b.userValue;
            Counter(kChosenDungeonCounter) = 0;
            Counter(kChosenFloorCounter) = 1;
            Build(listId, false);
            break;
        }
    for (int i = 0; i < kButtons; ++i)
        if (floorButtons[i].focused && floorRows[i].used) {
            Counter(kChosenFloorCounter) = floorRows[i].index;
            break;
        }
    for (int i = 0; i < kButtons; ++i) {
        if (!dungeonButtons[i].focused) continue;
        // A button maps to a row on the current page: button 3 on page 1 is row 14.
        const int entry = i + kButtons * page;
        // An empty row ends the search without changing the choice.
        if (entry < 0 || entry >= kDungeons || !dungeonRows[entry].used) break;
        // Only a different dungeon rebuilds the list and sends the floor back to 1, so hovering
        // the chosen one again keeps its floor.
        if (dungeonRows[entry].index != Counter(kChosenDungeonCounter)) {
            Counter(kChosenDungeonCounter) = dungeonRows[entry].index;
            Counter(kChosenFloorCounter) = 1;
            Build(listId, false);
        }
        break;
    }
    TickIdleVoice(kIdleSituation);
}

void MenuMainDungeonList::Notice(int text) const {
    context.sceneGadget->selecterAlert.AddText(player.GetSystemMessage(text), kNoticeSound, -1);
}

void MenuMainDungeonList::Ask(int dungeon) {
    SceneRecord& rec = *context.record;
    const std::u16string question = FormatText(
        player.GetSystemMessage(kTextQuestion),
        {context.data->StageDungeon[dungeon].GetName(), Counter(kChosenFloorCounter)});
    const int answer = context.sceneGadget->selecterMenu.AskYesNo(
        rec, player, {.text = question, .yesText = kTextYes, .noText = kTextNo});
    // A result of 0 means the question is still open, and the next Decide asks again.
    if (answer == 0) return;
    // Yes moves depth from 1 to 2 and turns input off, so the following Decide calls step through
    // the wait. Any other answer keeps depth 1.
    if (answer == 1) {
        context.sceneGadget->voiceCommon.Play(player.IsCharaUnlocked(7) ? kVoiceSetOutSeven : kVoiceSetOut);
        stepCountdown = kAnswerWait;
        ++rec.menuDepth;
        rec.takesInput = 0;
        return;
    }
    context.sceneGadget->voiceCommon.Play(kVoiceStay);
}

void MenuMainDungeonList::Decide() {
    if (!context.record || !context.file) return;
    SceneRecord& rec = *context.record;
    const Player& block = context.file->player;
    const int dungeon = ChosenDungeon();
    switch (rec.menuDepth) {
        case 1: {
            if (dungeon == 0) {
                Notice(kTextNoDungeon);
                return;
            }
            // The checks run in order, each ending the call with its own notice: no dungeon, then
            // the first roster slot's status, then nobody standing.
            if (CharaInt(block.roster[0], CharaField::Status) == kStatusOpen) {
                Notice(kTextRosterOpen);
                return;
            }
            // At least one member must be both in use and above 0 HP.
            bool standing = false;
            for (int i = 0; i < kPartySize; ++i) {
                const PlayerChara& m = block.roster[i];
                if (CharaInt(m, CharaField::Status) == kMemberStatusInUse &&
                    StatusValue(m, kStatusHp, StatusField::Current) > 0)
                    standing = true;
            }
            if (!standing) {
                Notice(kTextNobodyStanding);
                return;
            }
            Ask(dungeon);
            return;
        }
        case 2:
            // This waits kAnswerWait (10) calls after the yes before the fade starts.
            if (stepCountdown > 0) {
                --stepCountdown;
                return;
            }
            rec.menuDepth = 3;
            // The frame that enters also saves: the dungeon's first backdrop
            // is decoded as the town starts to fade out, and made a picture
            // half-way. The floor title's sheet, which its first frame after
            // the fade-in would decode, is decoded on the loading thread
            // over the fade.
            if (context.graphic) {
                context.graphic->DecodeBackgroundAhead(InterfaceDungeon::kWaitingBackground);
                context.graphic->DecodeCgSheetAhead(SceneId::DungeonFloor);
            }
            // Every field fade counter and this step's own countdown start together at 30 frames.
            for (int& counter : context.sceneParam->FieldFade) counter = kFadeFrames;
            stepCountdown = kFadeFrames;
            return;
        case 3:
            // The check comes before the decrement, so the background loads on the call that finds
            // 15 of the 30 frames left.
            if (stepCountdown == kFadeFrames / 2 && context.graphic)
                context.graphic->LoadBackground(InterfaceDungeon::kWaitingBackground);
            if (stepCountdown > 0) {
                --stepCountdown;
                return;
            }
            // The step also waits for the first field fade counter to reach 0, in case the fade
            // outlasts the step's own countdown.
            if (context.sceneParam->FieldFade[0] > 0) return;
            // ChosenDungeon is read again on every call, so a choice that became invalid during
            // the wait is caught here.
            if (dungeon == 0) {
                // The choice went away under the fade: stay in town.
                rec.menuDepth = 0;
                rec.takesInput = 1;
                return;
            }
            // The automatic save is written before the map enters the dungeon.
            context.sceneGadget->autoSaver.AutoSave();
            player.map.EnterDungeon(dungeon, Counter(kChosenFloorCounter));
            return;
        default: return;
    }
}

void MenuMainDungeonList::Draw() {
    if (!context.graphic) return;
    ManagerGraphic& g = *context.graphic;
    SceneParam& param = *context.sceneParam;
    Approach(&slideOffset, 0, 3.0);
    // The whole list is drawn shifted by slideOffset, and the shift is put back to 0 at the end so
    // that later drawing is not moved.
    g.offsetX = slideOffset;
    param.controlGuide.SetPageChange(page, lastPage);

    // Dark panes behind the dungeon and floor columns.
    DrawListBacking(kChildDungeon, kImageDungeon, 0, kButtons - 1);
    DrawListBacking(kChildFloor, kImageFloor, 0, kButtons - 1);

    const int chosen = ChosenDungeon();
    for (int i = 0; i < kButtons; ++i) {
        const int entry = i + kButtons * page;
        if (entry >= kDungeons || !dungeonRows[entry].used) continue;
        const MenuRow& row = dungeonRows[entry];
        UIButton& b = dungeonButtons[i];
        // For dungeons and floors, hover outranks the chosen picture. For tabs, the current tab
        // outranks hover.
        const int picture = b.focused ? kImageDungeonHovered : row.index == chosen ? kImageDungeonChosen : kImageDungeon;
        b.Place(&g, kChildDungeon, picture, 0, i, true, -1, -1);
        g.DrawDesignText({kChildDungeonName, row.label, 0, i, -1, 1, -1, -1});
    }
    const int floor = Counter(kChosenFloorCounter);
    for (int i = 0; i < kFloorRows; ++i) {
        const MenuRow& row = floorRows[i];
        if (!row.used) continue;
        UIButton& b = floorButtons[i];
        const int picture = b.focused ? kImageFloorHovered : row.index == floor ? kImageFloorChosen : kImageFloor;
        b.Place(&g, kChildFloor, picture, 0, i, true, -1, -1);
        g.DrawDesignText({kChildFloorLabel, row.label, 0, i, -1, 1, -1, -1});
    }
    const int tab = Counter(kTabFilterCounter);
    // All kButtons (11) tab buttons are walked, but only the first kChapterTabs + 1 (9) ever get a
    // value, so the rest are skipped.
    for (int k = 0; k < kButtons; ++k) {
        UIButton& b = tabButtons[k];
        if (b.userValue == 0) continue;
        const int picture = b.userValue == tab ? kImageTabCurrent : b.focused ? kImageTabHovered : kImageTab;
        b.Place(&g, kChildTab, picture, k, 0, true, -1, -1);
        g.DrawDesignImage(kChildTab, k, 0, b.userValue, true, -1, -1, -1);
    }
    g.offsetX = 0;
}
