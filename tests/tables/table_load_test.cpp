// Loading the tables from "Data\gadget" through the file layer.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files/archive_key.h"
#include "files/archive_writer.h"
#include "files/file_layer.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"
#include "tables/table_loader.h"
#include "table_test_util.h"
#include "tests/common/no_free_handles.h"

namespace {

const std::vector<std::string> kLoadOrder = {
    "AchivementCgMode", "AchivementCgModeInfo", "AchivementFund", "AchivementFundGift",
    "AchivementHistory", "AchivementHistoryKb", "AchivementMemo", "AchivementMission",
    "DesignScreen", "DesignScreenChild", "DevDebug", "Direct", "DirectInfo", "Effect",
    "EffectParticleEmitter", "Event", "EventAction", "EventChara", "EventSelecter", "Font",
    "FontCache", "FontNumber", "Image", "ImageBackground", "ImageCharaDot", "ImageCharaTatie",
    "ImageCharaTatieFace", "ImageEnemy", "ImageGuide", "ImageIcon", "ImageMakeGraph",
    "ImageMakeScreen", "ImageMapTipObject", "ImageMapTipQuarter", "ImageStillDetail",
    "ImageStillDetailEvent", "Map", "ScenarioEpisodeInfo", "ScenarioEpisodeInfoBattle",
    "ScenarioScene", "Scene", "SoundBgm", "SoundMe", "SoundSe", "Stage", "StageDungeon",
    "StageDungeonEnemySetting", "StageDungeonMapDesign", "StageDungeonResult", "SystemMessage",
    "Talk", "TalkInfo", "TalkReadMemory", "TownPlace", "TownPlaceCommand", "TownUnit",
    "TownUnitEvent", "TownUnitUnDisp", "UnitChara", "UnitCharaGinou", "UnitCharaStatus",
    "UnitClass", "UnitEnemy", "UnitEnemyIndivid", "UnitItem", "UnitItemKb", "UnitItemRank",
    "UnitMaterial", "UnitParty", "UnitSkill", "UnitSkillAction", "UnitSkillPassive",
    "UnitSkillTree", "UnitStatusChange", "UnitTrap", "VoiceCommon", "VoiceCommonGroup",
    "VoiceCommonGroupInfo",
};

class TableLoadTest : public testing::Test {
protected:
    // Loads with stderr captured into log_.
    void Load() {
        testing::internal::CaptureStderr();
        data_->Load(&language_);
        log_ = testing::internal::GetCapturedStderr();
    }
    // The warning lines of the log; lines short of their fields only when asked.
    std::vector<std::string> Warnings(bool shortLines = false) const {
        std::vector<std::string> warnings;
        std::size_t at = 0;
        while ((at = log_.find("warning: ", at)) != std::string::npos) {
            const std::size_t end = log_.find('\n', at);
            const std::string line = log_.substr(at, end - at);
            if (shortLines || line.find(" fields; the rest ") == std::string::npos) warnings.push_back(line);
            at = end;
        }
        return warnings;
    }
    TempDataFolder folder_;
    std::int32_t language_ = LanguageEnglish;
    std::unique_ptr<ManagerGadgetData> data_ = std::make_unique<ManagerGadgetData>();
    std::string log_;
};

TEST_F(TableLoadTest, MissingFilesLeaveClearedTablesAndStillLogEveryTable) {
    // A row left over from before the load must be cleared too.
    data_->SystemMessage.Edit(3)->valid = 1;
    data_->SystemMessage.Edit(3)->text.english = u"stale";
    Load();

    // A missing file is named (once a run) before its table's timing line.
    std::string pattern = "\nData速度チェック2\n";
    for (const std::string& name : kLoadOrder)
        pattern += "(missing: Data\\\\gadget\\\\" + name + "\\.txt \\(its table stays empty\\)\n)?" + name + "\t[0-9]+\n";
    EXPECT_TRUE(std::regex_match(log_, std::regex(pattern))) << log_;

    int rows = 0;
#define CHECK_CLEARED(name, row, capacity, fields)                           \
    for (const row& r : data_->name) {                                       \
        ++rows;                                                              \
        EXPECT_EQ(r.valid, 0) << #name;                                      \
        EXPECT_EQ(r.id, 0) << #name;                                         \
        EXPECT_EQ(r.language, &language_) << #name;                          \
    }
    GALVORNE_TABLES(CHECK_CLEARED)
#undef CHECK_CLEARED
    EXPECT_EQ(rows, 73082);
    EXPECT_EQ(data_->SystemMessageText(3), u"");
    EXPECT_EQ(data_->CharaName(3), u"");
}

TEST_F(TableLoadTest, RowsLeftFromBeforeAreClearedWhetherALineComesOrNot) {
    std::int32_t otherLanguage = LanguageJapanese;
    SystemMessageRow& notInFile = *data_->SystemMessage.Edit(3);
    notInFile.valid = 1;
    notInFile.text.english = u"stale";
    SystemMessageRow& shortLine = *data_->SystemMessage.Edit(86);
    shortLine.language = &otherLanguage;
    shortLine.text.japanese = u"古い";
    FontCacheRow& refused = *data_->FontCache.Edit(2);
    refused.valid = 1;
    refused.codeHigh = 9;
    folder_.WriteTable("SystemMessage", JoinLines({u"86\t1\tLast floor"}));
    folder_.WriteTable("FontCache", JoinLines({u"2\t300\t1", u"4\t1\t2"}));
    Load();

    EXPECT_EQ(data_->SystemMessage[3].valid, 0);
    EXPECT_EQ(data_->SystemMessage[3].text.english, u"");
    EXPECT_EQ(data_->SystemMessage[3].language, &language_);
    EXPECT_EQ(data_->SystemMessage[86].valid, 1);
    EXPECT_EQ(data_->SystemMessage[86].flag1, 1);
    EXPECT_EQ(data_->SystemMessage[86].text.english, u"Last floor");
    EXPECT_EQ(data_->SystemMessage[86].text.japanese, u"");   // past the short line
    EXPECT_EQ(data_->SystemMessage[86].language, &language_);
    EXPECT_EQ(data_->FontCache[2].valid, 0);   // its only line was refused
    EXPECT_EQ(data_->FontCache[2].codeHigh, 0);
    EXPECT_EQ(data_->FontCache[2].language, &language_);
    EXPECT_EQ(data_->FontCache[4].codeLow, 2);
}

TEST_F(TableLoadTest, FilesFillTheirRowsAndRunTimeColumnsStartAtZero) {
    folder_.WriteTable("SystemMessage", JoinLines({u"86\t0\tLast floor\t最下層\t最底层\t最底層",
                                                   u"87\t1\tNext\t次へ"}));
    folder_.WriteTable("Image", JoinLines({u"5\t77\t32\t0\t4\t3\t48\t10\t20\tspark"}));
    folder_.WriteTable("ImageIcon", JoinLines({u"2\t0\t0\t0\t7\t55\t66\t24\t24\t1\t2"}));
    folder_.WriteTable("ImageStillDetail",
                       JoinLines({u"9\t0\t0\t0\t1\t2\t3\t99\t8\t9\tresource\\still\\s009.png"}));
    folder_.WriteTable("SoundBgm", JoinLines({u"37\t1\t1\t0\t0\t1\t4410\t100\t12\t0\t500\t1\t80\tx\t\t"}));
    folder_.WriteTable("SoundMe", JoinLines({u"2\t0\t0\t1\t100\t12\t0\t600\t0\t0\t90\tme"}));
    folder_.WriteTable("SoundSe", JoinLines({u"4\t0\t0\t0\t12\t0\t0\t0\t70\tse"}));
    folder_.WriteTable("Font", JoinLines({u"3\t0\t0\t1\t24\t0\t30\t26\t0\t11\t12\t13\t14\t0\t0\t0\t0\t0\tx\tArial\tMS Gothic"}));
    folder_.WriteTable("FontNumber", JoinLines({u"2\t1\t0\t40\t0\t0\t30\t28"}));
    folder_.WriteTable("ImageMapTipQuarter",
                       JoinLines({u"1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16"}));
    folder_.WriteTable("EventChara",
                       JoinLines({u"12\t0\t1\t0\t0\t0\t0\t0\t0\t0\t0\t7\t0\t0\t0\t0\t3\t20\t\tMina\tミナ\t米娜\t米娜\t\t\t"}));
    Load();

    EXPECT_EQ(data_->SystemMessageText(86), u"Last floor");
    language_ = LanguageTraditionalChinese;
    EXPECT_EQ(data_->SystemMessageText(86), u"最底層");
    EXPECT_EQ(data_->SystemMessageText(87), u"");   // a short line: the rest stays empty
    EXPECT_EQ(data_->SystemMessage[87].flag1, 1);
    language_ = LanguageJapanese;
    EXPECT_EQ(data_->CharaName(12), u"ミナ");
    EXPECT_EQ(data_->EventChara[12].available, 1);   // filled from the file, rewritten later
    EXPECT_EQ(data_->EventChara[12].overlayFrame, 3);
    EXPECT_EQ(data_->EventChara[12].picture, 7);

    const ImageRow& image = data_->Image[5];
    EXPECT_EQ(image.graph, 0);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(image.frames, 4);
    EXPECT_EQ(image.sheet, 3);
    EXPECT_EQ(image.sourceY, 20);
    EXPECT_EQ(image.name, u"spark");
    EXPECT_EQ(data_->ImageIcon[2].sheet, 7);
    EXPECT_EQ(data_->ImageIcon[2].graph, 0);
    EXPECT_EQ(data_->ImageIcon[2].graphM, 0);
    EXPECT_EQ(data_->ImageIcon[2].height, 24);
    EXPECT_EQ(data_->ImageStillDetail[9].graph, 0);
    EXPECT_EQ(data_->ImageStillDetail[9].value8, 8);
    EXPECT_EQ(data_->ImageStillDetail[9].path, u"resource\\still\\s009.png");

    const SoundBgmRow& bgm = data_->SoundBgm[37];
    EXPECT_EQ(bgm.keepLoaded, 1);
    EXPECT_EQ(bgm.spare2, 1);
    EXPECT_EQ(bgm.playing, 0);
    EXPECT_EQ(bgm.resumePosition, 4410);
    EXPECT_EQ(bgm.fadeLevel, 0);
    EXPECT_EQ(bgm.handle, 0);
    EXPECT_EQ(bgm.loopStart, 500);
    EXPECT_EQ(bgm.loopStartIsTime, 1);
    EXPECT_EQ(bgm.volume, 80);
    const SoundMeRow& me = data_->SoundMe[2];
    EXPECT_EQ(me.playing, 0);
    EXPECT_EQ(me.level, 0);
    EXPECT_EQ(me.handle, 0);
    EXPECT_EQ(me.framesLeft, 0);
    EXPECT_EQ(me.volume, 90);
    EXPECT_EQ(data_->SoundSe[4].handle, 0);
    EXPECT_EQ(data_->SoundSe[4].volume, 70);

    const FontRow& font = data_->Font[3];
    EXPECT_EQ(font.glyphsLoaded, 0);
    EXPECT_EQ(font.charWidth, 24);
    EXPECT_EQ(font.lineHeight, 30);
    EXPECT_EQ(font.size, 26);
    EXPECT_EQ(font.fontEnglish, 0);
    EXPECT_EQ(font.fontTraditionalChinese, 0);
    EXPECT_EQ(font.faceEnglish, u"Arial");
    EXPECT_EQ(font.faceJapanese, u"MS Gothic");
    EXPECT_EQ(data_->FontNumber[2].loaded, 0);
    EXPECT_EQ(data_->FontNumber[2].digitHeight, 40);
    EXPECT_EQ(data_->FontNumber[2].digitWidth, 30);
    EXPECT_EQ(data_->FontNumber[2].advance, 28);
    const ImageMapTipQuarterRow& quarter = data_->ImageMapTipQuarter[1];
    EXPECT_EQ(quarter.group, 2);
    for (int k = 2; k <= 14; ++k) EXPECT_EQ(quarter.graph[static_cast<std::size_t>(k)], 0);
    EXPECT_EQ(quarter.column15, 16);
    // Only the two short lines are named.
    EXPECT_EQ(Warnings(true), (std::vector<std::string>{
                                  "warning: Data\\gadget\\ImageStillDetail.txt line 1: 11 of 39 fields; the rest "
                                  "read as 0 or empty",
                                  "warning: Data\\gadget\\SystemMessage.txt line 2: 4 of 6 fields; the rest read as "
                                  "0 or empty",
                              }));
}

TEST_F(TableLoadTest, LongLinesAreCutAndHeaderLinesWarned) {
    const std::u16string fill(4091, u'A');   // with "3\t0\t" the line fills the buffer
    folder_.WriteTable("SystemMessage", JoinLines({
        u"3\t0\t" + fill + u"8\t0\tRest",      // cut: the rest starts a row of its own
        u"5\t0\t" + std::u16string(4091, u'B'),  // exactly the buffer: not cut
        u"6\t0\tsix",
        u"",
        u"x\t0\tzero",
    }));
    Load();
    EXPECT_EQ(data_->SystemMessage[3].text.english, fill);
    EXPECT_EQ(data_->SystemMessageText(8), u"Rest");
    EXPECT_EQ(data_->SystemMessage[5].text.english.size(), 4091u);
    EXPECT_EQ(data_->SystemMessageText(6), u"six");
    EXPECT_EQ(data_->SystemMessage[0].valid, 1);
    EXPECT_EQ(data_->SystemMessageText(0), u"zero");

    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 2u) << log_;
    EXPECT_EQ(warnings[0], "warning: Data\\gadget\\SystemMessage.txt line 1: the line is longer than "
                           "4095 units; its rest is read as a line of its own");
    EXPECT_EQ(warnings[1], "warning: Data\\gadget\\SystemMessage.txt line 5: the first field has no "
                           "digits; the line is read as row 0");
}

