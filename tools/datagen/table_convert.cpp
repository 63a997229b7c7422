/*
 * Converts readable UTF-8, tab-separated sources into the game's table files, and reads the
 * generator's own lists. ForEachSourceRow is the single line reader: it counts physical lines,
 * drops a leading byte-order mark, CRs, and blank and '#' lines, then splits what is left at tabs.
 * ReadTableSource widens compact rows and passes every row through CheckRow, while ReadOneList
 * checks only the field count and UTF-8. SourceParts finds a plain file and its topic parts, which
 * ReadTableSources and ReadListSource read in that order and concatenate; ReadTableSources also
 * refuses an id repeated across parts. Every failure goes through Fail as a TableError naming the
 * file and line, and EncodeTableFile turns the rows into UTF-16LE bytes.
 */
#include "tools/datagen/table_convert.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace {

// The game reads at most this many units of a line; the rest would become
// a line of its own.
constexpr std::size_t kMaxLineUnits = 4095;

// Builds "file:line: what", e.g. "a.tsv:12: id 5 appears twice". A line of 0, as for a file that
// cannot be opened or a list field of a generated row, leaves the number out. It always throws, so
// callers need no return after it.
[[noreturn]] void Fail(const std::string& where, int line, const std::string& what) {
    std::ostringstream s;
    s << where;
    if (line > 0) s << ':' << line;
    s << ": " << what;
    throw TableError{s.str()};
}

// Each tab ends a field, so n tabs give n + 1 fields: "a\t\tb" gives "a", "", "b", and a trailing
// tab gives a last empty field.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// Matches an empty line or one made only of spaces and tabs; ForEachSourceRow skips both.
bool IsBlank(const std::string& line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Strict: the id column holds plain decimal digits.
bool ReadId(const std::string& text, int& id) {
    // At most nine digits, so the largest accepted id, 999999999, cannot overflow an int. Empty
    // text, signs and spaces fail, while leading zeros pass ("007" is 7). The result is never
    // negative, which is why CheckRow tests only the upper bound.
    if (text.empty() || text.size() > 9) return false;
    id = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        id = id * 10 + (c - '0');
    }
    return true;
}

// Widens a row written with one field per text into the full field list.
std::vector<std::string> Widen(const std::vector<std::string>& compact, const TableSchema& table) {
    // Precondition: compact holds fields − 3 × texts entries, which ReadTableSource checks first.
    // The three non-English columns of each text are marked, and the compact fields fill every
    // unmarked column in order. Example: 6 fields with one text {2,3,4,5}, so compact "7","x","Hi"
    // fill columns 0, 1 and 2, and columns 3, 4 and 5 then become "Hi".
    std::vector<bool> copied(std::size_t(table.fields), false);
    for (const auto& text : table.texts)
        for (int k = 1; k < 4; ++k) copied[std::size_t(text[std::size_t(k)])] = true;
    std::vector<std::string> full(std::size_t(table.fields));
    std::size_t next = 0;
    for (std::size_t column = 0; column < full.size(); ++column)
        if (!copied[column]) full[column] = compact[next++];
    // The copying runs after the fill, so each English column already holds its text.
    for (const auto& text : table.texts)
        for (int k = 1; k < 4; ++k) full[std::size_t(text[std::size_t(k)])] = full[std::size_t(text[0])];
    return full;
}

// Shared by source rows and generated rows. seen gathers ids over one caller's rows, so it catches
// a duplicate within one file or one generated set.
void CheckRow(const std::string& where, const TableRow& row, const TableSchema& table,
              std::set<int>& seen) {
    int id = 0;
    if (!ReadId(row.fields[0], id))
        Fail(where, row.line, "the id \"" + row.fields[0] + "\" is not a plain number");
    if (id >= table.capacity)
        Fail(where, row.line, "id " + std::to_string(id) + " is outside " + std::string(table.name) +
                                  " (ids 0.." + std::to_string(table.capacity - 1) + ")");
    if (!seen.insert(id).second) Fail(where, row.line, "id " + std::to_string(id) + " appears twice");
    // Counts one UTF-16 unit per tab between fields, then adds each field's UTF-16 length; three
    // fields of ten units give 2 + 30 = 32.
    std::size_t units = row.fields.size() - 1;
    for (const std::string& field : row.fields) {
        std::u16string wide;
        if (!Utf8ToUtf16(field, wide)) Fail(where, row.line, "the text is not valid UTF-8");
        if (field.find('\r') != std::string::npos) Fail(where, row.line, "a field holds a carriage return");
        units += wide.size();
    }
    // A line passes while units + 1 stays within 4095, so its fields and tabs may reach 4094
    // units. For widened rows the English text counts once in each of its four language columns.
    if (units + 1 > kMaxLineUnits)
        Fail(where, row.line, "the line is longer than the game reads (" + std::to_string(kMaxLineUnits) +
                                  " characters)");
}

// Low byte first: 0xFEFF is written as the bytes FF FE.
void AppendUtf16(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
}

}  // namespace

