/*
 * Lets the player swap the party member chosen in the scene parameters with a reserve member.
 * Build lists the roster slots after the party as the grid's items, and masks each one that
 * CanTakePlace refuses or that a busy battle holds back. Draw lays out the current page as three
 * columns by seven rows of portrait boxes, each split by remaining HP. Command sends the decide
 * key to DecideEntry, which swaps the two members, flags the party change, rebuilds and closes.
 * DecideEntry finds its item through HoveredItem, which drops masked entries, so a masked reserve
 * is never swapped in.
 */
#include "menus/member/scene_dialog_position.h"

#include <algorithm>

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "framework/manager_graphic.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "menus/member/chara_portrait.h"
#include "menus/base/dialog_exchange.h"
#include "menus/base/menu_icon.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {
constexpr int kChildButton = 695;
constexpr int kChildFrame = 693;
constexpr int kChildIcons = 696;
constexpr int kChildLevel = 706;
constexpr int kChildHp = 707;
constexpr int kChildDown = 709;
constexpr int kChildHpFrame = 710;
constexpr int kImageButton = 1200;
constexpr int kImageHovered = 1199;
constexpr int kImageLinked = 1207;
constexpr int kTextDescription = 288;
constexpr int kTextDown = 169;
constexpr int kDecideSound = 16;
constexpr int kBoxW = 230;
constexpr int kBoxH = 70;
}  // namespace

// Goes by the links that LinkOf reads, with -1 meaning none. A swap that stays inside one link
// pair is allowed at once: the reserve links to the replaced slot, or the replaced member links to
// the reserve. Otherwise the swap is blocked by any party slot other than the replaced one that
// the reserve links to, that links to the reserve, or that shares the reserve's link target.
// Example: reserve 10 linked to slot 2 may replace slot 2, but replacing slot 4 fails when the
// loop reaches j = 2.
bool CanTakePlace(const Player& player, int reserve, int replaced) {
    if (reserve < 0 || reserve >= kRosterSize || replaced < 0 || replaced >= kRosterSize) return false;
    const PlayerChara& m = player.roster[reserve];
    if (MemberHp(m) <= 0) return false;
    // A reserve slot whose status is not in use can be placed only while the CurrentDungeon
    // counter is zero; inside a dungeon it is refused.
    if (CharaInt(m, CharaField::Status) != kMemberStatusInUse &&
        player.counters[PlayerCounter::CurrentDungeon] != 0)
        return false;
    const int link = LinkOf(m);
    if (link == replaced || LinkOf(player.roster[replaced]) == reserve) return true;
    for (int j = 0; j < kPartySize; ++j) {
        if (j == replaced) continue;
        const int other = LinkOf(player.roster[j]);
        if (link == j || other == reserve || (link != -1 && link == other)) return false;
    }
    return true;
}

void MenuDialogPosition::Reset() {
    BindGrid(kColumns, kRows);
}

// HoveredEntry maps the first focused button on this page to its list item; an unused or masked
// item counts as no hover.
int MenuDialogPosition::HoveredItem() const {
    const int item = HoveredEntry(buttons, kPerPage, kPerPage, kItems);
    return item >= 0 && items[item].used && !items[item].masked ? item : -1;
}

// Each reserve row stores its roster index in index, so items[0] stands for roster slot
// kPartySize. The last index is fixed at kReserves - 1 rather than counted, because every reserve
// row is marked used whether or not a member stands there.
void MenuDialogPosition::Build(int list, bool resetCursor) {
    listId = list;
    for (MenuRow& row : items) row.Clear();
    const Player& block = context.file->player;
    const int replaced = SelectedMember(*context.sceneParam);
    // In battle the formation waits while queued actions and results still name the party.
    const BattleRequest& battle = context.sceneParam->battle;
    const bool partyBusy = battle.BattleActive && battle.partyBusy;
    for (int i = kPartySize; i < kRosterSize; ++i) {
        MenuRow& row = items[i - kPartySize];
        row.used = 1;
        row.index = i;
        row.masked = partyBusy || !CanTakePlace(block, i, replaced);
    }
    if (int* last = LastIndexCell(listId, 0)) *last = kReserves - 1;
    UpdatePages(resetCursor, 0);
}