// A lone CR keeps a following NUL in the line read; the NUL still ends the
// table line, a tab before it included.
TEST_F(TableLoadTest, ANulAfterALoneCrEndsTheLine) {
    using namespace std::string_literals;
    folder_.WriteTable("SystemMessage", JoinLines({
        u"3\t0\tab\r\0cd\tja"s,
        u"4\t0\ten\r\0\tja"s,
        u"5\t0\ten\t\r\0ja"s,
        u"6\t0\ten\tja"s,
    }));
    language_ = LanguageJapanese;
    Load();
    EXPECT_EQ(data_->SystemMessage[3].text.english, u"ab\r");
    EXPECT_EQ(data_->SystemMessage[3].text.japanese, u"");
    EXPECT_EQ(data_->SystemMessage[4].text.english, u"en\r");
    EXPECT_EQ(data_->SystemMessage[5].text.japanese, u"\r");
    EXPECT_EQ(data_->SystemMessageText(6), u"ja");
    EXPECT_TRUE(Warnings().empty()) << log_;   // only the lines the NULs cut short are named
}

// Picture sizes and places at the int's ends read as 0, each named; a line
// whose id lies outside its table is named and leaves the table alone.
TEST_F(TableLoadTest, PictureSizesAreBoundedAndLinesOutsideTheTableNamed) {
    folder_.WriteTable("Image", JoinLines({
        u"705\t0\t2147483647\t0\t1\t0\t2147483647\t-2147483648\t8193\ttitle",
        u"706\t0\t720\t0\t1\t0\t1280\t0\t8192\tgood",
        u"1400\t0\t10\t0\t1\t0\t10\t0\t0\toutside",
        u"-1\t0\t10\t0\t1\t0\t10\t0\t0\tbelow",
    }));
    Load();
    const ImageRow& bad = data_->Image[705];
    EXPECT_EQ(bad.valid, 1);
    EXPECT_EQ(bad.height, 0);
    EXPECT_EQ(bad.width, 0);
    EXPECT_EQ(bad.sourceX, 0);
    EXPECT_EQ(bad.sourceY, 0);
    const ImageRow& good = data_->Image[706];
    EXPECT_EQ(good.height, 720);
    EXPECT_EQ(good.width, 1280);
    EXPECT_EQ(good.sourceY, 8192);
    for (const ImageRow& row : data_->Image) {
        if (row.id != 705 && row.id != 706) {
            EXPECT_EQ(row.valid, 0) << row.id;
        }
    }
    EXPECT_NE(log_.find("Image.txt line 1: row 705: column 2 holds 2147483647, outside 0..8192, read as 0; "
                        "column 6 holds 2147483647, outside 0..8192, read as 0; column 7 holds -2147483648, "
                        "outside 0..8192, read as 0; column 8 holds 8193, outside 0..8192, read as 0\n"),
              std::string::npos)
        << log_;
    EXPECT_NE(log_.find("Image.txt line 3: row id 1400 lies outside 0..1399; the line is skipped\n"),
              std::string::npos)
        << log_;
    EXPECT_NE(log_.find("Image.txt line 4: row id -1 lies outside 0..1399; the line is skipped\n"),
              std::string::npos)
        << log_;
}

