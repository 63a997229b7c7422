/*
 * Queues what a battle action shows and plays it back frame by frame. The push methods only append
 * entries to the queue. Run walks the queue each frame: it counts down delays, moves lines into
 * the log, starts effects, plays sounds and hands unit changes to BattleScriptUnits; any other
 * kind becomes a floating damage number. A wait entry stops the walk for that frame. TypeLog,
 * called from DrawLog, grows each logged line's reveal, and while a line is still partial it
 * clears logComplete, so Run does nothing until the line is fully typed.
 */
#include "field/battle/interface_battle_script.h"

#include "field/effects/interface_direct.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// The FontNumber row whose digit width is used to centre a damage number on its anchor.
constexpr int kNumberFontRow = 15;
// Design child ids that DrawLog passes to DrawDesignImage for the panel and to DrawDesignText for
// each line.
constexpr int kLogPanelChild = 570;
constexpr int kLogTextChild = 571;

// The damage number style of each hit kind; -1 for the kinds that are no number.
int DamageStyle(int kind) {
    // Entries reach here only when Run's switch does not handle their kind, so unlisted kinds
    // return -1 and ShowDamage draws nothing for them; kind 33, for example, draws with style 1.
    switch (kind) {
        case 9: return 0;
        case 33: return 1;
        case 7: return 5;
        case 12: return 6;
        case 10: return 7;
        case 31: return 8;
        case 32: return 9;
        default: return -1;
    }
}

// Any value below 10, negatives included, counts as one digit, and anything from 100000 up counts
// as six; 4521 gives 4.
int DigitCount(int value) {
    if (value < 10) return 1;
    if (value < 100) return 2;
    if (value < 1000) return 3;
    if (value < 10000) return 4;
    if (value < 100000) return 5;
    return 6;
}

// Keeps a formatted line to the formatting area's 199 characters, never
// splitting a surrogate pair.
void BoundLine(std::u16string& text) {
    const std::size_t limit = InterfaceBattleScript::kLineLimit;
    if (text.size() <= limit) return;
    std::size_t cut = limit;
    // A high surrogate in the last kept unit would be left without its pair, so the cut moves back
    // one unit: with the limit at 199 and text[198] a high surrogate, 198 units are kept.
    if ((text[cut - 1] & 0xFC00) == 0xD800) --cut;
    text.resize(cut);
}

}  // namespace

// Each index below reveal is copied, so a reveal of 2.2 shows indexes 0, 1 and 2. An empty text
// counts as complete even at a reveal of 0.
std::u16string TypeText(const std::u16string& text, double reveal, std::uint8_t* complete) {
    std::u16string shown;
    std::size_t i = 0;
    while (i < text.size() && static_cast<double>(i) < reveal) {
        shown.push_back(text[i]);
        ++i;
    }
    if (complete != nullptr) *complete = i >= text.size() ? 1 : 0;
    return shown;
}

void InterfaceBattleScript::Reset() { Clear(); }

void InterfaceBattleScript::Clear() {
    queue.clear();
    log.clear();
    scriptPause = 0;
    // Setting logComplete to 1 keeps Run from being held back by typing of a log that has just
    // been emptied.
    logComplete = 1;
}

void InterfaceBattleScript::PushWait(int frames) {
    BattleScriptEntry e;
    e.kind = BattleScriptEntry::Wait;
    e.hold = frames;
    queue.push_back(e);
}

// The kind decides how Run plays the entry. Kinds without a case in Run are treated as damage
// numbers, and for those the slot picks the anchor.
void InterfaceBattleScript::PushEntry(int kind, int value, BattleUnit* unit, int slot) {
    BattleScriptEntry e;
    e.kind = kind;
    e.value = value;
    e.unit = unit;
    e.slot = slot;
    queue.push_back(e);
}

void InterfaceBattleScript::PushSe(int seId) {
    BattleScriptEntry e;
    e.kind = BattleScriptEntry::Sound;
    e.value = seId;
    queue.push_back(e);
}

