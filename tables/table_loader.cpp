#include "tables/table_loader.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "files/file_layer.h"
#include "framework/helpers.h"

namespace {

constexpr int kLineBuffer = 4096;   // units, terminator included

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Units the file layer's line rules leave as they are: not NUL, not CR, not
// a surrogate.
bool PlainUnit(char16_t u) { return u != 0 && u != 13 && (u & 0xF800) != 0xD800; }

// The longest line read here from held text; longer ones the file layer
// cuts at the buffer.
constexpr std::size_t kLongestHeldLine = static_cast<std::size_t>(kLineBuffer) - 2;

#if defined(__x86_64__)
bool HasAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

bool HasAvx512() {
    static const bool yes = __builtin_cpu_supports("avx512bw");
    return yes;
}

// The steps of HeldLine 32 units at a time where the processor has
// AVX-512BW, whose compares give the bit masks straight; the last units
// come in a masked load, which never touches memory past most.
__attribute__((target("avx512bw"))) std::size_t HeldStopsAvx512(const char16_t* p, std::size_t most,
                                                                std::size_t& i, std::uint64_t& word,
                                                                std::uint64_t* tabs) {
    const __m512i tab = _mm512_set1_epi16(u'\t');
    const __m512i cr = _mm512_set1_epi16(13);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i surrogateBits = _mm512_set1_epi16(static_cast<short>(0xF800));
    const __m512i surrogate = _mm512_set1_epi16(static_cast<short>(0xD800));
    auto step = [&](__m512i v, std::uint32_t valid) __attribute__((target("avx512bw"))) {
        word |= static_cast<std::uint64_t>(_mm512_cmpeq_epi16_mask(v, tab) & valid) << (i % 64);
        return (_mm512_cmpeq_epi16_mask(v, zero) | _mm512_cmpeq_epi16_mask(v, cr) |
                _mm512_cmpeq_epi16_mask(_mm512_and_si512(v, surrogateBits), surrogate)) &
               valid;
    };
    for (; i + 32 <= most; i += 32) {
        const std::uint32_t stopBits = step(_mm512_loadu_si512(p + i), ~0u);
        if (stopBits != 0) return i + static_cast<std::size_t>(std::countr_zero(stopBits));
        if (i % 64 == 32) {
            tabs[i / 64] = word;
            word = 0;
        }
    }
    if (i < most) {
        const std::uint32_t valid = (std::uint32_t{1} << (most - i)) - 1;
        const std::uint32_t stopBits = step(_mm512_maskz_loadu_epi16(valid, p + i), valid);
        if (stopBits != 0) return i + static_cast<std::size_t>(std::countr_zero(stopBits));
        i = most;
    }
    return most;
}

// The steps of HeldLine 32 units at a time where the processor has AVX2,
// while 32 units remain before most: the position of the first stop found
// (a unit other than a plain one), or most when none was.
__attribute__((target("avx2"))) std::size_t HeldStopsAvx2(const char16_t* p, std::size_t most, std::size_t& i,
                                                          std::uint64_t& word, std::uint64_t* tabs) {
    const __m256i tab = _mm256_set1_epi16(u'\t');
    const __m256i cr = _mm256_set1_epi16(13);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i surrogateBits = _mm256_set1_epi16(static_cast<short>(0xF800));
    const __m256i surrogate = _mm256_set1_epi16(static_cast<short>(0xD800));
    auto stops = [&](__m256i v) __attribute__((target("avx2"))) {
        return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(v, zero), _mm256_cmpeq_epi16(v, cr)),
                               _mm256_cmpeq_epi16(_mm256_and_si256(v, surrogateBits), surrogate));
    };
    // The packs work within 128-bit halves: the permute puts the units back
    // in order, one byte (then one bit) each.
    auto bits = [](__m256i a, __m256i b) __attribute__((target("avx2"))) {
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xD8)));
    };
    for (; i + 32 <= most; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 16));
        word |= static_cast<std::uint64_t>(bits(_mm256_cmpeq_epi16(a, tab), _mm256_cmpeq_epi16(b, tab))) << (i % 64);
        const std::uint32_t stopBits = bits(stops(a), stops(b));
        if (stopBits != 0) return i + static_cast<std::size_t>(std::countr_zero(stopBits));
        if (i % 64 == 32) {
            tabs[i / 64] = word;
            word = 0;
        }
    }
    return most;
}
#endif

