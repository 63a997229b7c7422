// The town's fund list: the funds the story has opened, filtered by the item
// workshop's tabs, each with its invested sum, its item kinds and ten level
// bars; choosing one asks how much to invest.
#pragma once

#include "framework/ui_button.h"
#include "menus/base/menu_base_project.h"
#include "menus/town/menu_main_item_list.h"
#include "menus/base/menu_row.h"

struct FundListRow : MenuRow {
    FundListRow() { Clear(); }
    void Clear();

    int bars[10] = {};          // fill of each level bar, percent
    int kindPictures[3] = {};   // Image ids of the fund's item kinds
    int level = 0;
    int budget = 0;
};

class MenuMainFundList : public MenuBaseProject {
public:
    static constexpr int kList = 71;
    static constexpr int kFundRows = 20;
    static constexpr int kRowButtons = 9;
    static constexpr int kAmounts = 9;
    // The amounts offered, smallest first.
    static constexpr int kAmountValues[kAmounts] = {10, 100, 1000, 10000, 100000, 1000000, 10000000, 50000000,
                                                    100000000};

    void Reset() override;
    void Build(int list, bool resetCursor) override;
    void Draw() override;
    void Decide() override;
    void UpdateTabs();

    // Bar b of a fund: full below its level, the share of the points at it.
    static void LevelBars(int level, int points, int threshold, int bars[10]);
    // Whether an amount is offered: the funds cover it and the fund can take it whole.
    static bool AmountOffered(int amount, int funds, int invested);
    // The row of the first focused row button, or null.
    FundListRow* FocusedRow();

    FundListRow entries[kFundRows];
    UIButton rowButtons[kRowButtons];
    UIButton tabButtons[kListTabButtons];
};