// Every value of a row, for comparing two loads.
struct RowValues {
    std::vector<std::int64_t> numbers;
    std::vector<std::u16string> texts;
    void Int(TableInt& v) { numbers.push_back(v); }
    void Flag(TableFlag& v) { numbers.push_back(v); }
    void Double(double& v) { numbers.push_back(static_cast<std::int64_t>(v)); }
    void Text(std::u16string& v) { texts.push_back(v); }
    void Lines(ThreeLines& v) { texts.insert(texts.end(), v.begin(), v.end()); }
    void Group(TextGroup& v) { texts.insert(texts.end(), {v.english, v.japanese, v.simplifiedChinese, v.traditionalChinese}); }
    void RunTimeInt(TableInt& v) { numbers.push_back(v); }
    void RunTimeFlag(TableFlag& v) { numbers.push_back(v); }
};

// Most lines are split in the text the stream holds, the rest by the file
// layer's own rules: together they must give the rows that the file layer's
// lines give one by one. The file passes the plain reader's 1 MB window, and
// its lines end at and around the 64-unit words of the tab bits and the
// longest line split there.
TEST_F(TableLoadTest, LinesSplitInHeldTextLoadAsTheLineReaderReadsThem) {
    std::uint32_t seed = 7;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const std::vector<std::size_t> edges = {0, 1, 15, 16, 17, 62, 63, 64, 65, 127, 128, 129, 4093, 4094};
    std::u16string content;
    for (int id = 0; id < 3000; ++id) {
        std::u16string line;
        for (char c : std::to_string(id)) line += static_cast<char16_t>(c);
        line += u'\t';
        const std::size_t length = id < static_cast<int>(edges.size()) * 2 ? edges[static_cast<std::size_t>(id) / 2] + line.size()
                                                                           : line.size() + next(360);
        while (line.size() < length) {
            const std::uint32_t roll = next(1000);
            if (roll < 90) line += u'\t';
            else if (roll < 93) line += u"\U0001F600";   // a pair, or a lead alone at the end
            else if (roll < 95) line += u'\r';           // a lone CR
            else if (roll < 96) line += u'\0';
            else if (roll < 150) line += static_cast<char16_t>(u'0' + next(10));
            else if (roll < 200) line += static_cast<char16_t>(0x3041 + next(80));
            else line += static_cast<char16_t>(u'a' + next(26));
        }
        line.resize(length);
        content += line;
        content += next(40) == 0 ? u"\n" : u"\r\n";   // a lone LF stays in the line
    }
    content += u"2999\tlast line without its end";
    ASSERT_GT(content.size() * 2, std::size_t{1} << 20);
    folder_.WriteTable("ImageStillDetail", content);
    Load();

    auto expected = std::make_unique<ManagerGadgetData>();
    expected->ImageStillDetail.Clear(&language_);
    const FileHandle h = FileLayer::Open(u"Data\\gadget\\ImageStillDetail.txt");
    std::vector<char16_t> buffer(4096);
    int lines = 0;
    while (FileLayer::AtEnd(h) == 0) {
        const int n = FileLayer::ReadLine(buffer.data(), 4096, h);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 4095) << "no line here is cut";
        ApplyTableLine(expected->ImageStillDetail, std::u16string_view(buffer.data(), static_cast<std::size_t>(n)),
                       {u"Data\\gadget\\ImageStillDetail.txt", ++lines});
    }
    FileLayer::Close(h);
    EXPECT_GE(lines, 3001);

    for (int id = 0; id < 3000; ++id) {
        ImageStillDetailRow got = data_->ImageStillDetail[id];
        ImageStillDetailRow want = expected->ImageStillDetail[id];
        ASSERT_EQ(got.valid, want.valid) << "row " << id;
        ASSERT_EQ(got.id, want.id) << "row " << id;
        RowValues gotValues, wantValues;
        got.Columns(gotValues);
        want.Columns(wantValues);
        ASSERT_EQ(gotValues.numbers, wantValues.numbers) << "row " << id;
        ASSERT_EQ(gotValues.texts, wantValues.texts) << "row " << id;
    }
}