// A line lying whole in the n held units at p, made of plain units and ended
// by CR LF or a NUL within kLongestHeldLine units: its length, its tab bits
// in tabs (64 units a word, none at or past its end) and, in used, the units
// it spans with its end. -1 for any other line, which the file layer reads.
#if defined(__SSE2__)
// The same sixteen units a step.
std::size_t HeldStopsSse2(const char16_t* p, std::size_t most, std::size_t& i, std::uint64_t& word,
                          std::uint64_t* tabs) {
    const __m128i tab = _mm_set1_epi16(u'\t');
    const __m128i cr = _mm_set1_epi16(13);
    const __m128i zero = _mm_setzero_si128();
    const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    auto stops = [&](__m128i v) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, zero), _mm_cmpeq_epi16(v, cr)),
                            _mm_cmpeq_epi16(_mm_and_si128(v, surrogateBits), surrogate));
    };
    for (; i + 16 <= most; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
        word |= static_cast<std::uint64_t>(
                    _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, tab), _mm_cmpeq_epi16(b, tab))))
                << (i % 64);
        const auto stopBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(stops(a), stops(b))));
        if (stopBits != 0) return i + static_cast<std::size_t>(std::countr_zero(stopBits));
        if (i % 64 == 48) {
            tabs[i / 64] = word;
            word = 0;
        }
    }
    return most;
}
#endif

long HeldLine(const char16_t* p, std::size_t n, std::uint64_t* tabs, std::size_t& used) {
    const std::size_t most = std::min(n, kLongestHeldLine + 1);
    std::size_t i = 0;
    std::size_t end = most;
    std::uint64_t word = 0;   // the tabs of the 64 units from i & ~63
    // Many units a step, keeping to the 64-unit words; the last few one by one.
#if defined(__x86_64__)
    if (HasAvx512()) end = HeldStopsAvx512(p, most, i, word, tabs);
    else if (HasAvx2()) end = HeldStopsAvx2(p, most, i, word, tabs);
#endif
#if defined(__SSE2__)
    if (end == most) end = HeldStopsSse2(p, most, i, word, tabs);
#endif
    for (; end == most && i < most; ++i) {
        const char16_t u = p[i];
        if (!PlainUnit(u)) {
            end = i;
            break;
        }
        if (u == u'\t') word |= std::uint64_t{1} << (i % 64);
        if (i % 64 == 63) {
            tabs[i / 64] = word;
            word = 0;
        }
    }
    if (end == most) return -1;
    tabs[end / 64] = word & ((std::uint64_t{1} << (end % 64)) - 1);
    if (p[end] == 0) {
        used = end + 1;
    } else if (p[end] == 13 && end + 1 < n && p[end + 1] == 10) {
        used = end + 2;
    } else {
        return -1;
    }
    return static_cast<long>(end);
}

}  // namespace

void TableFieldCursor::ScanStops() {
    while (stops_ == 0 && scanned_ < line_.size()) {
        const std::size_t n = std::min<std::size_t>(64, line_.size() - scanned_);
        stops_ = given_ != nullptr ? given_[scanned_ / 64] : TableStopMask(line_.data(), scanned_, n);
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

namespace {
thread_local int quietTableReports = 0;
// The cap of the table file being read on this thread, if any.
thread_local FileFaultCap* tableFileCap = nullptr;

// A line's note waiting for the first warning of its line (TableLineNote).
struct PendingLineNote {
    bool pending = false;
    bool prefixNext = false;   // taken: the next warning written begins with it
    std::u16string_view path;
    int line = 0;
    std::string text;
};
thread_local PendingLineNote lineNote;
}

QuietTableReports::QuietTableReports() { ++quietTableReports; }
QuietTableReports::~QuietTableReports() { --quietTableReports; }

void WriteTableLog(std::string_view text) {
    if (quietTableReports > 0) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
}

namespace {

// Writes "<kind><what>" once a run; true when it was written now.
bool ReportOnce(std::string_view kind, std::string_view what) {
    if (quietTableReports > 0) return false;
    static std::mutex lock;
    static std::set<std::string, std::less<>> reported;
    std::string line(kind);
    line += what;
    line += '\n';
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!reported.insert(line).second) return false;
    }
    WriteTableLog(line);
    return true;
}

}  // namespace

