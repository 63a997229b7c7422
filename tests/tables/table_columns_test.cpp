// Each table's fields sit at the file columns their tables give: a line whose
// field k holds the number k is read into every table, and named fields are
// checked against their column numbers; then the load-time checks.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/manager_gadget_data.h"
#include "tables/table_loader.h"
#include "tests/common/empty_tables.h"

namespace {

// Writes the decimal digits of n as UTF-16. Taking a long long lets every Show overload share it.
std::u16string Text(long long n) {
    std::u16string s;
    for (char c : std::to_string(n)) s += static_cast<char16_t>(c);
    return s;
}
std::u16string Show(std::int32_t v) { return Text(v); }
// Goes through Text as a number, so a uint8_t of 1 shows as u"1", not as the character with code
// 1.
std::u16string Show(std::uint8_t v) { return Text(v); }
// Drops any fraction and appends ".0", so a double column holding 9 shows u"9.0"; a counting line
// only holds whole numbers.
std::u16string Show(double v) { return Text(static_cast<long long>(v)) + u".0"; }
// Texts are shown unchanged, so a text column must hold the digits of its own number.
std::u16string Show(const std::u16string& v) { return v; }

// "1\t1\t2\t3...": field k holds k.
std::u16string CountingLine(int fields) {
    // The id comes first and is 1; then columns 1 to fields - 1 hold their own numbers. For
    // example, CountingLine(4) gives u"1\t1\t2\t3".
    std::u16string line = u"1";
    for (int k = 1; k < fields; ++k) line += u"\t" + Text(k);
    return line;
}

// One field check: a label, a read of that field from row 1, and the expected value in shown form.
struct ColumnCase {
    const char* what;
    std::function<std::u16string(const ManagerGadgetData&)> read;
    std::u16string expected;
};

// Stringifies table and field into the label, such as "UnitSkill.maxLevel". It reads row 1 through
// Show, so fields of any type compare as text. N and T expand identically and differ only in their
// note; D appends ".0".
#define C(table, field, expected)                                                      \
    ColumnCase{#table "." #field,                                                      \
               [](const ManagerGadgetData& d) { return Show(d.table[1].field); }, expected}
// An int column read as its own number.
#define N(table, field, column) C(table, field, Text(column))
// A text column read as its own number.
#define T(table, field, column) C(table, field, Text(column))
// A double column.
#define D(table, field, column) C(table, field, Text(column) + u".0")

class TableColumnsTest : public testing::Test {
protected:
    // Loads every table once per test with a counting line. The capture spans every load, so a
    // warning from any table lands in log_.
    void SetUp() override {
        testing::internal::CaptureStderr();
// Expanded per table by GALVORNE_TABLES with that table's field count. Each table is cleared with
// the fixture's language before row 1 is applied, and the table's name serves as the origin file.
#define FILL(name, row, capacity, fields)                          \
        data_->name.Clear(&language_);                             \
        ApplyTableLine(data_->name, CountingLine(fields), {u"" #name, 1});
        GALVORNE_TABLES(FILL)
#undef FILL
        log_ = testing::internal::GetCapturedStderr();
    }
    // Clear is handed its address. It is declared before data_, so it outlives the rows that point
    // at it.
    std::int32_t language_ = LanguageJapanese;
    // Created at construction, before SetUp fills it.
    std::unique_ptr<ManagerGadgetData> data_ = std::make_unique<ManagerGadgetData>();
    // Holds everything written to stderr during SetUp; the field test compares it in full.
    std::string log_;
};

TEST_F(TableColumnsTest, FieldsSitAtTheirColumns) {
    // C cases give a literal value where a field does not end up holding its own column number.
    // For example, UnitSkill.family reads 0 because its column 12 value was rejected. N, T and D
    // cases expect the column's own number.
    const std::vector<ColumnCase> cases = {
        C(AchivementCgMode, spare1, u"1"), N(AchivementCgMode, spare[13], 13),
        N(AchivementCgModeInfo, spare5, 5),
        N(AchivementFund, itemKind3, 3), N(AchivementFund, incomeRate, 10),
        T(AchivementFund, name.english, 11), T(AchivementFund, text2.traditionalChinese, 18),
        N(AchivementFundGift, item, 3), N(AchivementFundGift, spare5, 5),
        N(AchivementHistory, skillPoints, 2), N(AchivementHistory, enemy, 6),
        N(AchivementHistory, target, 8), T(AchivementHistory, description.english, 13),
        C(AchivementHistoryKb, hasProgress, u"1"), T(AchivementHistoryKb, spareText[13], 13),
        C(AchivementMemo, openAtStart, u"1"), T(AchivementMemo, title.japanese, 8),
        N(AchivementMission, spare7, 7), C(AchivementMission, spareLines8[0], u"8"),
        C(AchivementMission, spareLines8[2], u"-"), T(AchivementMission, spareText10, 10),
        N(DesignScreen, pageStepY, 3), N(DesignScreen, y, 10),
        C(DesignScreenChild, alignRight, u"0"), N(DesignScreenChild, font, 4),
        N(DesignScreenChild, image, 9), N(DesignScreenChild, stepY, 14),
        N(DesignScreenChild, screen, 15), N(DesignScreenChild, colourRed, 16), N(DesignScreenChild, y, 19),
        N(DevDebug, spare2, 2), C(DevDebug, lines[0], u"3"),
        T(Direct, spareText3, 3),
        C(DirectInfo, hold, u"1"), N(DirectInfo, value, 4), N(DirectInfo, delay, 6), T(DirectInfo, kind, 7),
        D(Effect, spare6, 6), D(Effect, alphaStart, 9), N(Effect, image, 14), N(Effect, life, 15),
        T(Effect, spareText16, 16),
        D(EffectParticleEmitter, accelX, 10), D(EffectParticleEmitter, spinLow, 27),
        D(EffectParticleEmitter, alphaStart, 35), N(EffectParticleEmitter, blend, 36),
        N(EffectParticleEmitter, effect, 37), N(EffectParticleEmitter, image, 46),
        N(EffectParticleEmitter, count, 50), N(EffectParticleEmitter, delayLow, 62),
        C(Event, eraseCharasAfter, u"1"), C(Event, plain, u"0"),
        N(EventAction, funds, 1), N(EventAction, spare3, 3),
        N(EventChara, altPicture, 10), N(EventChara, picture, 11), N(EventChara, overlayFrame, 16),
        N(EventChara, overlayFrames, 17), T(EventChara, name.english, 19), T(EventChara, spareText24, 24),
        N(EventSelecter, followUpEvent, 3), N(EventSelecter, choiceEvent4, 7),
        T(EventSelecter, label1, 12), T(EventSelecter, prompt, 16),
        C(Font, glyphsLoaded, u"0"), N(Font, charWidth, 4), N(Font, lineHeight, 6), N(Font, size, 7),
        C(Font, fontEnglish, u"0"), C(Font, fontTraditionalChinese, u"0"),
        T(Font, faceEnglish, 19), T(Font, faceJapanese, 20),
        N(FontCache, codeHigh, 1), N(FontCache, codeLow, 2),
        C(FontNumber, loaded, u"0"), N(FontNumber, digitHeight, 3), N(FontNumber, digitWidth, 6),
        N(FontNumber, advance, 7),
        C(Image, graph, u"0"), N(Image, height, 2), N(Image, frames, 4), N(Image, sheet, 5),
        N(Image, width, 6), N(Image, sourceY, 8), T(Image, name, 9),
        C(ImageBackground, graph, u"0"), C(ImageBackground, graphF, u"0"), N(ImageBackground, tone, 8),
        N(ImageCharaDot, frameHeight, 3), N(ImageCharaDot, frameWidth, 5), N(ImageCharaDot, column9, 9),
        C(ImageCharaTatie, custom, u"1"), N(ImageCharaTatie, customNumber, 4),
        N(ImageCharaTatie, partHeight, 9), N(ImageCharaTatie, faceY, 12), N(ImageCharaTatie, offsetY, 16),
        N(ImageCharaTatieFace, restMouth, 2), N(ImageCharaTatieFace, eyes, 4),
        N(ImageCharaTatieFace, mouth, 7), T(ImageCharaTatieFace, label, 8),
        C(ImageEnemy, pose1, u"1"), C(ImageEnemy, pose6, u"0"), N(ImageEnemy, motion, 7),
        N(ImageEnemy, scale, 9), N(ImageEnemy, battleY, 13), N(ImageEnemy, column15, 15),
        C(ImageGuide, graph, u"0"),
        N(ImageIcon, sheet, 4), C(ImageIcon, graph, u"0"), C(ImageIcon, graphM, u"0"),
        N(ImageIcon, height, 7), N(ImageIcon, sourceY, 10),
        C(ImageMakeGraph, graph, u"0"), C(ImageMakeScreen, graph, u"0"),
        N(ImageMapTipObject, design, 1), C(ImageMapTipObject, graph, u"0"),
        N(ImageMapTipObject, kind, 5), N(ImageMapTipObject, sourceY, 8),
        N(ImageMapTipQuarter, group, 1), C(ImageMapTipQuarter, graph[14], u"0"),
        N(ImageMapTipQuarter, column15, 15),
        C(ImageStillDetail, graph, u"0"), N(ImageStillDetail, value9, 9), T(ImageStillDetail, path, 10),
        T(ImageStillDetail, text[38], 38),
        N(ImageStillDetailEvent, value[63], 63), T(ImageStillDetailEvent, text, 64),
        N(Map, spare5, 5),
        C(ScenarioEpisodeInfo, presetScene, u"1"), N(ScenarioEpisodeInfo, event, 10),
        N(ScenarioEpisodeInfo, next, 15), N(ScenarioEpisodeInfo, progressSlot, 20),
        N(ScenarioEpisodeInfo, spare6, 6), N(ScenarioEpisodeInfo, spare11, 11),
        N(ScenarioEpisodeInfo, spare18, 18), N(ScenarioEpisodeInfo, spare19, 19),
        N(ScenarioEpisodeInfo, progressValue, 21), N(ScenarioEpisodeInfo, spare24, 24),
        N(ScenarioEpisodeInfoBattle, bgm, 2), N(ScenarioEpisodeInfoBattle, enemy, 6),
        T(ScenarioEpisodeInfoBattle, battleName, 7),
        N(ScenarioScene, spare[15], 15), C(ScenarioScene, lines[0], u"16"), T(ScenarioScene, spareText19, 19),
        C(Scene, keepCgSheet, u"0"), N(Scene, cgSheet, 7), N(Scene, closeFrames, 8), N(Scene, openFrames, 9),
        C(SoundBgm, keepLoaded, u"1"), C(SoundBgm, playing, u"0"), N(SoundBgm, resumePosition, 6),
        C(SoundBgm, fadeLevel, u"0"), C(SoundBgm, handle, u"0"), N(SoundBgm, loopStart, 10),
        N(SoundBgm, volume, 12), T(SoundBgm, spareText13, 13),
        C(SoundMe, playing, u"0"), C(SoundMe, level, u"0"), C(SoundMe, handle, u"0"),
        C(SoundMe, framesLeft, u"0"), N(SoundMe, volume, 10),
        C(SoundSe, handle, u"0"), N(SoundSe, volume, 8), T(SoundSe, spareText9, 9),
        N(Stage, event, 1), T(Stage, label, 2),
        N(StageDungeon, bgm, 1), N(StageDungeon, floors, 4), N(StageDungeon, mapDesign, 9),
        N(StageDungeon, listTab, 13), N(StageDungeon, columns, 14), N(StageDungeon, rows, 15),
        C(StageDungeon, valid, u"1"), T(StageDungeon, name.traditionalChinese, 19),
        C(StageDungeonEnemySetting, disabled, u"1"), N(StageDungeonEnemySetting, lastTenth, 3),
        N(StageDungeonEnemySetting, firstTenth, 4), N(StageDungeonEnemySetting, enemy, 6),
        N(StageDungeonMapDesign, background, 5), N(StageDungeonMapDesign, band, 7),
        N(StageDungeonMapDesign, wallStyle, 8),
        T(StageDungeonResult, label.english, 1), T(StageDungeonResult, unit.traditionalChinese, 8),
        C(SystemMessage, flag1, u"1"), T(SystemMessage, text.simplifiedChinese, 4),
        C(Talk, flag[1], u"1"), N(Talk, value[27], 27), T(Talk, text, 28),
        N(TalkInfo, value[14], 14), T(TalkInfo, text, 15),
        N(TalkReadMemory, value1, 1),
        C(TownPlace, singleUnit, u"0"), N(TownPlace, background, 10), N(TownPlace, music, 13),
        N(TownPlace, host, 14), N(TownPlace, parent, 16), T(TownPlace, group1.english, 17),
        T(TownPlace, spareText24, 24), T(TownPlace, nameTraditionalChinese, 25),
        C(TownPlaceCommand, disabled, u"1"), N(TownPlaceCommand, place, 3),
        T(TownPlaceCommand, caption.english, 8),
        N(TownUnit, chara, 5), N(TownUnit, timeTypes[4], 10), N(TownUnit, places[0], 12),
        N(TownUnit, places[4], 16), T(TownUnit, spareText23, 23),
        N(TownUnitEvent, timeType, 4), N(TownUnitEvent, blockedBy[2], 7), N(TownUnitEvent, event, 9),
        N(TownUnitEvent, requires_[0], 11), N(TownUnitEvent, place, 15), N(TownUnitEvent, stageMax, 18),
        N(TownUnitEvent, stageMin, 19), N(TownUnitEvent, unit, 20), T(TownUnitEvent, spareText21, 21),
        N(TownUnitUnDisp, untilEvent, 1), N(TownUnitUnDisp, unit, 3),
        C(UnitChara, excluded, u"1"), N(UnitChara, eventChara, 3), N(UnitChara, triggerEvent, 5),
        N(UnitCharaGinou, baseClass, 3), N(UnitCharaGinou, icon, 4), T(UnitCharaGinou, nameJapanese, 6),
        T(UnitCharaGinou, explanation.english, 7), T(UnitCharaGinou, nameTraditionalChinese, 12),
        T(UnitCharaGinou, choiceLabel.traditionalChinese, 20),
        N(UnitCharaStatus, scale, 1), T(UnitCharaStatus, shortLabel, 7),
        N(UnitClass, startWeapon, 3), N(UnitClass, ginou, 7), N(UnitClass, growth12, 12),
        N(UnitClass, unlockKind, 13), N(UnitClass, weaponKind3, 16), T(UnitClass, name.english, 25),
        N(UnitEnemy, placement, 2), N(UnitEnemy, kind, 4),
        N(UnitEnemyIndivid, rank, 3), N(UnitEnemyIndivid, pose, 7), N(UnitEnemyIndivid, groupMin, 10),
        N(UnitEnemyIndivid, defenceRate, 16), N(UnitEnemyIndivid, hpRate, 18),
        N(UnitEnemyIndivid, resist[6], 27), N(UnitEnemyIndivid, skills[0], 28),
        N(UnitEnemyIndivid, skills[4], 32), T(UnitEnemyIndivid, name.english, 37),
        C(UnitItem, spare1, u"1"), N(UnitItem, stat1, 5), N(UnitItem, price, 7), N(UnitItem, stat8, 15),
        N(UnitItem, icon, 16), N(UnitItem, kind, 17), N(UnitItem, materials[7], 25),
        N(UnitItem, materialCounts[0], 26), N(UnitItem, rank, 34), N(UnitItem, stat10, 35),
        T(UnitItem, name.traditionalChinese, 39),
        N(UnitItemKb, attackType, 1), N(UnitItemKb, weightClass, 8), N(UnitItemKb, rankOnSale, 9),
        N(UnitItemKb, attackSound, 19), C(UnitItemKb, attackStat1, u"0"), T(UnitItemKb, kindName.english, 26),
        N(UnitItemRank, spare1, 1), T(UnitItemRank, group1.traditionalChinese, 5),
        N(UnitMaterial, listValue, 5), N(UnitMaterial, level, 7), T(UnitMaterial, descriptionEnglish, 12),
        T(UnitMaterial, firstFindLine.english, 14), T(UnitMaterial, descriptionTraditionalChinese, 19),
        T(UnitMaterial, name.english, 20), T(UnitMaterial, spareText24, 24),
        C(UnitParty, valid, u"1"),
        C(UnitSkill, statusOnSelf, u"0"), N(UnitSkill, action, 4), N(UnitSkill, coolDown, 9),
        N(UnitSkill, icon, 14), N(UnitSkill, category, 16), N(UnitSkill, maxLevel, 17),
        N(UnitSkill, prerequisiteLevel3, 23), N(UnitSkill, passive, 24), N(UnitSkill, grade, 27),
        N(UnitSkill, status, 29), N(UnitSkill, scope, 31), T(UnitSkill, description.english, 37),
        T(UnitSkill, battleLine.traditionalChinese, 48), T(UnitSkill, nameEnglish, 49),
        T(UnitSkill, spareText52, 52), T(UnitSkill, nameTraditionalChinese, 53),
        N(UnitSkillAction, healAmount, 4),
        C(UnitSkillPassive, seen, u"0"), N(UnitSkillPassive, skillKind, 5),
        N(UnitSkillPassive, statRecord, 7), T(UnitSkillPassive, spareText[17], 17),
        N(UnitSkillTree, family, 1), N(UnitSkillTree, gridLine, 2), N(UnitSkillTree, slots[0], 3),
        N(UnitSkillTree, slots[9], 4), N(UnitSkillTree, slots[14], 9), N(UnitSkillTree, slots[1], 10),
        N(UnitSkillTree, slots[8], 17),
        N(UnitStatusChange, kind, 4), N(UnitStatusChange, recoveryChance, 7), N(UnitStatusChange, duration, 9),
        T(UnitStatusChange, group1.english, 10), T(UnitStatusChange, label.traditionalChinese, 29),
        C(UnitTrap, seen, u"1"), N(UnitTrap, damage, 5), N(UnitTrap, disarmDifficulty, 7),
        N(UnitTrap, targets, 10), T(UnitTrap, label.traditionalChinese, 22),
        C(VoiceCommon, heard, u"1"), N(VoiceCommon, enemy, 4), N(VoiceCommon, spare6, 6),
        C(VoiceCommonGroup, anyMembers, u"0"), C(VoiceCommonGroup, enabled, u"0"),
        N(VoiceCommonGroup, situation, 8),
        N(VoiceCommonGroupInfo, speaker, 2), N(VoiceCommonGroupInfo, sound, 6),
        T(VoiceCommonGroupInfo, text.english, 8), T(VoiceCommonGroupInfo, spareText12, 12),
        // Values outside the tables they name read as none.
        C(UnitCharaGinou, valid, u"1"), C(UnitSkill, family, u"0"),
    };
    // All cases read the same loaded data, and EXPECT_EQ keeps going, so one wrong field does not
    // hide others; the label names table and field.
    for (const ColumnCase& c : cases) EXPECT_EQ(c.read(*data_), c.expected) << c.what;
    // Stat ids below 20 and families below 10: the only counting values out of range.
    EXPECT_EQ(log_,
              "warning: UnitItemKb line 1: row 1: column 20 holds 20, outside 0..19, read as 0; "
              "column 21 holds 21, outside 0..19, read as 0\n"
              "warning: UnitSkill line 1: row 1: column 12 holds 12, outside 0..9, read as 0\n");
}

// Loads hand-made lines holding bad values, then checks both what was stored and what was warned.
// Depending on the check, a bad value either leaves the row not valid or is replaced, and each row
// prints at most one warning line.
TEST(TableChecks, BadValuesAreReadAsNoneOrNeutralAndWarnedOncePerRow) {
    const std::int32_t language = LanguageEnglish;
    auto data = std::make_unique<ManagerGadgetData>();
    ClearEveryTable(*data, &language);
    // The capture covers all nine loads, so the expected log lists their warnings in load order.
    testing::internal::CaptureStderr();
    const TableLineOrigin origin{u"T", 7};
    // A dungeon floor grid holds 100 x 100 cells and needs one floor.
    ApplyTableLine(data->StageDungeon, u"2\t0\t0\t0\t5\t0\t0\t0\t0\t0\t0\t0\t0\t0\t100\t1", origin);
    // Row 3 breaks three rules at once: 0 floors in column 4, 101 in column 14 and 0 in column 15.
    // The row is stored but not valid, and a single warning lists all three.
    ApplyTableLine(data->StageDungeon, u"3\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t101\t0", origin);
    // Row 4 has one floor and a 50 x 50 grid, so it is valid. Its -1 in column 5 is kept as read,
    // with no warning.
    ApplyTableLine(data->StageDungeon, u"4\t0\t0\t0\t1\t-1\t0\t0\t0\t0\t0\t0\t0\t0\t50\t50", origin);
    // Divisors of 0.
    ApplyTableLine(data->UnitCharaStatus, u"3\t0", origin);
    // -2 is not zero, so it is kept as -2 without a warning; only a zero divisor is replaced.
    ApplyTableLine(data->UnitCharaStatus, u"4\t-2", origin);
    // Row 5's 0 is neither warned nor replaced, so the log has a single UnitCharaStatus line, for
    // row 3.
    ApplyTableLine(data->UnitCharaStatus, u"5\t0", origin);
    // Column 16 holds 0 and column 32 holds 350. The zero divisor becomes 100, and the skill id,
    // outside 0..349, becomes 0.
    ApplyTableLine(data->UnitEnemyIndivid,
                   u"6\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t350",
                   origin);
    // Columns 6 and 7 are both 0 and used as divisors, so both difficulties read as 1.
    ApplyTableLine(data->UnitTrap, u"2\t0\t0\t0\t0\t0\t0\t0", origin);
    // Column 4 holds 100, outside 0..99, so action reads 0. Column 17 holds -3, below 1, so
    // maxLevel reads 1.
    ApplyTableLine(data->UnitSkill, u"8\t0\t0\t0\t100\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t-3", origin);
    // Column 4 holds 15, outside 0..14, and column 6 holds -1, outside 0..199; both are read as 0.
    ApplyTableLine(data->AchivementHistory, u"9\t0\t0\t0\t15\t0\t-1", origin);
    const std::string log = testing::internal::GetCapturedStderr();

    // Row 2 has five floors in a 100 x 100 grid, the upper bound of both sides, so it is valid.
    EXPECT_EQ(data->StageDungeon[2].valid, 1);
    EXPECT_EQ(data->StageDungeon[3].valid, 0);
    EXPECT_EQ(data->StageDungeon[3].columns, 101);   // stored as read, the row is just not valid
    EXPECT_EQ(data->StageDungeon[4].valid, 1);
    EXPECT_EQ(data->StageDungeon[4].titleImage, -1);
    EXPECT_EQ(data->UnitCharaStatus[3].scale, 1);
    EXPECT_EQ(data->UnitCharaStatus[4].scale, -2);
    EXPECT_EQ(data->UnitCharaStatus[5].scale, 0);   // only stats 3 and 4 divide
    EXPECT_EQ(data->UnitEnemyIndivid[6].defenceRate, 100);
    EXPECT_EQ(data->UnitEnemyIndivid[6].skills[4], 0);
    EXPECT_EQ(data->UnitTrap[2].detectDifficulty, 1);
    EXPECT_EQ(data->UnitTrap[2].disarmDifficulty, 1);
    EXPECT_EQ(data->UnitSkill[8].action, 0);
    EXPECT_EQ(data->UnitSkill[8].maxLevel, 1);
    EXPECT_EQ(data->AchivementHistory[9].kind, 0);
    EXPECT_EQ(data->AchivementHistory[9].enemy, 0);

    // One line per warned row. StageDungeon rows 2 and 4 and UnitCharaStatus rows 4 and 5 broke
    // nothing and print nothing.
    const std::string expected =
        "warning: T line 7: row 3: column 4 holds 0, outside 1..2147483647, row not valid; "
        "column 14 holds 101, outside 1..100, row not valid; "
        "column 15 holds 0, outside 1..100, row not valid\n"
        "warning: T line 7: row 3: column 1 holds 0, used as a divisor, read as 1\n"
        "warning: T line 7: row 6: column 16 holds 0, used as a divisor, read as 100; "
        "column 32 holds 350, outside 0..349, read as 0\n"
        "warning: T line 7: row 2: column 6 holds 0, used as a divisor, read as 1; "
        "column 7 holds 0, used as a divisor, read as 1\n"
        "warning: T line 7: row 8: column 4 holds 100, outside 0..99, read as 0; "
        "column 17 holds -3, below 1, read as 1\n"
        "warning: T line 7: row 9: column 4 holds 15, outside 0..14, read as 0; "
        "column 6 holds -1, outside 0..199, read as 0\n";
    // The match is exact, so an extra warning on any of these rows, or one row split over two
    // lines, fails the test.
    EXPECT_EQ(log, expected);
}

}  // namespace
