/*
 * Sets a member's main and sub class in three steps kept in record->menuDepth. Open saves the
 * member's classes and clears both to 0. Decide picks a main class, then a different sub class,
 * then answers a yes/no question through the menu selecter: yes closes with the new classes,
 * anything else clears them and starts over. MenuDialogClass lists every valid class, masks those
 * IsClassAvailable refuses, and draws the grid with main and sub markers and a guide panel for the
 * first hovered unmasked entry. Cancel goes back to the first step, and from there leaves only
 * when fewer than two classes can be chosen, restoring the saved classes.
 */
#include "menus/member/scene_dialog_class.h"

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "menus/base/dialog_exchange.h"
#include "menus/member/dialog_guide_panel.h"
#include "menus/base/menu_icon.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {
constexpr int kChildButton = 382;
constexpr int kChildIcon = 387;
constexpr int kChildLabel = 388;
constexpr int kImagePlain = 819;
constexpr int kImageHovered = 820;
constexpr int kImageMain = 821;
constexpr int kImageSub = 822;
constexpr int kTextConfirm = 6;
constexpr int kDecideSound = 16;
constexpr int kCancelSound = 17;
constexpr int kYesSound = 46;
constexpr int kGuideChara = 6;
enum Step { ChooseMain = 0, ChooseSub = 1, Confirming = 2 };
}  // namespace

bool IsClassAvailable(const ManagerGadgetData& data, const PlayerChara& member, int classId) {
    const UnitClassRow& row = data.UnitClass[classId];
    // Unlock kinds of 1 or below need nothing. Kind 2 needs family level 4, kind 3 needs level 10,
    // and any other kind is never available.
    if (row.unlockKind <= 1) return true;
    const int family = row.ginou;
    // The level is entry 4 × family + 3 of families, so family 2 reads entry 11; a family out of
    // range reads as level 0.
    const int level = family >= 0 && family < kFamilyCount ? member.families[4 * family + 3] : 0;
    if (row.unlockKind == 2) return level >= 4;
    if (row.unlockKind == 3) return level >= 10;
    return false;
}

int MenuDialogClass::CursorItem() const {
    const int* cell = CursorCell(listId, 0);
    // Cells 45 to 47 have no button and give -1, as does a negative cell.
    if (cell == nullptr || *cell < 0 || *cell >= kButtons) return -1;
    // Page 1, cell 5 gives item 53.
    const int item = page * kPerPage + *cell;
    return item >= 0 && item < kItems ? item : -1;
}

int MenuDialogClass::ChoosableCount() const {
    int count = 0;
    for (int k = 0; k < kItems; ++k)
        if (items[k].used && !items[k].masked && k % kPerPage < kButtons) ++count;
    return count;
}

void MenuDialogClass::Build(int list, bool resetCursor) {
    listId = list;
    for (MenuRow& row : items) row.Clear();
    const ManagerGadgetData& data = *context.data;
    const PlayerChara* member = Member();
    int n = 0;
    // Class ids 1 to 99 are read; rows are packed and row.index keeps the class id.
    for (int c = 1; c < kItems; ++c) {
        const UnitClassRow& cls = data.UnitClass[c];
        if (!cls.valid) continue;
        MenuRow& row = items[n++];
        row.used = 1;
        row.index = c;
        row.label = cls.GetText3();
        SplitBr(cls.GetName(), row.details, 3);
        // Without a member every class is masked.
        if (member == nullptr || !IsClassAvailable(data, *member, c)) {
            row.masked = 1;
            row.label = MaskName(row.label);
            // Only the first two detail lines are masked, the two that the guide panel shows.
            row.details[0] = MaskName(row.details[0]);
            row.details[1] = MaskName(row.details[1]);
        }
    }
    if (int* last = LastIndexCell(listId, 0)) *last = n - 1;
    UpdatePages(resetCursor, 0);
}

void MenuDialogClass::Draw() {
    ManagerGraphic* g = context.graphic;
    const ManagerGadgetData& data = *context.data;
    SceneParam& param = *context.sceneParam;
    param.controlGuide.SetPageChange(page, lastPage);
    const PlayerChara* member = Member();
    // With no member both read 0, which matches no listed class, so no marker is drawn.
    const int mainClass = member ? CharaInt(*member, CharaField::MainClass) : 0;
    const int subClass = member ? CharaInt(*member, CharaField::SubClass) : 0;
    int guided = -1;
    const GridCellLook look{kChildButton, kImagePlain, kImagePlain, kImageHovered};
    DrawGridCells(items, kItems, buttons, kButtons, look, [&](const GridCell& cell) {
        const int column = cell.column, row = cell.row;
        const MenuRow& entry = items[cell.entry];
        const UnitClassRow& cls = data.UnitClass[entry.index];
        if (cell.hovered) param.upperLog.Set(cls.GetText2());
        if (entry.index == mainClass) g->DrawDesignImage(kChildButton, column, row, kImageMain, true, -1, -1, -1);
        if (entry.index == subClass) g->DrawDesignImage(kChildButton, column, row, kImageSub, true, -1, -1, -1);
        g->DrawDesignText({kChildLabel, entry.label, column, row, -1, static_cast<std::uint8_t>(!entry.masked), -1, -1});
        DrawMenuIcon(g, kChildIcon, data.UnitCharaGinou[cls.ginou].icon, column, row, !entry.masked, -1, -1, -1);
        // Only the first hovered unmasked entry feeds the guide panel; hovering a masked entry
        // leaves the panel empty.
        if (cell.hovered && !entry.masked && guided == -1) guided = cell.entry;
    });
    if (guided >= 0) {
        const std::u16string name = data.EventChara[kGuideChara].spareText18;
        DialogGuidePanel::Draw(g, &name, items[guided].details, 2);
    } else {
        DialogGuidePanel::Draw(g, nullptr, nullptr, 0);
    }
}

