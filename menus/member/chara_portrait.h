// Which small portrait stands for a member in the town's member dialogs
// (ManagerGraphic::GetCharaPortrait loads it).
#pragma once

class ManagerGadgetData;
struct PlayerChara;

// The portrait index of a member: the picture of its appearance's speaker row.
int MemberPortraitIndex(const ManagerGadgetData& data, const PlayerChara& member);
