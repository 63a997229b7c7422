/*
 * Builds, draws and closes the two library lists, materials and enemies. The item Build walks
 * materials level by level. The enemy Build goes by library group, then by each tenth in which a
 * dungeon setting first places an enemy, then by enemy index. Both mask what the player has not
 * obtained or killed and count completions for the caption. Each Draw places one page of buttons,
 * marks the first focused entry as viewed in the system save and shows its details. Close calls
 * UpdateNewBadges and writes the system save.
 */
#include "menus/dialogs/scene_dialog_library.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "field/party/player_fields.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "menus/dialogs/completion_caption.h"
#include "menus/member/dialog_guide_panel.h"
#include "menus/base/menu_icon.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kCloseSound = 29;
constexpr int kTextCaption = 274;
constexpr int kTextSpeaker = 275;
constexpr int kTextEnemyHelp = 271;
constexpr int kTextNowhere = 272;
constexpr int kTextFoundIn = 273;
constexpr int kKillKind = 9;
constexpr int kEnemyKind = 4;
constexpr int kExcludedRank = 4;
constexpr int kDungeons = 50;
constexpr int kAchievements = 300;
// The guide who explains the materials: EventChara 51, face 4.
constexpr int kGuideChara = 51;
constexpr int kGuideFace = 4;
// Item library layout.
constexpr int kChildItemButton = 533;
constexpr int kChildItemLabel = 534;
constexpr int kChildItemCaption = 535;
constexpr int kChildItemIcon = 536;
constexpr int kChildItemCount = 537;
constexpr int kChildItemNew = 539;
constexpr int kImageItemButton = 956, kImageItemHovered = 958;
// Enemy library layout.
constexpr int kChildEnemyPanel = 543;
constexpr int kChildEnemyButton = 544;
constexpr int kChildEnemyLabel = 545;
constexpr int kChildEnemyCount = 546;
constexpr int kChildEnemyNew = 550;
constexpr int kChildEnemyName = 551;
constexpr int kChildEnemyDetails = 552;
constexpr int kChildEnemyCaption = 418;
constexpr int kImageEnemyButton = 961, kImageEnemyHovered = 963;

// Each of the first three lines of a description, masked.
void MaskedLines(const std::u16string& description, std::u16string* lines) {
    // Masking keeps three lines, so a masked entry shows as many lines as an open one, with the
    // text hidden.
    SplitBr(description, lines, 3);
    for (int i = 0; i < 3; ++i) lines[i] = MaskName(lines[i]);
}

void DrawCount(ManagerGraphic& g, const ManagerGadgetData& data, int child, int column, int row, int value) {
    const DesignScreenChildRow& layout = data.DesignScreenChild[child];
    g.PlaceChildX(child, column, -1);
    g.PlaceChildY(child, row, -1);
    // A negative count is drawn as 0, with the layout's font and digit count.
    g.DrawNumber(layout.numberFont, std::max(0, value), layout.digits, false, -1, -1, -1);
}

}  // namespace

// ---- Items ----

void MenuDialogLibraryItem::Build(int list, bool resetCursor) {
    ClearList(list);
    const ManagerGadgetData& data = *context.data;
    const Player& block = context.file->player;
    const SystemSave& system = context.file->systemSave;
    int n = 0;
    obtainedCount = 0;
    // The outer loop orders entries by level, then by material index. A material whose level is
    // outside 0..kLevels-1 is never listed.
    for (int level = 0; level < kLevels; ++level)
        for (int m = 1; m < kEntries; ++m) {
            const UnitMaterialRow& material = data.UnitMaterial[m];
            if (!material.valid || material.level != level) continue;
            const MaterialRecord& record = block.materials[m];
            MenuRow& row = entries[n];
            row.used = 1;
            row.index = m;
            row.icon = material.listValue;
            row.label = material.GetText3();
            // The trip and stored counts are added as long long before Saturate, so the sum itself
            // cannot overflow int.
            row.number = Saturate(1LL * record.tripCount + record.storedCount);
            ++n;
            // An obtained material shows its description and is NEW until viewed. Any other is
            // masked, and its count is still shown.
            if (record.obtained) {
                SplitBr(material.GetName(), row.details, 3);
                row.isNew = !system.materialViewed[m];
                ++obtainedCount;
            } else {
                row.label = MaskName(row.label);
                MaskedLines(material.GetName(), row.details);
                row.masked = 1;
            }
        }
    entryCount = n;
    EndList(n, resetCursor);
    // The caption reads obtained materials out of all listed.
    caption = CompletionCaption(player.GetSystemMessage(kTextCaption), obtainedCount, entryCount,
                                block.counters[PlayerCounter::SkillPointsTotal]);
}

