/*
 * Holds the fixed layout of each data table that the converter checks: its name, id capacity,
 * fields per line and, for each four-language text, the columns that text fills. Build makes the
 * list once, and AllTables keeps it in a function-local static, so every caller shares one vector
 * and the pointers FindTable returns stay valid for the whole run.
 */
#include "tools/datagen/table_schema.h"

namespace {

using Texts = std::vector<std::array<int, 4>>;

// Four consecutive text columns starting at the English one.
std::array<int, 4> Run(int first) { return {first, first + 1, first + 2, first + 3}; }

// Each entry is {name, capacity, fields, texts}, with columns counted from 0 and column 0 the id.
// Most texts are Run runs; a few name columns that are not adjacent, such as TownPlace's {21, 22,
// 23, 25}, where column 24 stays an ordinary field that a compact line must still give. Every text
// column must lie below the field count, since Widen indexes vectors of that size with them.
// Example: UnitCharaStatus has 8 fields and Run(3), so a compact line gives 8 − 3 = 5 fields.
std::vector<TableSchema> Build() {
    return {
        {"AchivementCgMode", 100, 14, {}},
        {"AchivementCgModeInfo", 2500, 6, {}},
        {"AchivementFund", 20, 19, Texts{Run(11), Run(15)}},
        {"AchivementFundGift", 200, 6, {}},
        {"AchivementHistory", 300, 17, Texts{Run(9), Run(13)}},
        {"AchivementHistoryKb", 15, 14, Texts{Run(2)}},
        {"AchivementMemo", 50, 11, Texts{Run(3), Run(7)}},
        {"AchivementMission", 150, 11, {}},
        {"DesignScreen", 150, 11, {}},
        {"DesignScreenChild", 1000, 20, {}},
        {"DevDebug", 30, 4, {}},
        {"Direct", 202, 4, {}},
        {"DirectInfo", 400, 8, {}},
        {"Effect", 200, 17, {}},
        {"EffectParticleEmitter", 400, 63, {}},
        {"Event", 3000, 5, {}},
        {"EventAction", 80, 4, {}},
        {"EventChara", 400, 25, Texts{Run(19)}},
        {"EventSelecter", 10000, 17, {}},
        {"Font", 30, 21, {}},
        {"FontCache", 3000, 3, {}},
        {"FontNumber", 30, 8, {}},
        {"Image", 1400, 10, {}},
        {"ImageBackground", 140, 9, {}},
        {"ImageCharaDot", 500, 10, {}},
        {"ImageCharaTatie", 500, 17, {}},
        {"ImageCharaTatieFace", 50, 9, {}},
        {"ImageEnemy", 200, 16, {}},
        {"ImageGuide", 50, 3, {}},
        {"ImageIcon", 1000, 11, {}},
        {"ImageMakeGraph", 5, 2, {}},
        {"ImageMakeScreen", 5, 2, {}},
        {"ImageMapTipObject", 300, 9, {}},
        {"ImageMapTipQuarter", 100, 16, {}},
        {"ImageStillDetail", 3000, 39, {}},
        {"ImageStillDetailEvent", 50, 65, {}},
        {"Map", 450, 6, {}},
        {"ScenarioEpisodeInfo", 1500, 25, {}},
        {"ScenarioEpisodeInfoBattle", 1500, 8, {}},
        {"ScenarioScene", 100, 20, {}},
        {"Scene", 100, 10, {}},
        {"SoundBgm", 150, 14, {}},
        {"SoundMe", 15, 12, {}},
        {"SoundSe", 120, 10, {}},
        {"Stage", 30, 3, {}},
        {"StageDungeon", 50, 20, Texts{Run(16)}},
        {"StageDungeonEnemySetting", 500, 7, {}},
        {"StageDungeonMapDesign", 20, 9, {}},
        {"StageDungeonResult", 10, 9, Texts{Run(1), Run(5)}},
        {"SystemMessage", 500, 6, Texts{Run(2)}},
        {"Talk", 6000, 29, {}},
        {"TalkInfo", 12000, 16, {}},
        {"TalkReadMemory", 4000, 2, {}},
        {"TownPlace", 80, 26, Texts{Run(17), {21, 22, 23, 25}}},
        {"TownPlaceCommand", 30, 12, Texts{Run(4), Run(8)}},
        {"TownUnit", 150, 24, {}},
        {"TownUnitEvent", 1200, 22, {}},
        {"TownUnitUnDisp", 100, 4, {}},
        {"UnitChara", 500, 6, {}},
        {"UnitCharaGinou", 10, 21, Texts{{5, 6, 11, 12}, Run(7), Run(13), Run(17)}},
        {"UnitCharaStatus", 20, 8, Texts{Run(3)}},
        {"UnitClass", 100, 29, Texts{Run(17), Run(21), Run(25)}},
        {"UnitEnemy", 100, 5, {}},
        {"UnitEnemyIndivid", 200, 41, Texts{Run(33), Run(37)}},
        {"UnitItem", 350, 40, Texts{Run(36)}},
        {"UnitItemKb", 100, 30, Texts{Run(22), Run(26)}},
        {"UnitItemRank", 10, 6, {}},
        {"UnitMaterial", 500, 25, Texts{{12, 13, 18, 19}, Run(14), Run(20)}},
        {"UnitParty", 10, 1, {}},
        {"UnitSkill", 350, 54, Texts{Run(37), Run(41), Run(45), {49, 50, 51, 53}}},
        {"UnitSkillAction", 100, 5, {}},
        {"UnitSkillPassive", 200, 18, {}},
        {"UnitSkillTree", 50, 18, {}},
        {"UnitStatusChange", 100, 30, Texts{Run(10), Run(14), Run(18), Run(22), Run(26)}},
        {"UnitTrap", 20, 23, Texts{Run(11), Run(15), Run(19)}},
        {"VoiceCommon", 200, 7, {}},
        {"VoiceCommonGroup", 6000, 9, {}},
        {"VoiceCommonGroupInfo", 6000, 13, Texts{Run(8)}},
    };
}

}  // namespace

const std::vector<TableSchema>& AllTables() {
    // Built on the first call only, and thread-safe by the language's rules for local statics.
    static const std::vector<TableSchema> tables = Build();
    return tables;
}

// A linear scan with an exact, case-sensitive name comparison that returns the first match.
const TableSchema* FindTable(std::string_view name) {
    for (const TableSchema& t : AllTables())
        if (t.name == name) return &t;
    return nullptr;
}
