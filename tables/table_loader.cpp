#include "tables/table_loader.h"

#include <cstdio>
#include <string>

#include "files/file_layer.h"
#include "framework/helpers.h"

namespace {

constexpr int kLineBuffer = 4096;   // units, terminator included

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

void WriteTableLog(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void WriteTableWarning(const TableLineOrigin& origin, std::string_view message) {
    std::string line = "warning: ";
    line += ToUtf8(origin.path);
    line += " line ";
    line += std::to_string(origin.line);
    line += ": ";
    line += message;
    line += '\n';
    WriteTableLog(line);
}

void ReadTableFile(const char16_t* path, TableLineSink sink, void* context) {
    const FileHandle handle = FileLayer::Open(path);
    char16_t buffer[kLineBuffer];
    int lineNumber = 0;
    int warnedLine = 0;
    int previousCount = 0;   // units of the previous read
    // A missing file reports -1 here, so nothing is read.
    while (FileLayer::AtEnd(handle) == 0) {
        const int count = FileLayer::ReadLine(buffer, kLineBuffer, handle);
        if (count < 0) break;   // a failing read would otherwise loop for ever
        std::u16string_view line(buffer, static_cast<std::size_t>(count < kLineBuffer ? count : kLineBuffer - 1));
        if (const std::size_t nul = line.find(u'\0'); nul != std::u16string_view::npos) {
            line = line.substr(0, nul);
        }
        // A full buffer ends the read before the line's end: the next read is
        // either the rest of that line or, for a line of exactly that length,
        // the empty read of its line end. A character above U+FFFF that would
        // straddle the limit leaves the read one unit short.
        const bool previousFull = previousCount == kLineBuffer - 1;
        const bool previousShortByPair = previousCount == kLineBuffer - 2;
        const bool continued = (previousFull && !line.empty()) ||
                               (previousShortByPair && !line.empty() && IsHighSurrogate(line[0]));
        previousCount = count;
        if (continued) {
            if (warnedLine != lineNumber) {
                warnedLine = lineNumber;
                WriteTableWarning({std::u16string_view(path), lineNumber},
                                  "the line is longer than 4095 units; its rest is read as a "
                                  "line of its own");
            }
        } else if (!(previousFull && line.empty())) {
            ++lineNumber;
        }
        sink(context, line, {std::u16string_view(path), lineNumber});
    }
    FileLayer::Close(handle);
}
