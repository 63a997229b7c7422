/*
 * Shows one skill family per page as a 15 by 6 grid filled from the skill-tree table. The wheel
 * and the Alt keys raise or lower the hovered skill's level, and decide switches a learned skill
 * off or on. Build recomputes every cell from the member selected in the scene parameters, so each
 * change to levels, flags or page ends by calling it again. Draw paints connector cells first and
 * the other cells over them, and shows the first hovered skill's effect and details. Command wraps
 * the page after the base class handles a key, and rebuilds when the page moved.
 */
#include "menus/member/scene_dialog_skill.h"

#include <algorithm>
#include <initializer_list>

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
#include "tables/text_format.h"

namespace {
constexpr int kChildCell = 642;
constexpr int kChildIcon = 643;
constexpr int kChildLevel = 644;
constexpr int kChildPoints = 645;
constexpr int kImageAtMax = 1150;
constexpr int kImageLocked = 1151;
constexpr int kImageHovered = 1152;
constexpr int kImagePlain = 1149;
constexpr int kImageLockedLearned = 1162;
constexpr int kImageSwitchedOff = 1163;
constexpr int kImageLevelOther = 1164;
constexpr int kImageLevel1 = 1165;
constexpr int kImageLevelTop = 1174;
constexpr int kTextGuide = 290;
constexpr int kTextPoints = 291;
constexpr int kDecideSound = 16;
constexpr int kPageSound = 62;
constexpr int kCategoryConnector = 5;
constexpr int kCategoryPlain = 0;
// 22 pixels, then 16 and 14 for names too wide for their cell.
constexpr std::initializer_list<int> kFontsName = {5, 8, 0};
constexpr int kNameDepth = 40;            // room for the name's line under its top

// Skill families are stored as the class's ginou value; page p shows family p + 1.
int FamilyOfClass(const ManagerGadgetData& data, int classId) { return data.UnitClass[classId].ginou; }
}  // namespace

void MenuDialogSkill::Reset() {
    BindGrid(kColumns, kRows);
}

PlayerChara* MenuDialogSkill::Member() const { return SelectedChara(context); }

int MenuDialogSkill::Category(int cell) const { return context.data->UnitSkill[cells[cell].index].category; }

// Plain and connector cells are pictures only: they have no button, so they never count as
// hovered, bought or switched.
bool MenuDialogSkill::HoldsSkill(int cell) const {
    if (!cells[cell].used || cells[cell].index <= 0) return false;
    const int category = Category(cell);
    return category != kCategoryPlain && category != kCategoryConnector;
}

int MenuDialogSkill::HoveredSkillCell() const {
    // A connector's cell gets no button; one left focused there from another
    // page must not buy or switch anything.
    for (int k = 0; k < kCells; ++k)
        if (buttons[k].focused && HoldsSkill(k)) return k;
    return -1;
}

// With resetPage the page opens on the family of the class given by SkillDialogClass; a family
// outside 1 to 8 falls back to page 0. The last index written at the end counts matching tree
// rows, not cells.
void MenuDialogSkill::Build(int list, bool resetPage) {
    listId = list;
    for (SkillRow& row : cells) {
        row.Clear();
        row.effect.clear();
        row.atMaxLevel = 0;
        row.switchedOff = 0;
    }
    ManagerGadgetData& data = *context.data;
    if (resetPage) page = FamilyOfClass(data, SkillDialogClass(*context.sceneParam)) - 1;
    if (page < 0 || page > kLastPage) page = 0;
    lastPage = kLastPage;
    player.Refresh();
    PlayerChara* member = Member();
    int matching = 0;
    for (int t = 0; t < kTreeRows; ++t) {
        const UnitSkillTreeRow& tree = data.UnitSkillTree[t];
        // A grid row outside the page's six would land outside the cells.
        if (!tree.valid || tree.family != page + 1 || tree.gridLine < 0 || tree.gridLine >= kRows) continue;
        ++matching;
        // Without a member the rows still count toward the last index, but they fill no cells.
        if (member == nullptr) continue;
        for (int c = 0; c < kColumns; ++c) {
            const int s = tree.slots[static_cast<std::size_t>(c)];
            if (s <= 0 || s >= kSkillCount) continue;
            UnitSkillRow* skill = data.UnitSkill.Edit(s);
            // Writes back into the skill table: a max level below 1 is raised to 1, so later level
            // checks never compare against zero or less.
            if (skill->maxLevel < 1) skill->maxLevel = 1;
            // Tree row gridLine g and column c fill cell g * 15 + c; for example, gridLine 2 and
            // column 4 give cell 34. Two tree rows with the same gridLine write the same cells,
            // and the later one wins.
            SkillRow& row = cells[tree.gridLine * kColumns + c];
            const int level = SkillLevel(*member, s);
            row.used = 1;
            row.index = s;
            // The cost of the next level is (level + 1) times (grade + 1): a skill at level 2 with
            // grade 3 costs 3 * 4 = 12 points. A cell is masked when that cost exceeds the free
            // points or when the skill system refuses the skill.
            row.number = TruncSaturate((level + 1.0) * (skill->grade + 1.0));
            row.masked = CharaInt(*member, CharaField::FreeSkillPoints) < row.number ||
                         !player.skill.CanLearnSkill(*member, s);
            row.effect = player.skill.FormatSkillEffect(s, *member);
            SplitBr(skill->GetText2(), row.details, 3);
            row.label = skill->GetText4();
            row.switchedOff = member->skills[s].flag;
            row.atMaxLevel = level >= skill->maxLevel;
        }
    }
    if (int* last = LastIndexCell(listId, 0)) *last = matching - 1;
}

