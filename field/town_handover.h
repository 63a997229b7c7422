// The values the town hands its member dialogs before opening them and reads
// back after they close, kept in the scene parameters' handover record.
#pragma once

#include <string>

#include "framework/scene_param.h"

// Roster index of the member the town's dialogs work on.
inline int& SelectedMember(SceneParam& p) { return p.handover.values[0]; }
// The UnitChara id picked in the character dialog (0: none picked).
inline int& ChosenAppearance(SceneParam& p) { return p.handover.values[1]; }
// The class whose family page the skill tree opens on.
inline int& SkillDialogClass(SceneParam& p) { return p.handover.values[2]; }
// The skill picked in the skill action dialog: -1 cancelled, 0 none.
inline int& ChosenActionSkill(SceneParam& p) { return p.handover.sixth[0]; }
// The name typed in the name input, and its limit.
inline std::u16string& NameEntryText(SceneParam& p) { return p.handover.text; }
inline int& NameEntryLimit(SceneParam& p) { return p.handover.sixth[1]; }

// Scene ids the town opens.
namespace TownScene {
inline constexpr int Load = 2, Option = 3, Save = 5, Memo = 8, History = 22, SkillAction = 31, LibraryEnemy = 68,
                     LibraryItem = 69, Chara = 75, InputName = 76, Class = 77, Skill = 78, Tactics = 80,
                     Position = 81;
}

// Flags of the game block the town reads.
namespace TownFlag {
inline constexpr int EventRunning = 180;      // 195,004
inline constexpr int RecruitTried = 182;      // 195,006
inline constexpr int ResultCoverShowing = 185;   // 195,009
}
