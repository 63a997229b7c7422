// Reading a table file into its rows: one tab-separated line per row, field 0
// the id, the other fields taken by the row's columns in file order.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/table_base.h"

// While one lives, tables read on this thread report nothing (warnings,
// missing files and rows): a table read ahead is read again, and reported,
// when the game loads it.
class QuietTableReports {
public:
    QuietTableReports();
    ~QuietTableReports();
    QuietTableReports(const QuietTableReports&) = delete;
    QuietTableReports& operator=(const QuietTableReports&) = delete;
};

// The faults of one file: the first few named in full, the rest only
// counted, so that a damaged file does not flood the log (a table of a
// million bad rows would write a million lines).
class FileFaultCap {
public:
    static constexpr int kMostNamed = 20;
    // Counts a fault; true while it is among those to be named.
    bool Take() { return ++count_ <= kMostNamed; }
    // The faults counted past those named.
    int Unnamed() const { return count_ > kMostNamed ? count_ - kMostNamed : 0; }

private:
    int count_ = 0;
};

// One line on stderr: "warning: <path> line <n>: <message>". Within a table
// file's read only its first few are written (see FileFaultCap); the file's
// read names the count of the rest.
void WriteTableWarning(const TableLineOrigin& origin, std::string_view message);
// The same, its text made only when it is to be written: for warnings that
// a damaged file may give on every line.
template <class MakeMessage>
    requires std::invocable<MakeMessage>
void WriteTableWarning(const TableLineOrigin& origin, MakeMessage makeMessage);
// One line on stderr about a whole file: "warning: <path>: <message>".
void WriteTableFileWarning(std::u16string_view path, std::string_view message);
// The text that names a line short of its table's fields.
std::string ShortTableLineText(int fields, int wanted, bool fresh);

// While one lives, the first warning written for its line begins with its
// note (a line cut short, then what the row's check found in one line); a
// note no warning took is written alone when it ends.
class TableLineNote {
public:
    TableLineNote(const TableLineOrigin& origin, std::string note);
    ~TableLineNote();
    TableLineNote(const TableLineNote&) = delete;
    TableLineNote& operator=(const TableLineNote&) = delete;
};

// False when the next warning of this thread would not be written (reports
// quiet, or its file's first few already named); it is counted then.
bool TakeTableWarning(const TableLineOrigin& origin);
// Writes a warning already taken.
void WriteTakenTableWarning(const TableLineOrigin& origin, std::string_view message);

template <class MakeMessage>
    requires std::invocable<MakeMessage>
void WriteTableWarning(const TableLineOrigin& origin, MakeMessage makeMessage) {
    if (TakeTableWarning(origin)) WriteTakenTableWarning(origin, makeMessage());
}
// The most bytes a table or event script file may hold: the largest table
// (12,000 rows) of lines as long as a line can be (4,095 units, each up to
// three bytes in UTF-8, and the line end). Nothing real comes near; a
// larger file is refused unread, and no line count can pass an int.
inline constexpr std::int64_t kMostTableFileBytes = std::int64_t{12000} * (4095 * 3 + 2) + 3;
// Raw UTF-8 text on stderr, the output channel of the timing lines.
void WriteTableLog(std::string_view text);
// "missing: <what>" on stderr, the first time only for each text; true when
// it was written now.
bool ReportMissingData(std::string_view what);
// Names a file whose open just failed on this thread, the first time only,
// by why: no file handle was left ("not opened: <path> (out of file handles;
// <need>)", only the first file of each want of handles); the archive it
// lies in cannot be read ("damaged: <archive> (...)", once for all its
// files); its archive holds it but cannot give it whole ("damaged: <path>
// (<need>)"); else "missing: <path> (<need>)". need says what goes without
// it ("its table stays empty").
void ReportUnopenedFile(const char16_t* path, std::string_view need);
// A row the game asked for that its table does not hold (ids outside the
// table and 0 are not rows anyone needs).
void ReportMissingRow(std::string_view table, int id);

// Bit i set where line[start + i] is a tab or a NUL, for i below n (at most
// 64); the units before start may be read too.
std::uint64_t TableStopMask(const char16_t* line, std::size_t start, std::size_t n);

