/*
 * Derives skill figures from the UnitSkill table and members' skill levels: values and power rates
 * by level, whether a member may learn or keep a skill, and passive bonuses. BuildPassiveTables
 * fills the roster cache with each member's best value per passive, and the enemy kinds' values
 * once. PassiveValue, AddPassiveStats, AddPassiveKindBonus and MaxPartyPassive only read those
 * tables, so they see the values as of the last build. FormatSkillEffect combines the value, rate
 * and level-scaled figures into a skill's effect line.
 */
#include "field/party/interface_unit_skill.h"

#include <algorithm>
#include <array>

#include "field/party/player_fields.h"
#include "field/party/roster_cache.h"
#include "framework/manager_file.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

constexpr int kPassiveRows = 200;   // UnitSkillPassive rows 1..199

// Passive id 0 means the skill gives no passive.
bool IsPassive(int p) { return p >= 1 && p < kPassiveRows; }

}  // namespace

void InterfaceUnitSkill::Reset() {
    navigation.SetContext(context);
    navigation.Reset();
}

int InterfaceUnitSkill::GetSkillValue(int skill, const PlayerChara* member) const {
    const UnitSkillRow& row = context.data->UnitSkill[skill];
    // The value moves linearly from valueMin at level 0 to valueMax at the top level. For example,
    // min 10, max 30, top level 4 and level 2 gives 20. A level above the top goes past valueMax.
    if (member == nullptr) return (row.valueMin + row.valueMax) / 2;
    // A row without a maximum level counts as one level deep.
    const double maxLevel = std::max(1, static_cast<int>(row.maxLevel));
    const double level = SkillLevel(*member, skill);
    return TruncSaturate(level / maxLevel * (static_cast<double>(row.valueMax) - row.valueMin) + row.valueMin);
}

double InterfaceUnitSkill::CalcSkillRate(int skill, int rosterIndex) const {
    const UnitSkillRow& row = context.data->UnitSkill[skill];
    const PlayerChara* member = Member(rosterIndex);
    // Without a member, power is halved with integer division. For example, power 50 and grade 2
    // gives 1.25 × 1.05 = 1.3125.
    if (member == nullptr) return (row.power / 2 + 100) / 100.0 * (row.grade * 0.025 + 1);
    double f = 1;
    // A top level below 2 counts as fully levelled, which doubles the factor. For example, level 3
    // of 6, power 50 and grade 2 gives 1.5 × 1.5 × 1.1 = 2.475.
    if (row.maxLevel >= 2) f = static_cast<double>(SkillLevel(*member, skill)) / row.maxLevel;
    return (row.power + 100.0) / 100.0 * (f + 1) * (row.grade * 0.05 + 1);
}

bool InterfaceUnitSkill::CanLearnSkill(int rosterIndex, int skill) const {
    const PlayerChara* member = Member(rosterIndex);
    return member != nullptr && CanLearnSkill(*member, skill);
}

bool InterfaceUnitSkill::CanLearnSkill(const PlayerChara& member, int skill) const {
    const ManagerGadgetData& data = *context.data;
    const UnitSkillRow& row = data.UnitSkill[skill];
    const int needs[3][2] = {{row.prerequisite1, row.prerequisiteLevel1},
                             {row.prerequisite2, row.prerequisiteLevel2},
                             {row.prerequisite3, row.prerequisiteLevel3}};
    // A prerequisite id of 0 is no requirement. All three prerequisites must reach their level
    // before the class family is checked.
    for (const auto& [prerequisite, minimum] : needs)
        if (prerequisite != 0 && SkillLevel(member, prerequisite) < minimum) return false;
    // Class ids come from the save block: the table reads an unknown one as an empty row.
    return row.family == data.UnitClass[CharaInt(member, CharaField::MainClass)].ginou ||
           row.family == data.UnitClass[CharaInt(member, CharaField::SubClass)].ginou;
}

void InterfaceUnitSkill::DropInvalidSkills(PlayerChara& member) const {
    // Each pass that changes something forgets a skill, so this ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (int s = 0; s < kSkillCount; ++s) {
            // Forgetting a skill can invalidate another skill that depended on it at any index,
            // including one already passed, so the scan repeats.
            if (member.skills[s].value == 0 || CanLearnSkill(member, s)) continue;
            member.skills[s].value = 0;
            changed = true;
        }
    }
}

