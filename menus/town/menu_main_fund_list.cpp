/*
 * Lists the funds the save has unlocked and lets the player pay money into them. Build walks the
 * AchivementFund table and keeps each fund whose unlock event was seen and one of whose three item
 * kinds passes the tab filter. It copies each kept fund's invested sum, level and budget from the
 * player's fund records into a compact entries array and turns its points into ten bar
 * percentages. Decide asks for an amount, re-checks it against current money and the fund cap,
 * pays it, then rebuilds. The tab filter is the player counter the item lists also use, so a tab
 * chosen in either menu carries over to the other.
 */
#include "menus/town/menu_main_fund_list.h"

#include <algorithm>

#include "field/party/player_fields.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "menus/town/menu_main_item_list.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"

namespace {

// Frames before the idle voice plays; Reset rearms the countdown.
constexpr int kIdleVoiceFrames = 1200;
constexpr int kIdleVoice = 36;
constexpr int kBackVoice = 41;
constexpr int kInvestVoice = 42;
constexpr int kNoticeSound = 61;
constexpr int kMoneySound = 49;
constexpr int kDecideSound = 16;
// Choice value of the back answer; it matches none of kAmountValues, so it can never be taken for
// an amount.
constexpr int kBack = 2;
// A row below this level with no budget left is drawn with the spent picture.
constexpr int kMaxLevel = 10;

constexpr int kChildRow = 620, kChildKind = 621, kChildLabel = 622, kChildDescription = 624;
constexpr int kRowFocused = 1130, kRowSpent = 1132, kRowPlain = 1129;
constexpr int kTextAsk = 131, kTextFirstAmount = 132, kTextBack = 129, kTextFull = 130, kTextGuide = 141;
constexpr int kBarWidth = 36, kBarHeight = 27, kBarStep = 40, kBarsX = 470, kNumberX = 300, kNumberY = 8, kFontNumber = 3;

}  // namespace

// Zeroes the fund-specific fields after the base row, so a reused entry shows no stale bars or
// kind pictures.
void FundListRow::Clear() {
    MenuRow::Clear();
    std::fill(std::begin(bars), std::end(bars), 0);
    std::fill(std::begin(kindPictures), std::end(kindPictures), 0);
    level = 0;
    budget = 0;
}

void MenuMainFundList::Reset() {
    BindContext();
    idleVoiceCountdown = kIdleVoiceFrames;
}

void MenuMainFundList::LevelBars(int level, int points, int threshold, int bars[10]) {
    // A zero threshold counts as 1 so the division below cannot fault.
    const long long t = threshold == 0 ? 1 : threshold;
    for (int b = 0; b < 10; ++b) {
        long long fill = 0;
        // Example: level 3, points 40, threshold 160 gives bars 0 to 2 at 100, bar 3 at 100*40/160
        // = 25, and bars 4 to 9 at 0. At level 10 or above every bar is full.
        if (b < level)
            fill = 100;
        else if (b == level)
            fill = 100LL * points / t;
        // The 64-bit product keeps 100*points from overflowing; clamping keeps negative or excess
        // points within 0 to 100.
        bars[b] = static_cast<int>(std::clamp(fill, 0LL, 100LL));
    }
}

// The sum is widened so invested plus a large amount cannot overflow. Example: with invested 50
// below kFundsCap, 10 is offered and 100 is not.
bool MenuMainFundList::AmountOffered(int amount, int funds, int invested) {
    // The fund keeps at most the cap; money beyond it would be paid into nothing.
    return funds >= amount && 1LL * invested + amount <= kFundsCap;
}

