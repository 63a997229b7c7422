// Load-time checks of the values the game uses as grid sizes, indices and
// divisors. A bad value is read as "none" (0) or as the neutral divisor, and
// each bad row gets one warning line naming every column it fixed. A
// scenario row whose event, character, dungeon or fund lies outside its
// table is skipped instead: read as 0 it would name event 0 or a wrong row.
//
// Each row type lists its checks as data, in file-column order (the order of
// the notes in the warning line), and CheckColumns walks that list.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>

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

// What a column must hold, and what becomes of a value that does not.
struct Rule {
    enum class Kind {
        Id,           // a row id or array slot below `bound`: else read as 0
        Divisor,      // not 0: else read as `bound`
        AtLeastOne,   // 1 or more: else read as 1
        InTable,      // a row id below `bound`: else the row is skipped
        Chara,        // a character: 0 and below name none, else as InTable
        Within,       // bound..high: else the row is kept but not valid
        Bounded,      // bound..high: else read as 0
    };
    Kind kind;
    int bound = 0;
    int high = 0;
};

constexpr Rule Id(int capacity) { return {Rule::Kind::Id, capacity}; }
constexpr Rule Divisor(int neutral) { return {Rule::Kind::Divisor, neutral}; }
constexpr Rule AtLeastOne() { return {Rule::Kind::AtLeastOne}; }
constexpr Rule InTable(int capacity) { return {Rule::Kind::InTable, capacity}; }
constexpr Rule Chara() { return {Rule::Kind::Chara, kEventCharas}; }
constexpr Rule Within(int low, int high) { return {Rule::Kind::Within, low, high}; }
constexpr Rule Bounded(int low, int high) { return {Rule::Kind::Bounded, low, high}; }

// Picture sizes and places in a sheet: no sheet the kit loads is wider or
// higher, and sums of a few of them stay far inside an int.
constexpr int kPictureSide = 8192;

// The row type a column pointer belongs to.
template <class Member>
struct MemberOf;
template <class Row, class Type>
struct MemberOf<Type Row::*> {
    using Owner = Row;
};
template <auto Member>
using OwnerOf = typename MemberOf<decltype(Member)>::Owner;

// The cells of one column, or of a run of an array column, that stand side
// by side in the file.
template <auto Member, std::size_t First = 0, std::size_t Count = std::dynamic_extent>
std::span<TableInt> Cells(OwnerOf<Member>& row) {
    auto& cells = row.*Member;
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(cells)>, TableInt>) {
        static_assert(First == 0);
        return {&cells, 1};
    } else {
        return std::span<TableInt>(cells).subspan(First, Count);
    }
}

// One rule on the cells read from `column` on.
template <class Row>
struct ColumnCheck {
    std::span<TableInt> (*cells)(Row&);
    int column;
    Rule rule;
};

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
    void Bounded(TableInt& value, int column, int low, int high) {
        if (value >= low && value <= high) return;
        Note(column, value, "outside " + std::to_string(low) + ".." + std::to_string(high) + ", read as 0");
        value = 0;
    }
    // False (the row is to be skipped) for a row id outside its table.
    bool InTable(TableInt value, int column, int capacity) {
        if (value >= 0 && value < capacity) return true;
        Note(column, value, "outside 0.." + std::to_string(capacity - 1) + ", row skipped");
        return false;
    }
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

// Applies the checks in order, notes every bad cell in one warning line, and
// returns false where the row is to be skipped.
template <class Row>
bool CheckColumns(Row& row, const TableLineOrigin& origin,
                  std::initializer_list<ColumnCheck<std::type_identity_t<Row>>> checks) {
    RowCheck check(origin, row.id);
    bool kept = true;
    bool valid = true;
    for (const auto& [cells, firstColumn, rule] : checks) {
        int column = firstColumn;
        for (TableInt& value : cells(row)) {
            switch (rule.kind) {
                case Rule::Kind::Id:
                    check.Id(value, column, rule.bound);
                    break;
                case Rule::Kind::Divisor:
                    check.Divisor(value, column, rule.bound);
                    break;
                case Rule::Kind::AtLeastOne:
                    check.AtLeastOne(value, column);
                    break;
                case Rule::Kind::InTable:
                    kept = check.InTable(value, column, rule.bound) && kept;
                    break;
                case Rule::Kind::Chara:
                    kept = (value <= 0 || check.InTable(value, column, rule.bound)) && kept;
                    break;
                case Rule::Kind::Within:
                    valid = check.Within(value, column, rule.bound, rule.high) && valid;
                    break;
                case Rule::Kind::Bounded:
                    check.Bounded(value, column, rule.bound, rule.high);
                    break;
            }
            ++column;
        }
    }
    if (!valid) row.valid = 0;
    return kept;
}

}  // namespace

