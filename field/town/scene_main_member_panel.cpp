// The member panel of the town (list 58): renaming, equipment, classes,
// skills and skill actions, the member menu (remake, portrait, roster moves)
// and the wheel on the abilities. Each step runs on a replayed Decide.
#include <algorithm>
#include <string>

#include "field/party/player_fields.h"
#include "field/main/scene_main.h"
#include "menus/base/dialog_exchange.h"
#include "menus/dialogs/scene_dialog_input_name.h"
#include "framework/gadget_controller.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "kit/kit.h"

namespace {

// This is the number of replayed Decides a step waits after requesting a dialog before it reads
// the result. The countdown is tested before it is lowered, so the result is read on the 21st call
// after the opening one.
constexpr int kStepFrames = 20;
// The member menu's chosen entry is kept in cursor row 58, column 1, between replayed Decides.
constexpr int kMemberMenu = 58;

// Members whose Mirror field is 1 are refused class changes, skill-action changes and the skills
// dialog.
bool Mirrors(const PlayerChara& u) { return CharaInt(u, CharaField::Mirror) == 1; }

// A dialog counts as pending from its open request until it closes, so its absence after opening
// means it was closed.
bool DialogPending(const SceneParam& param, int scene) {
    return param.records[scene].isOpen || param.records[scene].openRequest;
}

}  // namespace