// Rebuilds every row from the save; Decide calls it again after a payment with resetCursor false.
void MenuMainFundList::Build(int list, bool resetCursor) {
    columns = 1;
    rows = kRowButtons;
    listId = list;
    player.Refresh();
    Player& p = context.file->player;
    // The same counter ItemTabFilter serves the item lists.
    std::int32_t& tab = ItemTabFilter(p);
    // An unset filter of 0 would match no kind in ItemKindPassesTab, so a fresh open starts on the
    // all tab.
    if (resetCursor && tab == 0) tab = MenuMainItemList::kTabAll;
    for (UIButton& b : tabButtons) b.userValue = 0;
    // Tab button values are cleared first so that only the first seven buttons are live.
    for (int i = 0; i < 7; ++i) tabButtons[i].userValue = kListTabs[i];
    for (FundListRow& row : entries) row.Clear();
    // Stays 0 when no fund qualifies.
    if (int* last = LastIndexCell(listId, 0)) *last = 0;

    const ManagerGadgetData& data = *context.data;
    int count = 0;
    // Fund row 0 is never listed, so at most kFundRows - 1 entries fill and entries[count] stays
    // in range.
    for (int k = 1; k < kFundRows && k < data.AchivementFund.size(); ++k) {
        const AchivementFundRow& fund = data.AchivementFund[k];
        if (!fund.valid) continue;
        // An unlock flag of 0 means always open; any other flag must be a valid event index that
        // the player has seen.
        if (fund.unlockFlag != 0 && (fund.unlockFlag < 0 || fund.unlockFlag >= kEventCount || p.eventSeen[fund.unlockFlag] == 0)) continue;
        const int kinds[3] = {fund.itemKind1, fund.itemKind2, fund.itemKind3};
        bool passes = false;
        // A fund is listed if any of its three kinds passes the tab.
        for (int kind : kinds) passes = passes || ItemKindPassesTab(tab, data.UnitItemKb[kind]);
        if (!passes) continue;
        const FundRecord& record = p.funds[k];
        FundListRow& row = entries[count];
        row.used = 1;
        // index holds the fund's table id, not its list position; Decide reads the player's fund
        // record by it.
        row.index = k;
        row.label = fund.GetText2();
        SplitBr(fund.GetName(), row.details, 3);
        row.number = record.invested;
        row.level = record.level;
        row.budget = record.budget;
        for (int i = 0; i < 3; ++i) row.kindPictures[i] = kinds[i] != 0 ? data.UnitItemKb[kinds[i]].fundValue : 0;
        // The bars are derived from the record's points and threshold once, here, not on every
        // draw.
        LevelBars(record.level, record.points, record.threshold, row.bars);
        // Tracks the last filled entry, so it ends at count - 1.
        if (int* last = LastIndexCell(listId, 0)) *last = count;
        ++count;
    }
    // The cursor is set back to the top and page bounds are recomputed from the new rows.
    if (int* cursor = CursorCell(listId, 0)) *cursor = 0;
    UpdatePages(resetCursor, 0);
}

// Returns the entry under the hovered row button, or null when that entry is unused.
FundListRow* MenuMainFundList::FocusedRow() {
    const int index = HoveredEntry(rowButtons, kRowButtons, kRowButtons, kFundRows);
    return index >= 0 && entries[index].used ? &entries[index] : nullptr;
}

void MenuMainFundList::Decide() {
    // Buying is only handled when the list is the top menu level.
    if (!context.record || context.record->menuDepth != 1) return;
    // A click on a tab or on empty space chooses no fund.
    const FundListRow* row = FocusedRow();
    if (row == nullptr || row->index < 1 || row->index >= kFundRows) return;
    const int fund = row->index;
    Player& p = context.file->player;
    const int funds = p.counters[PlayerCounter::Funds];
    const int invested = p.funds[fund].invested;
    SceneGadgetSet& gadgets = *context.sceneGadget;
    // A full fund shows a notice and asks nothing.
    if (invested >= kFundsCap) {
        gadgets.selecterAlert.AddText(player.GetSystemMessage(kTextFull), kNoticeSound, -1);
        return;
    }
    SceneGadgetSelecterFlex& ask = gadgets.selecterMenu;
    ask.Begin(1, 1, 1, 1);
    ask.AddText(player.GetSystemMessage(kTextAsk), kNoticeSound, -1);
    // Only amounts the player can pay that still fit under the cap are offered; with funds 500 and
    // room left, the choices are 10 and 100.
    for (int i = 0; i < kAmounts; ++i)
        if (AmountOffered(kAmountValues[i], funds, invested))
            ask.AddChoice(SelecterChoice{player.GetSystemMessage(kTextFirstAmount + i), kAmountValues[i], u"", 0, 0,
                                         kDecideSound, -1});
    // The back choice is always present, so the question always has at least one answer.
    ask.AddChoice(SelecterChoice{player.GetSystemMessage(kTextBack), kBack, u"", 0, 0, kDecideSound, -1});
    const int answer = ask.Ask(*context.record, 0);
    // An answer of 0 returns without the back voice.
    if (answer == 0) return;
    // Only an amount that was offered is paid in.
    const int* offered = std::find(std::begin(kAmountValues), std::end(kAmountValues), answer);
    // Money or the fund may have changed while the question stood open, so the answer is checked
    // again against current values.
    if (answer == kBack || offered == std::end(kAmountValues) ||
        !AmountOffered(answer, p.counters[PlayerCounter::Funds], p.funds[fund].invested)) {
        gadgets.voiceCommon.Play(kBackVoice);
        return;
    }
    // Money leaves the purse before it reaches the fund.
    player.AddFunds(-answer);
    player.AddToFund(fund, answer);
    PlaySe(kMoneySound);
    gadgets.voiceCommon.Play(kInvestVoice);
    // Rebuilding refreshes the invested sum and bars but keeps the page, as resetCursor is false.
    Build(listId, false);
}

