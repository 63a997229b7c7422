// Load-time checks of the values the game uses as grid sizes, indices and
// divisors. A bad value is read as "none" (0) or as the neutral divisor, and
// each bad row gets one warning line naming every column it fixed. A
// scenario row whose event, character, dungeon or fund lies outside its
// table is skipped instead: read as 0 it would name event 0 or a wrong row.

#include <array>
#include <string>

#include "tables/table_loader.h"
#include "tables/table_rows.h"

namespace {

// Capacities of the tables that columns name.
constexpr int kAchivementFunds = 20;
constexpr int kStageDungeons = 50;
constexpr int kAchivementHistoryKinds = 15;
constexpr int kEffects = 200;
constexpr int kEventCharas = 400;
constexpr int kEvents = 3000;
constexpr int kImages = 1400;
constexpr int kImageCharaDots = 500;
constexpr int kImageEnemies = 200;
constexpr int kImageIcons = 1000;
constexpr int kProgressCounters = 50;
constexpr int kEpisodes = 1500;
constexpr int kFundLevels = 11;   // levels 0..10 each own a gift flag
constexpr int kTownPlaces = 80;
constexpr int kTownUnits = 150;
constexpr int kUnitCharaGinous = 10;
constexpr int kUnitCharaStatuses = 20;
constexpr int kUnitClasses = 100;
constexpr int kUnitEnemies = 100;
constexpr int kUnitEnemyIndivids = 200;
constexpr int kUnitItems = 350;
constexpr int kUnitItemKbs = 100;
constexpr int kUnitMaterials = 500;
constexpr int kUnitSkills = 350;
constexpr int kUnitSkillActions = 100;
constexpr int kUnitSkillPassives = 200;
constexpr int kUnitStatusChanges = 100;

class RowCheck {
public:
    RowCheck(const TableLineOrigin& origin, int id) : origin_(origin), id_(id) {}
    ~RowCheck() {
        if (notes_.empty()) return;
        WriteTableWarning(origin_, "row " + std::to_string(id_) + ": " + notes_);
    }
    RowCheck(const RowCheck&) = delete;
    RowCheck& operator=(const RowCheck&) = delete;

    // A row id of a table with the given capacity, or an array slot.
    void Id(TableInt& value, int column, int capacity) {
        if (value >= 0 && value < capacity) return;
        Note(column, value, "outside 0.." + std::to_string(capacity - 1) + ", read as 0");
        value = 0;
    }
    void Divisor(TableInt& value, int column, TableInt neutral) {
        if (value != 0) return;
        Note(column, value, "used as a divisor, read as " + std::to_string(neutral));
        value = neutral;
    }
    void AtLeastOne(TableInt& value, int column) {
        if (value >= 1) return;
        Note(column, value, "below 1, read as 1");
        value = 1;
    }
    // False (the row is to be skipped) for a row id outside its table.
    bool InTable(TableInt value, int column, int capacity) {
        if (value >= 0 && value < capacity) return true;
        Note(column, value, "outside 0.." + std::to_string(capacity - 1) + ", row skipped");
        return false;
    }
    // A character: 0 and below name none and are never looked up.
    bool Chara(TableInt value, int column) { return value <= 0 || InTable(value, column, kEventCharas); }
    // Marks the row as not valid when the value lies outside low..high.
    bool Within(TableInt value, int column, int low, int high) {
        if (value >= low && value <= high) return true;
        Note(column, value,
             "outside " + std::to_string(low) + ".." + std::to_string(high) + ", row not valid");
        return false;
    }

private:
    void Note(int column, TableInt value, const std::string& what) {
        if (!notes_.empty()) notes_ += "; ";
        notes_ += "column " + std::to_string(column) + " holds " + std::to_string(value) + ", " + what;
    }

    const TableLineOrigin& origin_;
    int id_;
    std::string notes_;
};

template <std::size_t N>
void Ids(RowCheck& check, std::array<TableInt, N>& values, int firstColumn, int capacity) {
    for (std::size_t i = 0; i < N; ++i) {
        check.Id(values[i], firstColumn + static_cast<int>(i), capacity);
    }
}

template <std::size_t N>
bool InTable(RowCheck& check, const std::array<TableInt, N>& values, int firstColumn, int capacity) {
    bool fits = true;
    for (std::size_t i = 0; i < N; ++i)
        fits = check.InTable(values[i], firstColumn + static_cast<int>(i), capacity) && fits;
    return fits;
}

}  // namespace

bool AchivementFundRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(itemKind1, 1, kUnitItemKbs);
    check.Id(itemKind2, 2, kUnitItemKbs);
    check.Id(itemKind3, 3, kUnitItemKbs);
    return true;
}

bool AchivementFundGiftRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(fund, 1, kAchivementFunds);
    check.Id(level, 2, kFundLevels);
    check.Id(item, 3, kUnitItems);
    return true;
}

bool AchivementHistoryRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(kind, 4, kAchivementHistoryKinds);
    check.Id(enemy, 6, kUnitEnemyIndivids);
    return true;
}

bool EffectRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(image, 14, kImages);
    return true;
}

bool EffectParticleEmitterRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(effect, 37, kEffects);
    check.Id(image, 46, kImages);
    return true;
}

bool ScenarioEpisodeInfoRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    bool fits = InTable(check, blockedBy, 6, kEvents);
    fits = check.InTable(event, 10, kEvents) && fits;
    fits = check.InTable(fund, 11, kAchivementFunds) && fits;
    check.Id(next, 15, kEpisodes);
    fits = InTable(check, required, 16, kEvents) && fits;
    check.Id(progressSlot, 20, kProgressCounters);
    fits = check.InTable(dungeon, 23, kStageDungeons) && fits;
    return fits;
}

bool StageDungeonRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    // The floor grid is 100 x 100 cells, and strength and enemy stretches
    // divide by the floor count.
    bool fits = check.Within(floors, 4, 1, 2147483647);
    fits = check.Within(columns, 14, 1, 100) && fits;
    fits = check.Within(rows, 15, 1, 100) && fits;
    if (!fits) valid = 0;
    return true;
}

bool TownPlaceRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(host, 14, kEventCharas);
    check.Id(parent, 16, kTownPlaces);
    return true;
}

bool TownPlaceCommandRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(needEvent, 2, kEvents);
    check.Id(place, 3, kTownPlaces);
    return true;
}

bool TownUnitRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    const bool fits = check.Chara(chara, 5);
    Ids(check, places, 12, kTownPlaces);
    return fits;
}

bool TownUnitEventRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    bool fits = InTable(check, blockedBy, 5, kEvents);
    fits = check.InTable(event, 9, kEvents) && fits;
    fits = InTable(check, required, 11, kEvents) && fits;
    check.Id(place, 15, kTownPlaces);
    check.Id(unit, 20, kTownUnits);
    return fits;
}

bool TownUnitUnDispRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    bool fits = check.InTable(untilEvent, 1, kEvents);
    fits = check.InTable(fromEvent, 2, kEvents) && fits;
    check.Id(unit, 3, kTownUnits);
    return fits;
}

bool UnitCharaRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    bool fits = check.Chara(eventChara, 3);
    fits = check.InTable(joinEvent, 4, kEvents) && fits;
    fits = check.InTable(triggerEvent, 5, kEvents) && fits;
    return fits;
}

bool UnitCharaGinouRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(baseClass, 3, kUnitClasses);
    check.Id(icon, 4, kImageIcons);
    return true;
}

bool UnitCharaStatusRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    // Enemy evasion and accuracy divide by the scale of stats 3 and 4.
    if (id == 3 || id == 4) check.Divisor(scale, 1, 1);
    return true;
}

bool UnitClassRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(startWeapon, 3, kUnitItems);
    check.Id(startEquip2, 4, kUnitItems);
    check.Id(startEquip3, 5, kUnitItems);
    check.Id(startEquip4, 6, kUnitItems);
    check.Id(ginou, 7, kUnitCharaGinous);
    check.Id(weaponKind1, 14, kUnitItemKbs);
    check.Id(weaponKind2, 15, kUnitItemKbs);
    check.Id(weaponKind3, 16, kUnitItemKbs);
    return true;
}

bool UnitEnemyRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(dot, 3, kImageCharaDots);
    return true;
}

bool UnitEnemyIndividRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(objectKind, 5, kUnitEnemies);
    check.Id(image, 8, kImageEnemies);
    check.Divisor(defenceRate, 16, 100);   // damage taken x 100 / value
    Ids(check, skills, 28, kUnitSkills);
    return true;
}

bool UnitTrapRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Divisor(detectDifficulty, 6, 1);
    check.Divisor(disarmDifficulty, 7, 1);
    check.Id(status, 9, kUnitStatusChanges);
    return true;
}

bool UnitItemRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(icon, 16, kImageIcons);
    check.Id(kind, 17, kUnitItemKbs);
    Ids(check, materials, 18, kUnitMaterials);
    return true;
}

bool UnitItemKbRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(attackStat1, 20, kUnitCharaStatuses);
    check.Id(attackStat2, 21, kUnitCharaStatuses);
    return true;
}

bool UnitSkillRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(action, 4, kUnitSkillActions);
    check.Id(family, 12, kUnitCharaGinous);
    check.Id(icon, 14, kImageIcons);
    check.AtLeastOne(maxLevel, 17);   // levels are divided by it
    check.Id(prerequisite1, 18, kUnitSkills);
    check.Id(prerequisite2, 19, kUnitSkills);
    check.Id(prerequisite3, 20, kUnitSkills);
    check.Id(passive, 24, kUnitSkillPassives);
    check.Id(status, 29, kUnitStatusChanges);
    return true;
}

bool UnitSkillTreeRow::CheckRow(const TableLineOrigin& origin) {
    RowCheck check(origin, id);
    check.Id(family, 1, kUnitCharaGinous);
    // File columns 3, 4..9 and 10..17 hold grid columns 0, 9..14 and 1..8.
    check.Id(slots[0], 3, kUnitSkills);
    for (int s = 9; s <= 14; ++s) check.Id(slots[static_cast<std::size_t>(s)], s - 5, kUnitSkills);
    for (int s = 1; s <= 8; ++s) check.Id(slots[static_cast<std::size_t>(s)], s + 9, kUnitSkills);
    return true;
}
