// What the game folder lacks is named on stderr, once: the files the tables
// point to at start-up, and the rows the game asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/file_layer.h"
#include "framework/data_check.h"
#include "framework/helpers.h"
#include "tables/manager_gadget_data.h"
#include "tables/table_loader.h"
#include "tests/common/no_free_handles.h"
#include "tests/common/temp_dir.h"

namespace {

class DataCheckTest : public TempDirTest {};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(DataCheckTest, EachMissingFileIsNamedOnceWithTheRowThatNeedsIt) {
    auto data = std::make_unique<ManagerGadgetData>();
    data->ImageBackground.Edit(3)->valid = 1;      // bg003.jpg there, bg003f.jpg not
    data->ImageBackground.Edit(4)->valid = 1;      // neither
    data->SoundBgm.Edit(9)->valid = 1;
    for (int id : {11, 12}) {                      // one sheet for two rows, missing
        ImageRow* row = data->Image.Edit(id);
        row->valid = 1;
        row->sheet = 44;
    }
    WriteFile("resource/bg/bg003.jpg", "x");
    WriteFile("bgm/bgm009.ogg", "x");

    testing::internal::CaptureStderr();
    const int missing = ReportMissingGameFiles(*data);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing, 4) << err;
    EXPECT_EQ(Count(err, "missing: resource\\bg\\bg003f.jpg (ImageBackground row 3)"), 1) << err;
    EXPECT_EQ(Count(err, "missing: resource\\bg\\bg004.jpg (ImageBackground row 4)"), 1) << err;
    EXPECT_EQ(Count(err, "missing: resource\\bg\\bg004f.jpg (ImageBackground row 4)"), 1) << err;
    EXPECT_EQ(Count(err, "imagearchive_44.png"), 1) << err;
    EXPECT_EQ(Count(err, "bg003.jpg "), 0) << err;
    EXPECT_EQ(Count(err, "bgm009"), 0) << err;

    // Asked again, nothing is repeated.
    testing::internal::CaptureStderr();
    ReportMissingGameFiles(*data);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A check that meets a want of file handles names the want, not the files
// it could not look for: they are looked for again once handles are free,
// and one missing is named then as the check names it.
TEST_F(DataCheckTest, FilesNotLookedForForWantOfHandlesAreLookedForOnceHandlesAreFree) {
    // A file is named missing once a process: sheets of their own each run.
    static int run = 0;
    const int there = 50 + 2 * (++run % 25), gone = there + 1;
    const auto sheetPath = [](int sheet) {
        char path[64];
        std::snprintf(path, sizeof path, "resource/cg/imagearchive_%02d.png", sheet);
        return std::string(path);
    };
    auto data = std::make_unique<ManagerGadgetData>();
    for (const auto& [id, sheet] : {std::pair{11, there}, std::pair{12, gone}}) {
        ImageRow* row = data->Image.Edit(id);
        row->valid = 1;
        row->sheet = sheet;
    }
    WriteFile(sheetPath(there), "x");
    ASSERT_EQ(FileLayer::FileSize(FromUtf8(sheetPath(there)).c_str()), 1);   // handles to spare before

    testing::internal::CaptureStderr();
    int missing = -1, missingStill = -1;
    {
        NoFreeHandles none;
        missing = ReportMissingGameFiles(*data);
        missingStill = LookAgainForUnlookedGameFiles();
    }
    const std::string during = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    const int missingAfter = LookAgainForUnlookedGameFiles();
    const int missingLater = LookAgainForUnlookedGameFiles();
    const std::string after = testing::internal::GetCapturedStderr();

    EXPECT_EQ(missing, 0);
    EXPECT_EQ(missingStill, 0);
    EXPECT_EQ(Count(during, "not opened: "), 1) << during;
    EXPECT_EQ(Count(during, "missing: "), 0) << during;
    EXPECT_EQ(missingAfter, 1);
    EXPECT_EQ(missingLater, 0);
    std::string named = sheetPath(gone);
    std::replace(named.begin(), named.end(), '/', '\\');
    EXPECT_EQ(after, "missing: " + named + " (Image row 12)\n");
}

TEST_F(DataCheckTest, GatherableMaterialsNeedTheirFirstFindVoices) {
    auto data = std::make_unique<ManagerGadgetData>();
    std::int32_t language = 1;
    const auto material = [&](int id, const char16_t* name, int category) {
        UnitMaterialRow* row = data->UnitMaterial.Edit(id);
        row->valid = 1;
        row->language = &language;
        row->name.english = row->name.japanese = name;
        row->category = category;
    };
    material(0, u"Moss", 1);    // gatherable too: the draw starts at row 0
    material(3, u"Ore", 19);    // its find has no second line
    material(4, u"", 1);        // never gathered: no voices needed
    material(5, u"Root", 1);    // both voices there
    WriteFile("voice/material_1/vo00005_1.wav", "x");
    WriteFile("voice/material_2/vo00005_2.wav", "x");

    testing::internal::CaptureStderr();
    const int missing = ReportMissingGameFiles(*data);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing, 3) << err;
    EXPECT_EQ(Count(err, "missing: voice\\material_1\\vo00000_1.wav (UnitMaterial row 0)"), 1) << err;
    EXPECT_EQ(Count(err, "missing: voice\\material_2\\vo00000_2.wav (UnitMaterial row 0)"), 1) << err;
    EXPECT_EQ(Count(err, "missing: voice\\material_1\\vo00003_1.wav (UnitMaterial row 3)"), 1) << err;
    EXPECT_EQ(Count(err, "vo00003_2"), 0) << err;
    EXPECT_EQ(Count(err, "row 4"), 0) << err;
    EXPECT_EQ(Count(err, "row 5"), 0) << err;
}

