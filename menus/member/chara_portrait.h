// The small member portraits of the town's member dialogs, loaded once per
// index, failures included, through the kit's checked picture loading
// (ManagerGraphic::GetCharaPortrait).
#pragma once

#include "framework/manager_graphic.h"
#include "kit/kit.h"

class ManagerGadgetData;
struct PlayerChara;

// Forgets the portraits loaded, as a new process starts: their handles died
// with the kit's shut-down.
void ForgetCharaPortraits();
// The portrait index of a member: the picture of its appearance's speaker row.
int MemberPortraitIndex(const ManagerGadgetData& data, const PlayerChara& member);
