/*
 * Lets the player pick an appearance among the characters on offer. Build lists each valid
 * UnitChara id from 1 upward that is unlocked or joined through a seen event, and greys out those
 * a roster member already wears. Draw lays the list out 18 cells a page, with portraits, labels
 * and a standing picture for the hovered cell. The scene keeps the appearance found at Open.
 * Deciding asks a yes/no question through the menu selecter, held across calls by askedItem, and a
 * yes writes the chosen id to ChosenAppearance and closes.
 */
#include "menus/member/scene_dialog_chara.h"

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "menus/member/chara_portrait.h"
#include "menus/base/dialog_exchange.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {
constexpr int kChildCell = 330;
constexpr int kChildStanding = 331;
constexpr int kChildLabel = 335;
constexpr int kImageHovered = 1120;
constexpr int kTextConfirm = 195;
constexpr int kDecideSound = 16;
constexpr int kCancelSound = 17;
constexpr int kYesSound = 46;
constexpr int kPageSound = 62;
constexpr int kBoxW = 230;
constexpr int kBoxH = 70;
constexpr int kCustomBase = 100;
}  // namespace

void MenuDialogChara::Reset() {
    BindGrid(kColumns, kRows);
}

int MenuDialogChara::HoveredItem() const {
    const int item = HoveredEntry(buttons, kPerPage, kPerPage, kItems);
    // HoveredEntry's item counts only when that row is in use; empty rows give -1.
    return item >= 0 && items[item].used ? item : -1;
}

int MenuDialogChara::ChoosableCount() const {
    int count = 0;
    for (const MenuRow& row : items) count += row.used && !row.masked;
    return count;
}

void MenuDialogChara::Build(int list, bool resetCursor) {
    listId = list;
    for (MenuRow& row : items) row.Clear();
    const ManagerGadgetData& data = *context.data;
    const Player& block = context.file->player;
    int n = 0;
    for (int id = 1; id < kItems; ++id) {
        const UnitCharaRow& chara = data.UnitChara[id];
        if (!chara.valid) continue;
        const int event = chara.joinEvent;
        // An event join counts only when triggerEvent is nonzero and joinEvent is a valid index of
        // an event the player has seen.
        const bool byEvent = chara.triggerEvent != 0 && event >= 0 && event < kEventCount && block.eventSeen[event];
        if (!chara.unlocked && !byEvent) continue;
        // Rows are packed, so item positions differ from ids; row.index keeps the UnitChara id.
        MenuRow& row = items[n++];
        row.used = 1;
        row.index = id;
        for (const PlayerChara& m : block.roster)
            if (CharaInt(m, CharaField::Appearance) == id) row.masked = 1;
    }
    // Seven listed characters give a last index of 6; none gives -1.
    if (int* last = LastIndexCell(listId, 0)) *last = n - 1;
    UpdatePages(resetCursor, 0);
}

void MenuDialogChara::Draw() {
    ManagerGraphic* g = context.graphic;
    const ManagerGadgetData& data = *context.data;
    context.sceneParam->controlGuide.SetPageChange(page, lastPage);
    for (int b = 0; b < kPerPage; ++b) {
        // The item under cell b: on page 2, cell 5 is item 41.
        const int item = page * kPerPage + b;
        if (item >= kItems) break;
        const int column = b % kColumns, row = b / kColumns;
        const MenuRow& entry = items[item];
        if (!entry.used) {
            g->DrawDesignImage(kChildCell, column, row, -1, false, -1, -1, -1);
            continue;
        }
        const UnitCharaRow& chara = data.UnitChara[entry.index];
        const int eventChara = chara.eventChara;
        const KitImageHandle portrait = g->GetCharaPortrait(data, data.EventChara[eventChara].picture);
        UIButton& button = buttons[b];
        const int x = g->PlaceChildX(kChildCell, column, -1);
        const int y = g->PlaceChildY(kChildCell, row, -1);
        const bool hovered = button.focused != 0;
        if (hovered) {
            const int sx = g->PlaceChildX(kChildStanding, 0, -1) + 650;
            const int sy = g->PlaceChildY(kChildStanding, 0, -1) + 420;
            context.sceneGadget->charaGraph.DrawChara(eventChara, sx, sy, 1, g->animationCounter, false, false, 0,
                                                      1.0, 0.0, true, false);
        }
        // The button's box includes the graphic offset, while the portrait below is drawn at the
        // bare x and y.
        button.x1 = g->offsetX + x;
        button.y1 = g->offsetY + y;
        button.x2 = button.x1 + kBoxW;
        button.y2 = button.y1 + kBoxH;
        button.picture = portrait > 0 ? portrait : 0;
        button.visible = 1;
        button.placed = 1;
        button.stale = 0;
        // A worn character's button is disabled and not drawn, and its portrait is dimmed to 144.
        button.enabled = entry.masked ? 0 : 1;
        if (!entry.masked) button.Draw(g, g->animationCounter, 1.0);
        g->x1 = x;
        g->y1 = y;
        g->x2 = x + kBoxW;
        g->y2 = y + kBoxH;
        g->image = portrait;
        if (entry.masked) KitSetBrightness(144, 144, 144);
        if (portrait > 0) g->DrawRect();
        KitSetBrightness(255, 255, 255);
        if (hovered && !entry.masked) g->DrawDesignImage(kChildCell, column, row, kImageHovered, true, -1, -1, -1);
        // Excluded ids are labelled counting from 100: id 103 reads as Custom 3.
        const std::u16string label = chara.excluded ? FormatText(u"Custom %d ", {entry.index - kCustomBase})
                                                    : FormatText(u"Chara %d ", {entry.index});
        g->DrawDesignText({kChildLabel, label, column, row, -1, 1, -1, -1});
    }
}

void SceneDialogChara::Open() {
    SceneDialogBase::Open();
    askedItem = -1;
    keptAppearance = ChosenAppearance(*param);
}

void SceneDialogChara::CancelDialog() {
    // With nothing left to wear the choice could never end: leave with the
    // appearance the caller set.
    if (grid.ChoosableCount() != 0) return;
    ChosenAppearance(*param) = keptAppearance;
    if (sound) sound->se.Play(kCancelSound, 1.0);
    Close();
}

// Turns the page whatever the number of pages, with its own sound.
void SceneDialogChara::PageKey(int code) {
    // Alt1 and WheelDown go forward and any other page code goes back; WrapPage then brings the
    // page back into range.
    grid.page += code == InputCode::Alt1 || code == InputCode::WheelDown ? 1 : -1;
    grid.WrapPage();
    if (sound) sound->se.Play(kPageSound, 1.0);
}

void SceneDialogChara::Choose() {
    // Once a question is open, the asked item is used instead of the hover, which may have moved
    // since.
    const int item = askedItem >= 0 ? askedItem : grid.HoveredItem();
    if (item < 0 || grid.items[item].masked) return;
    SceneGadgetSelecterFlex& selecter = sceneGadget->selecterMenu;
    if (askedItem < 0) {
        selecter.BeginYesNo(player, {.text = player.GetSystemMessage(kTextConfirm), .yesSound = kYesSound,
                                     .noSound = kDecideSound, .townLook = false});
        askedItem = item;
    }
    const int answer = selecter.Ask(*record, 0);
    // An answer of 0 returns with askedItem kept, so the next call asks again about the same item;
    // any other answer ends the question.
    if (answer == 0) return;
    askedItem = -1;
    // Only answer 1 chooses; other answers leave the dialog open on the grid.
    if (answer != 1) return;
    ChosenAppearance(*param) = grid.items[item].index;
    Close();
}