void SceneDialogClass::Open() {
    SceneDialogBase::Open();
    asking = false;
    PlayerChara* member = grid.Member();
    if (member == nullptr) return;
    keptMain = CharaInt(*member, CharaField::MainClass);
    keptSub = CharaInt(*member, CharaField::SubClass);
    // Clearing both means the grid shows no markers until the new choices are made; cancel
    // restores the saved pair.
    CharaInt(*member, CharaField::MainClass) = 0;
    CharaInt(*member, CharaField::SubClass) = 0;
}

void SceneDialogClass::DecideEntry() {
    if (record->menuDepth == Confirming)
        Confirm();
    else
        DecideClass();
}

void SceneDialogClass::DecideClass() {
    PlayerChara* member = grid.Member();
    // The cursor can rest on the three cells without a button; check before reading.
    const int item = grid.CursorItem();
    if (member == nullptr || item < 0) return;
    const MenuRow& row = grid.items[item];
    const int cursor = *grid.CursorCell(grid.listId, 0);
    // The button under the cursor must be focused, as well as the row being used and unmasked.
    if (!row.used || row.masked || !grid.buttons[cursor].focused) return;
    if (record->menuDepth == ChooseMain) {
        if (sound) sound->se.Play(kDecideSound, 1.0);
        CharaInt(*member, CharaField::MainClass) = row.index;
        record->menuDepth = ChooseSub;
        return;
    }
    // A sub class equal to the main class is ignored, with no sound.
    if (row.index == CharaInt(*member, CharaField::MainClass)) return;
    if (sound) sound->se.Play(kDecideSound, 1.0);
    CharaInt(*member, CharaField::SubClass) = row.index;
    record->menuDepth = Confirming;
    // The frame's codes come again, and its Decide asks at once.
    record->takesInput = 0;
}

// Asked whatever the cursor: the question is about the two classes already chosen.
void SceneDialogClass::Confirm() {
    PlayerChara* member = grid.Member();
    SceneGadgetSelecterFlex& selecter = sceneGadget->selecterMenu;
    if (member == nullptr) {
        // Input is taken again, since DecideClass turned it off on entering Confirming.
        record->takesInput = 1;
        StartOver();
        return;
    }
    if (!asking) {
        const std::u16string mainName = data->UnitClass[CharaInt(*member, CharaField::MainClass)].GetText3();
        const std::u16string subName = data->UnitClass[CharaInt(*member, CharaField::SubClass)].GetText3();
        selecter.BeginYesNo(player, {.text = FormatText(player.GetSystemMessage(kTextConfirm), {mainName, subName}),
                                     .yesSound = kYesSound, .noSound = kCancelSound, .townLook = false});
        asking = true;
    }
    // An answer of 0 keeps the question open for the next call; asking stays true, so BeginYesNo
    // is not called again.
    const int answer = selecter.Ask(*record, 0);
    if (answer == 0) return;
    asking = false;
    // Yes closes with the chosen pair in place; any other answer clears both and goes back to
    // choosing a main class.
    if (answer == 1)
        Close();
    else
        StartOver();
}

void SceneDialogClass::StartOver() {
    if (PlayerChara* member = grid.Member()) {
        CharaInt(*member, CharaField::MainClass) = 0;
        CharaInt(*member, CharaField::SubClass) = 0;
    }
    record->menuDepth = ChooseMain;
}

void SceneDialogClass::CancelDialog() {
    // In the later steps, cancel only steps back to the start, clearing both classes.
    if (record->menuDepth == ChooseSub || record->menuDepth == Confirming) {
        StartOver();
        if (sound) sound->se.Play(kCancelSound, 1.0);
        return;
    }
    // With fewer than two classes to choose from the choice can never be
    // finished: leave with the classes the member had.
    if (grid.ChoosableCount() >= 2) return;
    if (PlayerChara* member = grid.Member()) {
        CharaInt(*member, CharaField::MainClass) = keptMain;
        CharaInt(*member, CharaField::SubClass) = keptSub;
    }
    if (sound) sound->se.Play(kCancelSound, 1.0);
    Close();
}
