/*
 * Counts the experience won in battle into the party after a fight. Build lists each in-use roster
 * member as a row and sets their next-level bar. Each idle Command frame calls CountFrame, which
 * runs CountLevel over every member and then CountFamilies, moving pending experience into the
 * bars in steps and raising the level or family points when a bar is exceeded. A rise calls
 * Announce on the grid, which shows that member's standing picture and page, and Celebrate, which
 * plays an effect on the member's cell and the rise voice. Draw reads the same roster each frame,
 * so the screen follows the counting directly.
 */
#include "menus/dialogs/scene_dialog_lv_up.h"

#include <algorithm>

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "menus/member/chara_portrait.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {
constexpr int kChildStanding = 592;
constexpr int kChildCell = 593;
constexpr int kChildNeeded = 595;
constexpr int kChildNeededLabel = 597;
constexpr int kChildLevel = 598;
constexpr int kChildCursor = 599;
constexpr int kTextNeeded = 276;
constexpr int kStandingFace = 2;
constexpr int kLevelEffect = 127;
constexpr int kFamilyEffect = 128;
constexpr int kEffectX = 115, kEffectY = 35;
constexpr int kRiseVoice = 19;
constexpr int kCountSound = 102;
constexpr int kMinStep = 10;
constexpr int kStepDivisor = 30;

}  // namespace

void MenuDialogLvUp::Reset() {
    BindGrid(kColumns, kRows);
}

void MenuDialogLvUp::Build(int list, bool resetCursor) {
    listId = list;
    context.record->listId = list;
    // A fresh list announces nobody, so the next rise is shown at once.
    announcedRow = -1;
    announceCountdown = 0;
    for (MenuRow& row : items) row.Clear();
    Player& block = context.file->player;
    int count = 0;
    for (int i = 0; i < kRosterSize; ++i) {
        PlayerChara& m = block.roster[i];
        if (!MemberInUse(m)) continue;
        MenuRow& row = items[count++];
        row.used = 1;
        row.index = i;
        // The next-level bar is (level + 1) × 100, the same rule CountLevel uses: a level 3 member
        // needs 400.
        CharaInt(m, CharaField::NextLevel) = Saturate(CharaInt(m, CharaField::Level) * 100LL + 100);
    }
    // Build always starts on the first page; Announce may move to another page later.
    page = 0;
    if (int* last = LastIndexCell(listId, 0)) *last = count - 1;
    UpdatePages(resetCursor, 0);
}

void MenuDialogLvUp::Announce(int row) {
    // A running announcement is never cut short. A second rise within its 60 frames gets no
    // picture or page change of its own.
    if (announceCountdown != 0) return;
    announcedRow = row;
    announceCountdown = kAnnounceFrames;
    // Members past the first page are shown on theirs while announced.
    page = row / kPerPage;
}

int MenuDialogLvUp::CellX(int row) { return context.graphic->PlaceChildX(kChildCell, (row % kPerPage) % kColumns, -1); }
int MenuDialogLvUp::CellY(int row) { return context.graphic->PlaceChildY(kChildCell, (row % kPerPage) / kColumns, -1); }