void InterfaceBattleScript::PushEffect(int directId, int delay) {
    BattleScriptEntry e;
    e.kind = BattleScriptEntry::Effect;
    e.value = directId;
    e.delay = delay;
    // The delay only counts down inside Run. Entries pushed later can therefore play before this
    // effect starts.
    queue.push_back(e);
    // Its pictures decode while the lines before it show.
    if (direct != nullptr) direct->DecodeAhead(directId);
}

void InterfaceBattleScript::PushLine(const std::u16string& text) {
    PushSplit(FormatText(text, {}), false);
}

void InterfaceBattleScript::PushLine(const std::u16string& text, const std::u16string& name, bool enemy) {
    // Format before the names go in, so a "%" in a name stays as it is.
    std::u16string line = FormatText(text, {name});
    ReplaceAll(line, u"<src>", name.c_str());
    PushSplit(std::move(line), enemy);
}

void InterfaceBattleScript::PushFormattedLine(const std::u16string& text, bool enemy) { PushSplit(text, enemy); }

// After the line is cut to kLineLimit, SplitBr fills at most three parts. Empty parts and parts
// that are just "-" are dropped. Each remaining part becomes its own Line entry, and enemy lines
// keep the red tint.
void InterfaceBattleScript::PushSplit(std::u16string text, bool enemy) {
    BoundLine(text);
    std::u16string lines[3];
    SplitBr(std::move(text), lines, 3);
    for (std::u16string& line : lines) {
        if (line.empty() || line == u"-") continue;
        BattleScriptEntry e;
        e.kind = BattleScriptEntry::Line;
        e.text = std::move(line);
        if (enemy) {
            e.textColour = KitMakeColor(255, 200, 200);
            e.edgeColour = KitMakeColor(255, 144, 144);
        }
        queue.push_back(std::move(e));
    }
}

int InterfaceBattleScript::Speed() const {
    // With no file, and for any saved value outside 0..3, the speed is 0. This keeps kGrowth in
    // TypeLog indexed inside its four values.
    if (context.file == nullptr) return 0;
    const int speed = context.file->systemSave.options[SystemSave::kOptionBattleSpeed];
    return speed >= 0 && speed <= 3 ? speed : 0;
}

bool InterfaceBattleScript::Run(BattleScriptUnits* units) {
    // A partly typed log and a pending pause both keep the queue busy without playing anything.
    if (!logComplete) return true;
    if (scriptPause > 0) {
        --scriptPause;
        return true;
    }
    const int speed = Speed();
    for (auto it = queue.begin(); it != queue.end();) {
        BattleScriptEntry& e = *it;
        // A delayed entry counts down in place and is skipped, so the entries after it can still
        // play this frame.
        if (e.delay > 0) {
            --e.delay;
            ++it;
            continue;
        }
        // The faster speeds shorten holds: at speed 2 a hold of 25 becomes 10, and at speed 3 any
        // positive hold becomes 1.
        if (speed == 2 && e.hold > 10) e.hold = 10;
        if (speed == 3 && e.hold > 0) e.hold = 1;
        switch (e.kind) {
            case BattleScriptEntry::Line:
                // Each line adds 5 pause frames at speed 0 and 2 at speed 1. The walk goes on, so
                // several lines played in one frame add their pauses together.
                scriptPause += speed == 0 ? 5 : speed == 1 ? 2 : 0;
                e.reveal = 0;
                log.push_back(std::move(e));
                break;
            case BattleScriptEntry::Effect:
                if (direct != nullptr) direct->Start(e.value, 640, 360, 0);
                break;
            case BattleScriptEntry::Wait:
                // The wait stays at the front and ends the frame. A hold of 5 blocks five frames,
                // and the entry is erased on the sixth.
                if (e.hold > 0) {
                    --e.hold;
                    return true;
                }
                break;
            case BattleScriptEntry::Sound:
                if (context.sound != nullptr) context.sound->se.Play(e.value, 1.0);
                break;
            case BattleScriptEntry::SetHp:
                if (units != nullptr && e.unit != nullptr) units->ShowHp(*e.unit, e.value);
                break;
            case BattleScriptEntry::SetLevel:
                if (units != nullptr && e.unit != nullptr) units->ShowLevel(*e.unit, e.value);
                break;
            case BattleScriptEntry::Blink:
                if (units != nullptr && e.unit != nullptr) units->ShowBlink(*e.unit, e.value);
                break;
            default:
                ShowDamage(e);
                break;
        }
        // Every played entry is erased here. For a line this removes only the moved-from shell,
        // since the entry itself now sits in the log.
        it = queue.erase(it);
    }
    // Delayed entries left in the queue keep this true.
    return !queue.empty();
}

