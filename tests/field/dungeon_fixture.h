// A dungeon over hand-made rows: the party, stairs and exits, a wandering
// candidate (individual 5) and a gathering point (6), in a 30 x 30 dungeon 1.
#pragma once

#include <queue>
#include <set>
#include <vector>

#include "field/dungeon_floor.h"
#include "field/interface_dungeon.h"
#include "field/player_fields.h"
#include "kit/kit.h"
#include "tests/field/rules_fixture.h"

// Builds on RulesTest's data, file and scene parameter.
class DungeonTest : public RulesTest {
protected:
    // Fills the enemy, individual, enemy-setting, map-design and dungeon rows, puts the party on
    // floor 1 of dungeon 1, and gives the dungeon and its player the same context before the
    // player is reset.
    void SetUp() override {
        RulesTest::SetUp();
        Enemy(1, 1, 1);   // the party
        Enemy(2, 2, 2);   // stairs and exits
        Enemy(3, 2, 3);   // gathering point
        Enemy(4, 1, 4);   // wandering symbols
        Individ(InterfaceDungeon::kPlayerSymbol, 1);
        Individ(InterfaceDungeon::kUpStairs, 2);
        Individ(InterfaceDungeon::kDownStairs, 2);
        Individ(InterfaceDungeon::kExitPoint, 2);
        Individ(InterfaceDungeon::kFoeCarrier, 4);
        // The wandering candidate: object kind 4, rank 3, groups of 2 to 4.
        Individ(5, 4, 3, 4, 2);
        Individ(6, 3);
        // Setting row 1 lets individual 5 appear in dungeon 1 from the first tenth to the last.
        StageDungeonEnemySettingRow& setting = *data_->StageDungeonEnemySetting.Edit(1);
        setting.valid = 1;
        setting.dungeon = 1;
        setting.enemy = 5;
        setting.lastTenth = 10;
        setting.firstTenth = 1;
        StageDungeonMapDesignRow& design = *data_->StageDungeonMapDesign.Edit(1);
        design.valid = 1;
        design.keepPassages = 1;
        Stage(30, 30, 6);
        Block().counters[PlayerCounter::CurrentDungeon] = 1;
        Block().counters[PlayerCounter::CurrentFloor] = 1;
        GameContext context;
        context.data = data_.get();
        context.file = file_.get();
        context.sceneParam = param_.get();
        dungeon_.SetContext(context);
        dungeon_.player.SetContext(context);
        dungeon_.player.Reset();
    }
    // The layer argument is stored as placement.
    void Enemy(int id, int layer, int kind) {
        UnitEnemyRow& row = *data_->UnitEnemy.Edit(id);
        row.valid = 1;
        row.placement = layer;
        row.kind = kind;
    }
    // The defaults give rank 3 and groups of exactly one.
    void Individ(int id, int enemy, int rank = 3, int groupMax = 1, int groupMin = 1) {
        UnitEnemyIndividRow& row = *data_->UnitEnemyIndivid.Edit(id);
        row.valid = 1;
        row.objectKind = enemy;
        row.rank = rank;
        row.groupMax = groupMax;
        row.groupMin = groupMin;
    }
    // Only the size and room count vary; floors 3, enemyCount 5, design 1 and levels 1 and 2 stay
    // fixed.
    void Stage(int columns, int rows, int rooms) {
        StageDungeonRow& row = *data_->StageDungeon.Edit(1);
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
    DungeonFloor& F() { return param_->floor; }
    // The cells the party can reach from its own.
    std::set<int> Reachable() {
        // Searches breadth-first over cells keyed y * 100 + x; only a CanPlayerEnter result of
        // exactly 1 counts as passable, and the party's own cell is included whatever it returns.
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

    InterfaceDungeon dungeon_;
};
