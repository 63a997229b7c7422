#include "field/party/interface_unit_chara.h"

#include <algorithm>

#include "field/party/player_fields.h"
#include "framework/manager_file.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kNeverRecomputed = 500;
constexpr int kStrengthStatus = 14;   // the status change that raises the effective level
constexpr int kUnarmedKind = 13;
constexpr int kGrowthStats[5] = {11, 12, 13, 15, 16};

// The status values of one member by record: invested, base, final, equipment.
struct Stats {
    PlayerChara& m;
    std::int32_t& I(int k) { return StatusValue(m, k, StatusField::Invested); }
    std::int32_t& B(int k) { return StatusValue(m, k, StatusField::Base); }
    std::int32_t& F(int k) { return StatusValue(m, k, StatusField::Final); }
    std::int32_t& E(int k) { return StatusValue(m, k, StatusField::Equipment); }
};

// The stronger of two figures counts whole, the weaker by half.
int StrongerPlusHalf(long long a, long long b) {
    return b > a ? TruncSaturate(a * 0.5 + b) : Saturate(TruncSaturate(b * 0.5) + a);
}

}  // namespace

void InterfaceUnitChara::Reset() {
    navigation.SetContext(context);
    navigation.Reset();
    item.SetContext(context);
    item.Reset();
    skill.SetContext(context);
    skill.Reset();
}

void InterfaceUnitChara::Recalc(PlayerChara& member, bool fullHeal) const {
    if (CharaInt(member, CharaField::Kind) >= kNeverRecomputed) return;
    for (PlayerCharaRecord& record : member.statusRecords) {
        record.v[StatusField::Base] = 0;
        record.v[StatusField::Equipment] = 0;
    }
    for (int f = 0; f < kFamilyCount; ++f) {
        const int points = FamilyPoints(member, f);
        FamilyLevel(member, f) = points == 0 ? 0 : TruncSaturate(points / 11.11 + 1);
    }
    item.ApplyEquipment(member);
    CalcStats(member);
    std::int32_t& hp = StatusValue(member, kStatusHp, StatusField::Current);
    const std::int32_t maxHp = StatusValue(member, kStatusHp, StatusField::Final);
    if (fullHeal) hp = maxHp;
    for (PlayerCharaRecord& record : member.statusRecords)
        record.v[StatusField::Current] =
            std::clamp(record.v[StatusField::Current], 0, std::max(0, record.v[StatusField::Final]));
    hp = std::min(hp, maxHp);
}

