// The small member portraits of the town's member dialogs, loaded once per
// index, failures included, through the kit's checked picture loading.
#pragma once

#include "kit/kit.h"

class ManagerGadgetData;
struct PlayerChara;

// -1 for an index outside 0..499 or a picture that could not be loaded.
KitImageHandle CharaPortrait(const ManagerGadgetData& data, int portraitIndex);
// Forgets the portraits loaded, as a new process starts: their handles died
// with the kit's shut-down.
void ForgetCharaPortraits();
// The portrait index of a member: the picture of its appearance's speaker row.
int MemberPortraitIndex(const ManagerGadgetData& data, const PlayerChara& member);
