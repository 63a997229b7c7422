/*
 * Provides a fade, hold and fade cover shared by the battle and floor titles. OpenFor sets
 * 20-frame fades around the given hold and holds the field back. Each Command then advances the
 * timers and lets the field resume once the fade-in is over. Decide or Cancel after the fade-in
 * cuts the hold short. A None code closes the cover after the fade-out, and closing sets the
 * cover-resume flag.
 */
#include "menus/covers/scene_cover_title.h"

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_param.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {
constexpr int kFadeFrames = 20;
constexpr int kChildBattleTitle = 647;
constexpr int kImageFoeBattle = 1177;
constexpr int kImageEpisodeBattle = 1175;
constexpr int kImageEpisodeBattleFinal = 1176;
constexpr int kFinalEpisodeEnemy = 95;
constexpr int kChildFloorTitle = 81;
constexpr int kChildOneDigit = 247;
constexpr int kChildTwoDigits = 82;
constexpr int kChildThreeDigits = 246;
constexpr int kImageFloorSuffix = 246;
// 241 is not a digit.
constexpr int kDigitImages[10] = {235, 236, 237, 238, 239, 240, 242, 243, 244, 245};
}  // namespace

void SceneCoverTitle::OpenFor(int holdFrames) {
    StartOpen();
    param->FieldResume = 0;
    fadeIn = fadeInLength = kFadeFrames;
    hold = holdLength = holdFrames;
    fadeOut = fadeOutLength = kFadeFrames;
}

bool SceneCoverTitle::Command(int code) {
    if (!record->isOpen) return false;
    UpdateTimers();
    if (code == InputCode::None) {
        if (!(fadeOut > 0)) Close();
    } else if (code == InputCode::Decide || code == InputCode::Cancel) {
        // Keys during the fade-in are ignored; afterwards they drop straight to the fade-out.
        if (!(fadeIn > 0)) hold = 0;
    }
    param->FieldResume = fadeIn < 1 ? 1 : 0;
    return true;
}

void SceneCoverTitle::Close() {
    StartClose();
    param->CoverResume = 1;
}

void SceneCoverTitle::DrawPicture(int child, int imageId, int column) {
    ApplyBlendMode(KitBlendAlpha, Opacity() * 255);
    graphic->DrawDesignImage(child, column, 0, imageId, true, -1, -1, -1);
}

// Kind 1 is a foe battle; kind 2 is an episode battle whose picture changes when the boss is
// kFinalEpisodeEnemy. Any other kind shows nothing.
int SceneCoverBattleTitle::TitleImage(int titleKind, int bossGroupEnemy) {
    if (titleKind == 1) return kImageFoeBattle;
    if (titleKind == 2) return bossGroupEnemy == kFinalEpisodeEnemy ? kImageEpisodeBattleFinal : kImageEpisodeBattle;
    return 0;
}

int SceneCoverBattleTitle::TitleImage(const BattleRequest& battle) {
    // Groups count from 0; an episode's symbol puts its boss in group 1.
    return TitleImage(battle.titleKind, battle.groupEnemy[1]);
}

void SceneCoverBattleTitle::Draw() {
    const int image = TitleImage(param->battle);
    if (image != 0) DrawPicture(kChildBattleTitle, image);
}

SceneCoverDungeonFloor::FloorDigits SceneCoverDungeonFloor::DigitsOf(int floor) {
    FloorDigits d;
    // Floors up to 9, including 0 and negatives, take one slot, and each digit count uses its own
    // layout child.
    d.count = floor <= 9 ? 1 : floor <= 99 ? 2 : 3;
    d.child = d.count == 1 ? kChildOneDigit : d.count == 2 ? kChildTwoDigits : kChildThreeDigits;
    // Right to left while digits remain; a floor past 999 shows its last three.
    int n = floor;
    for (int slot = d.count - 1; slot >= 0; --slot) {
        // An empty slot gets image 0, which Draw skips, so floor 0 draws only the suffix. Floor
        // 105 fills the slots with the pictures for 1, 0 and 5; its inner 0 is kept because n is
        // still at least 1 there.
        d.images[slot] = n >= 1 ? kDigitImages[n % 10] : 0;
        n /= 10;
    }
    return d;
}

void SceneCoverDungeonFloor::Draw() {
    const Player& block = file->player;
    const int dungeon = block.counters[PlayerCounter::CurrentDungeon];
    const int title = data->StageDungeon[dungeon].titleImage;
    DrawPicture(kChildFloorTitle, title == -1 ? -1 : title);
    const FloorDigits digits = DigitsOf(block.counters[PlayerCounter::CurrentFloor]);
    for (int slot = 0; slot < digits.count; ++slot)
        if (digits.images[slot] != 0) DrawPicture(digits.child, digits.images[slot], slot);
    // The suffix goes in the slot right after the last digit.
    DrawPicture(digits.child, kImageFloorSuffix, digits.count);
}
