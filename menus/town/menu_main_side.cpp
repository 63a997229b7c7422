/*
 * Runs the roster panel at the side of the main scene. Build points the side list at the 32 roster
 * slots, and Draw paints the current page of eight, each slot by its member's status. Decide reads
 * the slot under the cursor: an in-use member hands control to list 58, and a status-1 slot runs
 * CreationStep. CreationStep is a state machine keyed on the record's menuDepth (confirm,
 * appearance, name, main class, sub class, finish), advancing one step per Decide call. Wait
 * delays the steps that read a dialog's result, and Abandon undoes the start items and returns the
 * slot to depth 0.
 */
#include "menus/town/menu_main_side.h"

#include <algorithm>
#include <vector>

#include "field/party/player_fields.h"
#include "menus/member/chara_portrait.h"
#include "menus/base/dialog_exchange.h"
#include "menus/dialogs/scene_dialog_input_name.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// Reset loads this into idleVoiceCountdown.
constexpr int kIdleVoiceFrames = 1200;
// Frames Wait holds a step after a dialog is opened, before the next step reads that dialog's
// result.
constexpr int kStepFrames = 20;
constexpr int kNoticeSound = 61;
// Only UnitCharaGinou rows 1 to 9 are offered as classes; an answer outside that range abandons
// the creation.
constexpr int kGinouRows = 10;
// FamilyPoints is written only for a class ginou from 0 to 9.
constexpr int kFamilyLimit = 10;
// At most six status lines, three to a row, so two rows; a longer list scrolls one entry per 60
// frames.
constexpr int kStatusShown = 6, kStatusColumns = 3, kStatusStepFrames = 60;
// The link sign stands just before the name.
const std::u16string kLinkSign = u"\u221E";
// Shifts offsetX by -20 while drawing the sign in the name's text child, so the sign lands left of
// the name.
constexpr int kLinkSignShift = -20;

}  // namespace

void MenuMainSide::Reset() {
    BindContext();
    idleVoiceCountdown = kIdleVoiceFrames;
}

// One column of eight rows. Clearing creationRunning means Decide can start a creation again only
// from menu depth 0.
void MenuMainSide::Build(int list, bool resetCursor) {
    columns = 1;
    rows = 8;
    listId = list;
    for (MenuRow& row : rows32) row.Clear();
    // With shownHp zeroed, every HP gauge grows from empty after a build.
    std::fill(std::begin(shownHp), std::end(shownHp), 0);
    if (context.record) {
        context.record->cursor[kSideList][0] = 0;
        // Cursor range 0 to 31 covers all 32 roster slots; it is set before UpdatePages reads it.
        context.record->lastIndex[kSideList][0] = 31;
    }
    UpdatePages(resetCursor, 0);
    creationRunning = 0;
}

// An out-of-range cursor falls back to slot 0; for example, -1 gives 0.
int MenuMainSide::SideMemberCursor() const {
    const int c = context.record ? context.record->cursor[kSideList][0] : 0;
    return c >= 0 && c < kRosterSize ? c : 0;
}

// Stops the scene taking input while a creation dialog runs; Abandon and step 6 turn it back on.
void MenuMainSide::InputOff() const {
    if (context.record) context.record->takesInput = 0;
}

// Counts stepCountdown down one per call and returns true while frames remain, so the calling step
// returns and repeats on a later Decide.
bool MenuMainSide::Wait() {
    if (stepCountdown > 0) {
        --stepCountdown;
        return true;
    }
    return false;
}

// Status is left at 1, so the slot stays open. Every equipment slot ends at -1, and an inventory
// entry it pointed to (index 1 or more) is emptied.
void MenuMainSide::Abandon(PlayerChara& member) {
    // The first class's start items go back; the next try hands them out again.
    for (int field : {CharaField::WeaponSlot, CharaField::SecondSlot, CharaField::ThirdSlot, CharaField::FourthSlot}) {
        std::int32_t& slot = CharaInt(member, field);
        if (slot >= 1 && InInventory(slot)) {
            InventorySlot& entry = context.file->player.inventory[slot];
            entry.refine = 0;
            entry.flag = 0;
            entry.item = -1;
            entry.owner = 0;
        }
        slot = -1;
    }
    context.record->menuDepth = 0;
    context.record->takesInput = 1;
    creationRunning = 0;
}