// Decodes one sequence per pass. The lead byte's high bits give 0 to 3 continuation bytes and its
// own payload bits, and each continuation byte adds six bits. Returns false at the first bad
// sequence, leaving out holding the units decoded before it.
bool Utf8ToUtf16(const std::string& in, std::u16string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < in.size()) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        char32_t cp = 0;
        int extra = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // The whole sequence must lie inside the input: a three-byte lead among the last two bytes
        // fails here, before any read past the end.
        if (i + std::size_t(extra) >= in.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(in[i + std::size_t(k)]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Refuses overlong forms, code points above U+10FFFF and the surrogate range. Example: C0
        // 80 decodes to 0, but a two-byte form must reach at least 0x80, so it fails.
        static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
        // gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += std::size_t(extra) + 1;
    }
    return true;
}

namespace {

// Each line of a source file that holds data (not blank, not a # comment),
// split at its tabs, with its file and line; a byte-order mark is dropped.
template <class Each>
void ForEachSourceRow(const std::filesystem::path& path, Each each) {
    // Binary mode keeps the CR in each line, and it is removed by hand below, so LF and CR LF
    // sources read alike. number counts every physical line, skipped ones included, so reported
    // numbers match an editor's.
    const std::string where = path.string();
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(where, 0, "cannot be read");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Only the first line can start with the mark.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only a '#' in the first column makes a comment; "  # x" is data.
        if (line.empty() || line[0] == '#' || IsBlank(line)) continue;
        TableRow row;
        row.line = number;
        row.file = where;
        row.fields = SplitTabs(line);
        each(row);
    }
}

}  // namespace

// Each row is widened or refused before CheckRow, so the length limit and the UTF-8 test see every
// language column. seen lives for this one file only.
std::vector<TableRow> ReadTableSource(const std::filesystem::path& path, const TableSchema& table) {
    // Example: SystemMessage, with 6 fields and one text, accepts lines of 6 or of 3 fields.
    const std::size_t compactFields = std::size_t(table.fields) - 3 * table.texts.size();
    std::vector<TableRow> rows;
    std::set<int> seen;
    ForEachSourceRow(path, [&](TableRow& row) {
        // For a table without texts, compactFields equals fields, and the texts test sends such
        // rows past Widen to the full-count check, which they pass.
        if (row.fields.size() == compactFields && !table.texts.empty()) {
            row.fields = Widen(row.fields, table);
        } else if (row.fields.size() != std::size_t(table.fields)) {
            std::string need = std::to_string(table.fields);
            if (!table.texts.empty()) need += " (or " + std::to_string(compactFields) + " with English texts only)";
            Fail(row.file, row.line, std::to_string(row.fields.size()) + " fields, but a " + std::string(table.name) +
                                         " line has " + need);
        }
        CheckRow(row.file, row, table, seen);
        rows.push_back(std::move(row));
    });
    return rows;
}

// Generated rows have no source line, so each is numbered by its position from 1; the number goes
// on a copy, leaving the caller's rows untouched.
void CheckGeneratedRows(const std::vector<TableRow>& rows, const TableSchema& table) {
    std::set<int> seen;
    const std::string where = "generated " + std::string(table.name);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TableRow row = rows[i];
        row.line = int(i) + 1;
        if (row.fields.size() != std::size_t(table.fields))
            Fail(where, row.line, std::to_string(row.fields.size()) + " fields instead of " +
                                      std::to_string(table.fields));
        CheckRow(where, row, table, seen);
    }
}

// The output is the mark, then each row's fields joined by tabs and ended by CR LF, with every
// unit written low byte first.
std::string EncodeTableFile(const std::vector<TableRow>& rows) {
    std::string out;
    AppendUtf16(out, 0xFEFF);
    // A table of no rows holds one empty line: the game names a file that
    // ends at its mark as emptied.
    if (rows.empty()) {
        AppendUtf16(out, u'\r');
        AppendUtf16(out, u'\n');
    }
    for (const TableRow& row : rows) {
        std::u16string line;
        for (std::size_t i = 0; i < row.fields.size(); ++i) {
            std::u16string wide;
            Utf8ToUtf16(row.fields[i], wide);
            if (i > 0) line += u'\t';
            line += wide;
        }
        // Example: the fields "5" and "" become "5\t\t\r\n".
        if (row.fields.back().empty()) line += u'\t';
        line += u"\r\n";
        for (char16_t unit : line) AppendUtf16(out, unit);
    }
    return out;
}

namespace {

// Lists have no id column or texts: only the field count and UTF-8 are checked, with no duplicate
// or length test.
std::vector<TableRow> ReadOneList(const std::filesystem::path& path, int fields) {
    std::vector<TableRow> rows;
    ForEachSourceRow(path, [&](TableRow& row) {
        if (row.fields.size() != std::size_t(fields))
            Fail(row.file, row.line, std::to_string(row.fields.size()) + " fields, but a line of this list has " +
                                         std::to_string(fields));
        std::u16string wide;
        for (const std::string& f : row.fields)
            if (!Utf8ToUtf16(f, wide)) Fail(row.file, row.line, "the text is not valid UTF-8");
        rows.push_back(std::move(row));
    });
    return rows;
}

}  // namespace

