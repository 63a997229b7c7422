// A table's rows, made at their first load or write rather than with the table.

#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "tables/manager_gadget_data.h"

namespace {

using MessageTable = Table<SystemMessageRow, 500>;

int EmptyRows(const MessageTable& table) {
    int empty = 0;
    for (const SystemMessageRow& row : table)
        empty += row.valid == 0 && row.id == 0 && row.language == nullptr && row.text.english.empty();
    return empty;
}

// Before a load or a write every id reads as an empty row; after one the
// rows not written still do, and a load's clear gives each row the language.
TEST(TableRows, RowsReadEmptyUntilMadeAndAfter) {
    MessageTable table;
    EXPECT_EQ(table[7].valid, 0);
    EXPECT_EQ(table[7].language, nullptr);
    EXPECT_EQ(table[7].text.english, u"");
    EXPECT_EQ(EmptyRows(std::as_const(table)), 500);

    SystemMessageRow& row = *table.Edit(7);
    row.valid = 1;
    row.text.english = u"written";
    EXPECT_EQ(table[7].text.english, u"written");
    EXPECT_EQ(EmptyRows(std::as_const(table)), 499);
    EXPECT_EQ(table.Edit(500), nullptr);

    MessageTable loaded;
    const std::int32_t language = LanguageEnglish;
    loaded.Clear(&language);
    EXPECT_EQ(loaded[0].language, &language);
    EXPECT_EQ(loaded[499].language, &language);
    EXPECT_EQ(loaded[500].language, nullptr);   // outside: the shared empty row
}

// Making the rows ahead changes nothing a read or a load sees.
TEST(TableRows, RowsMadeAheadReadAsRowsMadeByTheLoad) {
    auto ahead = std::make_unique<ManagerGadgetData>();
    ahead->MakeRows();
    ahead->MakeRows();
    EXPECT_EQ(ahead->Talk[5999].valid, 0);
    EXPECT_EQ(ahead->Talk[5999].language, nullptr);
    ahead->Talk.Edit(3)->valid = 1;
    const std::int32_t language = LanguageJapanese;
    ahead->Talk.Clear(&language);
    EXPECT_EQ(ahead->Talk[3].valid, 0);
    EXPECT_EQ(ahead->Talk[3].language, &language);
}

}  // namespace
