// The battle's presentation queue. The battle rules settle an action in one
// call and leave what the player is to see here: log lines, waits, sound
// effects, screen effects, floating damage numbers and the hit point, level
// and blink changes of the units. The runner plays the queue a few entries a
// frame at the chosen battle speed; a played line goes into the battle log,
// which types it out and holds the runner until it is shown whole.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "framework/interface_base.h"
#include "kit/kit.h"

struct BattleUnit;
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

// The changes of the hit point, level and blink entries land on the battle's
// units through this; the battle implements it.
class BattleScriptUnits {
public:
    virtual ~BattleScriptUnits() = default;
    virtual void ShowHp(BattleUnit& unit, int hp) = 0;
    virtual void ShowLevel(BattleUnit& unit, int level) = 0;
    virtual void ShowBlink(BattleUnit& unit, int frames) = 0;
};

// The characters of text whose index is below reveal; complete (when given)
// becomes 1 once the end of the text was reached, else 0.
std::u16string TypeText(const std::u16string& text, double reveal, std::uint8_t* complete);

class InterfaceBattleScript : public InterfaceBase {
public:
    static constexpr int kLineLimit = 199;
    static constexpr int kLogLines = 6;
    static constexpr double kRevealCap = 1000.0;

    void Reset() override;
    // Battle setup: both lists empty, the log complete, no pause.
    void Clear();

    // ---- Pushes: each appends to the queue and plays nothing ----
    void PushWait(int frames);
    void PushEntry(int kind, int value, BattleUnit* unit, int slot);
    void PushSe(int seId);
    void PushEffect(int directId, int delay);
    // A data text as a line of no one: formatted with no argument, so only
    // "%%" changes; split at "<br>" into up to three log lines.
    void PushLine(const std::u16string& text);
    // A data text spoken by a unit: "<src>" and a "%s" become the name. The
    // name itself is never read as a format. Enemy lines are tinted red.
    void PushLine(const std::u16string& text, const std::u16string& name, bool enemy);
    // A text already formatted (it may hold names): only split and coloured.
    void PushFormattedLine(const std::u16string& text, bool enemy);

    // The speed the runner and the log use: the saved battle speed, where any
    // value outside 0..3 counts as 0 so the log always completes.
    int Speed() const;

    // Plays what can be played this frame; true while busy.
    bool Run(BattleScriptUnits* units);
    // Advances the typing of the log and keeps at most six lines; the lines
    // as far as they are shown, oldest first (the last one may be partial).
    std::vector<std::u16string> TypeLog();
    // TypeLog, then draws the shown lines in the log panel.
    void DrawLog();

    bool Busy() const { return !queue.empty(); }

    std::list<BattleScriptEntry> queue;
    std::list<BattleScriptEntry> log;
    int scriptPause = 0;
    std::uint8_t logComplete = 1;
    // The battle's timed cues, which the effect entries start.
    InterfaceDirect* direct = nullptr;

private:
    void PushSplit(std::u16string text, bool enemy);
    void ShowDamage(const BattleScriptEntry& entry);
};
