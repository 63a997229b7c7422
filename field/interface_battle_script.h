// What the battle shows, queued by the rules and played in order: log lines,
// waits, sound effects, screen effects, damage numbers, and the hit point,
// level and blink changes of the units.
#pragma once

#include <list>
#include <string>

#include "field/battle_unit.h"
#include "field/interface_battle_calc.h"
#include "field/interface_navigation.h"
#include "field/interface_player.h"
#include "framework/interface_base.h"
#include "kit/kit.h"

struct BattleScriptEntry {
    int kind = 0;
    int value = 0;
    int slot = 0;                 // the enemy group a damage number floats over
    std::u16string text;
    double reveal = 0.0;          // characters of the line the log shows
    int hold = 5;                 // frames a wait holds the queue
    int delay = 0;                // frames before the entry plays
    KitColor textColour = KitMakeColor(255, 255, 255);
    KitColor edgeColour = KitMakeColor(155, 255, 144);
    BattleUnit* unit = nullptr;   // whose HP, level or blink the entry sets
};

class InterfaceBattleScript : public InterfaceBase {
public:
    // Longest formatted line; longer lines are cut.
    static constexpr std::size_t kLineLimit = 199;

    void Reset() override;

    void PushWait(int frames);
    void PushEntry(int kind, int value, BattleUnit* unit, int slot);
    void PushSe(int seId);
    void PushEffect(int directId, int delay);
    // One to three log lines; "<src>" and one "%s" take the unit's name.
    void PushLine(const std::u16string& text, const BattleUnit* unit);

    bool Busy() const { return !queue.empty(); }

    InterfacePlayer player;
    InterfaceNavigation navigation;
    InterfaceBattleCalc calc;
    std::list<BattleScriptEntry> queue;
    std::list<BattleScriptEntry> log;
};