void MenuDialogLvUp::Draw() {
    ManagerGraphic* g = context.graphic;
    const ManagerGadgetData& data = *context.data;
    const Player& block = context.file->player;
    // The announced member's standing picture stays for as long as announcedRow is set; the
    // countdown only blocks new announcements.
    if (announcedRow >= 0 && announcedRow < kItems && items[announcedRow].used) {
        const PlayerChara& m = block.roster[items[announcedRow].index];
        const int eventChara = data.UnitChara[CharaInt(m, CharaField::Appearance)].eventChara;
        const int x = g->PlaceChildX(kChildStanding, 0, -1) + 650;
        const int y = g->PlaceChildY(kChildStanding, 0, -1) + 420;
        context.sceneGadget->charaGraph.DrawChara(eventChara, x, y, kStandingFace, g->animationCounter, false, false,
                                                  0, 1.0, 0.0, true, false);
    }
    const int* cursor = CursorCell(listId, 0);
    const ImageRow& cellPicture = data.Image[data.DesignScreenChild[kChildCell].image];
    for (int cell = 0; cell < kPerPage; ++cell) {
        // Only the current page's slice of the rows is drawn: page 1 covers rows 24..31.
        const int item = page * kPerPage + cell;
        if (item >= kItems || !items[item].used) continue;
        const int column = cell % kColumns, row = cell / kColumns;
        const PlayerChara& m = block.roster[items[item].index];
        g->DrawDesignImage(kChildCell, column, row, -1, true, -1, -1, -1);
        const KitImageHandle portrait = g->GetCharaPortrait(data, MemberPortraitIndex(data, m));
        if (portrait > 0) {
            // A member with no HP gets a red-tinted portrait. The brightness goes back to white
            // right after, so later drawing is untouched.
            if (MemberHp(m) <= 0) KitSetBrightness(255, 36, 36);
            g->x1 = g->PlaceChildX(kChildCell, column, -1);
            g->y1 = g->PlaceChildY(kChildCell, row, -1);
            g->x2 = g->x1 + cellPicture.width;
            g->y2 = g->y1 + cellPicture.height;
            g->image = portrait;
            g->DrawRect();
            KitSetBrightness(255, 255, 255);
        }
        // The cursor cell holds a row index, which is compared with the row being drawn.
        if (cursor != nullptr && *cursor == item) g->DrawDesignImage(kChildCursor, column, row, -1, true, -1, -1, -1);
        g->DrawDesignText({kChildNeededLabel, player.GetSystemMessage(kTextNeeded), column, row, -1, 1, -1, -1});
        const DesignScreenChildRow& needed = data.DesignScreenChild[kChildNeeded];
        g->PlaceChildX(kChildNeeded, column, -1);
        g->PlaceChildY(kChildNeeded, row, -1);
        // The experience still needed is worked out in 64 bits and floored at 0. A bar already
        // past its threshold shows 0, not a negative number.
        const long long left = static_cast<long long>(CharaInt(m, CharaField::NextLevel)) - CharaInt(m, CharaField::Experience);
        g->DrawNumber(needed.numberFont, Saturate(std::max(0LL, left)), needed.digits, false, -1, -1, -1);
        g->DrawDesignText({kChildLevel, FormatText(u"Lv%d", {CharaInt(m, CharaField::Level)}), column, row, -1, 1, -1, -1});
    }
}

int SceneDialogLvUp::TransferStep(int threshold, int pending) {
    // The step is a thirtieth of the bar or of the pending amount, each at least 10, whichever is
    // smaller. A bar of 400 with 90 pending gives min(13, 10) = 10; the same bar with 1000 pending
    // gives min(13, 33) = 13.
    return std::min(std::max(threshold / kStepDivisor, kMinStep), std::max(pending / kStepDivisor, kMinStep));
}

namespace {
// Moves one step from pending into the bar; the whole step lands even when
// less was pending.
void Transfer(std::int32_t& experience, std::int32_t& pending, int threshold) {
    const int step = SceneDialogLvUp::TransferStep(threshold, pending);
    experience = Saturate(static_cast<long long>(experience) + step);
    pending = std::max(0, pending - step);
}
}  // namespace

void SceneDialogLvUp::Open() {
    SceneDialogBase::Open();
    // Every opening waits the full linger again and may play the rise voice once more.
    linger = kLingerFrames;
    voicePlayed = 0;
}

bool SceneDialogLvUp::Command(int code) {
    if (HoldInput(code)) return true;
    // Counting only moves on during calls that carry no input code; a key press passes the frame
    // without counting.
    if (!record->isOpen || code != InputCode::None) return true;
    // Once a frame changes nothing, the dialog waits out the linger frames. It then closes, but
    // only when no event messages remain queued.
    if (!CountFrame()) {
        if (linger > 0)
            --linger;
        else if (event == nullptr || event->EventMessageList.empty())
            Close();
    }
    return true;
}