void MenuMainSide::Decide() {
    if (!context.record || !context.file) return;
    const int slot = SideMemberCursor();
    PlayerChara& member = context.file->player.roster[slot];
    // The roster index is rewritten on each Decide, so the member always carries its own slot.
    CharaInt(member, CharaField::RosterIndex) = slot;
    const int state = CharaInt(member, CharaField::Status);
    // A creation continues past depth 0 only while creationRunning is set, so another menu's depth
    // does not drive it.
    if (state == 1 && (context.record->menuDepth == 0 || creationRunning)) {
        CreationStep(slot);
    } else if (state == kMemberStatusInUse && context.record->menuDepth == 0) {
        // Hands the scene to list 58 with the side cursor kept on this slot.
        context.record->listId = 58;
        context.record->cursor[kSideList][0] = slot;
        PlaySe(16);
        player.Refresh();
    }
}

void MenuMainSide::AddClassChoices(int except, int& offered) const {
    const ManagerGadgetData& data = *context.data;
    SceneGadgetSelecterFlex& ask = context.sceneGadget->selecterMenu;
    offered = 0;
    // Each choice's value is its row number, which CreationStep passes back to TakeClass.
    // `offered` counts the rows that survive the filters.
    for (int r = 1; r < kGinouRows; ++r) {
        const UnitCharaGinouRow& row = data.UnitCharaGinou[r];
        // A family whose class is not in the table cannot be chosen.
        if (!row.valid || !row.selectable || !data.UnitClass.Contains(row.baseClass) ||
            !data.UnitClass[row.baseClass].valid || row.baseClass == except)
            continue;
        SelecterChoice choice;
        // The label fills system message 163 with the row's family text and the class's name.
        choice.label = FormatText(player.GetSystemMessage(163),
                                  {row.GetText4(), data.UnitClass[row.baseClass].GetText3()});
        choice.value = r;
        choice.detail = row.GetText2();
        choice.decideSound = 16;
        ask.AddChoice(choice);
        ++offered;
    }
}

void MenuMainSide::TakeClass(PlayerChara& member, int ginouRow, bool main) const {
    const ManagerGadgetData& data = *context.data;
    // The row's baseClass becomes the main or sub class.
    const int classId = data.UnitCharaGinou[ginouRow].baseClass;
    const UnitClassRow& cls = data.UnitClass[classId];
    CharaInt(member, main ? CharaField::MainClass : CharaField::SubClass) = classId;
    if (main) {
        const int items[4] = {cls.startWeapon, cls.startEquip1, cls.startEquip3, cls.startEquip4};
        const int slots[4] = {CharaField::WeaponSlot, CharaField::SecondSlot, CharaField::ThirdSlot,
                              CharaField::FourthSlot};
        // Only the main class hands out start items: each nonzero item is added to the inventory
        // and the returned slot stored, while a zero item leaves the slot at -1.
        for (int k = 0; k < 4; ++k)
            CharaInt(member, slots[k]) = items[k] != 0 ? player.item.AddItem(items[k], true) : -1;
    }
    // Only the ten family records exist.
    if (cls.ginou >= 0 && cls.ginou < kFamilyLimit) FamilyPoints(member, cls.ginou) = 1;
}

