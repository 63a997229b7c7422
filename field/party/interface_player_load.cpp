// The one pass a slot goes through after it was read: every reader trusts
// the ranges this pass sets, so a field added later belongs here too.
#include <algorithm>
#include <cstdint>

#include "field/party/interface_player.h"
#include "field/party/player_fields.h"
#include "tables/manager_gadget_data.h"

namespace {

// The portrait step clamps y to this band; x has no bound in play, so a
// loaded x only has to stay far from where the layout sum could overflow.
constexpr int kPortraitTop = -120, kPortraitBottom = 720;
constexpr int kPortraitReach = 1000000;

// An id of a table of `size` rows, or the fallback when it names none.
std::int32_t IdOr(std::int32_t id, int size, std::int32_t fallback) {
    return id >= 0 && id < size ? id : fallback;
}

void ClampMember(PlayerChara& m, const ManagerGadgetData& data) {
    for (int s = 0; s < kSkillCount; ++s) {
        const int top = s == 0 ? 0 : std::max(1, static_cast<int>(data.UnitSkill[s].maxLevel));
        m.skills[s].value = std::clamp(m.skills[s].value, 0, top);
    }
    for (int slot : kEquipSlots) CharaInt(m, slot) = InInventory(CharaInt(m, slot)) ? CharaInt(m, slot) : -1;
    CharaInt(m, CharaField::Link) = LinkOf(m);
    for (int a = 0; a < 3; ++a) {
        std::int32_t& action = CharaInt(m, CharaField::ActionSlot + a);
        action = IdOr(action, kSkillCount, 0);
    }
    // The rules compute a level past the cap as the cap (and raise one below 1):
    // the level shown is then the one they use.
    std::int32_t& level = CharaInt(m, CharaField::Level);
    level = std::min(level, kMemberLevelCap);
    std::int32_t& status = CharaInt(m, CharaField::Status);
    status = std::clamp(status, 0, kMemberStatusInUse);
    CharaInt(m, CharaField::Appearance) = IdOr(CharaInt(m, CharaField::Appearance), data.UnitChara.size(), 0);
    CharaInt(m, CharaField::MainClass) = IdOr(CharaInt(m, CharaField::MainClass), data.UnitClass.size(), 0);
    CharaInt(m, CharaField::SubClass) = IdOr(CharaInt(m, CharaField::SubClass), data.UnitClass.size(), 0);
    std::int32_t& x = CharaInt(m, CharaField::PortraitX);
    x = std::clamp(x, -kPortraitReach, kPortraitReach);
    std::int32_t& y = CharaInt(m, CharaField::PortraitY);
    y = std::clamp(y, kPortraitTop, kPortraitBottom);
    m.name[std::size(m.name) - 1] = 0;
}

}  // namespace

void InterfacePlayer::ClampLoadedBlock() {
    const ManagerGadgetData& data = *context.data;
    Player& block = PlayerBlock();
    for (PlayerChara& m : block.roster) ClampMember(m, data);
    ClampMember(block.spare, data);
    for (InventorySlot& entry : block.inventory) {
        entry.item = IdOr(entry.item, data.UnitItem.size(), -1);
        entry.owner = IdOr(entry.owner, kRosterSize, -1);
    }
    std::int32_t& dungeon = PlayerInt(block, PlayerCounter::CurrentDungeon);
    // A dungeon without its row (or past the table) has no floor to stand
    // on: such a slot goes to the town.
    if (!data.StageDungeon[dungeon].valid) dungeon = 0;
    std::int32_t& floor = PlayerInt(block, PlayerCounter::CurrentFloor);
    floor = std::max(0, floor);
    std::int32_t& place = PlayerInt(block, PlayerCounter::CurrentTownPlace);
    place = IdOr(place, data.TownPlace.size(), 1);
    std::int32_t& funds = PlayerInt(block, PlayerCounter::Funds);
    funds = std::clamp(funds, 0, kFundsCap);
    std::int32_t& debt = PlayerInt(block, PlayerCounter::Debt);
    debt = std::max(0, debt);
    for (MaterialRecord& material : block.materials) {
        material.tripCount = std::clamp(material.tripCount, 0, kCarriedMaterialCap);
        material.storedCount = std::max(0, material.storedCount);
        material.totalGathered = std::max(0, material.totalGathered);
    }
    ClampFundRecords();
    block.playerName()[Player::kPlayerNameUnits - 1] = 0;
}
