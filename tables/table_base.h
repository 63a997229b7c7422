// The pieces every data table shares: the row head, the four-language text
// group, the fixed-capacity row array and the column kinds a row is read with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The field steps are forced inline into every table's reader where the game
// is optimized. Sanitized, the forced copies in all 78 readers take a minute
// to compile and run no faster: the compiler chooses there.
#if defined(__SANITIZE_ADDRESS__)
#define GALVORNE_FIELD_INLINE
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GALVORNE_FIELD_INLINE
#endif
#endif
#ifndef GALVORNE_FIELD_INLINE
#define GALVORNE_FIELD_INLINE [[gnu::always_inline]]
#endif

enum : std::int32_t {
    LanguageJapanese = 0,
    LanguageEnglish = 1,
    LanguageTraditionalChinese = 2,
    LanguageSimplifiedChinese = 3,
};

using TableInt = std::int32_t;
using TableFlag = std::uint8_t;

struct TableRowHead {
    std::uint8_t valid = 0;
    const std::int32_t* language = nullptr;   // the live Language setting
    std::int32_t id = 0;
};

// Where a table line came from, for the warnings written to stderr.
struct TableLineOrigin {
    std::u16string_view path;
    int line = 0;
};

// One translatable text, in the file's column order.
struct TextGroup {
    std::u16string english;
    std::u16string japanese;
    std::u16string simplifiedChinese;
    std::u16string traditionalChinese;
};

// A cell split on "<br>" into three lines, missing lines reading "-".
using ThreeLines = std::array<std::u16string, 3>;

// The text of the current language; empty for a missing setting or a value
// outside 0..3.
std::u16string PickLanguageText(const std::int32_t* language, const std::u16string& english,
                                const std::u16string& japanese,
                                const std::u16string& simplifiedChinese,
                                const std::u16string& traditionalChinese);
inline std::u16string PickLanguageText(const std::int32_t* language, const TextGroup& group) {
    return PickLanguageText(language, group.english, group.japanese, group.simplifiedChinese,
                            group.traditionalChinese);
}

// The number reading of the data files: leading white space, an optional
// sign, then decimal digits of any script up to the first other character;
// no digits give 0, values beyond 32 bits give the nearest limit.
std::int32_t ReadTableIntFully(std::u16string_view text);
// Most fields start with a few ASCII digits: those are read here, inline;
// blanks, signs, other scripts and long numbers go the full way.
[[gnu::always_inline]] inline std::int32_t ReadTableInt(std::u16string_view text) {
    const std::size_t most = text.size() < 9 ? text.size() : 9;   // nine digits fit 32 bits
    std::int32_t value = 0;
    std::size_t i = 0;
    for (; i < most; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i]) - u'0';
        if (digit > 9) break;
        value = value * 10 + static_cast<std::int32_t>(digit);
    }
    if (i == 0) return ReadTableIntFully(text);
    if (i == text.size()) return value;
    // Digits of other scripts all lie above U+0660.
    const char16_t next = text[i];
    if ((next < u'0' || next > u'9') && next < 0x0660) return value;
    return ReadTableIntFully(text);
}
// True when the text starts (after white space and a sign) with a digit.
bool HasLeadingDigits(std::u16string_view text);
[[gnu::always_inline]] inline std::uint8_t ReadTableFlag(std::u16string_view text) {
    return ReadTableInt(text) == 1 ? 1 : 0;
}
void ReadThreeLines(std::u16string_view text, ThreeLines& lines);

// A table's rows, indexed by id. The rows live on the heap so that the
// process-wide container stays small; ids outside the table read as one
// shared empty row and cannot be written. They are made at their first
// load or write (or by Make), not with the table: the process-wide tables
// are built before the first frame, and their rows are megabytes of pages
// to fault in. Until then every id reads as the empty row, as a made row
// does before its load.
template <class Row, int Capacity>
class Table {
public:
    static constexpr int kCapacity = Capacity;
    using RowType = Row;

    Table() = default;

    // Makes the rows, all empty, when they are not made yet.
    void Make() const {
        if (!rows_) rows_ = std::make_unique<Row[]>(Capacity);
    }

    static constexpr bool Contains(int id) { return id >= 0 && id < Capacity; }
    const Row& operator[](int id) const { return Contains(id) && rows_ ? rows_[id] : EmptyRow(); }
    // The row to write run-time fields into; null for an id outside the table.
    Row* Edit(int id) {
        if (!Contains(id)) return nullptr;
        Make();
        written_[static_cast<std::size_t>(id)] = true;
        return &rows_[id];
    }
    static const Row& EmptyRow() {
        static const Row empty{};
        return empty;
    }

    // Writable rows: every one may be written.
    Row* begin() {
        Make();
        written_.assign(Capacity, true);
        return rows_.get();
    }
    Row* end() {
        Make();
        written_.assign(Capacity, true);
        return rows_.get() + Capacity;
    }
    const Row* begin() const {
        Make();
        return rows_.get();
    }
    const Row* end() const {
        Make();
        return rows_.get() + Capacity;
    }
    static constexpr int size() { return Capacity; }

    // Every row back to its cleared state, pointing at the language setting.
    // Copied from the one empty row: no row is made and dropped each time,
    // and the texts keep their buffers for the next load.
    void Clear(const std::int32_t* language) {
        for (int i = 0; i < Capacity; ++i) ClearRow(i, language);
    }
    // One row back to its cleared state; id must lie in the table. A row not
    // handed out for writing since it was cleared is the empty row still:
    // only its language is set (most of a table's rows stay empty, and
    // copying them all is most of a load).
    void ClearRow(int id, const std::int32_t* language) {
        Make();
        const std::size_t at = static_cast<std::size_t>(id);
        if (written_[at]) rows_[id] = EmptyRow();
        written_[at] = false;
        rows_[id].language = language;
    }

private:
    mutable std::unique_ptr<Row[]> rows_;
    // Rows handed out for writing since they were last cleared; the others
    // equal the empty row but for their language.
    std::vector<bool> written_ = std::vector<bool>(Capacity, false);
};