TEST_F(DataCheckTest, EverySpeakerNeedsAFirstFace) {
    auto data = std::make_unique<ManagerGadgetData>();
    data->EventChara.Edit(6)->valid = 1;    // the dialogs' guide: no face
    data->EventChara.Edit(21)->valid = 1;   // a member: face there
    WriteFile("resource/chara_f/i021_01.png", "x");

    testing::internal::CaptureStderr();
    const int missing = ReportMissingGameFiles(*data);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing, 1) << err;
    EXPECT_EQ(Count(err, "missing: resource\\chara_f\\i006_01.png (EventChara row 6)"), 1) << err;
}

TEST_F(DataCheckTest, AMissingRowIsNamedTheFirstTimeItIsAskedFor) {
    auto data = std::make_unique<ManagerGadgetData>();
    std::int32_t language = 1;
    data->SystemMessage.Clear(&language);
    testing::internal::CaptureStderr();
    EXPECT_EQ(data->SystemMessageText(417), u"");
    EXPECT_EQ(data->SystemMessageText(417), u"");
    data->SystemMessageText(0);   // row 0 is no row anyone needs
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "missing: SystemMessage row 417\n");
}

TEST_F(DataCheckTest, AMissingTableFileIsNamedAndLeavesItsTableEmpty) {
    auto data = std::make_unique<ManagerGadgetData>();
    std::int32_t language = 1;
    testing::internal::CaptureStderr();
    ManagerGadgetData::LoadTownPlace(data->TownPlace, u"Data\\gadget\\NoSuchTable.txt", &language);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "missing: Data\\gadget\\NoSuchTable.txt (its table stays empty)"), 1) << err;
    EXPECT_FALSE(data->TownPlace[1].valid);
}

// The stop line says why the tables the game cannot start without are
// empty: their files are missing, the archive holding them cannot be read,
// or no file handle is left (then no table is named missing either).
TEST_F(DataCheckTest, TheStopLineSaysWhyTheCoreTablesAreEmpty) {
    struct Case {
        std::string archive;   // Data.dat's bytes; empty for none
        bool noHandles;
        std::vector<std::pair<std::string, std::string>> tables;   // files there, with their bytes
        std::u16string line;
    };
    const std::string mark = "\xFF\xFE";
    const Case cases[] = {
        {"", false, {}, u"The game data is missing (SystemMessage, Font in Data\\gadget); the game cannot start."},
        {"DX", false, {}, u"The game data is damaged (Data.dat is shorter than its header says); the game cannot start."},
        {std::string(64, 'x'), false, {},
         u"The game data is damaged (Data.dat is not an archive the game reads); the game cannot start."},
        {"", true, {}, u"The game data cannot be opened (out of file handles); the game cannot start."},
        // Files that are there are not called missing: emptied, or holding
        // only their byte-order mark.
        {"", false, {{"SystemMessage", ""}, {"Font", mark}},
         u"The game data is empty (SystemMessage, Font in Data\\gadget); the game cannot start."},
        {"", false, {{"Font", mark}}, u"The game data is missing (SystemMessage in Data\\gadget); the game cannot start."},
    };
    FileLayer::SetArchiveExtension(u"dat");
    // A name of its own each run: a file is named once a process.
    static int run = 0;
    const std::u16string table = u"Data\\gadget\\Gone" + FromUtf8(std::to_string(++run)) + u".txt";
    for (const Case& c : cases) {
        std::filesystem::remove("Data.dat");
        std::filesystem::remove_all("Data");
        if (!c.archive.empty()) WriteFile("Data.dat", c.archive);
        for (const auto& [name, bytes] : c.tables) WriteFile("Data/gadget/" + name + ".txt", bytes);
        auto data = std::make_unique<ManagerGadgetData>();
        std::int32_t language = 1;
        testing::internal::CaptureStderr();
        std::u16string line;
        {
            std::optional<NoFreeHandles> none;
            if (c.noHandles) none.emplace();
            ManagerGadgetData::LoadTownPlace(data->TownPlace, table.c_str(), &language);
            line = CoreTablesStopLine("SystemMessage, Font");
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(line, c.line);
        if (c.noHandles) {
            EXPECT_EQ(err, "not opened: " + ToUtf8(table) + " (out of file handles; its table stays empty)\n");
        }
    }
}

}  // namespace
