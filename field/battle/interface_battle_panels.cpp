// The three panels around the enemy pictures that make the battle playable
// by mouse: the enemy list, the enemy detail and the command panel.
#include <algorithm>
#include <cmath>
#include <string>

#include "field/battle/interface_battle.h"
#include "field/battle/interface_battle_phase.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_param.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// The pip is drawn as a kPipRows-pixel square, and PipBlackRows counts how many of its top rows go
// black, from 0 to kPipRows.
constexpr int kPipRows = 20;
constexpr int kPipIcon = 616;
constexpr int kScanPassive = 6;

// The resistance slots: icon and label (slot 0 takes its label from the messages).
constexpr int kResistIcons[6] = {94, 94, 196, 982, 332, 988};
// Indexed by the same slot as kResistIcons and a unit's resist array; slot 0 is left empty because
// its label is read from system message kResistLabelMessage instead.
const char16_t* const kResistLabels[6] = {u"", u"Ru", u"Br", u"Sk", u"Mg", u"Sa"};
constexpr int kResistLabelMessage = 10;
constexpr KitColor kWeakColour = KitMakeColor(255, 136, 36);
constexpr KitColor kResistColour = KitMakeColor(36, 255, 255);
constexpr KitColor kNormalColour = KitMakeColor(255, 255, 255);

// Maps ResistState's result to a colour: 1 gives the weak colour, 2 the resist colour, and
// anything else white.
KitColor StateColour(int state) { return state == 1 ? kWeakColour : state == 2 ? kResistColour : kNormalColour; }

void StateBrightness(int state) {
    const KitColor c = StateColour(state);
    // Splits the packed colour into bits 16–23, 8–15 and 0–7 and passes them as the three
    // brightness channels, so later draws stay tinted until brightness is set back to 255.
    KitSetBrightness((c >> 16) & 255, (c >> 8) & 255, c & 255);
}

// A panel's frame: its layout row's own picture at the row's place, drawn twice.
void DrawFrame(ManagerGraphic& graphic, const ManagerGadgetData& data, int child) {
    const DesignScreenChildRow& row = data.DesignScreenChild[child];
    const ImageRow& picture = data.Image[row.image];
    graphic.PlaceChildX(child, 0, -1);
    graphic.PlaceChildY(child, 0, -1);
    // PlaceChildX and PlaceChildY set the top-left corner; the right and bottom edges come from
    // the picture's own width and height.
    graphic.x2 = graphic.x1 + picture.width;
    graphic.y2 = graphic.y1 + picture.height;
    graphic.image = picture.graph;
    graphic.DrawRect();
    graphic.DrawRect();
}

// An icon at a layout row's column and row, its own size.
void DrawIconAt(ManagerGraphic& graphic, const ManagerGadgetData& data, int icon, int child, int column, int row) {
    const ImageIconRow& picture = data.ImageIcon[icon];
    // Icon rows that are invalid or have no loaded graphic (graph 0 or below) are skipped without
    // drawing.
    if (!picture.valid || picture.graph <= 0) return;
    graphic.PlaceChildX(child, column, -1);
    graphic.PlaceChildY(child, row, -1);
    graphic.x2 = graphic.x1 + picture.width;
    graphic.y2 = graphic.y1 + picture.height;
    graphic.image = picture.graph;
    graphic.DrawRect();
}

std::u16string LevelLine(const BattleUnit& unit) { return FormatText(u"Lv%d %s", {unit.level, unit.name}); }

}  // namespace

// Black rows are the truncated missing share of kPipRows: hp 15 of 20 gives -trunc(15 - 20) = 5
// rows, and hp 7.5 of 20 gives -trunc(-12.5) = 12, so fractions round toward fewer black rows. Hit
// points above the maximum go negative and clamp to 0, and a maximum of 0 or less makes the pip
// all black.
int InterfaceBattle::PipBlackRows(double hp, int maxHp) {
    if (maxHp <= 0) return kPipRows;
    const double k = -std::trunc(hp * kPipRows / maxHp - kPipRows);
    return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(kPipRows)));
}

// Any value other than 1 or 2 counts as the normal state 0.
int InterfaceBattle::ResistState(int value) { return value == 1 || value == 2 ? value : 0; }