// The fields of one line, taken one at a time. A NUL ends the line; every tab
// before it separates two fields, but a tab at the very end of the line adds
// no empty field.
class TableFieldCursor {
public:
    // stops, where given, holds the line's stop bits already found, 64 units
    // a word (as TableStopMask gives them), so the line is not scanned again.
    explicit TableFieldCursor(std::u16string_view line, const std::uint64_t* stops = nullptr)
        : line_(line), given_(stops) {}
    // False once the line has no more fields. Called for every column of
    // every row, so the common step (a tab already in the mask) stays inline.
    GALVORNE_FIELD_INLINE bool Next(std::u16string_view& field) {
        if (done_) return false;
        if (stops_ == 0 && scanned_ < line_.size()) {
            if (given_ != nullptr) {
                // The next word that holds a stop, read here.
                do {
                    maskBase_ = scanned_;
                    stops_ = given_[scanned_ / 64];
                    scanned_ += 64;
                } while (stops_ == 0 && scanned_ < line_.size());
            } else {
                ScanStops();
            }
        }
        std::size_t end = line_.size();
        if (stops_ != 0) {
            end = maskBase_ + static_cast<std::size_t>(std::countr_zero(stops_));
            stops_ &= stops_ - 1;
            if (line_[end] == u'\t') {
                field = std::u16string_view(line_.data() + start_, end - start_);
                start_ = end + 1;
                return true;
            }
        }
        // The line's end: its last field, unless that is empty after a tab.
        done_ = true;
        if (end == start_ && start_ != 0) return false;
        field = std::u16string_view(line_.data() + start_, end - start_);
        return true;
    }
    // The line up to its first NUL is empty.
    bool Empty() const { return line_.empty() || line_[0] == u'\0'; }

private:
    // The tabs and NULs are found 64 units at a time and taken from a bit mask.
    void ScanStops();

    std::u16string_view line_;
    const std::uint64_t* given_;
    std::size_t start_ = 0;      // where the next field begins
    std::size_t scanned_ = 0;    // units looked at for stops
    std::size_t maskBase_ = 0;   // the unit of bit 0 of stops_
    std::uint64_t stops_ = 0;    // tabs and NULs not taken yet
    bool done_ = false;
};

// Fills columns from the cursor; a line that runs out of fields leaves the
// remaining columns as they were.
class TableFieldReader {
public:
    explicit TableFieldReader(TableFieldCursor& cursor) : cursor_(cursor) {}
    GALVORNE_FIELD_INLINE void Int(TableInt& value) {
        if (Next()) value = ReadTableInt(field_);
    }
    GALVORNE_FIELD_INLINE void Flag(TableFlag& value) {
        if (Next()) value = ReadTableFlag(field_);
    }
    GALVORNE_FIELD_INLINE void Double(double& value) {
        if (Next()) value = static_cast<double>(ReadTableInt(field_));
    }
    GALVORNE_FIELD_INLINE void Text(std::u16string& value) {
        if (Next()) value.assign(field_);
    }
    void Lines(ThreeLines& value) {
        if (Next()) ReadThreeLines(field_, value);
    }
    GALVORNE_FIELD_INLINE void Group(TextGroup& group) {
        Text(group.english);
        Text(group.japanese);
        Text(group.simplifiedChinese);
        Text(group.traditionalChinese);
    }
    // Handles and play state belong to the running game, never to the file.
    GALVORNE_FIELD_INLINE void RunTimeInt(TableInt& value) {
        Next();
        value = 0;
    }
    GALVORNE_FIELD_INLINE void RunTimeFlag(TableFlag& value) {
        Next();
        value = 0;
    }
    // Columns the line had no field for.
    int Missing() const { return missing_; }

private:
    GALVORNE_FIELD_INLINE bool Next() {
        if (cursor_.Next(field_)) return true;
        ++missing_;
        return false;
    }

    TableFieldCursor& cursor_;
    std::u16string_view field_;
    int missing_ = 0;
};

// Counts the fields a row's line carries after the id.
struct TableColumnCounter {
    int count = 0;
    void Int(TableInt&) { ++count; }
    void Flag(TableFlag&) { ++count; }
    void Double(double&) { ++count; }
    void Text(std::u16string&) { ++count; }
    void Lines(ThreeLines&) { ++count; }
    void Group(TextGroup&) { count += 4; }
    void RunTimeInt(TableInt&) { ++count; }
    void RunTimeFlag(TableFlag&) { ++count; }
};

template <class Row>
int TableColumnCount() {
    Row row{};
    TableColumnCounter counter;
    row.Columns(counter);
    return counter.count;
}

// A row type may check a freshly read line: CheckRow may set neutral values
// or clear the valid byte, and returns false to drop the line altogether.
template <class Row>
concept TableRowWithCheck = requires(Row& row, const TableLineOrigin& origin) {
    { row.CheckRow(origin) } -> std::same_as<bool>;
};