void MenuDialogLibraryItem::Draw() {
    ManagerGraphic& g = *context.graphic;
    const ManagerGadgetData& data = *context.data;
    const Player& block = context.file->player;
    SystemSave& system = context.file->systemSave;
    context.sceneParam->controlGuide.SetPageChange(page, lastPage);
    int focused = -1;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const int b = column + kColumns * row;
            // entry is the button's row-major index plus one page of buttons per earlier page, so
            // button b on page p shows entries[b + kButtons * p].
            const int entry = b + kButtons * page;
            if (entry >= kEntries || !entries[entry].used) continue;
            const MenuRow& item = entries[entry];
            UIButton& button = buttons[b];
            // Masked entries are placed, labelled and iconed with that flag off.
            button.Place(&g, kChildItemButton, button.focused ? kImageItemHovered : kImageItemButton, column, row,
                         !item.masked, -1, -1);
            g.DrawDesignText({kChildItemLabel, item.label, column, row, -1, static_cast<std::uint8_t>(!item.masked),
                              -1, -1});
            DrawMenuIcon(&g, kChildItemIcon, item.icon, column, row, !item.masked, -1, -1, -1);
            DrawCount(g, data, kChildItemCount, column, row, item.number);
            // The badge needs both the row's flag and an unviewed material, so it goes the frame
            // the material is viewed.
            if (item.isNew && !system.materialViewed[item.index])
                g.DrawDesignImage(kChildItemNew, column, row, -1, true, g.animationCounter, -1, -1);
            // With several buttons focused, the first in row-major order is the one described.
            if (button.focused && focused == -1) focused = entry;
        }
    if (focused >= 0) {
        MenuRow& item = entries[focused];
        item.isNew = 0;
        // Only an obtained material is marked viewed, so hovering a masked one leaves its later
        // NEW badge intact.
        if (block.materials[item.index].obtained) system.materialViewed[item.index] = 1;
        const std::u16string speaker = player.GetSystemMessage(kTextSpeaker);
        // The guide panel shows two description lines spoken by the guide. With nothing focused it
        // is drawn empty.
        DialogGuidePanel::Draw(&g, &speaker, item.details, 2, kGuideChara, kGuideFace);
    } else {
        DialogGuidePanel::Draw(&g, nullptr, nullptr, 0);
    }
    g.DrawDesignImage(kChildItemCaption, 0, 0, -1, true, -1, -1, -1);
    g.DrawDesignText({kChildItemCaption, caption, 0, 0, -1, 1, -1, -1});
}

// ---- Enemies ----

