// The values the town and the side menu hand their dialogs before opening
// them and read back after they close, kept in the scene parameters'
// handover record; with the scene ids they open and the game-block flags
// they read.
#pragma once

#include <string>

#include "field/party/player_fields.h"
#include "framework/game_context.h"
#include "framework/manager_file.h"
#include "framework/scene_param.h"

// Roster index of the member the dialogs work on.
inline int& SelectedMember(SceneParam& p) { return p.handover.values[0]; }
// The UnitChara id picked in the character dialog (0: none picked).
inline int& ChosenAppearance(SceneParam& p) { return p.handover.values[1]; }
// The class whose family page the skill tree opens on.
inline int& SkillDialogClass(SceneParam& p) { return p.handover.values[2]; }
// The skill picked in the skill action dialog: -1 cancelled, 0 none.
inline int& ChosenActionSkill(SceneParam& p) { return p.handover.sixth[0]; }
// The name confirmed in the name input, and the length its caller allows.
inline std::u16string& NameEntryText(SceneParam& p) { return p.handover.text; }
inline int& NameEntryLimit(SceneParam& p) { return p.handover.fourth; }

// The selected member; null when the value is outside the roster.
inline PlayerChara* SelectedChara(const GameContext& c) {
    if (c.sceneParam == nullptr || c.file == nullptr) return nullptr;
    const int r = SelectedMember(*c.sceneParam);
    return r >= 0 && r < kRosterSize ? &c.file->player.roster[r] : nullptr;
}

// Scene ids the town opens.
namespace TownScene {
inline constexpr int Load = 2, Option = 3, Save = 5, Memo = 8, History = 22, SkillAction = 31, LibraryEnemy = 68,
                     LibraryItem = 69, Chara = 75, InputName = 76, Class = 77, Skill = 78, Tactics = 80,
                     Position = 81;
}

// Flags of the game block the town reads.
namespace TownFlag {
inline constexpr int EventRunning = 180;         // 195,004
inline constexpr int RecruitTried = 182;         // 195,006
inline constexpr int ResultCoverShowing = 185;   // 195,009
}