void MenuDialogSkill::Draw() {
    ManagerGraphic* g = context.graphic;
    const ManagerGadgetData& data = *context.data;
    SceneParam& param = *context.sceneParam;
    param.controlGuide.SetPageChange(page, lastPage);
    const PlayerChara* member = Member();
    int hovered = -1;
    // The first pass draws only connector cells and the second every other cell, so connectors
    // always lie under the skill cells.
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < kCells; ++k) {
            const SkillRow& row = cells[k];
            if (!row.used) continue;
            const int category = Category(k);
            if ((pass == 0) != (category == kCategoryConnector)) continue;
            const int column = k % kColumns, gridRow = k / kColumns;
            const UnitSkillRow& skill = data.UnitSkill[row.index];
            // Plain and connector cells show the picture named in their skill row's spare15 and
            // get no button.
            if (!HoldsSkill(k)) {
                g->DrawDesignImage(kChildCell, column, gridRow, skill.spare15, true, -1, -1, -1);
                continue;
            }
            const int level = member ? SkillLevel(*member, row.index) : 0;
            // Only the first focused skill cell in drawing order counts as hovered, matching
            // HoveredSkillCell's first hit.
            const bool isHovered = buttons[k].focused && hovered == -1;
            // Picture priority is max level first, then masked (with a separate picture once a
            // level is learned), then hovered, else plain.
            int picture = kImagePlain;
            if (row.atMaxLevel)
                picture = kImageAtMax;
            else if (row.masked)
                picture = level > 0 ? kImageLockedLearned : kImageLocked;
            else if (isHovered)
                picture = kImageHovered;
            buttons[k].Place(g, kChildCell, picture, column, gridRow, true, -1, -1);
            if (isHovered) {
                hovered = k;
                param.upperLog.Set(row.effect);
                param.controlGuide.SetLine(0, player.GetSystemMessage(kTextGuide));
            }
            DrawMenuIcon(g, kChildIcon, skill.icon, column, gridRow, !row.masked, -1, -1, -1);
            if (row.switchedOff) g->DrawDesignImage(kChildCell, column, gridRow, kImageSwitchedOff, true, -1, -1, -1);
            // Levels 1 to 9 each have their own picture counted from kImageLevel1, so level 3 uses
            // kImageLevel1 + 2; level 0 and levels above 9 share kImageLevelOther.
            const int levelPicture = level >= 1 && level <= 9 ? kImageLevel1 + level - 1 : kImageLevelOther;
            g->DrawDesignImage(kChildLevel, column, gridRow, levelPicture, true, -1, -1, -1);
            if (level >= skill.maxLevel)
                g->DrawDesignImage(kChildLevel, column, gridRow, kImageLevelTop, true, -1, -1, -1);
            // The name hangs under its cell, centred 40 pixels right of the
            // level picture; one that would stick out of the cell there takes
            // a smaller font.
            const int cellX = g->PlaceChildX(kChildCell, column, -1), cellY = g->PlaceChildY(kChildCell, gridRow, -1);
            const int cellWidth = data.Image[picture].width;
            const int nameX = g->PlaceChildX(kChildLevel, column, -1) + 40;
            const int nameY = g->PlaceChildY(kChildLevel, gridRow, -1) + 5;
            // halfRoom is the distance from the name's centre to the nearer cell edge. With cellX
            // 100, width 80 and nameX 150 it is min(50, 30) = 30, so FittingFont must fit the name
            // into 60 pixels.
            const int halfRoom = std::min(nameX - cellX, cellX + cellWidth - nameX);
            g->textColour = row.atMaxLevel ? KitMakeColor(255, 255, 0) : KitMakeColor(255, 255, 255);
            const int font = g->FittingFont(kFontsName, row.label, 2 * halfRoom);
            // This first call's result is taken as the name's width, which centres the visible
            // draw on nameX; the text box keeps the name inside the cell's width.
            const int width = g->DrawText(font, row.label, false, 0);
            KitSetTextBox(cellX + g->offsetX, cellY + g->offsetY, cellWidth, nameY - cellY + kNameDepth);
            g->x1 = nameX - width / 2;
            g->y1 = nameY;
            g->DrawText(font, row.label, true, 0);
            ManagerGraphic::EndTextBox();
            g->InitColors();
        }
    }
    // Without a hovered skill the guide panel is drawn empty; with one, it shows EventChara 6's
    // name and the skill's detail lines.
    if (hovered >= 0) {
        const std::u16string name = data.EventChara[6].GetName();
        DialogGuidePanel::Draw(g, &name, cells[hovered].details, 2);
    } else {
        DialogGuidePanel::Draw(g, nullptr, nullptr, 0);
    }
    const int points = member ? CharaInt(*member, CharaField::FreeSkillPoints) : 0;
    g->DrawDesignText({kChildPoints, FormatText(player.GetSystemMessage(kTextPoints), {points}), 0, 0, -1, 1, -1, -1});
}