void MenuDialogLibraryEnemy::AddEntry(int enemy) {
    const ManagerGadgetData& data = *context.data;
    const Player& block = context.file->player;
    const SystemSave& system = context.file->systemSave;
    const UnitEnemyIndividRow& source = data.UnitEnemyIndivid[enemy];
    // entryCount grows here, and Build stops calling once it reaches kEntries.
    const int n = entryCount++;
    MenuRow& row = entries[n];
    row.used = 1;
    row.index = enemy;
    row.label = source.GetText2();
    row.number = block.kills[enemy];
    SplitBr(source.GetName(), row.details, 3);
    row.hasDetails = 1;
    // A never-killed enemy has its label and details masked and no NEW badge.
    if (block.kills[enemy] == 0) {
        row.label = MaskName(row.label);
        MaskedLines(source.GetName(), row.details);
        row.hasDetails = 0;
    } else {
        row.isNew = !system.enemyViewed[enemy];
    }
    // The entry opens fully only with its kill achievement reached.
    for (int k = 1; k < kAchievements; ++k) {
        const AchivementHistoryRow& achievement = data.AchivementHistory[k];
        if (!achievement.valid || achievement.kind != kKillKind || achievement.enemy != enemy) continue;
        if (system.achievements[k].achieved) {
            ++completedCount;
        } else {
            row.hasDetails = 0;
            row.isNew = 0;
        }
    }
    // The location starts as "nowhere". Among the valid dungeons in this enemy's library area
    // whose deepest floor reached is at least 1, the last by index wins: with dungeons 3 and 7
    // both matching, dungeon 7's name is shown.
    row.extraTexts[0] = player.GetSystemMessage(kTextNowhere);
    for (int d = 0; d < kDungeons; ++d) {
        const StageDungeonRow& stage = data.StageDungeon[d];
        if (stage.valid && stage.area == source.libraryGroup && block.dungeons[d].deepestFloor >= 1)
            row.extraTexts[0] = FormatText(player.GetSystemMessage(kTextFoundIn), {stage.GetName()});
    }
}

void MenuDialogLibraryEnemy::Build(int list, bool resetCursor) {
    ClearList(list);
    const ManagerGadgetData& data = *context.data;
    entryCount = 0;
    completedCount = 0;
    // The tenths from which each enemy is set in some dungeon, one bit each.
    std::array<std::uint16_t, kEntries> tenths{};
    for (const StageDungeonEnemySettingRow& setting : data.StageDungeonEnemySetting)
        if (setting.valid && setting.enemy > 0 && setting.enemy < kEntries && setting.firstTenth >= 0 &&
            setting.firstTenth < kTenths)
            tenths[static_cast<std::size_t>(setting.enemy)] |= static_cast<std::uint16_t>(1u << setting.firstTenth);
    // An enemy is reached once for each tenth bit set in its mask.
    for (int group = 0; group < kGroups; ++group)
        for (int s = 0; s < kTenths; ++s)
            for (int e = 1; e < kEntries; ++e) {
                const UnitEnemyIndividRow& enemy = data.UnitEnemyIndivid[e];
                // Invalid enemies, those of the excluded rank and those whose object kind is not
                // the enemy kind are left out.
                if (!enemy.valid || enemy.libraryGroup != group || enemy.rank == kExcludedRank) continue;
                if (!(tenths[static_cast<std::size_t>(e)] & (1u << s))) continue;
                if (data.UnitEnemy[enemy.objectKind].kind != kEnemyKind) continue;
                // The list holds 200 entries; the settings can name more.
                if (entryCount >= kEntries) continue;
                AddEntry(e);
            }
    EndList(entryCount, resetCursor);
    caption = CompletionCaption(player.GetSystemMessage(kTextCaption), completedCount, entryCount,
                                context.file->player.counters[PlayerCounter::SkillPointsTotal]);
}