TEST_F(TableLoadTest, TimingLinesReadTheGameClock) {
    // On a clock that does not move, every table loads in 0 ms, however long
    // the largest file really takes to read.
    KitEnableHeadless(KitHeadlessOptions{});
    std::u16string content;
    for (int id = 0; id < 10000; ++id) {
        content += NumberedLine(id, 17);
        content += u"\r\n";
    }
    folder_.WriteTable("EventSelecter", content);
    Load();
    ASSERT_EQ(data_->EventSelecter[9999].prompt, u"c16");
    std::string pattern = "\nData速度チェック2\n";
    for (const std::string& name : kLoadOrder)
        pattern += "(missing: Data\\\\gadget\\\\" + name + "\\.txt \\(its table stays empty\\)\n)?" + name + "\t0\n";
    EXPECT_TRUE(std::regex_match(log_, std::regex(pattern))) << log_;
}

// A file cut mid-line, emptied, of odd UTF-16 length or far larger than any
// table is named once, and read as far as it goes.
TEST_F(TableLoadTest, DamagedFilesAreNamedOnceAndReadAsFarAsTheyGo) {
    namespace fs = std::filesystem;
    folder_.WriteTable("SystemMessage", JoinLines({u"1\t0\tOne\t一\t一\t一"}) + u"2\t0\tTw");
    { std::ofstream emptied("Data/gadget/Talk.txt", std::ios::binary); }
    // A lone byte-order mark is as empty; a table written with no rows ends
    // its one line after the mark, and is not named.
    folder_.WriteTable("Map", u"");
    folder_.WriteTable("TownUnitUnDisp", u"\r\n");
    folder_.WriteTable("UnitParty", u"3");
    { std::ofstream("Data/gadget/UnitParty.txt", std::ios::binary | std::ios::app).put('x'); }
    folder_.WriteTable("Image", JoinLines({u"5\t77\t32\t0\t4\t3\t48\t10\t20\tspark"}));
    // What the row's check finds in the columns a cut line lacks is named
    // with the cut, in one line.
    folder_.WriteTable("UnitSkill", u"9\t7");
    const auto huge = static_cast<std::uintmax_t>(kMostTableFileBytes) + 1;
    fs::resize_file("Data/gadget/Image.txt", huge);
    Load();

    EXPECT_EQ(data_->SystemMessageText(1), u"One");
    EXPECT_EQ(data_->SystemMessageText(2), u"Tw");
    EXPECT_EQ(data_->UnitParty[3].valid, 1);
    EXPECT_EQ(data_->Image[5].valid, 0) << "a file beyond any table is not read";
    const std::vector<std::string> expected = {
        "warning: Data\\gadget\\Image.txt: " + std::to_string(huge) +
            " bytes, more than any table holds; not read, its table stays empty",
        "warning: Data\\gadget\\Map.txt: the file is empty; its table stays empty",
        "warning: Data\\gadget\\SystemMessage.txt line 2: 3 of 6 fields; the rest read as 0 or empty",
        "warning: Data\\gadget\\Talk.txt: the file is empty; its table stays empty",
        "warning: Data\\gadget\\UnitParty.txt line 1: the file ends inside a character; its last bytes are not read",
        "warning: Data\\gadget\\UnitSkill.txt line 1: 2 of 54 fields; the rest read as 0 or empty; row 9: column 17 "
        "holds 0, below 1, read as 1",
    };
    EXPECT_EQ(Warnings(true), expected) << log_;
}

