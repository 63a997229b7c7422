/*
 * Writes each text to stderr as UTF-8 and flushes at once, so output is not held back; the timing
 * line is formatted first and cut to 199 units.
 */
#include "framework/debug_output.h"

#include <cstdio>

#include "framework/helpers.h"
#include "tables/text_format.h"

void DebugOutput(std::u16string_view text) {
    const std::string utf8 = ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

void DebugTimingLine(const char16_t* label, int milliseconds) {
    std::u16string line = FormatText(u"%s\t%d\n", {label, milliseconds});
    if (line.size() > 199) line.resize(199);  // the line buffer holds 200 units
    DebugOutput(line);
}
