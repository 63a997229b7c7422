// The line rules of the table files, on a fixture table with every column kind.

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/manager_gadget_data.h"
#include "tables/table_loader.h"

namespace {

using namespace std::string_literals;

// Each field stands for one column kind. Columns visits them in file order after the id, so a full
// line has 13 fields. The two run-time columns each take up a field position, but the file never
// fills them.
struct FixtureRow : TableRowHead {
    TableInt number = 0;
    TableFlag flag = 0;
    double real = 0.0;
    std::u16string text;
    ThreeLines lines;
    TextGroup group;
    TableInt handle = 0;
    TableFlag loaded = 0;
    TableInt last = 0;
    // The visitor is called once per column, in the order the fields appear on a line. Reordering
    // these calls changes which field lands where and changes TableColumnCount for the row.
    template <class V> void Columns(V& v) {
        v.Int(number); v.Flag(flag); v.Double(real); v.Text(text); v.Lines(lines);
        v.Group(group); v.RunTimeInt(handle); v.RunTimeFlag(loaded); v.Int(last);
    }
};
using FixtureTable = Table<FixtureRow, 10>;

// A named object is used so that rows can hold its address. The tests compare row.language by
// pointer, not by value.
const std::int32_t kEnglish = LanguageEnglish;

void Apply(FixtureTable& table, std::u16string_view line) {
    ApplyTableLine(table, line, {u"Data\\gadget\\Fixture.txt", 1});
}

// Clear marks every row empty and points each row at kEnglish. Every test starts from this state.
FixtureTable Fresh() {
    FixtureTable table;
    table.Clear(&kEnglish);
    return table;
}

// Blanks before the number are skipped, tab and U+3000 included. A sign must touch the digits, so
// "- 4" reads 0. Decimal digits of any script count and can mix. Reading stops at the first
// non-digit, so "3.9" gives 3 and "7\t1" gives 7. With no digits the result is 0, and out-of-range
// values saturate to INT_MIN or INT_MAX.
TEST(TableInt, ReadsTheFilesNumbers) {
    struct Case { std::u16string text; std::int32_t value; };
    const std::vector<Case> cases = {
        {u"42", 42}, {u"+7", 7}, {u"-13", -13}, {u"  12", 12}, {u"\t\u30005", 5},
        {u"3.9", 3}, {u"1x", 1}, {u"abc", 0}, {u"", 0}, {u"-", 0}, {u"- 4", 0},
        {u"2147483647", INT_MAX}, {u"2147483648", INT_MAX}, {u"99999999999999999999", INT_MAX},
        {u"-2147483648", INT_MIN}, {u"-2147483649", INT_MIN}, {u"-99999999999999999", INT_MIN},
        {u"\uFF11\uFF12\uFF13", 123},   // full-width
        {u"-\u0663\u0660", -30},        // Arabic-Indic
        {u"\u0967\u0968", 12},          // Devanagari
        {u"1\uFF10", 10},               // scripts may mix
        {u"\u00B2", 0},                 // a superscript is no decimal digit
        // Around the short reading of plain digits.
        {u"999999999", 999999999}, {u"1234567890", 1234567890}, {u"9999999999x", INT_MAX},
        {u"0000000000042", 42}, {u"12\u0663", 123}, {u"8\u065F", 8}, {u"7\t1", 7}, {u"6 5", 6},
    };
    for (const Case& c : cases) {
        // The failure message narrows each UTF-16 unit to a char, only to label the failing case.
        EXPECT_EQ(ReadTableInt(c.text), c.value) << std::string(c.text.begin(), c.text.end());
    }
}

// A flag is 1 only when its field reads as the integer 1 under ReadTableInt. That is why "01",
// "+1" and "1x" set it, while "11", "2" and "-1" leave it 0.
TEST(TableInt, FlagsAreOneExactly) {
    struct Case { std::u16string text; TableFlag flag; };
    const std::vector<Case> cases = {
        {u"1", 1}, {u"01", 1}, {u" 1", 1}, {u"1x", 1}, {u"+1", 1},
        {u"2", 0}, {u"-1", 0}, {u"true", 0}, {u"", 0}, {u"11", 0},
    };
    for (const Case& c : cases) {
        FixtureTable table = Fresh();
        // The fields are id 3, number 0, then the flag field under test.
        Apply(table, u"3\t0\t" + c.text);
        EXPECT_EQ(table[3].flag, c.flag) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(TableLine, EveryColumnKind) {
    FixtureTable table = Fresh();
    // The fields are id 5, number -12, flag 1, real 3.9, the text, the three-line "A<br>B", four
    // group texts, 77 and 1 for the two run-time columns, and finally last = 9.
    Apply(table, u"5\t-12\t1\t3.9\tsay \"hi\" \t"
                 u"A<br>B\ten\tja\tzhs\tzht\t77\t1\t9");
    const FixtureRow& row = table[5];
    EXPECT_EQ(row.valid, 1);
    EXPECT_EQ(row.id, 5);
    EXPECT_EQ(row.language, &kEnglish);
    EXPECT_EQ(row.number, -12);
    EXPECT_EQ(row.flag, 1);
    // The test expects the field "3.9" to land as 3.0 in the double column.
    EXPECT_EQ(row.real, 3.0);
    EXPECT_EQ(row.text, u"say \"hi\" ");   // as written, no trimming
    // "A<br>B" fills two lines. The third line, absent from the field, becomes "-".
    EXPECT_EQ(row.lines, (ThreeLines{u"A", u"B", u"-"}));
    EXPECT_EQ(row.group.english, u"en");
    EXPECT_EQ(row.group.traditionalChinese, u"zht");
    EXPECT_EQ(row.handle, 0);   // the file never fills a handle
    EXPECT_EQ(row.loaded, 0);
    // last is read from the 13th field, so the run-time columns did use up the fields 77 and 1.
    EXPECT_EQ(row.last, 9);
}

// A field splits on "<br>" into at most three lines. A missing line becomes "-", but a present
// empty line stays empty, as in "A<br>" giving A, "", "-". Any fourth piece is dropped.
TEST(TableLine, ThreeLineColumn) {
    struct Case { std::u16string field; ThreeLines lines; };
    const std::vector<Case> cases = {
        {u"A", {u"A", u"-", u"-"}},
        {u"", {u"", u"-", u"-"}},
        {u"A<br>", {u"A", u"", u"-"}},
        {u"A<br>B<br>C<br>D", {u"A", u"B", u"C"}},
        {u"<br><br>", {u"", u"", u""}},
    };
    for (const Case& c : cases) {
        FixtureTable table = Fresh();
        // The field under test is the sixth, after id, number, flag, real and text. The trailing
        // "x" fills the first group text.
        Apply(table, u"1\t0\t0\t0\tt\t" + c.field + u"\tx");
        EXPECT_EQ(table[1].lines, c.lines) << std::string(c.field.begin(), c.field.end());
    }
}

// The fields of lines of every length up to well past one tab mask (64
// units), tabs anywhere, against the rule written out plainly.
TEST(TableLine, FieldsOfLongLinesFollowTheSplitRule) {
    std::uint32_t seed = 26;
    // This is a 32-bit linear congruential step, using unsigned wraparound as the modulus. The
    // fixed seed makes every run build the same lines.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int length = 0; length <= 200; ++length) {
        for (int density : {2, 9, 70}) {
            std::u16string line;
            for (int i = 0; i < length; ++i) {
                // Only the upper 16 bits are used, since the low bits of such a generator cycle
                // with short periods.
                const std::uint32_t roll = next() >> 16;
                // About one unit in density becomes a tab. Of the rest, about one in 151 becomes a
                // NUL, and the others are letters cycling with the position.
                line += roll % density == 0 ? u'\t' : roll % 151 == 1 ? u'\0' : u'a' + static_cast<char16_t>(i % 26);
            }
            std::vector<std::u16string> want;
            std::u16string_view rest(line);
            // With no NUL, find returns npos and substr keeps the whole line.
            rest = rest.substr(0, rest.find(u'\0'));
            // Only one trailing tab is removed. Two trailing tabs therefore still leave an empty
            // last field, and an empty line yields a single empty field.
            if (!rest.empty() && rest.back() == u'\t') rest.remove_suffix(1);
            for (std::size_t start = 0;;) {
                const std::size_t tab = rest.find(u'\t', start);
                want.emplace_back(rest.substr(start, tab == std::u16string_view::npos ? rest.npos : tab - start));
                if (tab == std::u16string_view::npos) break;
                start = tab + 1;
            }
            std::vector<std::u16string> got;
            TableFieldCursor cursor(line);
            // Next yields fields until the line is spent. For length 0 the cursor must still yield
            // one empty field to match want.
            for (std::u16string_view field; cursor.Next(field);) got.emplace_back(field);
            EXPECT_EQ(got, want) << "length " << length << ", one tab in " << density;
        }
    }
}

// Each case applies its lines in order to a fresh table and checks one row. It also counts the
// valid rows across the table, so a line that touched any other row fails.
TEST(TableLine, IdsAndLineShapes) {
    struct Case {
        const char* name;
        std::vector<std::u16string> lines;
        int id;            // row to look at
        TableFlag valid;
        TableInt number;
        std::u16string text;
        TableInt last;
    };
    // Take "4\t2\t\0\tsecond". Cutting at the NUL leaves "4\t2\t", and dropping the trailing tab
    // leaves fields 4 and 2, so text keeps "first". Ids below 0, or at or above the capacity of
    // 10, drop the line. "99999999999" saturates to INT_MAX and is dropped the same way.
    const std::vector<Case> cases = {
        {"id -1 changes nothing", {u"-1\t5"}, 0, 0, 0, u"", 0},
        {"last id", {u"9\t5"}, 9, 1, 5, u"", 0},
        {"id at the capacity changes nothing", {u"10\t5"}, 9, 0, 0, u"", 0},
        {"huge id", {u"99999999999\t5"}, 9, 0, 0, u"", 0},
        {"later line wins, column by column", {u"4\t1\t0\t0\tfirst\tL\te\tj\ts\tt\t0\t0\t8", u"4\t2\t0\t0\tsecond"},
         4, 1, 2, u"second", 8},
        {"short line fills what it has", {u"2\t6"}, 2, 1, 6, u"", 0},
        {"one trailing tab adds no field", {u"2\t6\t1\t0\t"}, 2, 1, 6, u"", 0},
        {"two trailing tabs add an empty field", {u"2\t6\t1\t0\tx\t\t"}, 2, 1, 6, u"x", 0},
        {"inner empty fields count", {u"2\t\t1\t0\tx"}, 2, 1, 0, u"x", 0},
        {"extra fields are ignored", {u"2\t6\t0\t0\tx\tL\te\tj\ts\tt\t0\t0\t3\t4\t5\t6"}, 2, 1, 6, u"x", 3},
        {"an empty line is skipped", {u""}, 0, 0, 0, u"", 0},
        {"blank-padded id", {u" 3\t7"}, 3, 1, 7, u"", 0},
        {"a NUL ends the line", {u"2\t6\t1\t0\tx\0\ty\t0\t0\t0\t0\t0\t0\t3"s}, 2, 1, 6, u"x", 0},
        {"a NUL inside a field cuts it", {u"2\t6\t1\t0\tab\0cd\tL"s}, 2, 1, 6, u"ab", 0},
        {"a tab just before the NUL adds no field", {u"4\t1\t0\t0\tfirst\tL\te\tj\ts\tt\t0\t0\t8", u"4\t2\t\0\tsecond"s},
         4, 1, 2, u"first", 8},
        {"two tabs before the NUL add an empty field", {u"4\t1\t0\t0\tfirst", u"4\t2\t0\t0\t\t\0x"s}, 4, 1, 2, u"", 0},
        {"a NUL right after the id leaves the columns", {u"5\0\t9"s}, 5, 1, 0, u"", 0},
        {"a line starting with a NUL is skipped", {u"\0" u"3\t5"s}, 3, 0, 0, u"", 0},
    };
    for (const Case& c : cases) {
        FixtureTable table = Fresh();
        for (const auto& line : c.lines) Apply(table, line);
        // Cases that expect no write look at row 0 or row 9, the edges of the id range.
        const FixtureRow& row = table[c.id];
        EXPECT_EQ(row.valid, c.valid) << c.name;
        EXPECT_EQ(row.number, c.number) << c.name;
        EXPECT_EQ(row.text, c.text) << c.name;
        EXPECT_EQ(row.last, c.last) << c.name;
        int validRows = 0;
        // valid is 0 or 1, so the sum counts written rows.
        for (const FixtureRow& r : table) validRows += r.valid;
        EXPECT_EQ(validRows, c.valid) << c.name << ": no other row may change";
    }
}

// "id" has no digits and reads as 0, so the header line is written into row 0. Its "number" field
// likewise reads 0. Only that line warns, and the captured log must be exactly its one warning.
TEST(TableLine, HeaderLineFillsRowZeroAndWarns) {
    FixtureTable table = Fresh();
    testing::internal::CaptureStderr();
    ApplyTableLine(table, u"id\tnumber\tflag", {u"Data\\gadget\\Fixture.txt", 1});
    ApplyTableLine(table, u"1\t5", {u"Data\\gadget\\Fixture.txt", 2});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(table[0].valid, 1);
    EXPECT_EQ(table[0].number, 0);
    EXPECT_EQ(log, "warning: Data\\gadget\\Fixture.txt line 1: the first field has no digits; "
                   "the line is read as row 0\n");
}

// Any id outside 0 to 9 reads one shared empty row whose language is null, since Clear never
// reaches it. Edit returns nullptr for such ids, so writes through Edit cannot land there.
TEST(TableAccess, OutsideIdsReadOneEmptyRow) {
    FixtureTable table = Fresh();
    Apply(table, u"0\t5\t1\t0\tt\tL\ten");
    for (int id : {-1, 10, INT_MIN, INT_MAX}) {
        EXPECT_EQ(table[id].valid, 0);
        EXPECT_EQ(table[id].language, nullptr);
        EXPECT_EQ(table.Edit(id), nullptr);
    }
    EXPECT_EQ(&table[-1], &table[10]);
    EXPECT_NE(table.Edit(0), nullptr);
}

// A clear empties every row however it was written (a file's line, a row
// taken to write, the writable rows walked) and points each, written or
// not, at the language.
TEST(TableAccess, AClearEmptiesEveryRowWritten) {
    // A second value at a different address shows that ClearRow repointed each row.
    const std::int32_t other = kEnglish + 1;
    FixtureTable table = Fresh();
    TableFileLoad<FixtureRow, 10> load{&kEnglish};
    ApplyTableLine(table, u"1\t5\t1\t0.5\tfrom the file", {u"Data\\gadget\\Fixture.txt", 1}, nullptr, &load);
    // Edit gives a writable row for an in-range id. Row 2 is written by hand, not from a line.
    table.Edit(2)->text = u"by hand";
    ASSERT_EQ(table[1].text, u"from the file");
    // As the next load sweeps the rows its file does not reach.
    for (int id = 0; id < 10; ++id) table.ClearRow(id, &other);
    // All ten rows are checked, including those never written.
    for (int id = 0; id < 10; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(table[id].valid, 0);
        EXPECT_EQ(table[id].number, 0);
        EXPECT_TRUE(table[id].text.empty());
        EXPECT_EQ(table[id].language, &other);
    }
    // A range-for over the table yields writable rows. Setting handle on each lets the test see
    // Clear reset run-time columns too.
    for (FixtureRow& row : table) row.handle = 3;
    table.Clear(&kEnglish);
    for (int id = 0; id < 10; ++id) {
        EXPECT_EQ(table[id].handle, 0) << id;
        EXPECT_EQ(table[id].language, &kEnglish) << id;
    }
}

// The columns of every row type add up to its table's fields a line.
TEST(TableRows, ColumnsMatchTheFieldsOfEveryTable) {
// GALVORNE_TABLES expands this once per table with its name, row type, capacity and fields per
// line. The row's columns plus one for the id must equal that field count.
#define CHECK_TABLE(name, row, capacity, fields) \
    EXPECT_EQ(TableColumnCount<row>() + 1, fields) << #name;
    GALVORNE_TABLES(CHECK_TABLE)
#undef CHECK_TABLE
}

TEST(TableRows, SkillTreeSlotsFollowTheGrid) {
    Table<UnitSkillTreeRow, 50> tree;
    tree.Clear(&kEnglish);
    // family, line, then grid columns 0, 9..14, 1..8 in file order
    ApplyTableLine(tree, u"1\t3\t2\t100\t109\t110\t111\t112\t113\t114\t101\t102\t103\t104\t105\t106\t107\t108",
                   {u"t", 1});
    for (int s = 0; s < 15; ++s) EXPECT_EQ(tree[1].slots[static_cast<std::size_t>(s)], 100 + s);
}

TEST(TableRows, FontCacheCodesOutsideAByteAreSkipped) {
    Table<FontCacheRow, 3000> cache;
    cache.Clear(&kEnglish);
    testing::internal::CaptureStderr();
    ApplyTableLine(cache, u"1\t12\t34", {u"F", 1});
    ApplyTableLine(cache, u"2\t256\t0", {u"F", 2});
    ApplyTableLine(cache, u"3\t0\t-1", {u"F", 3});
    ApplyTableLine(cache, u"1\t300\t1", {u"F", 4});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cache[1].valid, 1);
    EXPECT_EQ(cache[1].codeHigh, 12);   // the bad repeat left the row alone
    EXPECT_EQ(cache[2].valid, 0);
    EXPECT_EQ(cache[3].valid, 0);
    EXPECT_NE(log.find("F line 2:"), std::string::npos);
    EXPECT_NE(log.find("F line 3:"), std::string::npos);
    EXPECT_NE(log.find("F line 4:"), std::string::npos);
}

}  // namespace
