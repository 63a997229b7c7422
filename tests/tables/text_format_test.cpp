// The checked formatter: good formats print like printf, hostile ones come
// out as written and never reach printf.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/text_format.h"

namespace {

// Failure messages only use this. Units outside ASCII print as '?'.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Each case stores an already-formatted result next to what printf would give. Arguments of int,
// 64-bit, double, string and size_t kinds are matched to conversions by kind. "%u" of -1 shows the
// 32-bit unsigned value, while "%d" still prints a 64-bit value in full.
TEST(FormatText, PrintsLikePrintfForMatchingArguments) {
    struct Case { std::u16string format; std::u16string expected; };
    const std::u16string name = u"Mina";
    const std::vector<Case> cases = {
        {FormatText(u"%d", {42}), u"42"},
        {FormatText(u"%i|%5d|%-5d|%05d|%+d", {-7, 42, 42, 42, 3}), u"-7|   42|42   |00042|+3"},
        {FormatText(u"%u %x %X %o", {-1, 255, 255, 8}), u"4294967295 ff FF 10"},
        {FormatText(u"%lld %d", {1234567890123LL, 1234567890123LL}), u"1234567890123 1234567890123"},
        {FormatText(u"%.2f %e %g %5.1f", {3.14159, 1500.0, 0.5, 2.25}), u"3.14 1.500000e+03 0.5   2.2"},
        {FormatText(u"%s+%d", {name, 3}), u"Mina+3"},
        {FormatText(u"%ls|%S|%6s|%-6s|%.2s", {name, name, name, name, name}), u"Mina|Mina|  Mina|Mina  |Mi"},
        {FormatText(u"%c%c", {0x30A2, 'b'}), u"\u30A2b"},
        {FormatText(u"%*d|%.*f", {4, 7, 1, 2.0}), u"   7|2.0"},
        {FormatText(u"100%% sure", {}), u"100% sure"},
        {FormatText(u"%s %s", {u"最下層", std::u16string(u"层")}), u"最下層 层"},
        {FormatText(u"no conversions", {1, 2}), u"no conversions"},
        {FormatText(u"%u items", {std::size_t{3}}), u"3 items"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.format, c.expected) << Narrow(c.format);
}

// A conversion with no fitting argument, an unknown letter, "%n", "%p", a lone "%" or an
// unfinished "%5" stays in the output as written. An argument of the wrong kind is not consumed:
// in "%s %d" with {5}, "%s" stays and "%d" takes the 5.
TEST(FormatText, HostileFormatsComeOutAsWritten) {
    struct Case { std::u16string format; std::u16string expected; };
    const std::vector<Case> cases = {
        {FormatText(u"%s%s%n", {u"a"}), u"a%s%n"},
        {FormatText(u"%n", {1}), u"%n"},
        {FormatText(u"%d%d", {5}), u"5%d"},
        {FormatText(u"%s", {5}), u"%s"},          // wrong kind stays for the next match
        {FormatText(u"%s %d", {5}), u"%s 5"},
        {FormatText(u"%d", {u"text"}), u"%d"},
        {FormatText(u"%f", {3}), u"%f"},
        {FormatText(u"%d", {2.5}), u"%d"},
        {FormatText(u"100%", {}), u"100%"},
        {FormatText(u"100%", {7}), u"100%"},
        {FormatText(u"%q %k", {1}), u"%q %k"},
        {FormatText(u"%*d", {u"x", 1}), u"%*d"},
        {FormatText(u"%p", {1}), u"%p"},
        {FormatText(u"%", {}), u"%"},
        {FormatText(u"%5", {1}), u"%5"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.format, c.expected) << Narrow(c.format);
}

// Widths and precisions, whether written or taken through "*", are capped at kFormatMaxWidth. A
// negative "*" width left-justifies, as in printf. For 1e308 with "%.999f" the result is 309
// integer digits, the point, then the capped precision.
TEST(FormatText, WidthAndPrecisionAreCapped) {
    EXPECT_EQ(FormatText(u"%999999d", {1}).size(), static_cast<std::size_t>(kFormatMaxWidth));
    EXPECT_EQ(FormatText(u"%.999999d", {1}).size(), static_cast<std::size_t>(kFormatMaxWidth));
    EXPECT_EQ(FormatText(u"%99999999999999999999s", {u"a"}).size(),
              static_cast<std::size_t>(kFormatMaxWidth));
    EXPECT_EQ(FormatText(u"%*d", {2000000000, 1}).size(), static_cast<std::size_t>(kFormatMaxWidth));
    EXPECT_EQ(FormatText(u"%*d", {-6, 1}), u"1     ");
    // A huge double at the widest precision still fits.
    EXPECT_EQ(FormatText(u"%.999f", {1e308}).size(), 309u + 1u + kFormatMaxWidth);
}

}  // namespace
