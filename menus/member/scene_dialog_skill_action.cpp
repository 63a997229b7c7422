/*
 * Lists the choices for an action slot. Item 0 is the no-skill entry, followed by the valid skills
 * of category 2 to 4 whose family matches the main or sub class's family. Skills the member has
 * not learned are listed but masked. DecideEntry writes the chosen skill index, 0 for no skill,
 * through ChosenActionSkill and closes; CancelDialog writes -1 instead, so a cancel stays distinct
 * from a choice of no skill.
 */
#include "menus/member/scene_dialog_skill_action.h"

#include <algorithm>

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "menus/base/dialog_exchange.h"
#include "menus/member/dialog_guide_panel.h"
#include "menus/base/menu_icon.h"
#include "tables/manager_gadget_data.h"

namespace {
constexpr int kChildButton = 720;
constexpr int kChildIcon = 722;
constexpr int kChildLabel = 723;
constexpr int kImagePlain = 1220;
constexpr int kImageHovered = 1221;
constexpr int kImageSlot1 = 1216;
constexpr int kTextNoSkillGuide = 292;
constexpr int kTextNoSkillDetail = 293;
constexpr int kTextNoSkill = 294;
constexpr int kPickSound = 27;
constexpr int kCancelSound = 17;
constexpr int kGuideChara = 6;
constexpr int kGuideLines = 3;
}  // namespace

// Masked items still count as hovered here; DecideEntry rejects them itself.
int MenuDialogSkillAction::HoveredItem() const {
    const int item = HoveredEntry(buttons, kButtons, kPerPage, kItems);
    return item >= 0 && items[item].used ? item : -1;
}

void MenuDialogSkillAction::Build(int list, bool resetCursor) {
    listId = list;
    for (MenuRow& row : items) row.Clear();
    MenuRow& none = items[0];
    none.used = 1;
    none.index = 0;
    none.label = player.GetSystemMessage(kTextNoSkill);
    none.details[0] = player.GetSystemMessage(kTextNoSkillDetail);
    int n = 1;
    const ManagerGadgetData& data = *context.data;
    const PlayerChara* member = Member();
    if (member != nullptr) {
        const int mainFamily = data.UnitClass[CharaInt(*member, CharaField::MainClass)].ginou;
        const int subFamily = data.UnitClass[CharaInt(*member, CharaField::SubClass)].ginou;
        // Stops at kItems entries, so any further matching skills are left out; n ends as the
        // count of used items, which gives the last index n - 1.
        for (int s = 1; s < kSkillCount && n < kItems; ++s) {
            const UnitSkillRow& skill = data.UnitSkill[s];
            if (!skill.valid || skill.category < 2 || skill.category > 4) continue;
            if (skill.family != mainFamily && skill.family != subFamily) continue;
            MenuRow& row = items[n++];
            row.used = 1;
            row.index = s;
            row.label = skill.GetText4();
            row.details[0] = player.skill.FormatSkillEffect(s, *member);
            row.masked = SkillLevel(*member, s) <= 0;
        }
    }
    if (int* last = LastIndexCell(listId, 0)) *last = n - 1;
    UpdatePages(resetCursor, 0);
}

void MenuDialogSkillAction::Draw() {
    ManagerGraphic* g = context.graphic;
    const ManagerGadgetData& data = *context.data;
    SceneParam& param = *context.sceneParam;
    param.controlGuide.SetPageChange(page, lastPage);
    const PlayerChara* member = Member();
    int guided = -1;
    const GridCellLook look{kChildButton, kImagePlain, kImagePlain, kImageHovered};
    // Each button's userValue carries the skill index, 0 for the no-skill entry.
    DrawGridCells(items, kItems, buttons, kButtons, look, [&](const GridCell& cell) {
        const int column = cell.column, row = cell.row;
        const MenuRow& entry = items[cell.entry];
        buttons[cell.button].userValue = entry.index;
        if (cell.hovered) {
            param.upperLog.Set(entry.details[0]);
            if (guided == -1) guided = cell.entry;
        }
        // Marks each of the three action slots that holds this skill with its slot picture; the
        // no-skill entry gets no marks, even when a slot holds 0.
        for (int slot = 0; slot < 3 && member != nullptr && entry.index > 0; ++slot)
            if (CharaInt(*member, CharaField::ActionSlot + slot) == entry.index)
                g->DrawDesignImage(kChildButton, column, row, kImageSlot1 + slot, true, -1, -1, -1);
        g->DrawDesignText({kChildLabel, entry.label, column, row, -1, static_cast<std::uint8_t>(!entry.masked), -1, -1});
        if (entry.index > 0)
            DrawMenuIcon(g, kChildIcon, data.UnitSkill[entry.index].icon, column, row, !entry.masked, -1, -1, -1);
    });
    if (guided < 0) {
        DialogGuidePanel::Draw(g, nullptr, nullptr, 0);
        return;
    }
    const std::u16string name = data.EventChara[kGuideChara].GetName();
    std::u16string lines[kGuideLines];
    int count = 2;
    // The no-skill entry shows one guide line but passes count 2, leaving the second line empty; a
    // skill shows up to three lines of its text split at <br>.
    if (items[guided].index == 0) {
        lines[0] = player.GetSystemMessage(kTextNoSkillGuide);
    } else {
        const std::vector<std::u16string> split = SplitText(data.UnitSkill[items[guided].index].GetText2(), u"<br>");
        count = std::min<int>(kGuideLines, static_cast<int>(split.size()));
        std::copy_n(split.begin(), count, lines);
    }
    DialogGuidePanel::Draw(g, &name, lines, count);
}

void SceneDialogSkillAction::DecideEntry() {
    const int item = grid.HoveredItem();
    if (item < 0 || grid.items[item].masked) return;
    ChosenActionSkill(*param) = grid.items[item].index;
    if (sound) sound->se.Play(kPickSound, 1.0);
    Close();
}

void SceneDialogSkillAction::CancelDialog() {
    ChosenActionSkill(*param) = -1;
    if (sound) sound->se.Play(kCancelSound, 1.0);
    Close();
}
