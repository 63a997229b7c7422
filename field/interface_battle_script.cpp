/*
 * Builds the battle presentation queue. Each push fills one BattleScriptEntry, sets its kind and
 * appends it to queue; nothing plays until the runner reaches it. PushLine also formats, cuts and
 * splits a data text into line entries.
 */
#include "field/interface_battle_script.h"

#include "framework/helpers.h"
#include "tables/text_format.h"

// Each embedded object gets this context before its own Reset, so they all reset against the same
// shared state.
void InterfaceBattleScript::Reset() {
    player.SetContext(context);
    player.Reset();
    navigation.SetContext(context);
    navigation.Reset();
    calc.SetContext(context);
    calc.Reset();
}

void InterfaceBattleScript::PushWait(int frames) {
    BattleScriptEntry entry;
    // Kind 3 is a wait; its hold replaces the default of 5 frames.
    entry.kind = 3;
    entry.hold = frames;
    queue.push_back(entry);
}

void InterfaceBattleScript::PushEntry(int kind, int value, BattleUnit* unit, int slot) {
    BattleScriptEntry entry;
    entry.kind = kind;
    entry.value = value;
    entry.unit = unit;
    entry.slot = slot;
    queue.push_back(entry);
}

void InterfaceBattleScript::PushSe(int seId) {
    BattleScriptEntry entry;
    entry.kind = 5;
    entry.value = seId;
    queue.push_back(entry);
}

void InterfaceBattleScript::PushEffect(int directId, int delay) {
    BattleScriptEntry entry;
    entry.kind = 2;
    entry.value = directId;
    entry.delay = delay;
    queue.push_back(entry);
}

void InterfaceBattleScript::PushLine(const std::u16string& text, const BattleUnit* unit) {
    std::u16string line = text;
    if (unit != nullptr) {
        ReplaceAll(line, u"<src>", unit->name.c_str());
        line = FormatText(line, {unit->name});
    } else {
        line = FormatText(line, {});
    }
    // A text longer than kLineLimit (199) characters is cut before splitting, so any "<br>" past
    // that point is lost with the rest.
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    std::u16string parts[3];
    SplitBr(line, parts, 3);
    const bool enemy = unit != nullptr && unit->IsEnemy();
    for (const std::u16string& part : parts) {
        // Empty parts and a lone "-" give no entry, so a text without "<br>" yields one line.
        if (part.empty() || part == u"-") continue;
        BattleScriptEntry entry;
        entry.kind = 1;
        entry.text = part;
        // Only enemy lines change colour; party and unit-less lines keep the white text and green
        // edge defaults.
        if (enemy) {
            entry.textColour = KitMakeColor(255, 200, 200);
            entry.edgeColour = KitMakeColor(255, 144, 144);
        }
        queue.push_back(entry);
    }
}