void MenuMainSide::CreationStep(int slot) {
    SceneRecord& rec = *context.record;
    SceneParam& param = *context.sceneParam;
    SceneGadgetSet& gadgets = *context.sceneGadget;
    PlayerChara& member = context.file->player.roster[slot];
    const auto notice = [&](int text) { gadgets.selecterAlert.AddText(player.GetSystemMessage(text), kNoticeSound, -1); };
    // Steps: 0 confirm, 1 open the character dialog, 2 take the appearance and open name entry, 3
    // take the name, 4 main class, 5 sub class, 6 finish.
    switch (rec.menuDepth) {
        case 0: {
            const int answer = gadgets.selecterMenu.AskYesNo(rec, player, {.text = player.GetSystemMessage(159)});
            // Any answer but 1 returns before the member is touched, leaving depth 0.
            if (answer != 1) return;
            member.ResetCharacter();
            CharaInt(member, CharaField::Status) = 1;
            CharaInt(member, CharaField::Level) = 1;
            CharaInt(member, CharaField::RosterIndex) = slot;
            rec.menuDepth = 1;
            InputOff();
            creationRunning = 1;
            return;
        }
        case 1:
            // Zeroed before the dialog opens, so a dialog closed without a choice leaves 0, which
            // step 2 treats as leaving.
            ChosenAppearance(param) = 0;
            notice(160);
            param.records[TownScene::Chara].openRequest = 1;
            InputOff();
            rec.menuDepth = 2;
            stepCountdown = kStepFrames;
            return;
        case 2:
            if (Wait()) return;
            // A character dialog left without a choice ends the creation.
            if (ChosenAppearance(param) <= 0) {
                Abandon(member);
                return;
            }
            CharaInt(member, CharaField::Appearance) = ChosenAppearance(param);
            notice(161);
            // Name entry is limited to 16.
            NameEntryLimit(param) = 16;
            param.records[TownScene::InputName].openRequest = 1;
            InputOff();
            rec.menuDepth = 3;
            stepCountdown = kStepFrames;
            return;
        case 3: {
            if (Wait()) return;
            SceneDialogInputName::NameMember(context.file->player, slot, NameEntryText(param));
            InputOff();
            rec.menuDepth = 4;
            stepCountdown = kStepFrames;
            return;
        }
        case 4:
        case 5: {
            // Only step 4 waits, for name entry; step 5 follows step 4 without a dialog in
            // between.
            if (rec.menuDepth == 4 && Wait()) return;
            const bool main = rec.menuDepth == 4;
            SceneGadgetSelecterFlex& ask = gadgets.selecterMenu;
            // The selecter is rebuilt on each call while the question is open; Ask returns 0 until
            // it is answered.
            ask.Begin(1, 1, 1, 0);
            ask.AddText(player.GetSystemMessage(main ? 162 : 164), kNoticeSound, -1);
            int offered = 0;
            // For the sub class the main class is passed as `except`, so the same class cannot be
            // picked twice.
            AddClassChoices(main ? -1 : CharaInt(member, CharaField::MainClass), offered);
            // Nothing to choose: the slot stays open.
            if (offered == 0) {
                Abandon(member);
                return;
            }
            const int answer = ask.Ask(rec, 0);
            if (answer == 0) return;
            // A cancel or any value outside rows 1 to 9 abandons the creation.
            if (answer < 1 || answer >= kGinouRows) {
                Abandon(member);
                return;
            }
            TakeClass(member, answer, main);
            // Main class leads to step 5 (sub class), sub class to step 6.
            rec.menuDepth = main ? 5 : 6;
            InputOff();
            return;
        }
        case 6:
            notice(165);
            // Only now does the slot count as in use; Link -1 means no link, so no link sign is
            // drawn.
            CharaInt(member, CharaField::Status) = kMemberStatusInUse;
            CharaInt(member, CharaField::Link) = -1;
            rec.menuDepth = 0;
            rec.takesInput = 1;
            creationRunning = 0;
            player.Refresh();
            // The member's values are recalculated from the new classes and items.
            player.chara.Recalc(member, true);
            return;
        default:
            Abandon(member);
            return;
    }
}

void MenuMainSide::Draw() {
    if (!context.record || !context.graphic) return;
    ManagerGraphic& graphic = *context.graphic;
    SceneParam& param = *context.sceneParam;
    // Under a dialog the panel keeps the focus it had when the dialog opened;
    // its pages are not the dialog's, so the guide shows them only while the
    // main scene has the input.
    if (panelButton.focused && context.record->hasInput) param.controlGuide.SetPageChange(page, lastPage);
    // The slots show inside the panel picture's opaque pixels only.
    graphic.MaskFromImage(kMaskImage);
    // Drawn under the mask, so each slot is clipped to the panel picture's opaque pixels.
    for (int i = 0; i < kSlotsAPage; ++i) DrawSlot(i, page * kSlotsAPage + i);
    // The mask is turned off so the buttons placed after it are not clipped.
    KitSetMaskTest(0);
    for (int i = 0; i < kSlotsAPage; ++i) slotButtons[i].Place(&graphic, 293, -1, 0, i, true, -1, -1);
    panelButton.Place(&graphic, 297, -1, 0, 0, true, -1, -1);
}