void InterfaceUnitChara::CalcStats(PlayerChara& member) const {
    const ManagerGadgetData& data = *context.data;
    const Player& player = PlayerBlock();
    Stats s{member};
    const int r = CharaInt(member, CharaField::RosterIndex);

    // 1. Level and effective level.
    std::int32_t& levelField = CharaInt(member, CharaField::Level);
    levelField = std::max(1, levelField);
    const long long level = std::min<long long>(levelField, kMemberLevelCap);
    long long b = level;
    if (StatusTurns(member, kStrengthStatus) > 0) {
        if (UnitStatusChangeRow* row = context.data->UnitStatusChange.Edit(kStrengthStatus)) row->seen = 1;
        b = static_cast<long long>(level * 1.2 + 10);
    }

    // 2. Growth bases from the effective level.
    for (int k = 0; k < kStatusCount; ++k) s.B(k) = 0;
    for (int k : kGrowthStats) s.B(k) = TruncSaturate((10 * b + 50) * 0.05);

    // 3. Free ability points: two a level and three, a passive, minus what is invested.
    long long free = 2 * level + 3;
    for (int p = 1; p < 200; ++p) {
        if (data.UnitSkillPassive[p].statRecord != kStatusFreePoints) continue;
        const int v = skill.PassiveValue(r, p);
        if (v == 0) continue;
        free += v;
        break;
    }
    for (int k = 0; k < kStatusCount; ++k)
        if (k != kStatusFreePoints) free -= s.I(k);
    s.I(kStatusFreePoints) = Saturate(free);
    const long long f = s.I(kStatusFreePoints);

    // 4. and 5. Fixed bases and invested points.
    s.B(5) = 3;
    s.B(6) = 100;
    s.B(7) = 3;
    s.B(10) = 50;
    s.B(2) = Saturate(s.B(2) / 2 + static_cast<long long>(s.I(2)));
    s.B(3) = Saturate(s.I(3) + 99LL);
    s.B(4) = s.I(4);
    s.B(5) = Saturate(s.B(5) / 20 + static_cast<long long>(s.I(5)));
    s.B(8) = 0;
    s.B(10) = Saturate(static_cast<long long>(s.B(10)) + s.I(10));
    for (int k : kGrowthStats) s.B(k) = TruncSaturate(static_cast<double>(s.B(k)) + s.I(k) + (f / 5) * 1.25);
    s.B(kStatusFreePoints) = s.I(kStatusFreePoints);

    // 6. Class growth: the main class at 0.4, the sub class at 0.3.
    const struct {
        int field;
        double factor;
    } classes[2] = {{CharaField::MainClass, 0.4}, {CharaField::SubClass, 0.3}};
    for (const auto& [field, factor] : classes) {
        const UnitClassRow& cls = data.UnitClass[CharaInt(member, field)];
        const std::pair<int, int> growth[5] = {
            {11, cls.growth11}, {12, cls.growth12}, {13, cls.growth13}, {16, cls.growth16}, {15, cls.growth15}};
        for (const auto& [k, column] : growth)
            s.B(k) = TruncSaturate(s.B(k) + static_cast<double>(b) * column * factor);
    }

    // 7. The worn weapon's kind; bare hands are kind 13.
    const int weapon = CharaInt(member, CharaField::WeaponSlot);
    const int kind = weapon == -1 || !InInventory(weapon) ? kUnarmedKind : data.UnitItem[player.inventory[weapon].item].kind;
    const UnitItemKbRow& weaponKind = data.UnitItemKb[kind];

    // 8. Passive bonuses to the bases.
    skill.AddPassiveStats(member, r);

    // 9. Attack from the two records that drive the weapon.
    const auto record = [](int k) { return k >= 0 && k < kStatusCount ? k : -1; };
    const int s1 = record(weaponKind.attackStat1), s2 = record(weaponKind.attackStat2);
    long long attack = 0;
    if (s1 != -1) attack += static_cast<long long>(s.I(s1)) + s.B(s1);
    if (s2 != -1) attack += s.I(s2) / 2 + s.B(s2) / 2;
    s.B(1) = Saturate(attack);

    // 10. Maximum HP; the equipment's HP bonus is a percentage of it.
    const long long x = 3 * (static_cast<long long>(s.I(12)) + s.B(12) + s.I(11) / 5 + s.B(11) / 5) + 50;
    if (s.E(kStatusHp) != 0) {
        // The percentage is taken in real numbers: +20 makes 62 into 74.
        s.B(kStatusHp) = TruncSaturate((s.E(kStatusHp) + 100.0) / 100.0 * static_cast<double>(x));
        s.E(kStatusHp) = 0;
    } else {
        s.B(kStatusHp) = Saturate(x);
    }

    // 11. Kind passives: the weapon's to attack, the others' to defence.
    skill.AddPassiveKindBonus(s.E(1), weapon, r);
    for (int slot : {CharaField::SecondSlot, CharaField::ThirdSlot, CharaField::FourthSlot})
        skill.AddPassiveKindBonus(s.E(2), CharaInt(member, slot), r);

    // 12. Final values.
    for (int k = 0; k < kStatusCount; ++k)
        s.F(k) = std::max(0, Saturate(static_cast<long long>(s.E(k)) + s.B(k)));

    // 13. Agility adds to accuracy, half as much for weapons driven by record 13.
    int bonus = TruncSaturate(std::min(3.0, static_cast<double>(s.F(13) / (3 * level))) * 50);
    if (weaponKind.attackStat1 == 13) bonus /= 2;
    s.F(3) = Saturate(static_cast<long long>(s.F(3)) + bonus);

    // 14. and 15. The two power figures.
    CharaInt(member, CharaField::Power1) = Saturate(static_cast<long long>(s.F(1)) * s.F(3) / 100);
    const long long h = StrongerPlusHalf(s.F(15), s.F(16));
    CharaInt(member, CharaField::Power2) =
        Saturate(h + s.F(16) + FamilyPoints(member, 6) / 2 + FamilyPoints(member, 5) / 2);
}

int InterfaceUnitChara::CalcEscapeScore(const PlayerChara& member) const {
    const long long f15 = StatusValue(member, 15, StatusField::Final);
    const long long f16 = StatusValue(member, 16, StatusField::Final);
    return Saturate(static_cast<long long>(StrongerPlusHalf(f15, f16)) + FamilyPoints(member, 5) / 2);
}