bool ReportMissingData(std::string_view what) { return ReportOnce("missing: ", what); }

namespace {

// Names an archive that is there but cannot be read, once for all its files.
void ReportDamagedArchive(const std::u16string& archive, bool cutShort) {
    ReportOnce("damaged: ", ToUtf8(archive) + (cutShort ? " (shorter than its header says" : " (not an archive the game reads") +
                                "; the files in it are not read)");
}

}  // namespace

void ReportUnopenedFile(const char16_t* path, std::string_view need) {
    // Asked first: the looks below open files of their own.
    if (FileLayer::LastOpenOutOfHandles()) {
        if (quietTableReports > 0) return;
        // One file named for a want of handles: every open after it fails
        // alike until a handle comes free. Each want is named, even by the
        // file that named the last one.
        static std::atomic<std::uint64_t> namedAt = UINT64_MAX;
        const std::uint64_t given = FileLayer::OpensGivenAHandle();
        if (namedAt.exchange(given) == given) return;
        WriteTableLog("not opened: " + ToUtf8(path) + " (out of file handles; " + std::string(need) + ")\n");
        return;
    }
    std::u16string archive;
    bool cutShort = false;
    if (FileLayer::InDamagedArchive(path, &archive, &cutShort)) {
        ReportDamagedArchive(archive, cutShort);
        return;
    }
    const std::string what = ToUtf8(path) + " (" + std::string(need) + ")";
    if (FileLayer::DamagedInArchive(path)) ReportOnce("damaged: ", what);
    else ReportOnce("missing: ", what);
}

void ReportMissingRow(std::string_view table, int id) {
    if (id <= 0) return;
    std::string what(table);
    what += " row ";
    what += std::to_string(id);
    ReportMissingData(what);
}

bool TakeTableWarning(const TableLineOrigin& origin) {
    PendingLineNote& note = lineNote;
    const bool noted = note.pending && note.line == origin.line && note.path == origin.path;
    if (noted) note.pending = false;
    if (quietTableReports > 0 || (tableFileCap != nullptr && !tableFileCap->Take())) return false;
    note.prefixNext = noted;
    return true;
}

void WriteTakenTableWarning(const TableLineOrigin& origin, std::string_view message) {
    std::string line = "warning: ";
    line += ToUtf8(origin.path);
    line += " line ";
    line += std::to_string(origin.line);
    line += ": ";
    if (lineNote.prefixNext) {
        lineNote.prefixNext = false;
        line += lineNote.text;
        line += "; ";
    }
    line += message;
    line += '\n';
    WriteTableLog(line);
}

void WriteTableWarning(const TableLineOrigin& origin, std::string_view message) {
    if (TakeTableWarning(origin)) WriteTakenTableWarning(origin, message);
}

TableLineNote::TableLineNote(const TableLineOrigin& origin, std::string note) {
    lineNote.pending = true;
    lineNote.prefixNext = false;
    lineNote.path = origin.path;
    lineNote.line = origin.line;
    lineNote.text = std::move(note);
}

TableLineNote::~TableLineNote() {
    if (!lineNote.pending) return;
    lineNote.pending = false;
    const std::string text = std::move(lineNote.text);
    WriteTableWarning({lineNote.path, lineNote.line}, text);
}

void WriteTableFileWarning(std::u16string_view path, std::string_view message) {
    std::string line = "warning: ";
    line += ToUtf8(std::u16string(path));
    line += ": ";
    line += message;
    line += '\n';
    WriteTableLog(line);
}