bool AchivementFundRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&AchivementFundRow::itemKind1>, 1, Id(kUnitItemKbs)},
        {Cells<&AchivementFundRow::itemKind2>, 2, Id(kUnitItemKbs)},
        {Cells<&AchivementFundRow::itemKind3>, 3, Id(kUnitItemKbs)},
    });
}

bool AchivementFundGiftRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&AchivementFundGiftRow::fund>, 1, Id(kAchivementFunds)},
        {Cells<&AchivementFundGiftRow::level>, 2, Id(kFundLevels)},
        {Cells<&AchivementFundGiftRow::item>, 3, Id(kUnitItems)},
    });
}

bool AchivementHistoryRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&AchivementHistoryRow::kind>, 4, Id(kAchivementHistoryKinds)},
        {Cells<&AchivementHistoryRow::enemy>, 6, Id(kUnitEnemyIndivids)},
    });
}

bool EffectRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&EffectRow::image>, 14, Id(kImages)},
    });
}

bool EffectParticleEmitterRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&EffectParticleEmitterRow::effect>, 37, Id(kEffects)},
        {Cells<&EffectParticleEmitterRow::image>, 46, Id(kImages)},
    });
}

bool ScenarioEpisodeInfoRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&ScenarioEpisodeInfoRow::spare6>, 6, InTable(kEvents)},
        {Cells<&ScenarioEpisodeInfoRow::spare7>, 7, InTable(kEvents)},
        {Cells<&ScenarioEpisodeInfoRow::spare8>, 8, InTable(kEvents)},
        {Cells<&ScenarioEpisodeInfoRow::event>, 10, InTable(kEvents)},
        {Cells<&ScenarioEpisodeInfoRow::spare11>, 11, InTable(kAchivementFunds)},
        {Cells<&ScenarioEpisodeInfoRow::next>, 15, Id(kEpisodes)},
        {Cells<&ScenarioEpisodeInfoRow::spare16>, 16, InTable(kEvents)},
        {Cells<&ScenarioEpisodeInfoRow::spare17>, 17, InTable(kEvents)},
        {Cells<&ScenarioEpisodeInfoRow::spare18>, 18, InTable(kEvents)},
        {Cells<&ScenarioEpisodeInfoRow::progressSlot>, 20, Id(kProgressCounters)},
        {Cells<&ScenarioEpisodeInfoRow::spare23>, 23, InTable(kStageDungeons)},
    });
}

bool StageDungeonRow::CheckRow(const TableLineOrigin& origin) {
    // The floor grid is 100 x 100 cells, and strength and enemy stretches
    // divide by the floor count.
    return CheckColumns(*this, origin, {
        {Cells<&StageDungeonRow::floors>, 4, Within(1, 2147483647)},
        {Cells<&StageDungeonRow::columns>, 14, Within(1, 100)},
        {Cells<&StageDungeonRow::rows>, 15, Within(1, 100)},
    });
}

bool TownPlaceRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&TownPlaceRow::host>, 14, Id(kEventCharas)},
        {Cells<&TownPlaceRow::parent>, 16, Id(kTownPlaces)},
    });
}

bool TownPlaceCommandRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&TownPlaceCommandRow::needEvent>, 2, Id(kEvents)},
        {Cells<&TownPlaceCommandRow::place>, 3, Id(kTownPlaces)},
    });
}

bool TownUnitRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&TownUnitRow::chara>, 5, Chara()},
        {Cells<&TownUnitRow::places>, 12, Id(kTownPlaces)},
    });
}

bool TownUnitEventRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&TownUnitEventRow::blockedBy>, 5, InTable(kEvents)},
        {Cells<&TownUnitEventRow::event>, 9, InTable(kEvents)},
        {Cells<&TownUnitEventRow::requires_>, 11, InTable(kEvents)},
        {Cells<&TownUnitEventRow::place>, 15, Id(kTownPlaces)},
        {Cells<&TownUnitEventRow::unit>, 20, Id(kTownUnits)},
    });
}

bool TownUnitUnDispRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&TownUnitUnDispRow::untilEvent>, 1, InTable(kEvents)},
        {Cells<&TownUnitUnDispRow::fromEvent>, 2, InTable(kEvents)},
        {Cells<&TownUnitUnDispRow::unit>, 3, Id(kTownUnits)},
    });
}

bool UnitCharaRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&UnitCharaRow::eventChara>, 3, Chara()},
        {Cells<&UnitCharaRow::joinEvent>, 4, InTable(kEvents)},
        {Cells<&UnitCharaRow::triggerEvent>, 5, InTable(kEvents)},
    });
}

bool UnitCharaGinouRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&UnitCharaGinouRow::baseClass>, 3, Id(kUnitClasses)},
        {Cells<&UnitCharaGinouRow::icon>, 4, Id(kImageIcons)},
    });
}