bool SceneDialogLvUp::CountFrame() {
    if (grid.announceCountdown > 0) --grid.announceCountdown;
    Player& block = file->player;
    bool changed = false;
    int row = 0;
    for (PlayerChara& m : block.roster)
        if (MemberInUse(m)) changed = CountLevel(m, row++) || changed;
    // All levels are counted before any family, and the row counter starts over for the second
    // pass.
    row = 0;
    for (PlayerChara& m : block.roster)
        if (MemberInUse(m)) changed = CountFamilies(m, row++) || changed;
    return changed;
}

bool SceneDialogLvUp::CountLevel(PlayerChara& m, int row) {
    std::int32_t& level = CharaInt(m, CharaField::Level);
    std::int32_t& experience = CharaInt(m, CharaField::Experience);
    std::int32_t& next = CharaInt(m, CharaField::NextLevel);
    std::int32_t& pending = CharaInt(m, CharaField::PendingExperience);
    // At the level cap the bars are cleared and nothing counts; pending experience is left as it
    // stands.
    if (level >= kMaxLevel) {
        level = kMaxLevel;
        next = 0;
        experience = 0;
        return false;
    }
    next = Saturate((level + 1LL) * 100);
    // A member with no HP neither levels nor takes in experience; its pending amount is kept.
    if (MemberHp(m) <= 0) return false;
    bool changed = false;
    // Only strictly more than the bar raises the level, and by at most one level a frame. Level 3
    // with 450 of 400 becomes level 4 with 50 of 500.
    if (experience > next) {
        grid.Announce(row);
        ++level;
        experience = Saturate(static_cast<long long>(experience) - next);
        next = Saturate((level + 1LL) * 100);
        Celebrate(kLevelEffect, row);
        changed = true;
    }
    if (pending > 0) {
        // The counting sound plays only on even animation frames.
        if (graphic->animationCounter % 2 == 0 && sound) sound->se.Play(kCountSound, 1.0);
        Transfer(experience, pending, next);
        changed = true;
    }
    return changed;
}

bool SceneDialogLvUp::CountFamilies(PlayerChara& m, int row) {
    if (MemberHp(m) <= 0) return false;
    const int level = CharaInt(m, CharaField::Level);
    bool changed = false;
    for (int k = 0; k < kFamilyCount; ++k) {
        std::int32_t& points = FamilyPoints(m, k);
        std::int32_t& experience = FamilyExperience(m, k);
        std::int32_t& pending = FamilyPendingExperience(m, k);
        // Family points are kept between 0 and the member's level. A family at that cap drops its
        // experience and its pending experience.
        if (points < 0) points = 0;
        if (points >= level) {
            points = level;
            experience = 0;
            pending = 0;
            continue;
        }
        // Families without a valid table entry are still capped but never count.
        if (!data->UnitCharaGinou[k].valid) continue;
        // The family bar is (points + 1) × 100, like the level bar: a family with 2 points needs
        // 300.
        const int threshold = (points + 1) * 100;
        if (experience > threshold) {
            grid.Announce(row);
            experience -= threshold;
            ++points;
            Celebrate(kFamilyEffect, row);
            changed = true;
        }
        if (pending > 0) {
            Transfer(experience, pending, threshold);
            changed = true;
        }
    }
    return changed;
}

void SceneDialogLvUp::Celebrate(int directId, int row) {
    // A member off the shown page has no cell on screen: its effect would play
    // over another member's.
    if (row / MenuDialogLvUp::kPerPage == grid.page)
        param->PushDirectRequest(directId, grid.CellX(row) + kEffectX, grid.CellY(row) + kEffectY);
    // The rise voice plays once per opening, however many members rise.
    if (voicePlayed) return;
    voicePlayed = 1;
    sceneGadget->voiceCommon.Play(kRiseVoice);
}