void MenuDialogPosition::Draw() {
    ManagerGraphic* g = context.graphic;
    const ManagerGadgetData& data = *context.data;
    SceneParam& param = *context.sceneParam;
    const Player& block = context.file->player;
    param.controlGuide.SetPageChange(page, lastPage);
    param.upperLog.Set(player.GetSystemMessage(kTextDescription));
    // Items run page by page: button b on page p shows item p * kPerPage + b, at column b % 3 and
    // row b / 3, so b = 7 sits in column 1, row 2.
    for (int b = 0; b < kPerPage; ++b) {
        const int item = page * kPerPage + b;
        if (item >= kItems || !items[item].used) continue;
        const int column = b % kColumns, row = b / kColumns;
        const bool allowed = !items[item].masked;
        // The columns are page-x steps of the layout, the rows its row steps.
        buttons[b].Place(g, kChildButton, kImageButton, 0, row, allowed, column, -1);
        buttons[b].userValue = item;
        const int x = g->PlaceChildX(kChildButton, 0, column);
        const int y = g->PlaceChildY(kChildButton, row, -1);
        const PlayerChara& m = block.roster[items[item].index];
        const int hp = MemberHp(m);
        if (CharaInt(m, CharaField::Status) == kMemberStatusInUse) {
            const KitImageHandle portrait = g->GetCharaPortrait(data, MemberPortraitIndex(data, m));
            const auto drawPortrait = [&](int x2) {
                g->x1 = x;
                g->y1 = y;
                g->x2 = x + kBoxW;
                g->y2 = y + kBoxH;
                g->clipLeft = x;
                g->clipTop = y;
                g->clipRight = x2;
                g->clipBottom = y + kBoxH;
                g->image = portrait;
                if (portrait > 0) g->DrawRectClipped();
            };
            if (hp > 0) {
                // maxHp is at least 1, so the division cannot be by zero, and the product is taken
                // in 64 bits before dividing. split marks how much of the 230-pixel box the
                // current HP fills: hp 30 of 120 gives 230 * 30 / 120 = 57. The part left of split
                // is drawn first, dimmed when the member is refused, and the rest is drawn
                // afterwards with a different brightness.
                const int maxHp = std::max(1, static_cast<int>(StatusValue(m, kStatusHp, StatusField::Final)));
                const int split = x + static_cast<int>(std::min<long long>(kBoxW, 1LL * hp * kBoxW / maxHp));
                if (!allowed) KitSetBrightness(144, 144, 144);
                drawPortrait(split);
                KitSetBrightness(allowed ? 244 : 144, 144, 144);
                // The second draw resets only x1, the image and the horizontal clip. It relies on
                // y1, x2, y2 and the top and bottom clip still holding what drawPortrait set just
                // before, so these two steps must stay in this order.
                g->x1 = x;
                g->image = portrait;
                g->clipLeft = split;
                g->clipRight = x + kBoxW;
                if (portrait > 0) g->DrawRectClipped();
                KitSetBrightness(255, 255, 255);
                g->DrawDesignImage(kChildHpFrame, 0, row, -1, true, -1, column, -1);
                const DesignScreenChildRow& hpChild = data.DesignScreenChild[kChildHp];
                g->PlaceChildX(kChildHp, 0, column);
                g->PlaceChildY(kChildHp, row, -1);
                g->DrawNumber(hpChild.numberFont, hp, hpChild.digits, false, -1, -1, -1);
                g->DrawDesignText({kChildLevel, FormatText(u"Lv%d", {CharaInt(m, CharaField::Level)}), 0, row, -1, 1,
                                   column, -1});
            } else {
                // A member at zero HP or less gets the whole box drawn under one brightness, and
                // the down label in place of HP and level.
                KitSetBrightness(255, 36, 0);
                drawPortrait(x + kBoxW);
                KitSetBrightness(255, 255, 255);
                g->DrawDesignText({kChildDown, player.GetSystemMessage(kTextDown), 0, row, -1, 1, column, -1});
            }
        } else {
            // A reserve slot that is not in use gets the button picture drawn with its flag off,
            // in place of a portrait.
            g->DrawDesignImage(kChildButton, 0, row, kImageButton, false, -1, column, -1);
        }
        if (LinkOf(m) != -1) g->DrawDesignImage(kChildButton, 0, row, kImageLinked, true, -1, column, -1);
        if (buttons[b].focused)
            g->DrawDesignImage(kChildButton, 0, row, kImageHovered, true, context.record->frames600, column, -1);
        g->DrawDesignImage(kChildFrame, 0, row, -1, true, -1, column, -1);
        // k = 0 draws the main class's family icon and k = 1 the sub class's, both looked up
        // through the class's ginou row.
        for (int k = 0; k < 2; ++k) {
            const int cls = CharaInt(m, k == 0 ? CharaField::MainClass : CharaField::SubClass);
            DrawMenuIcon(g, kChildIcons, data.UnitCharaGinou[data.UnitClass[cls].ginou].icon, k, row, true, column,
                         -1, -1);
        }
    }
    // The portrait draws leave the graphic's clip rectangle changed; widening it again here keeps
    // later drawing from being cut to the last box.
    g->clipLeft = 0;
    g->clipTop = 0;
    g->clipRight = 1280;
    g->clipBottom = 720;
}

// Every code is reported as handled, including those held by HoldInput and those that arrive after
// the dialog has closed.
bool SceneDialogPosition::Command(int code) {
    if (HoldInput(code)) return true;
    if (!record->isOpen) return true;
    switch (code) {
        case InputCode::None: Tick(); break;
        case InputCode::Decide: DecideEntry(); break;
        case InputCode::Cancel: CancelDialog(); break;
        case InputCode::Alt1:
        case InputCode::Alt2:
        case InputCode::WheelUp:
        case InputCode::WheelDown: grid.TurnPage(code); break;
        default: break;   // the arrows do nothing here
    }
    return true;
}

// Checks the battle state as it is now, not only through the masks set by the last Build. The grid
// is rebuilt after the swap so that its masks match the new roster.
void SceneDialogPosition::DecideEntry() {
    const int item = grid.HoveredItem();
    if (item < 0) return;
    if (param->battle.BattleActive && param->battle.partyBusy) return;
    player.SwapChara(grid.items[item].index, SelectedMember(*param));
    param->handover.PartyChanged = 1;
    player.Refresh();
    grid.Build(grid.listId, false);
    if (sound) sound->se.Play(kDecideSound, 1.0);
    Close();
}

void SceneDialogPosition::CancelDialog() { Close(); }