bool UnitCharaStatusRow::CheckRow(const TableLineOrigin& origin) {
    // Enemy evasion and accuracy divide by the scale of stats 3 and 4.
    if (id != 3 && id != 4) return true;
    return CheckColumns(*this, origin, {
        {Cells<&UnitCharaStatusRow::scale>, 1, Divisor(1)},
    });
}

bool UnitClassRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&UnitClassRow::startWeapon>, 3, Id(kUnitItems)},
        {Cells<&UnitClassRow::startEquip1>, 4, Id(kUnitItems)},
        {Cells<&UnitClassRow::startEquip3>, 5, Id(kUnitItems)},
        {Cells<&UnitClassRow::startEquip4>, 6, Id(kUnitItems)},
        {Cells<&UnitClassRow::ginou>, 7, Id(kUnitCharaGinous)},
        {Cells<&UnitClassRow::weaponKind1>, 14, Id(kUnitItemKbs)},
        {Cells<&UnitClassRow::weaponKind2>, 15, Id(kUnitItemKbs)},
        {Cells<&UnitClassRow::weaponKind3>, 16, Id(kUnitItemKbs)},
    });
}

bool UnitEnemyRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&UnitEnemyRow::dot>, 3, Id(kImageCharaDots)},
    });
}

bool UnitEnemyIndividRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&UnitEnemyIndividRow::objectKind>, 5, Id(kUnitEnemies)},
        {Cells<&UnitEnemyIndividRow::image>, 8, Id(kImageEnemies)},
        {Cells<&UnitEnemyIndividRow::defenceRate>, 16, Divisor(100)},   // damage taken x 100 / value
        {Cells<&UnitEnemyIndividRow::skills>, 28, Id(kUnitSkills)},
    });
}

bool UnitTrapRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&UnitTrapRow::detectDifficulty>, 6, Divisor(1)},
        {Cells<&UnitTrapRow::disarmDifficulty>, 7, Divisor(1)},
        {Cells<&UnitTrapRow::status>, 9, Id(kUnitStatusChanges)},
    });
}

bool UnitItemRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&UnitItemRow::icon>, 16, Id(kImageIcons)},
        {Cells<&UnitItemRow::kind>, 17, Id(kUnitItemKbs)},
        {Cells<&UnitItemRow::materials>, 18, Id(kUnitMaterials)},
    });
}

bool UnitItemKbRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&UnitItemKbRow::attackStat1>, 20, Id(kUnitCharaStatuses)},
        {Cells<&UnitItemKbRow::attackStat2>, 21, Id(kUnitCharaStatuses)},
    });
}

bool ImageRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&ImageRow::height>, 2, Bounded(0, kPictureSide)},
        {Cells<&ImageRow::width>, 6, Bounded(0, kPictureSide)},
        {Cells<&ImageRow::sourceX>, 7, Bounded(0, kPictureSide)},
        {Cells<&ImageRow::sourceY>, 8, Bounded(0, kPictureSide)},
    });
}

bool UnitSkillRow::CheckRow(const TableLineOrigin& origin) {
    return CheckColumns(*this, origin, {
        {Cells<&UnitSkillRow::action>, 4, Id(kUnitSkillActions)},
        {Cells<&UnitSkillRow::family>, 12, Id(kUnitCharaGinous)},
        {Cells<&UnitSkillRow::icon>, 14, Id(kImageIcons)},
        {Cells<&UnitSkillRow::maxLevel>, 17, AtLeastOne()},   // levels are divided by it
        {Cells<&UnitSkillRow::prerequisite1>, 18, Id(kUnitSkills)},
        {Cells<&UnitSkillRow::prerequisite2>, 19, Id(kUnitSkills)},
        {Cells<&UnitSkillRow::prerequisite3>, 20, Id(kUnitSkills)},
        {Cells<&UnitSkillRow::passive>, 24, Id(kUnitSkillPassives)},
        {Cells<&UnitSkillRow::status>, 29, Id(kUnitStatusChanges)},
    });
}

bool UnitSkillTreeRow::CheckRow(const TableLineOrigin& origin) {
    // File columns 3, 4..9 and 10..17 hold grid columns 0, 9..14 and 1..8.
    return CheckColumns(*this, origin, {
        {Cells<&UnitSkillTreeRow::family>, 1, Id(kUnitCharaGinous)},
        {Cells<&UnitSkillTreeRow::slots, 0, 1>, 3, Id(kUnitSkills)},
        {Cells<&UnitSkillTreeRow::slots, 9, 6>, 4, Id(kUnitSkills)},
        {Cells<&UnitSkillTreeRow::slots, 1, 8>, 10, Id(kUnitSkills)},
    });
}
