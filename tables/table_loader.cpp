#include "tables/table_loader.h"

#include <cstdio>
#include <string>

#include "files/file_layer.h"

namespace {

constexpr int kLineBuffer = 4096;   // units, terminator included

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string TableTextToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            c = 0xFFFD;   // an unpaired half
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void WriteTableLog(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void WriteTableWarning(const TableLineOrigin& origin, std::string_view message) {
    std::string line = "warning: ";
    line += TableTextToUtf8(origin.path);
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
