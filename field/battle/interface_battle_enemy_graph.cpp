/*
 * Draws one enemy group's picture per call and keeps per-group state across frames. PictureOf
 * turns an enemy row's image set and 1-based variant into a kit handle from the graphic's enemy
 * slots, loading the set on demand. Draw picks the pose and places the picture from layout row
 * 558, the group's step, and the enemy's own offsets and motion. It then eases the y, publishes
 * the picture's centre as the group's anchor, and crossfades when the picture changes. The
 * battle's drawing calls NextFrame before the groups and TickGroups after them, once a frame.
 */
#include "field/battle/interface_battle_enemy_graph.h"

#include <cmath>
#include <numbers>

#include "field/party/player_fields.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_param.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kGroupLayout = 558;
constexpr int kVariants = 10;
constexpr int kPoses = 6;
constexpr double kHurtShare = 0.45;
constexpr int kCrossfadeStart = 30;
constexpr double kCrossfadeSpan = 60;

}  // namespace

int InterfaceBattleEnemyGraph::PictureOf(int enemyRow, int pose) const {
    ManagerGraphic* graphic = context.graphic;
    if (graphic == nullptr || context.data == nullptr) return 0;
    const UnitEnemyIndividRow& row = context.data->UnitEnemyIndivid[enemyRow];
    const int set = row.image;
    const int variant = row.pose;
    // The set and the 1-based variant are both checked before any load, so a row outside them
    // yields 0; variant 3 reads poses[2].
    if (set < 0 || set >= ManagerGraphic::kEnemySlots || !context.data->ImageEnemy[set].valid) return 0;
    if (variant < 1 || variant > kVariants || pose < 0 || pose >= kPoses) return 0;
    graphic->LoadEnemyGraph(set);
    const KitImageHandle h = graphic->enemySlots[set].poses[variant - 1][pose];
    return h > 0 ? h : 0;
}

void InterfaceBattleEnemyGraph::Draw(BattleUnit& unit, int group) {
    ManagerGraphic* graphic = context.graphic;
    if (graphic == nullptr || context.data == nullptr) return;
    const ManagerGadgetData& data = *context.data;
    KitSetBlendMode(KitBlendNone, 0);
    KitSetBrightness(255, 255, 255);
    const int set = data.UnitEnemyIndivid[unit.enemyRow].image;
    const ImageEnemyRow& look = data.ImageEnemy[set];

    // The hurt pose stays once taken; a set without it, or the mosaic option, shows the normal one.
    if (unit.hp > 0 && unit.blinkRemaining == 0 && unit.hp <= kHurtShare * unit.maxHp) unit.pose = 1;
    // The hurt test waits until the blink has ended and needs hp at or below 45 % of max: a max of
    // 200 turns hurt at 90. Only the check below sets the pose back from 1.
    const std::uint8_t hasPose[2] = {look.pose1, look.pose2};
    const bool mosaic = context.file != nullptr && context.file->systemSave.switches[SystemSave::kSwitchMosaicStills] != 0;
    if (unit.pose < 0 || unit.pose > 1 || !hasPose[unit.pose] || mosaic) unit.pose = 0;

    unit.currentPicture = PictureOf(unit.enemyRow, unit.pose);
    // A picture outside the loaded sets draws nothing.
    if (unit.currentPicture == 0) return;
    const EnemySlot& slot = graphic->enemySlots[set];
    EnemyGroupPicture& shown = groups[group];

    const DesignScreenChildRow& place = data.DesignScreenChild[kGroupLayout];
    const DesignScreenRow& screen = data.DesignScreen[place.screen];
    // x adds the screen, the layout cell, one stepX per group index and the enemy's own battle
    // offset. y has no step, so the groups differ only across.
    int x = screen.x + place.x + group * place.stepX + look.battleX;
    int target = screen.y + place.y + look.battleY;
    const double scale = look.scale / 100.0;
    const int n = motionFrame;
    // Motion 1 bobs the target y on a 100-frame cycle. Motion 2 runs an angle over a 300-frame
    // cycle and moves x and y by its cosine and sine at radius 20. Any other value stands still.
    if (look.motion == 1) {
        target += static_cast<int>(TriangleCurve(n % 100, 100) * 30 - 15);
    } else if (look.motion == 2) {
        const double t = TriangleCurve(n % 300, 300) * std::numbers::pi;
        target = static_cast<int>(std::sin(t) * 20 + target);
        x = static_cast<int>(std::cos(t) * 20 + x);
    }
    // Only y is eased, and x is set directly. drawnY is 0 after ResetGroups, so a new battle's
    // picture moves from 0 toward its target.
    Approach(&shown.drawnY, target, 1.5);
    const int y = static_cast<int>(shown.drawnY);
    graphic->x1 = x;
    graphic->y1 = y;
    // The box is the slot's size times the enemy's percent scale: 150 on a 400-wide slot gives
    // 600. Its centre becomes the group's anchor: x1 100 and x2 300 give 200.
    graphic->x2 = static_cast<int>(slot.width * scale + x);
    graphic->y2 = static_cast<int>(slot.height * scale + shown.drawnY);
    if (context.sceneParam != nullptr) {
        context.sceneParam->groupAnchorX[group] = graphic->x1 + (graphic->x2 - graphic->x1) / 2;
        context.sceneParam->groupAnchorY[group] = graphic->y1 + (graphic->y2 - graphic->y1) / 2;
    }

    // A group's first picture starts no crossfade. A later change keeps the old picture and starts
    // the fade at 30 of a 60-frame span, so both pictures begin half mixed.
    if (shown.lastPicture == 0) {
        shown.lastPicture = unit.currentPicture;
    } else if (shown.lastPicture != unit.currentPicture) {
        shown.previousPicture = shown.lastPicture;
        shown.crossfade = kCrossfadeStart;
    }

    const int worldPhase = context.file != nullptr ? PlayerInt(context.file->player, PlayerCounter::WorldPhase) : 0;
    if (worldPhase == 2) KitSetBrightness(235, 235, 235);
    if (unit.blinkRemaining > 0 && unit.blinkTotal > 0)
        ApplyBlendMode(KitBlendAlpha, TriangleCurve(unit.blinkRemaining % unit.blinkTotal, unit.blinkTotal) * 155 + 100);
    // At crossfade 30 each picture gets 127.5; at 15 the new one gets 191.25 and the old one
    // 63.75, with the old one drawn over the new. These alphas replace the blink's alpha.
    if (shown.crossfade > 0) {
        ApplyBlendMode(KitBlendAlpha, (1 - shown.crossfade / kCrossfadeSpan) * 255);
        graphic->image = unit.currentPicture;
        graphic->DrawRect();
        ApplyBlendMode(KitBlendAlpha, shown.crossfade * 255 / kCrossfadeSpan);
        graphic->image = shown.previousPicture;
        graphic->DrawRect();
    } else {
        graphic->image = unit.currentPicture;
        graphic->DrawRect();
    }
    // This is recorded on every drawn frame, so the next frame sees a change only when the picture
    // switches.
    shown.lastPicture = unit.currentPicture;
    KitSetBlendMode(KitBlendNone, 0);
    KitSetBrightness(255, 255, 255);
}