// A file's first few warnings are named and the rest counted in one line,
// file by file; what is wrong with the whole file is named all the same.
TEST_F(TableLoadTest, AFilesWarningsPastTheFirstFewAreCounted) {
    const int most = FileFaultCap::kMostNamed;
    std::u16string lines;
    for (int i = 0; i < most + 3; ++i) lines += u"25\t1\r\n";
    folder_.WriteTable("AchivementFund", lines + u"26");
    { std::ofstream("Data/gadget/AchivementFund.txt", std::ios::binary | std::ios::app).put('x'); }
    folder_.WriteTable("AchivementFundGift", JoinLines({u"900\t1"}));
    Load();
    std::vector<std::string> expected;
    for (int line = 1; line <= most; ++line)
        expected.push_back("warning: Data\\gadget\\AchivementFund.txt line " + std::to_string(line) +
                           ": row id 25 lies outside 0..19; the line is skipped");
    expected.push_back("warning: Data\\gadget\\AchivementFund.txt: 4 more warnings not named");
    expected.push_back("warning: Data\\gadget\\AchivementFund.txt line " + std::to_string(most + 4) +
                       ": the file ends inside a character; its last bytes are not read");
    expected.push_back("warning: Data\\gadget\\AchivementFundGift.txt line 1: row id 900 lies outside 0..199; "
                       "the line is skipped");
    EXPECT_EQ(Warnings(true), expected) << log_;
}