// One call advances one step of the action whose button is focused, with record->menuDepth as the
// step. The first focused group in the order below handles the call and returns. The done lambda
// ends any action by returning depth to 0 and input to the scene. Nothing happens when the side
// cursor is off the roster or points at a member not in use.
void SceneMain::MemberPanelDecide() {
    const int ui = SideMemberCursor();
    if (ui < 0 || ui >= kRosterSize) return;
    PlayerChara& u = file->player.roster[ui];
    if (CharaInt(u, CharaField::Status) != kMemberStatusInUse) return;
    int& depth = record->menuDepth;
    const auto done = [this, &depth] {
        depth = 0;
        record->takesInput = 1;
    };

    // 1. Rename.
    if (toolButtons[5].focused) {
        if (depth == 0) {
            // AskYesNo gives 0 while the question is unanswered and 1 for yes. Any other answer
            // leaves depth at 0, so the rename never starts.
            const int answer = AskYesNo(316);
            if (answer == 1) {
                depth = 1;
                record->takesInput = 0;
            }
        } else if (depth == 1) {
            // The name limit of 16 is set before the dialog is requested; the dialog opens later
            // from the request flag.
            Alert(161);
            NameEntryLimit(*param) = 16;
            OpenScene(TownScene::InputName);
            record->takesInput = 0;
            depth = 2;
            dialogCountdown = kStepFrames;
        } else if (dialogCountdown < 1) {
            const std::u16string& name = NameEntryText(*param);
            // An empty name leaves the member's name unchanged.
            if (!name.empty()) SceneDialogInputName::NameMember(file->player, ui, name);
            done();
        } else {
            --dialogCountdown;
        }
        return;
    }
    // 2. Equipment: the item list opens on the member's slot.
    for (int j = 0; j < 4; ++j) {
        if (!equipmentButtons[j].focused) continue;
        // Only depth 0 does work here. Setting the town command to 1 makes TownDecide send later
        // Decides to the item list. TownTick then rebuilds that list whenever the side cursor
        // moves to another member in use.
        if (depth == 0) {
            // Indexed by the focused equipment button, so button j opens the list on the member's
            // slot j.
            static constexpr int kSlotCategories[4] = {
                MenuMainItemList::kCategoryWeapon, MenuMainItemList::kCategorySecond,
                MenuMainItemList::kCategoryThird, MenuMainItemList::kCategoryFourth};
            depth = 1;
            sound->se.Play(16, 1.0);
            itemList.slideOffset = -1200;
            SelectedMember(*param) = ui;
            TownCommand() = 1;
            itemList.category = kSlotCategories[j];
            itemList.Build(MenuMainItemList::kEquipList, true);
        }
        return;
    }
    // 3. Class.
    if (classButtons[0].focused || classButtons[1].focused) {
        if (depth == 0) {
            if (Mirrors(u)) {
                Alert(317);
                return;
            }
            if (AskYesNo(318) != 1) return;
            depth = 1;
            record->takesInput = 0;
            SelectedMember(*param) = ui;
            // Every skill flag is cleared as soon as the change is confirmed, before the class
            // dialog opens.
            for (PlayerCharaSkill& s : u.skills) s.flag = 0;
        } else if (depth == 1) {
            Alert(319);
            OpenScene(TownScene::Class);
            record->takesInput = 0;
            depth = 2;
            dialogCountdown = kStepFrames;
        } else if (dialogCountdown < 1) {
            // This step ends after the countdown alone, with a refresh of the player rules.
            Alert(320);
            player.Refresh();
            done();
        } else {
            --dialogCountdown;
        }
        return;
    }
    // 4. Skill actions.
    for (int p = 0; p < 3; ++p) {
        if (!skillActionButtons[p].focused) continue;
        if (depth == 0) {
            if (Mirrors(u)) {
                Alert(317);
                return;
            }
            SelectedMember(*param) = ui;
            record->takesInput = 0;
            OpenScene(TownScene::SkillAction);
            depth = 1;
            // -1 marks that no choice has been made yet, so a later Decide can tell a chosen skill
            // from one still waiting.
            ChosenActionSkill(*param) = -1;
            return;
        }
        const int chosen = ChosenActionSkill(*param);
        if (chosen != -1) {
            // A skill sits in at most one of the three slots: slots {5, 0, 7} with skill 5 chosen
            // for slot 2 become {0, 0, 5}.
            for (int k = 0; k < 3; ++k)
                if (k != p && CharaInt(u, CharaField::ActionSlot + k) == chosen) CharaInt(u, CharaField::ActionSlot + k) = 0;
            CharaInt(u, CharaField::ActionSlot + p) = chosen;
            done();
        } else if (!DialogPending(*param, TownScene::SkillAction)) {
            // Cancelled: the slot stays as it was.
            done();
        }
        return;
    }
    // 5. Skills.
    if (actionButtons[1].focused) {
        // The skills dialog takes a single step and depth stays at 0. A mirroring member gets only
        // the alert, at any depth.
        if (Mirrors(u)) {
            Alert(321);
        } else if (depth == 0) {
            SelectedMember(*param) = ui;
            SkillDialogClass(*param) = CharaInt(u, CharaField::MainClass);
            OpenScene(TownScene::Skill);
        }
        return;
    }
    // 6. The member menu.
    if (actionButtons[0].focused) {
        // Depth 1 is reached on one Decide, and the choices are built on the next.
        if (depth == 0) {
            depth = 1;
            record->takesInput = 0;
        } else if (depth == 1) {
            SceneGadgetSelecterFlex& ask = sceneGadget->selecterMenu;
            ask.Begin(1, 1, 1, 1);
            const auto add = [&](int text, int value) {
                ask.AddChoice(SelecterChoice{player.GetSystemMessage(text), value, u"", 0, 0, 16, -1});
            };
            add(322, 1);
            add(323, 2);
            add(324, 3);
            // Choices 4 and 6 need a slot above this one; choice 5 needs a next slot whose status
            // is not 0.
            if (ui > 0) add(325, 4);
            if (ui < kRosterSize - 1 && CharaInt(file->player.roster[ui + 1], CharaField::Status) != 0) add(326, 5);
            if (ui > 0) add(327, 6);
            // Ask returns 0 while waiting. Answers outside 1..6, such as a cancel, end the menu.
            const int answer = ask.Ask(*record, 0);
            if (answer == 0) return;
            if (answer >= 1 && answer <= 6) {
                record->cursor[kMemberMenu][1] = answer;
                depth = 2;
                record->takesInput = 0;
            } else {
                done();
            }
        } else {
            MemberMenuStep(u, ui);
        }
        return;
    }
}