void InterfaceBattleScript::ShowDamage(const BattleScriptEntry& e) {
    const int style = DamageStyle(e.kind);
    if (style < 0 || context.sceneGadget == nullptr) return;
    // A slot outside 0..2 falls back to anchor 0.
    const int slot = e.slot >= 0 && e.slot < 3 ? e.slot : 0;
    const int width = context.data != nullptr ? context.data->FontNumber[kNumberFontRow].digitWidth : 0;
    // The number is shifted left by half its width: three digits at a width of 20 give -30.
    const int centre = -((DigitCount(e.value) * width) / 2);
    int x = 0;
    int y = 0;
    if (context.sceneParam != nullptr) {
        x = context.sceneParam->groupAnchorX[slot];
        y = context.sceneParam->groupAnchorY[slot];
    }
    const int r1 = KitRandom(30);
    const int r2 = KitRandom(30);
    x = x - r1 + r2 + centre;
    const int r3 = KitRandom(10);
    const int r4 = KitRandom(10);
    // Both axes are jittered by the difference of two draws: KitRandom(30) for x and KitRandom(10)
    // for y.
    y = y - r3 + r4;
    context.sceneGadget->damage.Add(x, y, e.value, style, 0, 1);
}

std::vector<std::u16string> InterfaceBattleScript::TypeLog() {
    // This is reset to 1 each frame and cleared again only if some line is still partial.
    logComplete = 1;
    while (log.size() > static_cast<std::size_t>(kLogLines)) log.pop_front();
    // The step each line's reveal grows per frame, by speed. At speed 0 a 10-character line needs
    // a reveal above 9, which is about 46 frames.
    static constexpr double kGrowth[4] = {0.2, 1, 100, 1000};
    const int speed = Speed();
    std::vector<std::u16string> shown;
    for (BattleScriptEntry& e : log) {
        e.reveal += kGrowth[speed];
        // Lines are at most 199 units, so the cap never cuts a line short.
        if (e.reveal > kRevealCap) e.reveal = kRevealCap;
        std::uint8_t complete = 0;
        shown.push_back(TypeText(e.text, e.reveal, &complete));
        // Lines after the first partial one are neither advanced nor returned, so the log types
        // one line at a time, oldest first.
        if (!complete) {
            logComplete = 0;
            break;
        }
    }
    return shown;
}

void InterfaceBattleScript::DrawLog() {
    // Typing advances even when there is no graphic manager to draw with.
    const std::vector<std::u16string> shown = TypeLog();
    ManagerGraphic* graphic = context.graphic;
    if (graphic == nullptr) return;
    graphic->DrawDesignImage(kLogPanelChild, 0, 0, -1, true, -1, -1, -1);
    auto entry = log.begin();
    // The shown lines line up with the log entries from the front, so each line is drawn in its
    // own entry's text colour.
    for (std::size_t i = 0; i < shown.size() && entry != log.end(); ++i, ++entry)
        graphic->DrawDesignText({kLogTextChild, shown[i], 0, static_cast<int>(i), entry->textColour, 1, -1, -1});
}