// An archive (no key) of gadget\SystemMessage.txt holding these bytes.
std::vector<std::uint8_t> SystemMessageArchive(std::vector<std::uint8_t> bytes) {
    ArchiveNode root;
    root.folder = true;
    ArchiveNode gadget;
    gadget.name = "gadget";
    gadget.folder = true;
    ArchiveNode table;
    table.name = "SystemMessage.txt";
    table.data = std::move(bytes);
    gadget.children = {table};
    root.children = {gadget};
    return BuildArchive(root, ArchiveWriteOptions{});
}

// A file its archive lists but cannot give whole is named damaged, not missing.
TEST_F(TableLoadTest, ADamagedArchiveEntryIsNamedDamaged) {
    std::vector<std::uint8_t> lines;
    for (int i = 0; i < 200; ++i) lines.insert(lines.end(), {'1', 0, '\t', 0, 'x', 0, '\r', 0, '\n', 0});
    std::vector<std::uint8_t> archive = SystemMessageArchive(std::move(lines));
    ASSERT_GT(archive.size(), 16u);
    // The data's start (header bytes 8..15, scrambled by the key from their
    // own position) put at the archive's end: the entry lies outside it.
    const ArchiveKey key = ArchiveKey::Create(nullptr);
    const std::uint64_t end = archive.size();
    for (int i = 0; i < 8; ++i)
        archive[static_cast<std::size_t>(8 + i)] =
            static_cast<std::uint8_t>(end >> (8 * i)) ^ key.bytes[static_cast<std::size_t>((8 + i) % 12)];
    std::ofstream("Data.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    FileLayer::SetArchiveExtension(u"dat");
    Load();
    EXPECT_NE(log_.find("damaged: Data\\gadget\\SystemMessage.txt (its table stays empty)\n"), std::string::npos)
        << log_;
    EXPECT_EQ(log_.find("missing: Data\\gadget\\SystemMessage.txt"), std::string::npos) << log_;
}

// A Data.dat that is there but cannot be read is named damaged once, and
// the tables it would give are not each named missing; beside the plain
// files, which are read in its place, it is named once all the same.
TEST_F(TableLoadTest, AnUnreadableArchiveIsNamedDamagedOnce) {
    const std::vector<std::uint8_t> whole = SystemMessageArchive({'1', 0, '\t', 0, 'x', 0});
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string why;
    };
    const Case cases[] = {
        {std::vector<std::uint8_t>(whole.begin(), whole.end() - 8), "shorter than its header says"},
        {std::vector<std::uint8_t>(whole.size(), 'x'), "not an archive the game reads"},
    };
    const auto writeArchive = [](const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    FileLayer::SetArchiveExtension(u"dat");
    std::filesystem::remove_all("Data/gadget");
    static int run = 0;
    for (const Case& c : cases) {
        writeArchive("Data.dat", c.bytes);
        Load();
        const std::string named = "damaged: Data.dat (" + c.why + "; the files in it are not read)\n";
        EXPECT_EQ(log_.find("missing: "), std::string::npos) << log_;
        const std::size_t at = log_.find(named);
        EXPECT_NE(at, std::string::npos) << log_;
        EXPECT_EQ(log_.find(named, at + 1), std::string::npos) << log_;
        EXPECT_EQ(data_->SystemMessage[1].valid, 0);

        // Beside its plain folder; a folder of its own each time, as an
        // archive is named once a process.
        const std::string folder = "Beside" + std::to_string(++run);
        std::filesystem::create_directories(folder + "/gadget");
        writeArchive(folder + ".dat", c.bytes);
        std::ofstream plain(folder + "/gadget/SystemMessage.txt", std::ios::binary);
        plain << "\xFF\xFE";
        for (char16_t u : JoinLines({u"1\t0\tOne\t一\t一\t一"})) plain.put(static_cast<char>(u & 0xFF)).put(static_cast<char>(u >> 8));
        plain.close();
        std::u16string path;
        for (char ch : folder + "\\gadget\\SystemMessage.txt") path += static_cast<char16_t>(ch);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 2; ++i) {
            ManagerGadgetData::LoadSystemMessage(data_->SystemMessage, path, &language_);
            EXPECT_EQ(data_->SystemMessageText(1), u"One") << "the plain file is read";
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "damaged: " + folder + ".dat (" + c.why + "; the files in it are not read)\n");
    }
}

