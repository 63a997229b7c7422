// The battle's presentation queue. The battle rules settle an action in one
// call and leave what the player is to see here: log lines, waits, sound
// effects, screen effects, floating damage numbers and the hit point, level
// and blink changes of the units. The runner plays the queue a few entries a
// frame at the chosen battle speed; a played line goes into the battle log,
// which types it out and holds the runner until it is shown whole.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "field/battle_unit.h"
#include "field/interface_battle_calc.h"
#include "field/interface_navigation.h"
#include "field/interface_player.h"
#include "framework/interface_base.h"
#include "kit/kit.h"

class InterfaceDirect;

struct BattleScriptEntry {
    // The entry kinds the runner knows.
    enum Kind {
        Line = 1,
        Effect = 2,
        Wait = 3,
        Sound = 5,
        SetHp = 6,
        SetLevel = 13,
        Blink = 20,
    };

    int kind = 0;
    int value = 0;
    int slot = 0;        // the enemy group whose picture anchors a damage number
    std::u16string text;
    double reveal = 0;   // characters of the text the log shows
    int hold = 5;        // frames a wait holds the queue
    int delay = 0;       // frames before the entry plays, not holding later ones
    KitColor textColour = KitMakeColor(255, 255, 255);
    KitColor edgeColour = KitMakeColor(155, 255, 144);
    BattleUnit* unit = nullptr;
};

// The characters of text whose index is below reveal; complete (when given)
// becomes 1 once the end of the text was reached, else 0.
std::u16string TypeText(const std::u16string& text, double reveal, std::uint8_t* complete);

class InterfaceBattleScript : public InterfaceBase {
public:
    static constexpr std::size_t kLineLimit = 199;
    static constexpr int kLogLines = 6;
    static constexpr double kRevealCap = 1000.0;

    // Binds the embedded rule objects and empties both lists.
    void Reset() override;

    // ---- Pushes: each appends to the queue and plays nothing ----
    void PushWait(int frames);
    void PushEntry(int kind, int value, BattleUnit* unit, int slot);
    void PushSe(int seId);
    void PushEffect(int directId, int delay);
    // A data text as one to three log lines (split at "<br>"). With a unit,
    // "<src>" and one "%s" become its name, and an enemy's lines are tinted
    // red; without one the text is formatted with no argument, so only "%%"
    // changes. A name is never read as a format.
    void PushLine(const std::u16string& text, const BattleUnit* unit = nullptr);
    // A text already formatted (it may hold names): only split and coloured.
    void PushFormattedLine(const std::u16string& text, const BattleUnit* unit = nullptr);

    // The speed the runner and the log use: the saved battle speed, where any
    // value outside 0..3 counts as 0 so the log always completes.
    int Speed() const;

    // Plays what can be played this frame; true while busy. pause and
    // logComplete are the battle's: the frames the runner still waits after
    // lines, and whether the log has typed every line it shows.
    bool Run(int& pause, std::uint8_t logComplete);
    // Advances the typing of the log and keeps at most six lines; sets
    // logComplete and returns the lines as far as they are shown, oldest
    // first (the last one may be partial).
    std::vector<std::u16string> TypeLog(std::uint8_t& logComplete);
    // TypeLog, then draws the shown lines in the log panel.
    void DrawLog(std::uint8_t& logComplete);

    bool Busy() const { return !queue.empty(); }

    InterfacePlayer player;
    InterfaceNavigation navigation;
    InterfaceBattleCalc calc;
    std::list<BattleScriptEntry> queue;
    std::list<BattleScriptEntry> log;
    // The battle's timed cues, which the effect entries start.
    InterfaceDirect* direct = nullptr;
    // Runs after a level entry changed a unit: the battle rebuilds its units.
    std::function<void()> rebuildUnits;

private:
    void PushSplit(std::u16string text, const BattleUnit* unit);
    void ShowHp(BattleUnit& unit, int hp);
    void ShowLevel(BattleUnit& unit, int level);
    void ShowDamage(const BattleScriptEntry& entry);
};