std::string ShortTableLineText(int fields, int wanted, bool fresh) {
    return std::to_string(fields) + " of " + std::to_string(wanted) + " fields; the rest " +
           (fresh ? "read as 0 or empty" : "keep what an earlier line gave");
}

void ReadTableFile(const char16_t* path, TableLineSink sink, void* context) {
    const FileHandle handle = FileLayer::Open(path);
    if (handle == 0) {
        ReportUnopenedFile(path, "its table stays empty");
        return;
    }
    // An archive that cannot be read is named though the plain file is read
    // in its place.
    if (quietTableReports == 0) {
        std::u16string archive;
        bool cutShort = false;
        if (FileLayer::InDamagedArchive(path, &archive, &cutShort)) ReportDamagedArchive(archive, cutShort);
    }
    // Measured before a line is read: a file no table could use is not
    // read for minutes.
    if (const std::int64_t size = FileLayer::Size(handle); size > kMostTableFileBytes) {
        WriteTableFileWarning(path, std::to_string(size) +
                                        " bytes, more than any table holds; not read, its table stays empty");
        FileLayer::Close(handle);
        return;
    }
    // Measured once: every line's origin names the file.
    const std::u16string_view pathText(path);
    // The file's warnings past the first few are counted, not written.
    struct CapWhileRead {
        FileFaultCap cap;
        FileFaultCap* outer = std::exchange(tableFileCap, &cap);
        ~CapWhileRead() { tableFileCap = outer; }
    };
    std::optional<CapWhileRead> capWhileRead(std::in_place);
    char16_t buffer[kLineBuffer];
    std::uint64_t tabs[kLineBuffer / 64];
    // Every line takes at least a byte, so the count stays an int.
    static_assert(kMostTableFileBytes < INT_MAX);
    int lineNumber = 0;
    int warnedLine = 0;
    int previousCount = 0;   // units of the previous read
    // A read line of count units handed on, numbered.
    auto take = [&](const char16_t* units, int count, const std::uint64_t* stops) {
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
                WriteTableWarning({pathText, lineNumber},
                                  "the line is longer than 4095 units; its rest is read as a "
                                  "line of its own");
            }
        } else if (!(previousFull && line.empty())) {
            ++lineNumber;
        }
        sink(context, line, {pathText, lineNumber}, stops);
    };
    // A missing file reports -1 here, so nothing is read.
    while (FileLayer::AtEnd(handle) == 0) {
        // Most lines are split here, in the text the stream holds, with their
        // tabs found in the same pass.
        const char16_t* held = nullptr;
        const std::size_t heldUnits = FileLayer::HeldText(handle, &held);
        std::size_t used = 0;
        while (used < heldUnits) {
            std::size_t spanned = 0;
            const long length = HeldLine(held + used, heldUnits - used, tabs, spanned);
            if (length < 0) break;
            take(held + used, static_cast<int>(length), tabs);
            used += spanned;
        }
        if (used > 0) {
            FileLayer::SkipHeldText(handle, used);
            continue;
        }
        // Any other line by the file layer's rules, read where the stream
        // holds it when it can be.
        const char16_t* units = buffer;
        const int count = FileLayer::ReadLineInPlace(buffer, kLineBuffer, handle, &units);
        if (count < 0) break;   // a failing read would otherwise loop for ever
        // The nothing after a lone byte-order mark is no line: the file is
        // empty, as one of no bytes. A table written with no rows holds a
        // line end after its mark.
        if (count == 0 && lineNumber == 0 && FileLayer::AtEnd(handle) == 1 && !FileLayer::EndedInsideCharacter(handle))
            break;
        take(units, count, nullptr);
    }
    const int unnamed = capWhileRead->cap.Unnamed();
    capWhileRead.reset();
    if (unnamed > 0) WriteTableFileWarning(pathText, std::to_string(unnamed) + " more warnings not named");
    if (lineNumber == 0) WriteTableFileWarning(pathText, "the file is empty; its table stays empty");
    if (FileLayer::EndedInsideCharacter(handle))
        WriteTableWarning({pathText, lineNumber}, "the file ends inside a character; its last bytes are not read");
    FileLayer::Close(handle);
}