// Settings outside 0..2 give 0, which DrawCommands takes as no state picture.
int InterfaceBattle::AutoStatePicture(int setting) {
    static constexpr int kPictures[3] = {1111, 1112, 1110};
    return setting >= 0 && setting < 3 ? kPictures[setting] : 0;
}

// Likewise 0 for an out-of-range setting, and DrawCommands then shows no help line.
int InterfaceBattle::AutoHelpRow(int setting) {
    static constexpr int kRows[3] = {23, 21, 22};
    return setting >= 0 && setting < 3 ? kRows[setting] : 0;
}

// Speeds 0..3 map to consecutive pictures, so speed 2 gives 1116; any other speed gives 0 and no
// picture.
int InterfaceBattle::SpeedPicture(int speed) { return speed >= 0 && speed < 4 ? 1114 + speed : 0; }

void InterfaceBattle::DrawEnemyList() {
    ManagerGraphic* graphic = context.graphic;
    if (graphic == nullptr || context.data == nullptr) return;
    const ManagerGadgetData& data = *context.data;
    // Icons are loaded before any DrawIconAt call or pip lookup reads the icon table.
    graphic->LoadIcons();
    DrawFrame(*graphic, data, 565);
    KitSetBrightness(255, 255, 255);
    // The resistance icons appear only when some party member has the scan passive above level 0.
    const bool scan = player.skill.MaxPartyPassive(kScanPassive) > 0;
    for (int g = 0; g < kEnemyGroups; ++g) {
        // Reset per group, so a group's row is placed once, by its first unit that is neither down
        // nor absent.
        bool first = true;
        for (int u = 0; u < kEnemyGroupSlots; ++u) {
            BattleUnit& unit = enemyUnits[g * kEnemyGroupSlots + u];
            // Downed units are skipped entirely, so a group whose every unit is down gets no
            // button, line or pips.
            if (unit.down) continue;
            // The button, line and icons belong to the first unit standing in the group.
            if (first && unit.present) {
                first = false;
                UIButton& button = buttons1[g];
                // Focus takes precedence over selection, which takes precedence over the plain
                // picture.
                const int picture = button.focused ? 976 : g == selectedGroup ? 975 : 974;
                button.Place(graphic, 566, picture, 0, g, true, -1, -1);
                if (button.focused) context.sceneParam->upperLog.Set(player.GetSystemMessage(17));
                graphic->BeginTextBox(566, 0, g, picture);
                graphic->DrawDesignText({567, LevelLine(unit), 0, g, -1, 1, -1, -1});
                ManagerGraphic::EndTextBox();
                if (scan) {
                    for (int slot = 0; slot < 6; ++slot) {
                        // Each slot is tinted by its state; brightness returns to white after the
                        // loop so later drawing is untinted.
                        StateBrightness(ResistState(unit.resist[static_cast<std::size_t>(slot)]));
                        DrawIconAt(*graphic, data, kResistIcons[slot], 569, slot, g);
                    }
                    KitSetBrightness(255, 255, 255);
                }
            }
            // Units that are absent but not down still get no pip.
            if (!unit.present) continue;
            // The pip: its top rows black as the unit's hit points fall.
            const ImageIconRow& pip = data.ImageIcon[kPipIcon];
            if (!pip.valid || pip.graph <= 0) continue;
            // The pip's column is the unit's slot within the group and its row is the group.
            const int x = graphic->PlaceChildX(568, u, -1);
            const int y = graphic->PlaceChildY(568, g, -1);
            const int k = PipBlackRows(unit.hp, unit.maxHp);
            // The clip rectangle is saved because the pip is drawn in two clipped passes, and
            // later drawing must not stay confined to the pip.
            const int keep[4] = {graphic->clipLeft, graphic->clipTop, graphic->clipRight, graphic->clipBottom};
            graphic->x2 = x + kPipRows;
            graphic->y2 = y + kPipRows;
            graphic->image = pip.graph;
            graphic->clipLeft = x;
            graphic->clipRight = x + kPipRows;
            graphic->clipTop = y;
            // The first pass draws rows y to y + k black, the second draws the rest at full
            // brightness; with k = 5 the top 5 rows are black and the bottom 15 show the pip.
            graphic->clipBottom = y + k;
            KitSetBrightness(0, 0, 0);
            graphic->DrawRectClipped();
            graphic->clipTop = y + k;
            graphic->clipBottom = y + kPipRows;
            KitSetBrightness(255, 255, 255);
            graphic->DrawRectClipped();
            graphic->clipLeft = keep[0];
            graphic->clipTop = keep[1];
            graphic->clipRight = keep[2];
            graphic->clipBottom = keep[3];
        }
    }
}

