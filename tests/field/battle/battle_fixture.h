// The battle rules over hand-made table rows, with every random draw scripted.
#pragma once

#include <algorithm>
#include <deque>

#include "field/battle/battle_random.h"
#include "field/battle/interface_battle.h"
#include "framework/scene_param.h"
#include "tests/field/party/rules_fixture.h"

// Draws come from the script in order, cut to the draw's bound; once the
// script runs out every draw is 0. Each draw is recorded with its bound.
struct ScriptedRandom {
    static std::deque<int>& Script() {
        static std::deque<int> script;
        return script;
    }
    static std::vector<int>& Bounds() {
        static std::vector<int> bounds;
        return bounds;
    }
    static int Draw(int n) {
        Bounds().push_back(n);
        if (Script().empty()) return 0;
        const int v = Script().front();
        Script().pop_front();
        return std::clamp(v, 0, std::max(0, n));
    }
};

class BattleTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        ScriptedRandom::Script().clear();
        ScriptedRandom::Bounds().clear();
        BattleRandom::SetSource(&ScriptedRandom::Draw);
        battle_ = std::make_unique<InterfaceBattle>();
        GameContext context = Context();
        context.record = &record_;
        battle_->SetContext(context);
        battle_->Reset();
        for (int row : {3, 4}) {
            UnitCharaStatusRow& status = *data_->UnitCharaStatus.Edit(row);
            status.valid = 1;
            status.id = row;
            status.scale = 1;
        }
    }
    void TearDown() override { BattleRandom::SetSource(nullptr); }

    void Draws(std::initializer_list<int> values) {
        for (int v : values) ScriptedRandom::Script().push_back(v);
    }

    UnitEnemyIndividRow& Enemy(int id, const std::u16string& name = u"Slime") {
        UnitEnemyIndividRow& row = *data_->UnitEnemyIndivid.Edit(id);
        row.valid = 1;
        row.id = id;
        row.name.english = name;
        row.hpRate = 100;
        row.attackRate = 100;
        row.defenceRate = 100;
        return row;
    }
    UnitStatusChangeRow& Status(int id) {
        UnitStatusChangeRow& row = *data_->UnitStatusChange.Edit(id);
        row.valid = 1;
        row.id = id;
        return row;
    }
    void Request(int group, int enemy, int level, int count) {
        BattleRequest& r = param_->battle;
        r.groupEnemy[group] = enemy;
        r.groupLevel[group] = level;
        r.groupCount[group] = count;
    }

    SceneRecord record_;
    std::unique_ptr<InterfaceBattle> battle_;
};

// Units standing in a battle, built by hand.
inline BattleUnit& Stand(BattleUnit& u, int side, int hp = 100) {
    u.Reset();
    u.present = 1;
    u.side = side;
    u.maxHp = hp;
    u.hp = hp;
    u.level = 10;
    return u;
}

// The entries of one kind in the queue, in order.
inline std::vector<BattleScriptEntry> EntriesOf(const InterfaceBattleScript& script, int kind) {
    std::vector<BattleScriptEntry> found;
    for (const BattleScriptEntry& e : script.queue)
        if (e.kind == kind) found.push_back(e);
    return found;
}

// Plays the queue at once: hit points, levels and blinks land, lines go to a list.
inline std::vector<std::u16string> PlayQueue(InterfaceBattle& battle) {
    std::vector<std::u16string> lines;
    for (const BattleScriptEntry& e : battle.script.queue) {
        if (e.kind == BattleScriptEntry::Line) lines.push_back(e.text);
        if (e.unit == nullptr) continue;
        if (e.kind == BattleScriptEntry::SetHp) {
            e.unit->hp = std::clamp(static_cast<double>(e.value), 0.0, static_cast<double>(e.unit->maxHp));
            if (PlayerChara* m = battle.MemberOf(*e.unit)) StatusValue(*m, kStatusHp, StatusField::Current) = static_cast<int>(e.unit->hp);
        }
        if (e.kind == BattleScriptEntry::SetLevel) e.unit->level = e.value;
    }
    battle.script.queue.clear();
    return lines;
}