// What a file's load keeps from line to line: the rows not cleared yet and
// a scratch row for checked rows.
template <class Row, int Capacity>
struct TableFileLoad {
    const std::int32_t* language = nullptr;
    std::vector<bool> uncleared = std::vector<bool>(Capacity, true);
    Row scratch{};
};

// Applies one line to the table; the line ends at its first NUL. stops, when
// given, are the line's stop bits (see TableFieldCursor). With a file's load
// given, a row is cleared when its first line comes, where it is about to be
// written anyway, rather than in a sweep of the whole table before; and a
// checked row is read into the scratch row and swapped into place, so a
// file's lines pass their text buffers on instead of copying each row.
template <class Row, int Capacity>
void ApplyTableLine(Table<Row, Capacity>& table, std::u16string_view line,
                    const TableLineOrigin& origin, const std::uint64_t* stops = nullptr,
                    TableFileLoad<Row, Capacity>* load = nullptr) {
    TableFieldCursor cursor(line, stops);
    if (cursor.Empty()) return;
    std::u16string_view idField;
    cursor.Next(idField);
    // Most ids start with an ASCII digit; only the others take the full look.
    const bool asciiDigit = !idField.empty() && idField[0] >= u'0' && idField[0] <= u'9';
    if (!asciiDigit && !HasLeadingDigits(idField)) {
        WriteTableWarning(origin, "the first field has no digits; the line is read as row 0");
    }
    const int id = ReadTableInt(idField);
    if (!table.Contains(id)) {
        WriteTableWarning(origin, [id] {
            return "row id " + std::to_string(id) + " lies outside 0.." + std::to_string(Capacity - 1) +
                   "; the line is skipped";
        });
        return;
    }
    const bool fresh = load != nullptr && load->uncleared[static_cast<std::size_t>(id)];
    if (fresh) {
        load->uncleared[static_cast<std::size_t>(id)] = false;
        table.ClearRow(id, load->language);
    }
    // Taken once cleared: the clear counts the row unwritten again.
    Row* row = table.Edit(id);
    TableFieldReader reader(cursor);
    // A file's line cut short (a file cut mid-line) is named; its row keeps
    // what it has.
    auto cut = [&] { return reader.Missing() != 0 && load != nullptr; };
    auto shortText = [&] {
        static const int columns = TableColumnCount<Row>();
        return ShortTableLineText(1 + columns - reader.Missing(), 1 + columns, fresh);
    };
    if constexpr (TableRowWithCheck<Row>) {
        std::optional<Row> own;
        Row& parsed = load != nullptr ? load->scratch : own.emplace();
        parsed = *row;
        parsed.valid = 1;
        parsed.id = id;
        parsed.Columns(reader);
        bool kept;
        if (cut()) [[unlikely]] {
            // What the check finds in the missing columns is named with the
            // cut, in one line.
            TableLineNote note(origin, shortText());
            kept = parsed.CheckRow(origin);
        } else {
            kept = parsed.CheckRow(origin);
        }
        if (!kept) return;
        std::swap(*row, parsed);
    } else {
        row->valid = 1;
        row->id = id;
        row->Columns(reader);
        if (cut()) [[unlikely]]
            WriteTableWarning(origin, shortText());
    }
}

// Reads a table file line by line through the file layer. A line cut at the
// 4096-unit buffer is warned about and its rest read as a line of its own.
// A line handed on may hold a NUL after a lone CR; the line ends there.
// Lines held whole in memory come with their stop bits, others with null.
using TableLineSink = void (*)(void* context, std::u16string_view line,
                               const TableLineOrigin& origin, const std::uint64_t* stops);
void ReadTableFile(const char16_t* path, TableLineSink sink, void* context);

// Clears the table, pointing every row at the language setting, and fills
// it from the file; a missing file leaves it cleared.
template <class Row, int Capacity>
void LoadTable(Table<Row, Capacity>& table, const char16_t* path, const std::int32_t* language) {
    struct Target {
        Table<Row, Capacity>& table;
        TableFileLoad<Row, Capacity> load;
    } target{table, {language}};
    ReadTableFile(
        path,
        [](void* context, std::u16string_view line, const TableLineOrigin& origin,
           const std::uint64_t* stops) {
            Target& t = *static_cast<Target*>(context);
            ApplyTableLine(t.table, line, origin, stops, &t.load);
        },
        &target);
    // The rows no line reached.
    for (int id = 0; id < Capacity; ++id) {
        if (target.load.uncleared[static_cast<std::size_t>(id)]) table.ClearRow(id, language);
    }
}
