// Battle units from the roster and from the encounter, and the battle's start.
#include <cmath>

#include "battle_fixture.h"
#include "framework/sound_set.h"

namespace {

using BattleSetup = BattleTest;

// One table row: rank and hpRate go into enemy row 5, foe into the request, level is passed to the
// build, and the last four fields are the expected max HP, power and attack.
struct EnemyCase {
    const char* what;
    int rank;
    bool foe;
    int hpRate;
    int level;
    int maxHp;
    double power;
    int attack;
};

// Every case rewrites rank, hpRate and the foe flag on the same row and request, so nothing leaks
// between cases. The table pins the numbers: at level 1 a plain enemy has 10 HP, 150 % gives 15,
// and rates of 5 or 0 still give 1. Rank 1 doubles HP, rank 2 triples it with power 1.8, and rank
// 4 gives 100. A FOE battle doubles HP for ranks 0 and 4 with power 1.25 but leaves rank 2 alone.
// Level 9 gives 50 HP and attack 115 against 75.
TEST_F(BattleSetup, EnemyStatsAtLevelFollowTheirClass) {
    const EnemyCase cases[] = {
        {"level 1, plain", 0, false, 100, 1, 10, 1.0, 75},
        {"level 1 at 150 %", 0, false, 150, 1, 15, 1.0, 75},
        {"a tiny rate still leaves 1 HP", 0, false, 5, 1, 1, 1.0, 75},
        {"a zero rate still leaves 1 HP", 0, false, 0, 1, 1, 1.0, 75},
        {"strong", 1, false, 100, 1, 20, 1.0, 75},
        {"elite", 2, false, 100, 1, 30, 1.8, 75},
        {"elite in a FOE battle keeps 1.8", 2, true, 100, 1, 30, 1.8, 75},
        {"boss", 4, false, 100, 1, 100, 2.0, 75},
        {"boss in a FOE battle", 4, true, 100, 1, 200, 1.25, 75},
        {"plain in a FOE battle", 0, true, 100, 1, 20, 1.25, 75},
        {"level 9", 0, false, 100, 9, 50, 1.0, 115},
    };
    for (const EnemyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Enemy(5).rank = c.rank;
        Enemy(5).hpRate = c.hpRate;
        param_->battle.foeBattle = c.foe;
        BattleUnit unit;
        // The true argument asks for a fresh build, so hp is expected to equal maxHp.
        battle_->BuildEnemyBattleUnit(unit, true, 5, c.level);
        EXPECT_EQ(unit.present, 0) << "the caller marks the unit present";
        EXPECT_EQ(unit.maxHp, c.maxHp);
        EXPECT_EQ(unit.hp, c.maxHp);
        EXPECT_DOUBLE_EQ(unit.power, c.power);
        EXPECT_EQ(unit.attack, c.attack);
        // Only rank 4 sets boss and only rank 2 sets elite; rank 1 sets neither.
        EXPECT_EQ(unit.boss, c.rank == 4);
        EXPECT_EQ(unit.elite, c.rank == 2);
        EXPECT_EQ(unit.side, kSideEnemy);
    }
}

// Accuracy is v divided by the scale of status 4 plus 99. Evasion is v divided by the scale of
// status 3 plus the row's evasion. With scales 2 and 3, integer division gives 7 / 2 + 99 = 102
// and 7 / 3 + 4 = 6.
TEST_F(BattleSetup, EnemyAccuracyAndEvasionDivideByTheStatusScales) {
    UnitEnemyIndividRow& row = Enemy(5);
    row.evasion = 4;
    data_->UnitCharaStatus.Edit(4)->scale = 2;
    data_->UnitCharaStatus.Edit(3)->scale = 3;
    BattleUnit unit;
    battle_->BuildEnemyBattleUnit(unit, true, 5, 1);  // v = trunc(60 x 1.3) div 10 = 7
    EXPECT_EQ(unit.accuracy, 7 / 2 + 99);
    EXPECT_EQ(unit.evasion, 7 / 3 + 4);

    // A scale of 0 (a table not checked at load) reads as 1 instead of dividing by zero.
    data_->UnitCharaStatus.Edit(4)->scale = 0;
    data_->UnitCharaStatus.Edit(3)->scale = 0;
    // A defence rate of 0 is expected to leave the damage-taken factor at 1.0, and the rate of 50
    // further down doubles it to 2.0.
    row.defenceRate = 0;
    battle_->BuildEnemyBattleUnit(unit, true, 5, 1);
    EXPECT_EQ(unit.accuracy, 7 + 99);
    EXPECT_EQ(unit.evasion, 7 + 4);
    EXPECT_DOUBLE_EQ(unit.damageTakenFactor, 1.0);

    row.defenceRate = 50;
    battle_->BuildEnemyBattleUnit(unit, true, 5, 1);
    EXPECT_DOUBLE_EQ(unit.damageTakenFactor, 2.0);
}

// Each shown row column is checked on the unit. An attackRate of 120 becomes the factor 1.2,
// criticalRate and agility copy straight across, and the name and row id are kept. An enemy built
// here has no roster index and reads -1.
TEST_F(BattleSetup, EnemyRowColumnsReachTheUnit) {
    UnitEnemyIndividRow& row = Enemy(5, u"Bat");
    row.attackRate = 120;
    row.criticalRate = 7;
    row.agility = 9;
    row.spare19 = 3;
    row.targetWeight = 2;
    // The seven resist entries are copied by index; entries 1 and 6 are the nonzero ones checked
    // below.
    row.resist = {1, 2, 0, 0, 0, 0, 1};
    row.objectKind = 6;
    // Kind row 6 is made valid so that objectKind 6 can come through as enemyKind.
    UnitEnemyRow& kind = *data_->UnitEnemy.Edit(6);
    kind.valid = 1;
    kind.id = 6;
    BattleUnit unit;
    battle_->BuildEnemyBattleUnit(unit, true, 5, 1);
    EXPECT_EQ(unit.name, u"Bat");
    EXPECT_EQ(unit.enemyRow, 5);
    EXPECT_EQ(unit.enemyKind, 6);
    EXPECT_DOUBLE_EQ(unit.attackFactor, 1.2);
    EXPECT_EQ(unit.crit, 7);
    EXPECT_EQ(unit.agility, 9);
    EXPECT_EQ(unit.speed, 80);
    EXPECT_EQ(unit.rangeType, 2);
    EXPECT_EQ(unit.resist[1], 2);
    EXPECT_EQ(unit.resist[6], 1);
    EXPECT_EQ(unit.rosterIndex, -1);
}

// World phase 2 raises the level-1 attack from 75 to 90 and adds 10 to the accuracy of 106 seen in
// the plain case.
TEST_F(BattleSetup, WorldPhaseTwoSharpensEnemies) {
    Enemy(5);
    PlayerInt(Block(), PlayerCounter::WorldPhase) = 2;
    BattleUnit unit;
    battle_->BuildEnemyBattleUnit(unit, true, 5, 1);
    EXPECT_EQ(unit.attack, 90);
    EXPECT_EQ(unit.accuracy, 7 + 99 + 10);
}

// In a FOE battle the level is expected to be at least half the leader's. With the leader at 30, a
// request of 4 becomes 15, while a request of 20 stays 20.
TEST_F(BattleSetup, FoeBattleRaisesTheLevelToHalfTheLeaders) {
    Enemy(5);
    CharaInt(M(0), CharaField::Level) = 30;
    param_->battle.foeBattle = 1;
    BattleUnit unit;
    battle_->BuildEnemyBattleUnit(unit, true, 5, 4);
    EXPECT_EQ(unit.level, 15);
    battle_->BuildEnemyBattleUnit(unit, true, 5, 20);
    EXPECT_EQ(unit.level, 20);
}

// A build with reset false keeps hp and status turns but recomputes maxHp. The expected 50 is the
// level-9 figure from the stats table, so the rebuild reads the unit's own level 9 rather than the
// argument 1.
TEST_F(BattleSetup, RebuildWithoutResetKeepsHitPoints) {
    Enemy(5);
    BattleUnit unit;
    battle_->BuildEnemyBattleUnit(unit, true, 5, 1);
    unit.hp = 3;
    unit.statusTurns[63] = 2;
    unit.level = 9;  // a level change the presentation applied
    battle_->BuildEnemyBattleUnit(unit, false, 5, 1);
    EXPECT_EQ(unit.hp, 3);
    EXPECT_EQ(unit.maxHp, 50);
    EXPECT_EQ(unit.statusTurns[63], 2);
}

// The first request asks for two units of row 5 at level 3, and only slots 8 and 9 are expected
// present. The row named "-" and the missing row 77 add nothing.
TEST_F(BattleSetup, EnemyUnitsFillTheirGroupsFromTheRequest) {
    Enemy(5);
    Enemy(6, u"-");
    Request(0, 5, 3, 2);
    Request(1, 6, 3, 4);   // named "-": the slots stay empty
    Request(2, 77, 3, 1);  // a row missing from the table: empty too
    battle_->BuildEnemyUnits(true);
    for (int i = kFirstEnemyUnit; i < kBattleUnits; ++i) {
        const BattleUnit& u = *battle_->Unit(i);
        const bool expected = i == 8 || i == 9;
        EXPECT_EQ(u.present, expected) << i;
        if (expected) {
            EXPECT_EQ(u.group, 0);
            EXPECT_EQ(u.level, 3);
        }
    }
    // An empty slot is expected to be down as well as absent; slot 10 is the one checked.
    EXPECT_EQ(battle_->Unit(10)->down, 1);
}

// Attack is expected at 18, which is the final 30 of status 1 less its equipment part of 12. Power
// 1.5 is the final 150 of status 6 over 100. Speed 60 comes from status 10, and crit comes from
// status 5 plus the square root of the family points.
TEST_F(BattleSetup, PartyUnitsCopyTheirMembers) {
    PlayerChara& m = InUse(0);
    CharaInt(m, CharaField::RosterIndex) = 0;
    std::u16string name = u"Ada";
    std::copy(name.begin(), name.end(), m.name);
    BattleUnit unit;
    CharaInt(m, CharaField::Level) = 7;
    StatusValue(m, kStatusHp, StatusField::Final) = 80;
    StatusValue(m, kStatusHp, StatusField::Current) = 55;
    StatusValue(m, 1, StatusField::Final) = 30;
    StatusValue(m, 1, StatusField::Equipment) = 12;
    StatusValue(m, 2, StatusField::Final) = 6;
    StatusValue(m, 3, StatusField::Final) = 110;
    StatusValue(m, 4, StatusField::Final) = 9;
    StatusValue(m, 5, StatusField::Final) = 4;
    FamilyPoints(m, 7) = 10;
    StatusValue(m, 6, StatusField::Final) = 150;
    StatusValue(m, 7, StatusField::Final) = 11;
    StatusValue(m, 10, StatusField::Final) = 60;
    CharaInt(m, CharaField::WeaponStyle) = 2;
    CharaInt(m, CharaField::WeaponKind) = 4;
    const std::int32_t poison = 3;
    // The counters are raw bytes holding one int32 per status, so status 63 sits at byte 4 x 63 =
    // 252. It is expected to come back as statusTurns[63].
    std::memcpy(m.counters + 4 * 63, &poison, 4);
    // Passives are read from the cache row of member 0, index by index.
    Cache().memberPassive[0][21] = 5;
    battle_->BuildPartyBattleUnit(m, unit, true);
    EXPECT_EQ(unit.present, 1);
    EXPECT_EQ(unit.down, 0);
    EXPECT_EQ(unit.name, u"Ada");
    EXPECT_EQ(unit.level, 7);
    EXPECT_EQ(unit.maxHp, 80);
    EXPECT_EQ(unit.hp, 55);
    EXPECT_EQ(unit.attack, 18);
    EXPECT_EQ(unit.defence, 6);
    EXPECT_EQ(unit.accuracy, 110);
    EXPECT_EQ(unit.evasion, 9);
    EXPECT_EQ(unit.crit, 4 + 3);  // trunc(4 + sqrt(10))
    EXPECT_DOUBLE_EQ(unit.power, 1.5);
    EXPECT_EQ(unit.agility, 11);
    EXPECT_EQ(unit.speed, 60);
    EXPECT_EQ(unit.rangeType, 2);
    EXPECT_EQ(unit.weaponKind, 4);
    EXPECT_EQ(unit.statusTurns[63], 3);
    EXPECT_EQ(unit.passives[21], 5);
    EXPECT_EQ(unit.side, kSideParty);
}

// A member at 0 HP is present either way, and only the fresh build (true) sets down. A status of 1
// drops the member out of the battle entirely.
TEST_F(BattleSetup, AFallenMemberIsMarkedDownOnlyOnAFreshBuild) {
    PlayerChara& m = InUse(0);
    StatusValue(m, kStatusHp, StatusField::Final) = 80;
    StatusValue(m, kStatusHp, StatusField::Current) = 0;
    BattleUnit unit;
    battle_->BuildPartyBattleUnit(m, unit, false);
    EXPECT_EQ(unit.present, 1);
    EXPECT_EQ(unit.down, 0) << "the knock-out check marks it and says so";
    battle_->BuildPartyBattleUnit(m, unit, true);
    EXPECT_EQ(unit.down, 1);

    CharaInt(m, CharaField::Status) = 1;  // not in the party
    battle_->BuildPartyBattleUnit(m, unit, true);
    EXPECT_EQ(unit.present, 0);
}

// Setup is handed stale state: a queued action, a script wait and a turn counter of 9. All three
// are expected to be cleared, the battle count goes from 0 to 1, and auto option 2 starts the
// first turn. The request of three row-5 units fills slots 8 to 10, so slot 10 is present and slot
// 11 is not.
TEST_F(BattleSetup, SetupStartsTheTurnPhaseAndCountsTheBattle) {
    Enemy(5);
    Request(0, 5, 1, 3);
    InUse(0);
    file_->systemSave.options[SystemSave::kOptionBattleAuto] = 2;
    battle_->actionQueue.push_back(ActionEntry{});
    battle_->script.PushWait(3);
    PlayerInt(Block(), PlayerCounter::BattleTurn) = 9;
    battle_->Setup();
    const BattleRequest& r = param_->battle;
    EXPECT_EQ(r.BattleActive, 1);
    EXPECT_EQ(r.drawReady, 1);
    EXPECT_EQ(r.turnReady, 1) << "automatic battles start their first turn at once";
    EXPECT_EQ(record_.listId, BattlePhase::TurnRunning);
    EXPECT_EQ(record_.menuDepth, 2);
    EXPECT_TRUE(battle_->actionQueue.empty());
    EXPECT_TRUE(battle_->script.queue.empty());
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::BattleTurn), 0);
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::BattlesFought), 1);
    EXPECT_EQ(battle_->Unit(10)->present, 1);
    EXPECT_EQ(battle_->Unit(11)->present, 0);
    EXPECT_EQ(battle_->Unit(0)->present, 1);
}