// A tab change rebuilds the rows under the new filter; the idle voice countdown runs every update.
void MenuMainFundList::UpdateTabs() {
    if (TakeHoveredTab(tabButtons, context.file->player)) Build(listId, false);
    CountDownIdleVoice(kIdleVoice);
}

// Draws up to kRowButtons rows of the current page, each with label, kind pictures, invested sum
// and level bars, then the focused fund's description and the tabs.
void MenuMainFundList::Draw() {
    if (!context.record || !context.graphic) return;
    ManagerGraphic& g = *context.graphic;
    SceneParam& param = *context.sceneParam;
    param.controlGuide.SetPageChange(page, lastPage);
    // The list slides in: slideOffset moves toward 0 each frame and shifts all design drawing
    // through offsetX.
    Approach(&slideOffset, 0, 3.0);
    g.offsetX = slideOffset;

    // Plain backing for all nine slots, so empty slots still show a frame.
    DrawListBacking(kChildRow, kRowPlain, 0, kRowButtons - 1);
    const ImageRow& rowPicture = context.data->Image[kRowPlain];

    const FundListRow* focused = FocusedRow();
    for (int i = 0; i < kRowButtons; ++i) {
        const int index = i + kRowButtons * page;
        // Entries are packed from 0, so the page's rows stop at the first unused entry.
        if (index < 0 || index >= kFundRows || !entries[index].used) continue;
        const FundListRow& row = entries[index];
        UIButton& button = rowButtons[i];
        // Focus wins over the spent look; a fund below the top level with no budget left is drawn
        // as spent.
        const int picture = button.focused ? kRowFocused
                            : row.level < kMaxLevel && row.budget < 1 ? kRowSpent
                                                                      : kRowPlain;
        button.Place(&g, kChildRow, picture, 0, i, true, -1, -1);
        // x carries slideOffset so the hand-drawn rectangles slide with the rest; the number's
        // position takes it back out.
        const int x = g.PlaceChildX(kChildRow, 0, -1) + slideOffset;
        const int y = g.PlaceChildY(kChildRow, i, -1);
        // No box here: a CJK label's line is 38 px, as tall as the row,
        // though its letters sit well inside it.
        g.DrawDesignText({kChildLabel, row.label, 0, i, -1, 1, -1, -1});
        for (int k = 0; k < 3; ++k)
            if (row.kindPictures[k] != 0) g.DrawDesignImage(kChildKind, k, i, row.kindPictures[k], true, -1, -1, -1);
        // The number is drawn at a fixed offset from the row's left edge, right-padded to nine
        // digits, and negatives show as 0.
        g.x1 = x - slideOffset + kNumberX;
        g.y1 = y + kNumberY;
        g.DrawNumber(kFontNumber, std::max(0, row.number), 9, false, -1, -1, -1);
        for (int b = 0; b < 10; ++b) {
            const int bx = x + kBarsX + b * kBarStep, by = y + (rowPicture.height - kBarHeight) / 2;
            // Bars fill from the bottom: at 50 percent, 27*50/100 gives 13 px of fill.
            const int fill = kBarHeight * row.bars[b] / 100;
            KitDrawRectangle(bx, by, bx + kBarWidth, by + kBarHeight, KitMakeColor(40, 40, 56), 1);
            if (fill > 0)
                KitDrawRectangle(bx, by + kBarHeight - fill, bx + kBarWidth, by + kBarHeight,
                                 KitMakeColor(240, 200, 80), 1);
        }
    }
    // Only the first two of the three description lines split by Build are drawn.
    if (focused != nullptr)
        for (int line = 0; line < 2; ++line)
            g.DrawDesignText({kChildDescription, focused->details[line], 0, line, -1, 1, -1, -1});

    PlaceListTabs(g, tabButtons, ItemTabFilter(context.file->player));
    param.upperLog.Set(player.GetSystemMessage(kTextGuide));
    // Reset so later drawing in the frame is not shifted.
    g.offsetX = 0;
}