// A table path of its own for each run of a test and each load in it: a
// name met before may have been named already.
std::u16string RunTablePath(const char* stem, int run, int n) {
    std::u16string text;
    for (char ch : std::string("Data\\gadget\\") + stem + std::to_string(run) + "_" + std::to_string(n) + ".txt")
        text += static_cast<char16_t>(ch);
    return text;
}

// Out of file handles, the first table that cannot be opened is named and
// the rest fail silently alike, until a handle comes free.
TEST_F(TableLoadTest, AWantOfFileHandlesIsNamedOnce) {
    static int run = 0;
    ++run;
    const auto path = [](int n) { return RunTablePath("Unopened", run, n); };
    const auto load = [&](int n) { ManagerGadgetData::LoadTownPlace(data_->TownPlace, path(n), &language_); };
    const auto line = [&](const char* kind, int n, const char* why) {
        std::string text = std::string(kind) + ": ";
        for (char16_t u : path(n)) text += static_cast<char>(u);
        return text + " (" + why + "its table stays empty)\n";
    };
    // One load with handles to spare first: the sanitizer's first check of
    // a call's object type needs handles of its own.
    folder_.WriteTable("TownPlace", u"\r\n");
    ManagerGadgetData::LoadTownPlace(data_->TownPlace, u"Data\\gadget\\TownPlace.txt", &language_);
    testing::internal::CaptureStderr();
    {
        NoFreeHandles none;
        for (int n = 0; n < 3; ++n) load(n);
    }
    load(3);   // a handle free again: missing, and the next want is a new one
    {
        NoFreeHandles none;
        for (int n = 4; n < 6; ++n) load(n);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              line("not opened", 0, "out of file handles; ") + line("missing", 3, "") +
                  line("not opened", 4, "out of file handles; "));
}

