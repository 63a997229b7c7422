// Every localised getter against every Language value, on rows whose fields
// each hold their own column number ("c17" in column 17).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/gadget_set.h"
#include "tables/manager_gadget_data.h"
#include "tables/table_loader.h"
#include "table_test_util.h"

namespace {

// One case for the table below: the label printed on failure, a call that reads one localised text
// from row 1, and the columns its English, Japanese, simplified Chinese and traditional Chinese
// texts come from.
struct Getter {
    const char* name;
    std::function<std::u16string(const ManagerGadgetData&)> get;
    // The four columns need not be consecutive. UnitCharaGinou names come from columns 5, 6, 11
    // and 12, because its Japanese and traditional Chinese names sit at columns 6 and 12 as fields
    // of their own.
    int english, japanese, simplifiedChinese, traditionalChinese;
};

// Builds the text a counting row holds in column k: "c" followed by k's decimal digits, so
// Column(17) gives u"c17". The digits are ASCII, so widening each char to char16_t keeps them
// unchanged.
std::u16string Column(int k) {
    std::u16string s = u"c";
    for (char c : std::to_string(k)) s += static_cast<char16_t>(c);
    return s;
}

class GettersTest : public testing::Test {
protected:
    // Runs on a fresh fixture before each test, so a language_ change or an extra line applied by
    // one test is gone by the next.
    void SetUp() override {
        data_ = std::make_unique<ManagerGadgetData>();
#define FILL_TABLE(name, row, capacity, fields)                                   \
        data_->name.Clear(&language_);                                            \
        ApplyTableLine(data_->name, NumberedLine(1, fields), {u"" #name, 1});
        GALVORNE_TABLES(FILL_TABLE)
#undef FILL_TABLE
    }
    // Declared before data_ so it is destroyed after the rows that point at it. Tests change it in
    // place rather than reloading, since every row reads its current value.
    std::int32_t language_ = LanguageEnglish;
    std::unique_ptr<ManagerGadgetData> data_;
};

TEST_F(GettersTest, EveryGetterPicksItsColumnsByLanguage) {
    const std::vector<Getter> getters = {
        {"AchivementFund GetName", [](const ManagerGadgetData& d) { return d.AchivementFund[1].GetName(); }, 11, 12, 13, 14},
        {"AchivementFund GetText2", [](const ManagerGadgetData& d) { return d.AchivementFund[1].GetText2(); }, 15, 16, 17, 18},
        {"AchivementHistory GetName", [](const ManagerGadgetData& d) { return d.AchivementHistory[1].GetName(); }, 9, 10, 11, 12},
        {"AchivementHistory GetText2", [](const ManagerGadgetData& d) { return d.AchivementHistory[1].GetText2(); }, 13, 14, 15, 16},
        {"AchivementHistoryKb GetName", [](const ManagerGadgetData& d) { return d.AchivementHistoryKb[1].GetName(); }, 2, 3, 4, 5},
        {"AchivementMemo GetName", [](const ManagerGadgetData& d) { return d.AchivementMemo[1].GetName(); }, 3, 4, 5, 6},
        {"AchivementMemo GetText2", [](const ManagerGadgetData& d) { return d.AchivementMemo[1].GetText2(); }, 7, 8, 9, 10},
        {"EventChara GetName", [](const ManagerGadgetData& d) { return d.EventChara[1].GetName(); }, 19, 20, 21, 22},
        {"StageDungeon GetName", [](const ManagerGadgetData& d) { return d.StageDungeon[1].GetName(); }, 16, 17, 18, 19},
        {"StageDungeonResult GetText1", [](const ManagerGadgetData& d) { return d.StageDungeonResult[1].GetText1(); }, 1, 2, 3, 4},
        {"StageDungeonResult GetText2", [](const ManagerGadgetData& d) { return d.StageDungeonResult[1].GetText2(); }, 5, 6, 7, 8},
        {"SystemMessage GetText", [](const ManagerGadgetData& d) { return d.SystemMessage[1].GetText(); }, 2, 3, 4, 5},
        {"TownPlace GetText2", [](const ManagerGadgetData& d) { return d.TownPlace[1].GetText2(); }, 21, 22, 23, 25},
        {"TownPlaceCommand GetName", [](const ManagerGadgetData& d) { return d.TownPlaceCommand[1].GetName(); }, 4, 5, 6, 7},
        {"TownPlaceCommand GetText2", [](const ManagerGadgetData& d) { return d.TownPlaceCommand[1].GetText2(); }, 8, 9, 10, 11},
        {"UnitCharaGinou GetName", [](const ManagerGadgetData& d) { return d.UnitCharaGinou[1].GetName(); }, 5, 6, 11, 12},
        {"UnitCharaGinou GetText2", [](const ManagerGadgetData& d) { return d.UnitCharaGinou[1].GetText2(); }, 7, 8, 9, 10},
        {"UnitCharaGinou GetText4", [](const ManagerGadgetData& d) { return d.UnitCharaGinou[1].GetText4(); }, 17, 18, 19, 20},
        {"UnitCharaStatus GetName", [](const ManagerGadgetData& d) { return d.UnitCharaStatus[1].GetName(); }, 3, 4, 5, 6},
        {"UnitClass GetName", [](const ManagerGadgetData& d) { return d.UnitClass[1].GetName(); }, 17, 18, 19, 20},
        {"UnitClass GetText2", [](const ManagerGadgetData& d) { return d.UnitClass[1].GetText2(); }, 21, 22, 23, 24},
        {"UnitClass GetText3", [](const ManagerGadgetData& d) { return d.UnitClass[1].GetText3(); }, 25, 26, 27, 28},
        {"UnitEnemyIndivid GetName", [](const ManagerGadgetData& d) { return d.UnitEnemyIndivid[1].GetName(); }, 33, 34, 35, 36},
        {"UnitEnemyIndivid GetText2", [](const ManagerGadgetData& d) { return d.UnitEnemyIndivid[1].GetText2(); }, 37, 38, 39, 40},
        {"UnitItem GetName", [](const ManagerGadgetData& d) { return d.UnitItem[1].GetName(); }, 36, 37, 38, 39},
        {"UnitItemKb GetText2", [](const ManagerGadgetData& d) { return d.UnitItemKb[1].GetText2(); }, 26, 27, 28, 29},
        {"UnitMaterial GetName", [](const ManagerGadgetData& d) { return d.UnitMaterial[1].GetName(); }, 12, 13, 18, 19},
        {"UnitMaterial GetText2", [](const ManagerGadgetData& d) { return d.UnitMaterial[1].GetText2(); }, 14, 15, 16, 17},
        {"UnitMaterial GetText3", [](const ManagerGadgetData& d) { return d.UnitMaterial[1].GetText3(); }, 20, 21, 22, 23},
        {"UnitSkill GetName", [](const ManagerGadgetData& d) { return d.UnitSkill[1].GetName(); }, 37, 38, 39, 40},
        {"UnitSkill GetText2", [](const ManagerGadgetData& d) { return d.UnitSkill[1].GetText2(); }, 41, 42, 43, 44},
        {"UnitSkill GetText3", [](const ManagerGadgetData& d) { return d.UnitSkill[1].GetText3(); }, 45, 46, 47, 48},
        {"UnitSkill GetText4", [](const ManagerGadgetData& d) { return d.UnitSkill[1].GetText4(); }, 49, 50, 51, 53},
        {"UnitStatusChange GetText2", [](const ManagerGadgetData& d) { return d.UnitStatusChange[1].GetText2(); }, 14, 15, 16, 17},
        {"UnitStatusChange GetText3", [](const ManagerGadgetData& d) { return d.UnitStatusChange[1].GetText3(); }, 18, 19, 20, 21},
        {"UnitStatusChange GetText4", [](const ManagerGadgetData& d) { return d.UnitStatusChange[1].GetText4(); }, 22, 23, 24, 25},
        {"UnitStatusChange GetText5", [](const ManagerGadgetData& d) { return d.UnitStatusChange[1].GetText5(); }, 26, 27, 28, 29},
        {"UnitTrap GetName", [](const ManagerGadgetData& d) { return d.UnitTrap[1].GetName(); }, 11, 12, 13, 14},
        {"UnitTrap GetText2", [](const ManagerGadgetData& d) { return d.UnitTrap[1].GetText2(); }, 15, 16, 17, 18},
        {"UnitTrap GetText3", [](const ManagerGadgetData& d) { return d.UnitTrap[1].GetText3(); }, 19, 20, 21, 22},
        {"VoiceCommonGroupInfo GetText", [](const ManagerGadgetData& d) { return d.VoiceCommonGroupInfo[1].GetText(); }, 8, 9, 10, 11},
        {"SystemMessageText", [](const ManagerGadgetData& d) { return d.SystemMessageText(1); }, 2, 3, 4, 5},
        {"GetSystemMessageText", [](const ManagerGadgetData& d) { return GetSystemMessageText(&d, 1); }, 2, 3, 4, 5},
        {"GadgetCharacter::GetCharaName", [](const ManagerGadgetData& d) { return GadgetCharacter::GetCharaName(&d, 1); }, 19, 20, 21, 22},
    };
    // Every getter is tried with every language value on the same loaded row. A failure names the
    // getter and the value through the streamed message.
    for (const Getter& g : getters) {
        // Besides the four named languages, this list tries neighbouring and extreme values. Any
        // value that is none of the four Language constants must read as the empty string, with no
        // default language.
        for (std::int32_t language : {-1, 0, 1, 2, 3, 4, INT32_MIN}) {
            language_ = language;
            std::u16string expected;
            // Example: for "UnitSkill GetText4" with language_ at LanguageTraditionalChinese,
            // expected is Column(53), which is u"c53".
            switch (language) {
            case LanguageJapanese: expected = Column(g.japanese); break;
            case LanguageEnglish: expected = Column(g.english); break;
            case LanguageTraditionalChinese: expected = Column(g.traditionalChinese); break;
            case LanguageSimplifiedChinese: expected = Column(g.simplifiedChinese); break;
            default: break;
            }
            // g.get reads row 1 after language_ was changed. This only gives the new language's
            // column because each row holds a pointer to language_ rather than a copy.
            EXPECT_EQ(g.get(*data_), expected) << g.name << ", language " << language;
        }
    }
}

// SystemMessage holds 500 rows, so 500 is the first id past it. Character ids stop at 399, as the
// scenario checks show, so 400 is the first past them.
TEST_F(GettersTest, AccessorsOutsideTheirTablesGiveEmptyTexts) {
    for (int id : {-1, 500, 100000, INT32_MIN}) {
        EXPECT_EQ(data_->SystemMessageText(id), u"") << id;
        EXPECT_EQ(GetSystemMessageText(data_.get(), id), u"") << id;
    }
    for (int id : {-1, 400, INT32_MAX}) {
        EXPECT_EQ(data_->CharaName(id), u"") << id;
        EXPECT_EQ(GadgetCharacter::GetCharaName(data_.get(), id), u"") << id;
    }
    // The free-standing accessors also accept a null data pointer and give the empty string.
    EXPECT_EQ(GetSystemMessageText(nullptr, 1), u"");
    EXPECT_EQ(GadgetCharacter::GetCharaName(nullptr, 1), u"");
}

TEST_F(GettersTest, RowsNeverLoadedOrWithoutALanguageAreEmpty) {
    // Row 2 was never in a loaded line, so it has no language pointer and reads empty.
    EXPECT_EQ(data_->SystemMessage[2].GetText(), u"");   // not in the file
    // A row built outside any table has no language pointer, so GetText gives nothing even with
    // its English text set.
    SystemMessageRow detached;
    detached.text.english = u"text";
    EXPECT_EQ(detached.GetText(), u"");   // no language setting
}

TEST_F(GettersTest, ALanguageChangeShowsAtOnce) {
    language_ = LanguageEnglish;
    // Both reads use row 1 as loaded once; only the int that every row points at changes between
    // them.
    EXPECT_EQ(data_->SystemMessageText(1), u"c2");
    language_ = LanguageJapanese;
    EXPECT_EQ(data_->SystemMessageText(1), u"c3");
}

TEST_F(GettersTest, AnEmptyTextDoesNotFallBack) {
    // Row 7's Japanese column (column 3) is empty, while the English and both Chinese columns hold
    // text. The Japanese read must stay empty rather than borrow another language.
    ApplyTableLine(data_->SystemMessage, u"7\t0\tEnglish\t\tzhs\tzht", {u"s", 1});
    language_ = LanguageJapanese;
    EXPECT_EQ(data_->SystemMessageText(7), u"");
}

}  // namespace