void InterfaceBattle::DrawEnemyDetail() {
    ManagerGraphic* graphic = context.graphic;
    if (graphic == nullptr || context.data == nullptr) return;
    const ManagerGadgetData& data = *context.data;
    // The slide offset is applied before any drawing so the texts and the frame move together.
    graphic->offsetX = infoOffset;
    int hovered = -1;
    // The first focused group button wins.
    for (int g = 0; g < kEnemyGroups && hovered < 0; ++g)
        if (buttons1[g].focused) hovered = g;
    const bool scan = player.skill.MaxPartyPassive(kScanPassive) > 0;
    // Without the scan passive nothing is drawn and the panel stays where it is.
    if (hovered >= 0 && !scan) return;
    // With nothing hovered the panel shows the selected group, clamped into the valid group range.
    detailGroup = hovered >= 0 ? hovered : std::clamp(selectedGroup, 0, kEnemyGroups - 1);

    if (scan) {
        BattleUnit* group = &enemyUnits[detailGroup * kEnemyGroupSlots];
        // Totals are summed in long long so several units' hit points cannot overflow.
        long long total = 0, totalMax = 0;
        for (int u = 0; u < kEnemyGroupSlots; ++u) {
            BattleUnit& unit = group[u];
            if (!unit.present) continue;
            // Negative hit points are written back to the unit as 0, so the total never subtracts.
            if (unit.hp < 1) unit.hp = 0;
            total += static_cast<long long>(unit.hp);
            totalMax += unit.maxHp;
        }
        // Slot 0 stands for the group: its level, name, skills and resistances are shown, while
        // the hit points are summed over every present slot.
        const BattleUnit& lead = group[0];
        // Every text stays inside the panel's frame, which is drawn over them.
        graphic->BeginTextBox(615, 0, 0, -1);
        graphic->DrawDesignText({561, LevelLine(lead), 0, 0, -1, 1, -1, -1});
        graphic->DrawDesignText({562, u"HP", 0, 0, -1, 1, -1, -1});
        graphic->DrawDesignText({563, FormatText(u"%d / %d", {total, totalMax}), 0, 0, -1, 1, -1, -1});
        graphic->DrawDesignText({562, player.GetSystemMessage(407), 1, 0, -1, 1, -1, -1});
        const UnitEnemyIndividRow& row = data.UnitEnemyIndivid[lead.enemyRow];
        // The five skills fill a grid by column j / 2 and row j % 2: j 0 → (0,0), 1 → (0,1), 2 →
        // (1,0), 3 → (1,1), 4 → (2,0).
        for (int j = 0; j < 5; ++j) {
            const int skill = row.skills[static_cast<std::size_t>(j)];
            // An empty slot names "-", which the text drawing leaves blank.
            const std::u16string name = skill == 0 ? u"-" : data.UnitSkill[skill].GetText4();
            // Each name within its own cell of the grid, short of the next column.
            const DesignScreenChildRow& cell = data.DesignScreenChild[564];
            KitSetTextBox(graphic->PlaceChildX(564, j / 2, -1) + graphic->offsetX,
                          graphic->PlaceChildY(564, j % 2, -1) + graphic->offsetY, cell.stepX, cell.stepY);
            graphic->DrawDesignText({564, name, j / 2, j % 2, -1, 1, -1, -1});
            // The panel's text box is set again after each cell so the next text is not confined
            // to that cell.
            graphic->BeginTextBox(615, 0, 0, -1);
        }
        for (int slot = 0; slot < 6; ++slot) {
            const int state = ResistState(lead.resist[static_cast<std::size_t>(slot)]);
            StateBrightness(state);
            DrawIconAt(*graphic, data, kResistIcons[slot], 586, 0, slot);
            KitSetBrightness(255, 255, 255);
            // Picture 1001 marks weak, 1000 resist, 999 anything else.
            graphic->DrawDesignImage(589, 0, slot, state == 1 ? 1001 : state == 2 ? 1000 : 999, true, -1, -1, -1);
            const std::u16string word = state == 1 ? u"Weak" : state == 2 ? u"Regi" : u"";
            graphic->DrawDesignText({587, word, 0, slot, StateColour(state), 1, -1, -1});
            const std::u16string label =
                slot == 0 ? player.GetSystemMessage(kResistLabelMessage) : std::u16string(kResistLabels[slot]);
            graphic->DrawDesignText({588, label, 0, slot, StateColour(state), 1, -1, -1});
        }
        // The text box ends before the frame so the frame is not clipped by it.
        ManagerGraphic::EndTextBox();
    }
    DrawFrame(*graphic, data, 615);
    KitSetBrightness(255, 255, 255);
    // Approach aims infoOffset at 0 while a group is hovered and at -1000 otherwise; the value is
    // copied into offsetX at the start of the next call.
    Approach(&infoOffset, hovered >= 0 ? 0 : -1000, 3);
}

