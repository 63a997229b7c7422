// A dungeon over hand-made rows.
#pragma once

#include <queue>
#include <set>
#include <vector>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "kit/kit.h"
#include "tests/field/party/rules_fixture.h"

// The rows of the test dungeon: the party, stairs and exits, a wandering
// candidate (individual 5) and a gathering point (6), in a 30 x 30 dungeon 1
// of three floors.
namespace dungeon_rows {

// Makes UnitEnemy row id valid with the given placement layer and kind, overwriting those fields
// on each call.
inline void Enemy(ManagerGadgetData& data, int id, int layer, int kind) {
    UnitEnemyRow& row = *data.UnitEnemy.Edit(id);
    row.valid = 1;
    row.placement = layer;
    row.kind = kind;
}

// Makes individual row id valid and points it at enemy row enemy; the group size defaults to
// exactly one.
inline void Individ(ManagerGadgetData& data, int id, int enemy, int rank = 3, int groupMax = 1, int groupMin = 1) {
    UnitEnemyIndividRow& row = *data.UnitEnemyIndivid.Edit(id);
    row.valid = 1;
    row.objectKind = enemy;
    row.rank = rank;
    row.groupMax = groupMax;
    row.groupMin = groupMin;
}

// Always edits dungeon row 1, fixing three floors, five enemies, map design 1 and entry and deep
// levels 1 and 2. Only the size and room count vary.
inline void Stage(ManagerGadgetData& data, int columns, int rows, int rooms) {
    StageDungeonRow& row = *data.StageDungeon.Edit(1);
    row.valid = 1;
    row.columns = columns;
    row.rows = rows;
    row.roomCount = rooms;
    row.floors = 3;
    row.enemyCount = 5;
    row.mapDesign = 1;
    row.entryLevel = 1;
    row.deepLevel = 2;
}

// The setting row lets individual 5, which comes in groups of 2 to 4, appear in dungeon 1 from the
// first tenth to the last, and design 1 keeps passages.
inline void Add(ManagerGadgetData& data) {
    Enemy(data, 1, 1, 1);   // the party
    Enemy(data, 2, 2, 2);   // stairs and exits
    Enemy(data, 3, 2, 3);   // gathering point
    Enemy(data, 4, 1, 4);   // wandering symbols
    Individ(data, InterfaceDungeon::kPlayerSymbol, 1);
    Individ(data, InterfaceDungeon::kUpStairs, 2);
    Individ(data, InterfaceDungeon::kDownStairs, 2);
    Individ(data, InterfaceDungeon::kExitPoint, 2);
    Individ(data, InterfaceDungeon::kFoeCarrier, 4);
    Individ(data, 5, 4, 3, 4, 2);
    Individ(data, 6, 3);
    StageDungeonEnemySettingRow& setting = *data.StageDungeonEnemySetting.Edit(1);
    setting.valid = 1;
    setting.dungeon = 1;
    setting.enemy = 5;
    setting.lastTenth = 10;
    setting.firstTenth = 1;
    StageDungeonMapDesignRow& design = *data.StageDungeonMapDesign.Edit(1);
    design.valid = 1;
    design.keepPassages = 1;
    Stage(data, 30, 30, 6);
}

}  // namespace dungeon_rows

class DungeonTest : public RulesTest {
protected:
    // The rows and the counters for dungeon 1, floor 1 are in place before any context is set. The
    // player receives the same context as the dungeon and is reset only after that.
    void SetUp() override {
        RulesTest::SetUp();
        dungeon_rows::Add(*data_);
        Block().counters[PlayerCounter::CurrentDungeon] = 1;
        Block().counters[PlayerCounter::CurrentFloor] = 1;
        const GameContext context = Context();
        dungeon_.SetContext(context);
        dungeon_.player.SetContext(context);
        dungeon_.player.Reset();
    }
    void Enemy(int id, int layer, int kind) { dungeon_rows::Enemy(*data_, id, layer, kind); }
    void Individ(int id, int enemy, int rank = 3, int groupMax = 1, int groupMin = 1) {
        dungeon_rows::Individ(*data_, id, enemy, rank, groupMax, groupMin);
    }
    void Stage(int columns, int rows, int rooms) { dungeon_rows::Stage(*data_, columns, rows, rooms); }
    // The floor is read from the shared parameters rather than from dungeon_.
    DungeonFloor& F() { return param_->floor; }
    // The cells the party can reach from its own.
    std::set<int> Reachable() {
        // Runs a breadth-first search over the four neighbours, keyed y x 100 + x, so a key is
        // unique only while x < 100; a 30 x 30 map fits. The start cell counts without a check,
        // and a neighbour counts only when CanPlayerEnter returns exactly 1.
        std::set<int> seen;
        std::queue<int> open;
        open.push(F().player->y * 100 + F().player->x);
        seen.insert(open.front());
        while (!open.empty()) {
            const int c = open.front();
            open.pop();
            const int x = c % 100, y = c / 100;
            const int next[4][2] = {{x, y - 1}, {x + 1, y}, {x, y + 1}, {x - 1, y}};
            for (const auto& n : next) {
                if (dungeon_.CanPlayerEnter(n[0], n[1]) != 1) continue;
                if (seen.insert(n[1] * 100 + n[0]).second) open.push(n[1] * 100 + n[0]);
            }
        }
        return seen;
    }

    // The dungeon interface under test, given its context in SetUp.
    InterfaceDungeon dungeon_;
};
