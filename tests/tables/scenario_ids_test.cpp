// Scenario rows whose event, character, dungeon or fund ids fall outside
// their tables are skipped at load, with one warning naming file and row.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tables/manager_gadget_data.h"
#include "tables/table_loader.h"
#include "tests/common/empty_tables.h"

namespace {

// A table line of `fields` zeros after the id, with some columns set.
std::u16string Line(int id, int fields, const std::map<int, int>& set) {
    // Column 0 is the id and columns 1 to fields follow, each taken from set or else 0. For
    // example, Line(4, 3, {{2, 9}}) gives u"4\t0\t9\t0".
    std::u16string line;
    for (int column = 0; column <= fields; ++column) {
        if (column > 0) line += u'\t';
        const auto it = set.find(column);
        const int value = column == 0 ? id : it != set.end() ? it->second : 0;
        for (char c : std::to_string(value)) line += static_cast<char16_t>(c);
    }
    return line;
}

TEST(ScenarioIds, RowsNamingIdsOutsideTheirTablesAreSkipped) {
    const std::int32_t language = LanguageEnglish;
    auto data = std::make_unique<ManagerGadgetData>();
    // Gives every table its rows and the language pointer before any line is applied, so a skipped
    // row reads as the cleared row.
    ClearEveryTable(*data, &language);
    const TableLineOrigin origin{u"F", 3};
    using Apply = std::function<bool(const std::u16string&, int id)>;   // true: the row was kept
    // Each Apply loads one line into its table and reports whether the row with that id ended up
    // valid. A skipped row keeps the cleared valid of 0.
    const Apply unitChara = [&](const std::u16string& l, int id) {
        ApplyTableLine(data->UnitChara, l, origin);
        return data->UnitChara[id].valid == 1;
    };
    const Apply episode = [&](const std::u16string& l, int id) {
        ApplyTableLine(data->ScenarioEpisodeInfo, l, origin);
        return data->ScenarioEpisodeInfo[id].valid == 1;
    };
    const Apply unitEvent = [&](const std::u16string& l, int id) {
        ApplyTableLine(data->TownUnitEvent, l, origin);
        return data->TownUnitEvent[id].valid == 1;
    };
    const Apply unDisp = [&](const std::u16string& l, int id) {
        ApplyTableLine(data->TownUnitUnDisp, l, origin);
        return data->TownUnitUnDisp[id].valid == 1;
    };
    const Apply townUnit = [&](const std::u16string& l, int id) {
        ApplyTableLine(data->TownUnit, l, origin);
        return data->TownUnit[id].valid == 1;
    };
    struct Case {
        const char* what;
        const Apply* apply;
        int fields;
        std::map<int, int> set;
        bool kept;
        std::string warning;   // empty: none
    };
    // Ranges exercised: events 0..2999, characters 0..399, funds 0..19, dungeons 0..49, next
    // episodes 0..1499. A character of -1 is kept as none, while an event of -1 skips the row.
    const Case cases[] = {
        {"events at both ends", &unitChara, 5, {{3, 399}, {4, 0}, {5, 2999}}, true, ""},
        {"join event 3000", &unitChara, 5, {{4, 3000}}, false, "column 4 holds 3000, outside 0..2999, row skipped"},
        {"trigger event -15", &unitChara, 5, {{5, -15}}, false, "column 5 holds -15, outside 0..2999, row skipped"},
        {"character 400", &unitChara, 5, {{3, 400}}, false, "column 3 holds 400, outside 0..399, row skipped"},
        {"no character", &unitChara, 5, {{3, -1}}, true, ""},
        {"episode event 3010", &episode, 24, {{10, 3010}}, false, "column 10 holds 3010, outside 0..2999, row skipped"},
        {"exclusion event", &episode, 24, {{7, 3000}}, false, "column 7 holds 3000, outside 0..2999, row skipped"},
        {"prerequisite event", &episode, 24, {{18, -1}}, false, "column 18 holds -1, outside 0..2999, row skipped"},
        {"fund 20", &episode, 24, {{11, 20}}, false, "column 11 holds 20, outside 0..19, row skipped"},
        {"dungeon 50", &episode, 24, {{23, 50}}, false, "column 23 holds 50, outside 0..49, row skipped"},
        {"a full episode", &episode, 24, {{6, 1}, {10, 2999}, {11, 19}, {16, 5}, {23, 49}, {24, 3}}, true, ""},
        // Two bad columns, one warning line; a column still read as none alongside.
        {"next episode and event", &episode, 24, {{10, 3000}, {15, 1500}}, false,
         "column 10 holds 3000, outside 0..2999, row skipped; column 15 holds 1500, outside 0..1499, read as 0"},
        {"unit event", &unitEvent, 21, {{9, 3000}}, false, "column 9 holds 3000, outside 0..2999, row skipped"},
        {"blocking event", &unitEvent, 21, {{6, -2}}, false, "column 6 holds -2, outside 0..2999, row skipped"},
        {"required event", &unitEvent, 21, {{13, 4000}}, false, "column 13 holds 4000, outside 0..2999, row skipped"},
        {"unit event in range", &unitEvent, 21, {{9, 2999}, {15, 3}, {20, 4}}, true, ""},
        {"hiding until", &unDisp, 3, {{1, 3000}, {3, 2}}, false, "column 1 holds 3000, outside 0..2999, row skipped"},
        {"hiding from", &unDisp, 3, {{2, -1}}, false, "column 2 holds -1, outside 0..2999, row skipped"},
        {"hiding in range", &unDisp, 3, {{1, 10}, {2, 20}, {3, 2}}, true, ""},
        {"unit character 500", &townUnit, 23, {{5, 500}}, false, "column 5 holds 500, outside 0..399, row skipped"},
    };
    // Each case uses its own id, counting up from 1, so no case loads over another's row, even
    // within a shared table. For example, case 6, "episode event 3010", is row 6.
    int id = 1;
    for (const Case& c : cases) {
        // Stderr is captured around a single load, so each case sees only its own warning, and a
        // kept row must print nothing.
        testing::internal::CaptureStderr();
        const bool kept = (*c.apply)(Line(id, c.fields, c.set), id);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(kept, c.kept) << c.what;
        const std::string want =
            c.warning.empty() ? "" : "warning: F line 3: row " + std::to_string(id) + ": " + c.warning + "\n";
        EXPECT_EQ(log, want) << c.what;
        ++id;
    }
    // A skipped row leaves what was there: here the cleared row.
    EXPECT_EQ(data->UnitChara[2].joinEvent, 0);
    // Case 6 set column 10 to 3010; the skipped row keeps the cleared 0, not the value it read.
    EXPECT_EQ(data->ScenarioEpisodeInfo[6].event, 0);
}

}  // namespace