// Short of handles, one open gets through as another file closes, and the
// next is refused again: the same want, not named anew.
TEST_F(TableLoadTest, AHandleFreedForAMomentEndsNoWant) {
    static int run = 0;
    ++run;
    const auto path = [](int n) { return RunTablePath("Refused", run, n); };
    const auto load = [&](int n) { ManagerGadgetData::LoadTownPlace(data_->TownPlace, path(n), &language_); };
    folder_.WriteTable("TownPlace", u"\r\n");
    ManagerGadgetData::LoadTownPlace(data_->TownPlace, u"Data\\gadget\\TownPlace.txt", &language_);
    const int closing = ::dup(0);   // another file, closed while handles are short
    ASSERT_GE(closing, 0);
    testing::internal::CaptureStderr();
    {
        NoFreeHandles none;
        load(0);
        ::close(closing);
        const FileHandle held = FileLayer::Open(u"Data\\gadget\\TownPlace.txt");
        EXPECT_NE(held, 0) << "the handle let go was not had";
        load(1);
        FileLayer::Close(held);
    }
    std::string first = "not opened: ";
    for (char16_t u : path(0)) first += static_cast<char>(u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), first + " (out of file handles; its table stays empty)\n");
}

// A want that ended, its handles free again for a while, and came back under
// the same limit is a want of its own: named again, by the same file too.
TEST_F(TableLoadTest, AWantThatEndedIsNamedAgainUnderTheSameLimit) {
    static int run = 0;
    ++run;
    const std::u16string refused = RunTablePath("Again", run, 0);
    const auto load = [&] { ManagerGadgetData::LoadTownPlace(data_->TownPlace, refused.c_str(), &language_); };
    folder_.WriteTable("TownPlace", u"\r\n");
    ManagerGadgetData::LoadTownPlace(data_->TownPlace, u"Data\\gadget\\TownPlace.txt", &language_);
    const int closing = ::dup(0);   // the handle that comes free
    ASSERT_GE(closing, 0);
    testing::internal::CaptureStderr();
    {
        NoFreeHandles none;
        load();
        ::close(closing);
        // Longer than threads taking turns at the last handles ever wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        const FileHandle held = FileLayer::Open(u"Data\\gadget\\TownPlace.txt");
        EXPECT_NE(held, 0) << "the handle let go was not had";
        load();
        FileLayer::Close(held);
    }
    std::string line = "not opened: ";
    for (char16_t u : refused) line += static_cast<char>(u);
    line += " (out of file handles; its table stays empty)\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
}

}  // namespace