// Carries out the member-menu choice stored in cursor row 58. The remake runs over depths 2 to 4
// and returns on its own. Every other choice finishes in one call, handing input back and
// resetting depth at the end.
void SceneMain::MemberMenuStep(PlayerChara& u, int ui) {
    int& depth = record->menuDepth;
    switch (record->cursor[kMemberMenu][1]) {
        case 1:   // remake
            if (depth == 2) {
                const int answer = AskYesNo(328);
                if (answer == 0) return;
                if (answer == 1) {
                    depth = 3;
                    record->takesInput = 0;
                    SelectedMember(*param) = ui;
                    // Its own look is free to be chosen again.
                    std::int32_t& look = CharaInt(u, CharaField::Appearance);
                    // The old look is kept in remakeLook so it can be restored when no new look is
                    // chosen.
                    remakeLook = look;
                    look = 0;
                } else {
                    depth = 0;
                    record->takesInput = 1;
                }
            } else if (depth == 3) {
                Alert(160);
                ChosenAppearance(*param) = 0;
                OpenScene(TownScene::Chara);
                record->takesInput = 0;
                depth = 4;
                dialogCountdown = kStepFrames;
            } else if (dialogCountdown > 0) {
                --dialogCountdown;
            } else {
                // The dialog closes with nothing chosen only when no look was
                // free: the member then keeps its look and level.
                if (ChosenAppearance(*param) > 0) {
                    CharaInt(u, CharaField::Appearance) = ChosenAppearance(*param);
                    std::int32_t& level = CharaInt(u, CharaField::Level);
                    // The level drops by a fifth, truncated and never below 1: level 25 becomes
                    // 20, and level 1 gives 0.8, read as 0 and raised to 1.
                    level = std::max(1, static_cast<int>(level * 0.8));
                } else {
                    CharaInt(u, CharaField::Appearance) = remakeLook;
                }
                depth = 0;
                record->takesInput = 1;
                player.Refresh();
            }
            return;
        case 2:
            Alert(329);
            // The mode is only switched on here.
            PortraitAdjustMode = true;
            break;
        case 3:
            CharaInt(u, CharaField::PortraitX) = 0;
            CharaInt(u, CharaField::PortraitY) = 0;
            Alert(330);
            break;
        case 4:
        case 5:
        case 6: {
            const int choice = record->cursor[kMemberMenu][1];
            // Choice 4 swaps with the slot above, 5 with the slot below and 6 with slot 0. For ui
            // 3 the targets are 2, 4 and 0.
            const int t = choice == 4 ? ui - 1 : choice == 5 ? ui + 1 : 0;
            player.SwapChara(t, ui);
            player.Refresh();
            Alert(331);
            // The side cursor follows the moved member to its new slot.
            if (t >= 0 && t < kRosterSize) SideMemberCursor() = t;
            break;
        }
        default: break;
    }
    record->takesInput = 1;
    depth = 0;
}

// Returns true when a focused ability button takes the wheel, even when nothing changes, so
// TownWheel neither pages nor turns a list. One notch moves one point, or ten with either Shift
// key held.
bool SceneMain::MemberPanelWheel(int code) {
    const int ui = SideMemberCursor();
    if (ui < 0 || ui >= kRosterSize) return false;
    PlayerChara& u = file->player.roster[ui];
    if (CharaInt(u, CharaField::Status) != kMemberStatusInUse) return false;
    for (UIButton& b : abilityButtons) {
        if (!b.focused) continue;
        const int rec = b.userValue;
        // The free-points row itself and out-of-range rows swallow the wheel without a change.
        if (rec == kStatusFreePoints || rec < 0 || rec >= kStatusCount) return true;
        sound->se.Play(16, 1.0);
        int step = code == InputCode::WheelUp ? 1 : -1;
        if (KitIsKeyDown(KitKey::LShift) || KitIsKeyDown(KitKey::RShift)) step *= 10;
        const int free = StatusValue(u, kStatusFreePoints, StatusField::Invested);
        // Raising is limited to the free points: 4 free with Shift held raises by 4, not 10.
        if (step > 0 && step > free) step = free;
        if (code == InputCode::WheelUp && free < 1) {
            Alert(332);
            return true;
        }
        std::int32_t& invested = StatusValue(u, rec, StatusField::Invested);
        // Lowering stops at 0 invested.
        invested = std::max(0, Saturate(1LL * invested + step));
        player.Refresh();
        return true;
    }
    return false;
}