void InterfaceBattle::DrawCommands() {
    ManagerGraphic* graphic = context.graphic;
    // The file is also required because the automatic and speed settings are read from its saved
    // system options.
    if (graphic == nullptr || context.data == nullptr || context.file == nullptr) return;
    const ManagerGadgetData& data = *context.data;
    SceneParam& param = *context.sceneParam;
    const std::int32_t* options = context.file->systemSave.options;
    KitSetBrightness(255, 255, 255);
    DrawFrame(*graphic, data, 574);
    // The three command buttons show only until the turn is committed; once turnReady is set they
    // vanish until StartTurn clears it.
    if (!Request().turnReady) {
        for (int i = 0; i < 3; ++i) {
            UIButton& button = buttons2[i];
            button.Place(graphic, 613, button.focused ? 1096 : 1095, 0, i, true, -1, -1);
            // Each command button carries its own icon, 1097 + i.
            graphic->DrawDesignImage(614, 0, i, 1097 + i, true, -1, -1, -1);
            if (!button.focused) continue;
            // Button 0 has a fixed help line; the two escape buttons format the current escape
            // chance into messages 19 and 20, using 0 when no phase machine is bound.
            if (i == 0) {
                param.upperLog.Set(player.GetSystemMessage(18));
            } else {
                const int chance = phaseMachine != nullptr ? phaseMachine->CalcEscapeChance() : 0;
                param.upperLog.Set(FormatText(player.GetSystemMessage(i == 1 ? 19 : 20), {chance}));
            }
        }
    }

    // The wheel handler keeps this setting within 0..2.
    const int automatic = options[SystemSave::kOptionBattleAuto];
    UIButton& autoButton = buttons3[0];
    autoButton.Place(graphic, 572, autoButton.focused ? 1109 : 1108, 0, 0, true, -1, -1);
    // Help and state picture appear only for settings that map to a nonzero row or picture.
    if (autoButton.focused && AutoHelpRow(automatic) != 0)
        param.upperLog.Set(player.GetSystemMessage(AutoHelpRow(automatic)));
    if (AutoStatePicture(automatic) != 0)
        graphic->DrawDesignImage(573, 0, 0, AutoStatePicture(automatic), true, -1, -1, -1);

    const int speed = options[SystemSave::kOptionBattleSpeed];
    UIButton& speedButton = buttons4[0];
    speedButton.Place(graphic, 576, speedButton.focused ? 1113 : 1101, 0, 0, true, -1, -1);
    if (speedButton.focused) {
        // Hovering the speed button also fills the first control-guide line.
        param.upperLog.Set(player.GetSystemMessage(24));
        param.controlGuide.SetLine(0, player.GetSystemMessage(25));
    }
    if (SpeedPicture(speed) != 0) graphic->DrawDesignImage(577, 0, 0, SpeedPicture(speed), true, -1, -1, -1);
}
