// The values the town hands its member dialogs before opening them and reads
// back after they close, kept in the scene parameters' handover record.
#pragma once

#include "field/player_fields.h"
#include "framework/game_context.h"
#include "framework/manager_file.h"
#include "framework/scene_param.h"

// Roster index of the member the town's dialogs work on.
inline int& SelectedMember(SceneParam& p) { return p.handover.values[0]; }
// The UnitChara id picked in the character dialog.
inline int& ChosenAppearance(SceneParam& p) { return p.handover.values[1]; }
// The class whose family page the skill tree opens on.
inline int& SkillDialogClass(SceneParam& p) { return p.handover.values[2]; }
// The skill picked in the skill action dialog: -1 cancelled, 0 none.
inline int& ChosenActionSkill(SceneParam& p) { return p.handover.sixth[0]; }

// The selected member; null when the value is outside the roster.
inline PlayerChara* SelectedChara(const GameContext& c) {
    if (c.sceneParam == nullptr || c.file == nullptr) return nullptr;
    const int r = SelectedMember(*c.sceneParam);
    return r >= 0 && r < kRosterSize ? &c.file->player.roster[r] : nullptr;
}