void InterfaceUnitSkill::BuildPassiveTables() const {
    const ManagerGadgetData& data = *context.data;
    RosterCache& cache = Cache();
    for (int a = 0; a < kRosterSize; ++a) {
        int* values = cache.memberPassive[a];
        // Zeroing first keeps a forgotten or flagged skill from leaving a stale value behind.
        std::fill(values, values + RosterCache::kPassiveSlots, 0);
        const PlayerChara& member = PlayerBlock().roster[a];
        for (int s = 1; s < kSkillCount; ++s) {
            const int p = data.UnitSkill[s].passive;
            // Skill 0 is skipped. When several skills feed the same passive, the highest value
            // wins.
            if (!IsPassive(p) || member.skills[s].value <= 0 || member.skills[s].flag != 0) continue;
            values[p] = std::max(values[p], GetSkillValue(s, &member));
        }
    }
    // Enemy tables are built once and then reused even if the tables change. A later skill naming
    // the same passive overwrites an earlier one, using the midpoint value.
    if (cache.enemyPassiveBuilt) return;
    cache.enemyPassiveBuilt = true;
    for (int e = 1; e < RosterCache::kEnemyKinds; ++e)
        for (int skill : data.UnitEnemyIndivid[e].skills) {
            const UnitSkillRow& row = data.UnitSkill[skill];
            if (IsPassive(row.passive)) cache.enemyPassive[e][row.passive] = (row.valueMax + row.valueMin) / 2;
        }
}

int InterfaceUnitSkill::PassiveValue(int rosterIndex, int passive) const {
    if (rosterIndex < 0 || rosterIndex >= kRosterSize || !IsPassive(passive)) return 0;
    return Cache().memberPassive[rosterIndex][passive];
}

void InterfaceUnitSkill::AddPassiveStats(PlayerChara& member, int rosterIndex) const {
    // Each status takes the first row naming it whose value is not 0.
    std::array<bool, kStatusCount> taken{};
    for (int i = 1; i < kPassiveRows; ++i) {
        const int status = context.data->UnitSkillPassive[i].statRecord;
        // Status 0, ids outside the record range and the free points are excluded. A row whose
        // value is 0 does not claim its status, so a later row still can.
        if (status <= 0 || status >= kStatusCount || status == kStatusFreePoints || taken[status]) continue;
        const int v = PassiveValue(rosterIndex, i);
        if (v == 0) continue;
        taken[status] = true;
        std::int32_t& base = StatusValue(member, status, StatusField::Base);
        base = Saturate(static_cast<long long>(base) + v);
    }
}

void InterfaceUnitSkill::AddPassiveKindBonus(int& target, int inventoryIndex, int rosterIndex) const {
    if (!InInventory(inventoryIndex)) return;
    const ManagerGadgetData& data = *context.data;
    const int kind = data.UnitItem[PlayerBlock().inventory[inventoryIndex].item].kind;
    for (int i = 1; i < kPassiveRows; ++i) {
        // Only the first row matching the item's kind with a nonzero value is added. An index
        // outside the inventory leaves the target unchanged.
        if (data.UnitSkillPassive[i].itemKind != kind) continue;
        const int v = PassiveValue(rosterIndex, i);
        if (v == 0) continue;
        target = Saturate(static_cast<long long>(target) + v);
        return;
    }
}

int InterfaceUnitSkill::MaxPartyPassive(int passive) const {
    if (!IsPassive(passive)) return 0;
    int best = 0;
    bool any = false;
    // Only the first kPartySize roster entries count, and only those in use with HP of at least 1.
    // A nonzero value marks the passive row as seen.
    for (int a = 0; a < kPartySize; ++a) {
        const PlayerChara& member = PlayerBlock().roster[a];
        if (CharaInt(member, CharaField::Status) != kMemberStatusInUse) continue;
        if (StatusValue(member, kStatusHp, StatusField::Current) < 1) continue;
        const int v = Cache().memberPassive[a][passive];
        if (v != 0)
            if (UnitSkillPassiveRow* row = context.data->UnitSkillPassive.Edit(passive)) row->seen = 1;
        // The first standing member's value is taken as is, so the result can be negative. With
        // nobody standing it is 0.
        best = any ? std::max(best, v) : v;
        any = true;
    }
    return best;
}

int InterfaceUnitSkill::CalcLevelScaledValue(int skill, int level) const {
    const UnitSkillRow& row = context.data->UnitSkill[skill];
    double v = row.coolDown;
    // A row without a top level counts as one level deep, as the skill screen shows it.
    const double maxLevel = std::max(1, static_cast<int>(row.maxLevel));
    // Category 2 keeps the base. Otherwise, base 10 with top level 5 gives 30 at level 0 and 10 at
    // level 5. A level above the top falls below the base, down to the floor of 5.
    if (row.category != 2) v = static_cast<double>(TruncSaturate(v + 2 * v * (1 - level / maxLevel)));
    return std::max(5, static_cast<int>(v));
}

std::u16string InterfaceUnitSkill::FormatSkillEffect(int skill, const PlayerChara& member) const {
    const UnitSkillRow& row = context.data->UnitSkill[skill];
    if (row.category == 5) return {};
    const std::u16string format = row.GetName();   // the effect format
    if (row.category == 1) return FormatText(format, {GetSkillValue(skill, &member)});
    // The rate is shown as a truncated percentage, for example 1.3125 becomes 131.
    const int rate = TruncSaturate(100 * CalcSkillRate(skill, CharaInt(member, CharaField::RosterIndex)));
    return FormatText(format, {CalcLevelScaledValue(skill, SkillLevel(member, skill)), rate});
}
