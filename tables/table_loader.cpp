#include "tables/table_loader.h"

#include <cstdio>
#include <set>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/file_layer.h"
#include "framework/helpers.h"

namespace {

constexpr int kLineBuffer = 4096;   // units, terminator included

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

void TableFieldCursor::ScanStops() {
    while (stops_ == 0 && scanned_ < line_.size()) {
        const std::size_t n = std::min<std::size_t>(64, line_.size() - scanned_);
        stops_ = TableStopMask(line_.data(), scanned_, n);
        maskBase_ = scanned_;
        scanned_ += n;
    }
}

std::uint64_t TableStopMask(const char16_t* line, std::size_t start, std::size_t n) {
    const char16_t* units = line + start;
    std::uint64_t mask = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi16(u'\t');
    const __m128i nul = _mm_setzero_si128();
    // One bit per unit for the 16 units at p.
    auto stops16 = [&](const char16_t* p) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        const __m128i hitA = _mm_or_si128(_mm_cmpeq_epi16(a, tab), _mm_cmpeq_epi16(a, nul));
        const __m128i hitB = _mm_or_si128(_mm_cmpeq_epi16(b, tab), _mm_cmpeq_epi16(b, nul));
        return static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_packs_epi16(hitA, hitB)));
    };
    for (; i + 16 <= n; i += 16) mask |= stops16(units + i) << i;
    // The last few units in one step that reaches back over units already
    // looked at, where the line has them.
    if (i < n && start + n >= 16) {
        mask |= (stops16(units + n - 16) >> (16 - (n - i))) << i;
        i = n;
    }
#endif
    for (; i < n; ++i)
        if (units[i] == u'\t' || units[i] == u'\0') mask |= std::uint64_t{1} << i;
    return mask;
}

void WriteTableLog(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

bool ReportMissingData(std::string_view what) {
    static std::set<std::string, std::less<>> reported;
    if (reported.find(what) != reported.end()) return false;
    reported.emplace(what);
    std::string line = "missing: ";
    line += what;
    line += '\n';
    WriteTableLog(line);
    return true;
}

void ReportMissingRow(std::string_view table, int id) {
    if (id <= 0) return;
    std::string what(table);
    what += " row ";
    what += std::to_string(id);
    ReportMissingData(what);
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
    if (handle == 0) {
        ReportMissingData(ToUtf8(path) + " (its table stays empty)");
        return;
    }
    char16_t buffer[kLineBuffer];
    int lineNumber = 0;
    int warnedLine = 0;
    int previousCount = 0;   // units of the previous read
    // A missing file reports -1 here, so nothing is read.
    while (FileLayer::AtEnd(handle) == 0) {
        // Most lines are read where the stream holds them, not copied.
        const char16_t* units = buffer;
        const int count = FileLayer::ReadLineInPlace(buffer, kLineBuffer, handle, &units);
        if (count < 0) break;   // a failing read would otherwise loop for ever
        // A NUL, which the read keeps only after a lone CR, ends the line
        // where the sink reads it; a read never starts with one.
        std::u16string_view line(units, static_cast<std::size_t>(count < kLineBuffer ? count : kLineBuffer - 1));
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