void MenuMainSide::DrawSlot(int i, int slot) {
    if (slot < 0 || slot >= kRosterSize) return;
    ManagerGraphic& graphic = *context.graphic;
    SceneParam& param = *context.sceneParam;
    PlayerChara& m = context.file->player.roster[slot];
    const bool focused = slotButtons[i].focused != 0;
    // Status 0 is drawn grey with message 166, status 1 with message 167, and an in-use member
    // with face, gauge and statuses.
    switch (CharaInt(m, CharaField::Status)) {
        case 0:
            slotButtons[i].Place(&graphic, 321, 164, 0, i, true, -1, -1);
            DrawSlotText(i, 325, player.GetSystemMessage(166), KitMakeColor(144, 144, 144), false);
            break;
        case 1:
            graphic.DrawDesignImage(321, 0, i, -1, true, -1, -1, -1);
            DrawSlotText(i, 325, player.GetSystemMessage(167), -1, false);
            if (focused) param.upperLog.Set(player.GetSystemMessage(168));
            break;
        case kMemberStatusInUse: {
            const int hp = StatusValue(m, kStatusHp, StatusField::Current);
            // Max HP is at least 1, so the gauge division below cannot divide by zero.
            const int maxHp = std::max(1, StatusValue(m, kStatusHp, StatusField::Final));
            // shownHp eases toward current HP, with negative HP taken as 0.
            Approach(&shownHp[slot], std::max(0, hp), 5.0);
            DrawPortrait(i, m);
            const int x = graphic.PlaceChildX(323, 0, -1), y = graphic.PlaceChildY(323, i, -1);
            KitSetBlendMode(KitBlendAlpha, 100);
            KitDrawRectangle(x, y, x + kGaugeWidth, y + kGaugeHeight, KitMakeColor(0, 0, 0), 1);
            KitSetBlendMode(KitBlendAlpha, 255);
            // Zero shown HP draws a full red gauge and message 169 instead of the level, name and
            // statuses.
            if (shownHp[slot] > 0) {
                graphic.DrawDesignText({322, FormatText(u"Lv%d", {CharaInt(m, CharaField::Level)}), 0, i, -1, 1, -1, -1});
                DrawSlotText(i, 324, MemberName(m), -1, true);
                // Example: shown HP 50, max 200 gives 230*50/200 = 57 pixels white. The 64-bit
                // product keeps large HP from overflowing.
                const int width = static_cast<int>(1LL * kGaugeWidth * std::min(shownHp[slot], maxHp) / maxHp);
                KitDrawRectangle(x, y, x + width, y + kGaugeHeight, KitMakeColor(255, 255, 255), 1);
                KitDrawRectangle(x + width, y, x + kGaugeWidth, y + kGaugeHeight, KitMakeColor(244, 144, 144), 1);
                DrawStatusList(i, m);
            } else {
                KitDrawRectangle(x, y, x + kGaugeWidth, y + kGaugeHeight, KitMakeColor(255, 36, 0), 1);
                DrawSlotText(i, 325, player.GetSystemMessage(169), -1, true);
            }
            // The link sign shows only when a link is set and the current-dungeon counter is 0.
            if (LinkOf(m) != -1 && PlayerInt(context.file->player, PlayerCounter::CurrentDungeon) == 0) {
                const int savedX = graphic.offsetX;
                graphic.offsetX += kLinkSignShift;
                graphic.DrawDesignText({324, kLinkSign, 0, i, KitMakeColor(120, 220, 255), 1, -1, -1});
                graphic.offsetX = savedX;
            }
            if (focused && page == 0) param.upperLog.Set(player.GetSystemMessage(170));
            break;
        }
        default: break;
    }
    // A focused slot also shows its position button, whose own focus picks image 1204 over 1203
    // and hint 171.
    if (focused) {
        const bool own = positionButtons[i].focused != 0;
        positionButtons[i].Place(&graphic, 711, own ? 1204 : 1203, 0, i, true, -1, -1);
        if (own) param.upperLog.Set(player.GetSystemMessage(171));
    }
}