// The field's music is silenced as music id 0 silences it: its place is kept
// and it fades out over 100 frames instead of stopping dead.
TEST_F(BattleSetup, TheFieldMusicFadesOutKeepingItsPlace) {
    Enemy(5);
    Request(0, 5, 1, 1);
    InUse(0);
    SoundSet sound;
    sound.Setup(file_.get(), data_.get());
    SoundBgmRow& field = *data_->SoundBgm.Edit(3);
    field.valid = 1;
    field.id = 3;
    field.handle = 77;   // loaded and playing, as far as the player knows
    field.playing = 1;
    field.fadeLevel = 100;
    // Track 3 is made the current one, so Setup has a playing field track to silence.
    sound.bgm.currentId = 3;
    GameContext context = battle_->context;
    context.sound = &sound;
    battle_->SetContext(context);
    battle_->Setup();
    EXPECT_EQ(sound.bgm.currentId, 0);
    EXPECT_EQ(field.playing, 0);
    EXPECT_EQ(field.fadeLevel, 100) << "the music was cut";
    // Fifty updates take the fade from 100 to 50, one step per frame.
    for (int frame = 0; frame < 50; ++frame) sound.bgm.Update();
    EXPECT_EQ(field.fadeLevel, 50);
    EXPECT_EQ(field.handle, 77) << "released while still fading";
}

// In a FOE battle, option 2 is rewritten to 1 in the system save itself, yet the first turn still
// starts at once.
TEST_F(BattleSetup, AFoeBattleLowersAlwaysAutomaticToOnce) {
    Enemy(5);
    Request(0, 5, 1, 1);
    param_->battle.foeBattle = 1;
    file_->systemSave.options[SystemSave::kOptionBattleAuto] = 2;
    battle_->Setup();
    EXPECT_EQ(file_->systemSave.options[SystemSave::kOptionBattleAuto], 1);
    EXPECT_EQ(param_->battle.turnReady, 1);
}

}  // namespace
