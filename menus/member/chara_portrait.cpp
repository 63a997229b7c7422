/*
 * Finds a member's portrait index by looking up its appearance in UnitChara and taking that row's
 * EventChara picture.
 */
#include "menus/member/chara_portrait.h"

#include "field/party/player_fields.h"
#include "tables/manager_gadget_data.h"

int MemberPortraitIndex(const ManagerGadgetData& data, const PlayerChara& member) {
    const int eventChara = data.UnitChara[CharaInt(member, CharaField::Appearance)].eventChara;
    return data.EventChara[eventChara].picture;
}