void MenuMainSide::DrawPortrait(int i, const PlayerChara& m) {
    ManagerGraphic& graphic = *context.graphic;
    const KitImageHandle portrait = graphic.GetCharaPortrait(*context.data, MemberPortraitIndex(*context.data, m));
    // No handle, or a failed or empty size query, leaves the slot without a face.
    if (portrait <= 0) return;
    int w = 0, h = 0;
    if (KitQueryImageSize(portrait, &w, &h) != 0 || w <= 0 || h <= 0) return;
    // The square at the portrait's left holds the face: it stands at the slot's right end.
    const int side = std::min(w, h);
    const int right = graphic.PlaceChildX(321, 0, -1) + kFaceRight, top = graphic.PlaceChildY(321, i, -1) + kFaceTop;
    KitSetBlendMode(KitBlendAlpha, 255);
    KitDrawImagePartStretched(right - kFaceSide, top, right, top + kFaceSide, 0, 0, side, side, portrait, 1);
}

// A slot's caption or name: left of the position button, which a focused slot
// shows just left of the face, level with its top, and left of the face where
// the slot has one; in a smaller font where the room is short.
void MenuMainSide::DrawSlotText(int i, int child, const std::u16string& text, KitColor colour, bool face) {
    ManagerGraphic& graphic = *context.graphic;
    const int slotX = graphic.PlaceChildX(321, 0, -1), slotY = graphic.PlaceChildY(321, i, -1);
    int right = graphic.PlaceChildX(711, 0, -1);
    // With a face, the text also stops where the face begins, at slotX + 220.
    if (face) right = std::min(right, slotX + kFaceRight - kFaceSide);
    right -= kTextGap;
    const int textX = graphic.PlaceChildX(child, 0, -1);
    // Clips the text to the slot's left edge and height, up to the computed right limit.
    KitSetTextBox(slotX + graphic.offsetX, slotY + graphic.offsetY, right - slotX,
                  context.data->Image[context.data->DesignScreenChild[321].image].height);
    TextPlacement placement{child, text, 0, i, colour, 1, -1, -1};
    // The font must fit the width from the text child's own x to that limit.
    placement.font = graphic.FittingFont(kSlotFonts, text, right - textX);
    graphic.DrawDesignText(placement);
    ManagerGraphic::EndTextBox();
}

std::vector<int> MenuMainSide::ActiveStatuses(PlayerChara& m) const {
    const ManagerGadgetData& data = *context.data;
    std::vector<int> active;
    // Each of the 100 statuses owns four counter bytes starting at 4*s.
    for (int s = 0; s < 100; ++s) {
        if (StatusTurns(m, s) == 0) continue;
        if (!data.UnitStatusChange[s].valid) {
            // A status the table does not know is over.
            std::fill_n(m.counters + 4 * s, 4, std::uint8_t{0});
            continue;
        }
        active.push_back(s);
    }
    return active;
}

void MenuMainSide::DrawStatusList(int i, PlayerChara& m) {
    ManagerGraphic& graphic = *context.graphic;
    const std::vector<int> active = ActiveStatuses(m);
    if (active.empty()) return;
    const int n = static_cast<int>(active.size());
    // More than six: a window of six moves on one every 60 frames.
    const int start = n > kStatusShown ? (graphic.longAnimationCounter / kStatusStepFrames) % n : 0;
    const int savedY = graphic.offsetY;
    // The status lines follow their slot down by the slot row's own step.
    graphic.offsetY += graphic.PlaceChildY(321, i, -1) - graphic.PlaceChildY(321, 0, -1);
    for (int j = 0; j < std::min(n, kStatusShown); ++j) {
        const UnitStatusChangeRow& row = context.data->UnitStatusChange[active[(start + j) % n]];
        // Kind 1 is drawn amber, kind 2 cyan, any other white.
        const KitColor colour = row.kind == 1   ? KitMakeColor(255, 200, 55)
                                : row.kind == 2 ? KitMakeColor(55, 255, 255)
                                                : KitMakeColor(255, 255, 255);
        // j % 3 is the column and j / 3 the row.
        graphic.DrawDesignText({726, row.GetText5(), j % kStatusColumns, j / kStatusColumns, colour, 1, -1, -1});
    }
    graphic.offsetY = savedY;
}