std::vector<std::filesystem::path> SourceParts(const std::filesystem::path& dir, const std::string& stem) {
    std::vector<std::filesystem::path> parts;
    const std::filesystem::path plain = dir / (stem + ".tsv");
    if (std::filesystem::exists(plain)) parts.push_back(plain);
    std::vector<std::filesystem::path> topics;
    // With the error code, a missing or unlistable folder just gives no topic parts; if there is
    // no plain file either, the result is empty.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // A name must start with "stem.", be longer than "stem.tsv" and end in ".tsv". For stem
        // "stills", "stills.night.tsv" is a part, while "stills.tsv" and "stills.txt" are not.
        if (name.size() > stem.size() + 5 && name.compare(0, stem.size() + 1, stem + ".") == 0 &&
            entry.path().extension() == ".tsv")
            topics.push_back(entry.path());
    }
    // Sorting fixes the order whatever order the directory lists entries in; all parts share one
    // folder, so this is order by file name.
    std::sort(topics.begin(), topics.end());
    parts.insert(parts.end(), topics.begin(), topics.end());
    return parts;
}

std::vector<TableRow> ReadTableSources(const std::vector<std::filesystem::path>& parts, const TableSchema& table) {
    std::vector<TableRow> rows;
    std::map<int, std::string> owner;
    for (const auto& part : parts) {
        for (TableRow& row : ReadTableSource(part, table)) {
            int id = 0;
            // ReadTableSource has already checked the id, so the result is not tested.
            ReadId(row.fields[0], id);
            const std::string here = row.file + ":" + std::to_string(row.line);
            // owner keeps the first place each id was given; a later part that repeats the id
            // fails, naming both places.
            const auto [at, fresh] = owner.emplace(id, here);
            if (!fresh) Fail(row.file, row.line, "id " + std::to_string(id) + " is also given at " + at->second);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// Parts come from the folder and stem of path, so "pictures/stills.tsv" reads stills.tsv, then
// stills.*.tsv in name order. No uniqueness test is made across parts.
std::vector<TableRow> ReadListSource(const std::filesystem::path& path, int fields) {
    std::vector<std::filesystem::path> parts =
        SourceParts(path.parent_path(), path.stem().string());
    // Neither the plain list nor any topic part exists; callers that treat a list as optional test
    // SourceParts first.
    if (parts.empty()) Fail(path.string(), 0, "cannot be read");
    std::vector<TableRow> rows;
    for (const auto& part : parts) {
        std::vector<TableRow> some = ReadOneList(part, fields);
        rows.insert(rows.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
    }
    return rows;
}

namespace {

// A field read whole by parse (std::stoi, std::stod); anything else fails the build.
template <class Number, class Parse>
Number ListParsed(const std::filesystem::path& path, const TableRow& row, std::size_t field, Parse parse) {
    // at() throws std::out_of_range, not TableError, for a field index past the end of the row.
    const std::string& text = row.fields.at(field);
    std::size_t used = 0;
    Number value = 0;
    try {
        value = parse(text, &used);
    } catch (...) {
        used = 0;
    }
    // used stays 0 when parse throws, whether for bad text or for a value out of range. A used
    // count short of the length refuses trailing text: "12px" parses as 12 with 2 of 4 used, and
    // fails. Leading whitespace, which stoi and stod skip, still passes.
    if (used == 0 || used != text.size())
        Fail(row.file.empty() ? path.string() : row.file, row.line, "field " + std::to_string(field + 1) + " \"" + text + "\" is not a number");
    return value;
}

}  // namespace

// std::stoi throws std::out_of_range for values beyond int, and ListParsed reports that as not a
// number.
int ListInt(const std::filesystem::path& path, const TableRow& row, std::size_t field) {
    return ListParsed<int>(path, row, field, [](const std::string& t, std::size_t* used) { return std::stoi(t, used); });
}

// Accepts whatever std::stod reads in full, exponents such as "1e3" included.
double ListNumber(const std::filesystem::path& path, const TableRow& row, std::size_t field) {
    return ListParsed<double>(path, row, field, [](const std::string& t, std::size_t* used) { return std::stod(t, used); });
}

std::uint32_t ListColour(const std::filesystem::path& path, const TableRow& row, std::size_t field) {
    const std::string& text = row.fields.at(field);
    // Needs exactly eight hex digits of either case. Every character is still shifted in, and ok
    // records any that is not a digit.
    bool ok = text.size() == 8;
    std::uint32_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) ok = false;
        // Four bits per digit, first digit highest: "FF101010" becomes 0xFF101010, with alpha in
        // the top byte.
        value = (value << 4) | std::uint32_t(digit < 0 ? 0 : digit);
    }
    if (!ok)
        Fail(row.file.empty() ? path.string() : row.file, row.line, "field " + std::to_string(field + 1) + " \"" + text +
                                          "\" is not a colour (AARRGGBB in hex)");
    return value;
}
