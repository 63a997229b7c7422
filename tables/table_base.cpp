/*
 * Reads the text cells of the data tables: it picks one of four language texts, turns a cell into
 * a 32-bit integer, tests whether a cell starts with a number, and splits a cell into three lines
 * at "<br>". The integer reader and HasLeadingDigits share SkipToDigits for blanks and sign, and
 * DigitValue for digits, so both accept the same leading forms.
 */
#include "tables/table_base.h"

#include <cstdint>
#include <limits>

namespace {

// The zero of every run of ten decimal digits in the Basic Multilingual Plane.
constexpr char16_t kDigitZeros[] = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
    0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0,
    0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620,
    0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10,
};

// The digit's value, or -1 for any other unit.
int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    // No other run in the table starts below 0x0660, so lower units return -1 without scanning.
    if (c < 0x0660) return -1;
    for (char16_t zero : kDigitZeros) {
        // Each entry starts a run of ten, so the offset from it is the digit's value.
        if (c >= zero && c < zero + 10) return c - zero;
    }
    return -1;
}

bool IsBlank(char16_t c) {
    switch (c) {
    case u' ': case u'\t': case u'\n': case u'\v': case u'\f': case u'\r':
    case 0x0085: case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
        return true;
    default:
        // Besides the listed units, the whole run 0x2000..0x200A counts as blank.
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Skips blanks and an optional sign; returns the index of the first digit
// candidate and whether the number is negative.
std::size_t SkipToDigits(std::u16string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    negative = false;
    // Only one sign is taken: "+-5" takes "+" and then stops at "-", reading 0.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    return i;
}

}  // namespace

std::u16string PickLanguageText(const std::int32_t* language, const std::u16string& english,
                                const std::u16string& japanese,
                                const std::u16string& simplifiedChinese,
                                const std::u16string& traditionalChinese) {
    // A null setting, or a value outside the four languages, gives an empty text.
    if (language == nullptr) return {};
    switch (*language) {
    case LanguageJapanese: return japanese;
    case LanguageEnglish: return english;
    case LanguageTraditionalChinese: return traditionalChinese;
    case LanguageSimplifiedChinese: return simplifiedChinese;
    default: return {};
    }
}

std::int32_t ReadTableIntFully(std::u16string_view text) {
    bool negative = false;
    std::size_t i = SkipToDigits(text, negative);
    // Accumulate towards the limit of the sign so that INT32_MIN reads exactly.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        // Reading stops at the first non-digit: "12ab" gives 12, and a cell with no digits gives
        // 0.
        if (digit < 0) break;
        // Multiplying only while below the limit keeps the value inside 64 bits. "99999999999"
        // stops at 2147483647, and "-2147483648" reaches 2147483648, which negates exactly to
        // INT32_MIN.
        if (value < limit) value = value * 10 + digit;
        if (value > limit) value = limit;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

bool HasLeadingDigits(std::u16string_view text) {
    bool negative = false;
    const std::size_t i = SkipToDigits(text, negative);
    // "-" and " x" give false, while " +7" gives true.
    return i < text.size() && DigitValue(text[i]) >= 0;
}

void ReadThreeLines(std::u16string_view text, ThreeLines& lines) {
    constexpr std::u16string_view kBreak = u"<br>";
    std::size_t filled = 0;
    std::size_t start = 0;
    // The third piece ends at the next "<br>" if there is one, and text after a third "<br>" is
    // dropped: "a<br>b<br>c<br>d" gives a, b and c.
    while (filled < lines.size()) {
        const std::size_t next = text.find(kBreak, start);
        if (next == std::u16string_view::npos) {
            lines[filled++].assign(text.substr(start));
            break;
        }
        lines[filled++].assign(text.substr(start, next - start));
        start = next + kBreak.size();
    }
    // "a" gives "a", "-", "-", while "a<br>" gives "a", "", "-".
    for (; filled < lines.size(); ++filled) lines[filled] = u"-";
}