// The page is compared with its value from before the base class ran, so only an actual page
// change costs a rebuild. The result is always true.
bool SceneDialogSkill::Command(int code) {
    const int pageBefore = grid.page;
    SceneDialogBase::Command(code);
    // A code held back or one that closed the dialog leaves the page alone.
    if (lockedThisFrame || !record->isOpen) return true;
    // The cursor may have moved onto another family's page.
    grid.WrapPage();
    if (grid.page != pageBefore) grid.Build(grid.listId, false);
    return true;
}

// The wheel and the Alt keys: a level on a hovered skill, else the family page.
void SceneDialogSkill::PageKey(int code) {
    // ChangeLevel answers false only when no skill cell is hovered or no member is selected, so
    // the family page switches only then.
    if (!ChangeLevel(code)) SwitchFamilyPage();
}

// A skill at level 0 cannot be switched off: its flag is forced back to 0, without a sound.
void SceneDialogSkill::ToggleSkill() {
    const int k = grid.HoveredSkillCell();
    PlayerChara* member = grid.Member();
    if (k < 0 || member == nullptr) return;
    PlayerCharaSkill& entry = member->skills[grid.cells[k].index];
    if (entry.value >= 1) {
        entry.flag = entry.flag ? 0 : 1;
        if (sound) sound->se.Play(kDecideSound, 1.0);
    } else {
        entry.flag = 0;
    }
    grid.Build(grid.listId, false);
}

// Alt1 and WheelDown lower the level by one. Any other code raises it when the cell's cost fits
// the free points and the skill is neither at max nor masked. The level is clamped to 0..maxLevel,
// invalid skills are dropped, and the grid is rebuilt so costs and masks follow the new level.
// Returns true whenever a skill is hovered, even if nothing changed, so the page never turns while
// a skill is hovered.
bool SceneDialogSkill::ChangeLevel(int code) {
    const int k = grid.HoveredSkillCell();
    PlayerChara* member = grid.Member();
    if (k < 0 || member == nullptr) return false;
    const SkillRow& row = grid.cells[k];
    const int s = row.index;
    const int maxLevel = std::max(1, static_cast<int>(data->UnitSkill[s].maxLevel));
    std::int32_t& level = member->skills[s].value;
    if (code == InputCode::Alt1 || code == InputCode::WheelDown) {
        if (level > 0) {
            --level;
            if (sound) sound->se.Play(kDecideSound, 1.0);
        }
    } else if (row.number <= CharaInt(*member, CharaField::FreeSkillPoints) && !row.atMaxLevel && !row.masked) {
        ++level;
        if (sound) sound->se.Play(kDecideSound, 1.0);
    }
    level = std::clamp(level, 0, maxLevel);
    player.skill.DropInvalidSkills(*member);
    grid.Build(grid.listId, false);
    return true;
}

// Toggles between the main and sub class's family pages: on the main family's page it goes to the
// sub family's, and from any other page to the main's. With main family 3 and sub family 5, page 2
// goes to 4, and page 4 or page 0 goes to 2. The page sound plays even when there is no member.
void SceneDialogSkill::SwitchFamilyPage() {
    if (sound) sound->se.Play(kPageSound, 1.0);
    const PlayerChara* member = grid.Member();
    if (member == nullptr) return;
    const int mainFamily = FamilyOfClass(*data, CharaInt(*member, CharaField::MainClass));
    const int subFamily = FamilyOfClass(*data, CharaInt(*member, CharaField::SubClass));
    grid.page = (grid.page == mainFamily - 1 ? subFamily : mainFamily) - 1;
    grid.WrapPage();
    grid.Build(grid.listId, false);
}