void MenuDialogLibraryEnemy::DrawPicture(int enemy) const {
    ManagerGraphic& g = *context.graphic;
    const ManagerGadgetData& data = *context.data;
    const int id = data.UnitEnemyIndivid[enemy].image;
    // An image id outside the enemy slots, or a slot with no picture after loading, draws nothing.
    if (id < 0 || id >= ManagerGraphic::kEnemySlots) return;
    g.LoadEnemyGraph(id);
    const EnemySlot& slot = g.enemySlots[id];
    const KitImageHandle picture = slot.poses[0][0];
    if (picture <= 0) return;
    const ImageEnemyRow& look = data.ImageEnemy[id];
    // The scale is a percentage where 0 or less means 100. For example, 80 gives 0.8.
    const double scale = (look.scale > 0 ? look.scale : 100) / 100.0;
    const int px = g.PlaceChildX(kChildEnemyPanel, 0, -1) + look.libraryX;
    const int py = g.PlaceChildY(kChildEnemyPanel, 0, -1) + look.libraryY;
    // A large faint copy behind, the picture itself in front.
    const struct { double scale; int dx; int alpha; } passes[2] = {{scale * 1.75, 200, 150}, {scale, -50, 255}};
    for (const auto& pass : passes) {
        const int w = static_cast<int>(pass.scale * slot.width), h = static_cast<int>(pass.scale * slot.height);
        // Each copy is centred 12 pixels right and below its anchor. For example, w = 224 gives x
        // = px + dx − 100.
        const int x = px + pass.dx - (w - 24) / 2, y = py - (h - 24) / 2;
        ApplyBlendMode(KitBlendAlpha, pass.alpha);
        KitDrawImageStretched(x, y, x + w, y + h, picture, 1);
    }
    // The blend mode is reset so later draws are not blended.
    KitSetBlendMode(KitBlendNone, 0);
}

void MenuDialogLibraryEnemy::Draw() {
    ManagerGraphic& g = *context.graphic;
    const ManagerGadgetData& data = *context.data;
    const Player& block = context.file->player;
    SystemSave& system = context.file->systemSave;
    SceneParam& param = *context.sceneParam;
    param.controlGuide.SetPageChange(page, lastPage);
    g.DrawDesignImage(kChildEnemyPanel, 0, 0, -1, true, -1, -1, -1);
    param.upperLog.Set(player.GetSystemMessage(kTextEnemyHelp));
    int focused = -1;
    for (int row = 0; row < kRows; ++row) {
        // A single column, so entry = row + kRows * page.
        const int entry = row + kRows * page;
        if (entry >= kEntries || !entries[entry].used) continue;
        const MenuRow& item = entries[entry];
        UIButton& button = buttons[row];
        button.Place(&g, kChildEnemyButton, button.focused ? kImageEnemyHovered : kImageEnemyButton, 0, row, true, -1,
                     -1);
        // The label is drawn in its active style only when the details are open.
        g.DrawDesignText({kChildEnemyLabel, item.label, 0, row, -1, item.hasDetails, -1, -1});
        DrawCount(g, data, kChildEnemyCount, 0, row, item.number);
        if (item.isNew && !system.enemyViewed[item.index])
            g.DrawDesignImage(kChildEnemyNew, 0, row, -1, true, g.animationCounter, -1, -1);
        if (button.focused && focused == -1) focused = entry;
    }
    if (focused >= 0) {
        MenuRow& item = entries[focused];
        // The location line replaces the help line set above.
        param.upperLog.Set(item.extraTexts[0]);
        // Only an entry with open details shows its picture and name and is marked viewed.
        if (item.hasDetails) {
            item.isNew = 0;
            if (block.kills[item.index] > 0) system.enemyViewed[item.index] = 1;
            DrawPicture(item.index);
            g.DrawDesignText({kChildEnemyName, item.label, 0, 0, -1, 1, -1, -1});
            for (int i = 0; i < 3; ++i) g.DrawDesignText({kChildEnemyDetails, item.details[i], 0, i, -1, 1, -1, -1});
        }
    }
    g.DrawDesignText({kChildEnemyCaption, caption, 0, 0, -1, 1, -1, -1});
}

// ---- The scenes ----

template <class List>
void SceneDialogLibrary<List>::CancelDialog() {
    if (this->sound) this->sound->se.Play(kCloseSound, 1.0);
    Close();
}

template <class List>
void SceneDialogLibrary<List>::Close() {
    // Close starts the band's close, then updates the badges from the viewed flags and writes them
    // with the system save.
    this->StartClose();
    this->player.UpdateNewBadges();
    if (this->file) this->file->SaveSystem();
}

// The template members are defined in this file, so both list types are instantiated here.
template class SceneDialogLibrary<MenuDialogLibraryItem>;
template class SceneDialogLibrary<MenuDialogLibraryEnemy>;
