/*
 * Gives the party, item, skill and map rule objects shared access to the file's player block,
 * roster cache and range-checked roster members.
 */
#include "field/party/interface_unit_base.h"

#include "field/party/player_fields.h"
#include "framework/manager_file.h"

Player& InterfaceUnitBase::PlayerBlock() const { return context.file->player; }

RosterCache& InterfaceUnitBase::Cache() const { return context.file->rosterCache; }

PlayerChara* InterfaceUnitBase::Member(int r) const {
    return r >= 0 && r < kRosterSize ? &context.file->player.roster[r] : nullptr;
}
