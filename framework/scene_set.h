// The 32 scenes in their fixed order, bound to the managers, run once a frame.
#pragma once

#include <array>

#include "field/party/interface_player.h"
#include "field/main/scene_main.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "menus/covers/scene_cover_dungeon_result.h"
#include "menus/covers/scene_cover_game_over.h"
#include "menus/covers/scene_cover_staff_roll.h"
#include "menus/covers/scene_cover_title.h"
#include "menus/member/scene_dialog_chara.h"
#include "menus/member/scene_dialog_class.h"
#include "menus/dialogs/scene_dialog_dungeon_map.h"
#include "menus/dialogs/scene_dialog_file.h"
#include "menus/dialogs/scene_dialog_history.h"
#include "menus/dialogs/scene_dialog_input_name.h"
#include "menus/dialogs/scene_dialog_library.h"
#include "menus/dialogs/scene_dialog_lv_up.h"
#include "menus/dialogs/scene_dialog_option.h"
#include "menus/member/scene_dialog_position.h"
#include "menus/dialogs/scene_dialog_selecter_flex.h"
#include "menus/member/scene_dialog_skill.h"
#include "menus/member/scene_dialog_skill_action.h"
#include "menus/member/scene_dialog_tactics.h"
#include "menus/title/scene_start.h"
#include "menus/title/scene_title.h"
#include "menus/overlays/scene_upper_common_direct.h"
#include "menus/overlays/scene_upper_control.h"
#include "menus/overlays/scene_upper_log.h"
#include "scenario/interface_event_selecter.h"
#include "scenario/scene_message.h"
#include "scenario/scene_message_log.h"

class GadgetSet;
class ManagerEvent;
class ManagerGraphic;
class SoundSet;
class ManagerFile;
class ManagerGadgetData;

namespace SceneId {
enum : int {
    EventChoice = 1, FileLoad = 2, Option = 3, Title = 4, FileSave = 5, UpperControl = 6, Memo = 8,
    Start = 10, Message = 13, LvUp = 19, StaffRoll = 20, History = 22, MessageLog = 23, MenuChoice = 24,
    DungeonResult = 26, Main = 29, SkillAction = 31, Alert = 55, GameOver = 57, DungeonFloor = 61,
    DungeonMap = 62, UpperCommonDirect = 67, LibraryEnemy = 68, LibraryItem = 69, UpperLog = 74,
    Chara = 75, InputName = 76, Class = 77, Skill = 78, BattleTitle = 79, Tactics = 80, Position = 81,
};
}

inline constexpr int SceneIdTitle = SceneId::Title;
inline constexpr int SceneCount = 32;

class SceneSet {
public:
    // The title's picture sheet, loaded whenever the title opens.
    static constexpr int kTitleSheet = 4;

    SceneSet();
    SceneSet(const SceneSet&) = delete;
    SceneSet& operator=(const SceneSet&) = delete;

    // Start-up step "Scene": binds every scene and gadget, then resets.
    void Setup(GadgetSet* gadget, ManagerEvent* event, ManagerGraphic* graphic, SoundSet* sound,
               ManagerFile* file, ManagerGadgetData* data);
    // Start-up and restart step "Scene": every record reset, the title opened.
    void Reset();
    // Escape, held down or not, once a frame before the frame runs: on the
    // title it restarts at once; in a game it asks first, on "No".
    void EscapeKey(bool down);
    // The scene system's part of one frame.
    void Frame();
    void PumpEventQueue();
    // The sounds the title's dialogs open with (its questions, its load
    // dialog), loaded under the logo: not on the frame that opens one and
    // blurs its backdrop.
    void ReadyDialogSounds();
    // The standing pictures the queued lines will load, decoded ahead.
    void DecodeSpeakersAhead();
    void RunScenes();
    bool UpdateScenes();
    void DrawScenes();
    // The position of the top scene whose backdrop hides the scenes under it
    // this frame, when neither it nor those read the screen; else 0.
    int CoveringPosition() const;
    static int CoveringPosition(const std::array<SceneBase*, SceneCount>& order);
    // Tells each scene whether the frame on the screen holds what it or a
    // scene above it in this frame's order drew, the overlays aside while
    // the kit can leave them out of it.
    void NoteWhatTheScreenHolds(const std::array<SceneBase*, SceneCount>& order);
    void KeepOverlaysOpen();
    // The three always-open overlays.
    std::array<SceneBase*, 3> Overlays();

    // Position 1 (drawn first, updated last) .. position 32.
    SceneBase* ScenesInDrawOrder(int position) const { return order_[static_cast<std::size_t>(position - 1)]; }
    static int SceneIdAt(int position);

    // The scenes, top (position 32) first, constructed in this order.
    SceneUpperCommonDirect upperCommonDirect;
    SceneCoverDungeonResult coverDungeonResult;
    SceneCoverGameOver coverGameOver;
    SceneCoverBattleTitle coverBattleTitle;
    SceneCoverDungeonFloor coverDungeonFloor;
    SceneCoverStaffRoll coverStaffRoll;
    SceneUpperControl upperControl;
    SceneUpperLog upperLog;
    SceneMessageLog messageLog;
    SceneMessage message;
    SceneDialogSelecterFlex dialogEventChoice;
    SceneDialogHistory dialogHistory;
    SceneDialogSelecterFlex dialogAlert;
    SceneDialogSelecterFlex dialogMenuChoice;
    SceneDialogOption dialogOption;
    SceneDialogMemo dialogMemo;
    SceneDialogSkill dialogSkill;
    SceneDialogClass dialogClass;
    SceneDialogLvUp dialogLvUp;
    SceneDialogPosition dialogPosition;
    SceneDialogSkillAction dialogSkillAction;
    SceneDialogInputName dialogInputName;
    SceneDialogDungeonMap dialogDungeonMap;
    SceneDialogChara dialogChara;
    SceneDialogLibraryItem dialogLibraryItem;
    SceneDialogLibraryEnemy dialogLibraryEnemy;
    SceneDialogTactics dialogTactics;
    SceneDialogFile dialogFileSave;
    SceneDialogFile dialogFileLoad;
    SceneStart start;
    SceneMain main;
    SceneTitle title;

    GadgetSet* gadget = nullptr;
    ManagerEvent* event = nullptr;
    ManagerGraphic* graphic = nullptr;
    SoundSet* sound = nullptr;
    ManagerFile* file = nullptr;
    ManagerGadgetData* data = nullptr;
    SceneGadgetSet sceneGadget;
    SceneParam param;
    InterfacePlayer player;
    InterfaceEventSelecter eventSelecter;

    // The question that stands between Escape and the game's progress.
    static constexpr int kLeaveGameText = 400;

private:
    void AskToLeave();
    // True from Escape until its question has faded out.
    bool LeaveQuestionOnTop();
    // The scenes of this frame, bottom first: the fixed order, but with
    // Escape's question lifted over the rest while it stands.
    std::array<SceneBase*, SceneCount> FrameOrder();

    std::array<SceneBase*, SceneCount> order_{};
    bool escapeHeld_ = false;
    bool askingToLeave_ = false;
    bool leaveOnTop_ = false;
    SceneRecord leaveAsker_{};
};
