#include "files/file_layer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/archive_file_system.h"
#include "files/game_path.h"
#include "files/plain_stream.h"
#include "files/stream_functions.h"

namespace {

// ---- File handles ----
// handle = kind 4 << 28 | check << 15 | slot. The kind nibble matches the
// kit's "File" handles, so a picture or sound handle never passes; the
// check value (a per-slot generation) makes a closed handle miss.
constexpr int kHandleKind = 4;
constexpr int kMaxFiles = 32768;
constexpr int kSlotBits = 15;
constexpr int kCheckMask = 0x1FFF;

struct FileRecord {
    StreamFunctions ops{};   // the set the file was opened through
    StreamHandle stream = 0;
    int codePage = 0;        // 0 until the BOM rule ran; 1200, 1201, 65001
    // The set's look at its buffered bytes; null for a caller's table,
    // whose files are read a character at a time.
    StreamPeek peek = nullptr;
    bool endedInsideCharacter = false;
};

struct Slot {
    std::unique_ptr<FileRecord> record;
    int check = 1;
};

enum class TableSource { PlainDefault, ArchiveDefault, Caller };

struct LayerState {
    // The archive set is the table's initial content.
    StreamFunctions current = ArchiveFileSystem::Set();
    TableSource source = TableSource::ArchiveDefault;
    const StreamFunctions* archiveSet = &ArchiveFileSystem::Set();
    bool archivesOff = false;
    char16_t extension[64] = {};
    int extensionLength = 0;
    char key[13] = {};
    bool keyOn = false;
    bool initialized = false;
    std::vector<Slot> slots;
    std::vector<int> freeSlots;
    int open = 0;
};

// Built on first use, so the archive set may register during static init.
LayerState& State() {
    static LayerState state;
    return state;
}

bool SameStreamOps(const StreamFunctions& a, const StreamFunctions& b) {
    return a.tell == b.tell && a.seek == b.seek && a.read == b.read && a.eof == b.eof && a.idle == b.idle;
}

// The built-in sets let lines be scanned in the bytes they hold.
StreamPeek PeekOf(const StreamFunctions& ops) {
    if (SameStreamOps(ops, PlainStream::Set())) return PlainStream::Peek;
    if (SameStreamOps(ops, ArchiveFileSystem::Set())) return ArchiveFileSystem::Peek;
    return nullptr;
}

void InstallDefault(LayerState& s) {
    if (!s.archivesOff && s.archiveSet != nullptr) {
        s.current = *s.archiveSet;
        s.source = TableSource::ArchiveDefault;
    } else {
        s.current = PlainStream::Set();
        s.source = TableSource::PlainDefault;
    }
}

FileRecord* Lookup(FileHandle h) {
    if (h <= 0 || (h >> 28) != kHandleKind) return nullptr;
    LayerState& s = State();
    const int slot = h & (kMaxFiles - 1);
    const int check = (h >> kSlotBits) & kCheckMask;
    if (slot >= static_cast<int>(s.slots.size())) return nullptr;
    Slot& sl = s.slots[static_cast<std::size_t>(slot)];
    if (!sl.record || sl.check != check) return nullptr;
    return sl.record.get();
}

FileHandle NewHandle(std::unique_ptr<FileRecord> rec) {
    LayerState& s = State();
    if (s.open >= kMaxFiles) return 0;
    int slot;
    if (!s.freeSlots.empty()) {
        slot = s.freeSlots.back();
        s.freeSlots.pop_back();
    } else {
        slot = static_cast<int>(s.slots.size());
        s.slots.emplace_back();
    }
    Slot& sl = s.slots[static_cast<std::size_t>(slot)];
    sl.record = std::move(rec);
    ++s.open;
    return (kHandleKind << 28) | (sl.check << kSlotBits) | slot;
}

void DeleteHandle(FileHandle h) {
    LayerState& s = State();
    const int slot = h & (kMaxFiles - 1);
    Slot& sl = s.slots[static_cast<std::size_t>(slot)];
    sl.record.reset();
    sl.check = (sl.check % kCheckMask) + 1;   // 1..8191, never 0
    s.freeSlots.push_back(slot);
    --s.open;
}

// ---- Text reading ----

enum class CharRead { Ok, End, Stray };

std::size_t ReadBytes(FileRecord& f, unsigned char* buf, std::size_t n) {
    const std::size_t got = f.ops.read(buf, 1, n, f.stream);
    while (f.ops.idle(f.stream) == 0) {
    }
    return got;
}

// One character of the file's code page as UTF-16 units (1 or 2). A file
// that ends inside a character (a stray byte) is taken as ended there.
CharRead ReadTextChar(FileRecord& f, char16_t units[2], int& unitCount, char32_t& code) {
    unsigned char b[4];
    if (f.codePage == 65001) {
        if (ReadBytes(f, b, 1) != 1) return CharRead::End;
        int len;
        char32_t c, min = 0;
        if (b[0] < 0x80) { len = 1; c = b[0]; }
        else if (b[0] >= 0xC2 && b[0] <= 0xDF) { len = 2; c = b[0] & 0x1F; min = 0x80; }
        else if (b[0] >= 0xE0 && b[0] <= 0xEF) { len = 3; c = b[0] & 0x0F; min = 0x800; }
        else if (b[0] >= 0xF0 && b[0] <= 0xF4) { len = 4; c = b[0] & 0x07; min = 0x10000; }
        else { len = 1; c = 0xFFFD; }
        if (len > 1) {
            const std::size_t want = static_cast<std::size_t>(len - 1);
            const std::size_t got = ReadBytes(f, b + 1, want);
            bool valid = true;
            for (std::size_t i = 1; i <= got; ++i) {
                if ((b[i] & 0xC0) != 0x80) {
                    // Resume at the byte that broke the sequence.
                    f.ops.seek(f.stream, static_cast<std::int64_t>(i) - 1 - static_cast<std::int64_t>(got),
                               kSeekCur);
                    valid = false;
                    break;
                }
                c = (c << 6) | (b[i] & 0x3F);
            }
            if (valid && got < want) return CharRead::Stray;
            if (!valid || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        }
        code = c;
    } else {
        const bool bigEndian = f.codePage == 1201;
        const std::size_t got = ReadBytes(f, b, 2);
        if (got == 0) return CharRead::End;
        if (got == 1) return CharRead::Stray;
        const char16_t u = bigEndian ? static_cast<char16_t>(b[0] << 8 | b[1])
                                     : static_cast<char16_t>(b[1] << 8 | b[0]);
        code = u;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (ReadBytes(f, b + 2, 2) != 2) return CharRead::Stray;
            const char16_t u2 = bigEndian ? static_cast<char16_t>(b[2] << 8 | b[3])
                                          : static_cast<char16_t>(b[3] << 8 | b[2]);
            if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                code = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (u2 - 0xDC00);
            } else {
                // A lead without its trail stands alone; the next unit is
                // read again as a character of its own.
                f.ops.seek(f.stream, -2, kSeekCur);
            }
        }
    }
    if (code >= 0x10000 && code <= 0x10FFFF) {
        units[0] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        unitCount = 2;
    } else {
        units[0] = static_cast<char16_t>(code);
        unitCount = 1;
    }
    return CharRead::Ok;
}

// A read that ends inside a character ends the file: move to its end, so
// AtEnd reports 1 and a reading loop stops instead of spinning.
bool ReadChar(FileRecord& f, char16_t units[2], int& unitCount, char32_t& code) {
    const CharRead r = ReadTextChar(f, units, unitCount, code);
    if (r == CharRead::Stray) {
        f.ops.seek(f.stream, 0, kSeekEnd);
        f.endedInsideCharacter = true;
    }
    return r == CharRead::Ok;
}

// The byte-order-mark rule; acts only at position 0. False when not one
// byte could be read.
bool DetectTextEncoding(FileRecord& f) {
    if (f.ops.tell(f.stream) != 0) return true;
    unsigned char b[3];
    const std::size_t got = ReadBytes(f, b, 3);
    if (got == 0) return false;
    if (got >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        f.codePage = 1200;
        f.ops.seek(f.stream, 2, kSeekSet);
    } else if (got >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        f.codePage = 1201;
        f.ops.seek(f.stream, 2, kSeekSet);
    } else if (got == 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        f.codePage = 65001;
        f.ops.seek(f.stream, 3, kSeekSet);
    } else {
        f.ops.seek(f.stream, 0, kSeekSet);
    }
    return true;
}

// One turn of the line rules read through the stream, a character (or a
// CR and the character after it) at a time. False when the line ends.
bool ReadLineStep(FileRecord& f, char16_t* buffer, int& count, int limit) {
    char16_t units[2];
    int n = 0;
    char32_t code = 0;
    const std::int64_t p0 = f.ops.tell(f.stream);
    if (!ReadChar(f, units, n, code)) return false;
    if (code == 0) return false;
    if (code == 13) {
        const std::int64_t p1 = f.ops.tell(f.stream);
        char16_t next[2];
        int m = 0;
        char32_t nextCode = 0;
        if (!ReadChar(f, next, m, nextCode)) {
            if (count + 1 <= limit) buffer[count++] = u'\r';
            else f.ops.seek(f.stream, p0, kSeekSet);
            return false;
        }
        if (nextCode == 10) return false;
        if (count + 1 > limit) {
            f.ops.seek(f.stream, p0, kSeekSet);
            return false;
        }
        buffer[count++] = u'\r';
        if (count + m > limit) {
            f.ops.seek(f.stream, p1, kSeekSet);
            return false;
        }
        for (int i = 0; i < m; ++i) buffer[count++] = next[i];
        return true;
    }
    if (count + n > limit) {
        f.ops.seek(f.stream, p0, kSeekSet);
        return false;
    }
    for (int i = 0; i < n; ++i) buffer[count++] = units[i];
    return true;
}

// How a scan of held bytes stopped: at the line's end (its CR LF or code 0
// used), at the end of the held bytes, or before something the step above
// must read (a surrogate, a lone CR, a character not wholly held, a byte
// that is no plain UTF-8), or with the buffer full.
enum class Scan { LineEnd, Held, Step };

// Units that need no rule: not 0, not CR, not a surrogate.
inline bool PlainUnit(char16_t u) { return u != 0 && u != 13 && (u & 0xF800) != 0xD800; }

// The leading plain units of n little-endian units at p.
std::size_t PlainRunLe(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi16(13);
    const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    auto stops = [&](std::size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * at));
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, zero), _mm_cmpeq_epi16(v, cr)),
                            _mm_cmpeq_epi16(_mm_and_si128(v, surrogateBits), surrogate));
    };
    // Sixteen units a step, one bit each; then eight.
    for (; i + 16 <= n; i += 16) {
        const int mask = _mm_movemask_epi8(_mm_packs_epi16(stops(i), stops(i + 8)));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    for (; i + 8 <= n; i += 8) {
        const int mask = _mm_movemask_epi8(stops(i));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    }
#endif
    for (; i < n; ++i)
        if (!PlainUnit(static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8))) break;
    return i;
}

// Stores the line's characters found in the held bytes, by the same rules
// as ReadLineStep, and counts the bytes used.
Scan ScanLine(int codePage, const unsigned char* p, std::size_t held, char16_t* buffer, int& count, int limit,
              std::size_t& used) {
    if (codePage == 65001) {
        while (count < limit) {
            if (used >= held) return Scan::Held;
            const unsigned char b = p[used];
            if (b >= 0x80) {
                // Two- and three-byte characters of the BMP, whole and valid.
                char32_t c;
                std::size_t len;
                if (b >= 0xC2 && b <= 0xDF) {
                    len = 2;
                    c = b & 0x1F;
                } else if (b >= 0xE0 && b <= 0xEF) {
                    len = 3;
                    c = b & 0x0F;
                } else {
                    return Scan::Step;
                }
                if (held - used < len) return Scan::Step;
                for (std::size_t k = 1; k < len; ++k) {
                    if ((p[used + k] & 0xC0) != 0x80) return Scan::Step;
                    c = (c << 6) | (p[used + k] & 0x3F);
                }
                if (len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) return Scan::Step;
                buffer[count++] = static_cast<char16_t>(c);
                used += len;
                continue;
            }
            if (b == 0) {
                used += 1;
                return Scan::LineEnd;
            }
            if (b == 13) {
                if (held - used < 2 || p[used + 1] != 10) return Scan::Step;
                used += 2;
                return Scan::LineEnd;
            }
            buffer[count++] = b;
            used += 1;
        }
        return Scan::Step;
    }
    const bool bigEndian = codePage == 1201;
    while (count < limit) {
        const std::size_t units = (held - used) / 2;
        if (units == 0) return Scan::Held;
        const std::size_t room = static_cast<std::size_t>(limit - count);
        std::size_t run;
        if (!bigEndian && std::endian::native == std::endian::little) {
            run = PlainRunLe(p + used, std::min(units, room));
            std::memcpy(buffer + count, p + used, run * 2);
        } else {
            run = 0;
            for (const std::size_t most = std::min(units, room); run < most; ++run) {
                const unsigned char* q = p + used + 2 * run;
                const auto u = static_cast<char16_t>(bigEndian ? q[0] << 8 | q[1] : q[1] << 8 | q[0]);
                if (!PlainUnit(u)) break;
                buffer[count + static_cast<int>(run)] = u;
            }
        }
        count += static_cast<int>(run);
        used += run * 2;
        if (count >= limit) break;
        if ((held - used) / 2 == 0) return Scan::Held;
        const unsigned char* q = p + used;
        const auto u = static_cast<char16_t>(bigEndian ? q[0] << 8 | q[1] : q[1] << 8 | q[0]);
        if (u == 0) {
            used += 2;
            return Scan::LineEnd;
        }
        if (u != 13 || held - used < 4) return Scan::Step;
        const auto next = static_cast<char16_t>(bigEndian ? q[2] << 8 | q[3] : q[3] << 8 | q[2]);
        if (next != 10) return Scan::Step;
        used += 4;
        return Scan::LineEnd;
    }
    return Scan::Step;
}

}  // namespace

namespace FileLayer {

int Initialize() {
    LayerState& s = State();
    if (s.initialized) return -1;
    s.initialized = true;
    return 0;
}

int Terminate() {
    LayerState& s = State();
    if (!s.initialized) return -1;
    // The slots stay with new check values, so a handle from before the
    // end never names a file opened after a fresh start.
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        FileRecord* rec = s.slots[i].record.get();
        if (rec == nullptr) continue;
        rec->ops.close(rec->stream);
        DeleteHandle(static_cast<FileHandle>(i));
    }
    s.initialized = false;
    return 0;
}

void ResetToLaunch() {
    LayerState& s = State();
    for (Slot& slot : s.slots)
        if (slot.record) slot.record->ops.close(slot.record->stream);
    s = LayerState{};
}

FileHandle Open(const char16_t* path, int asyncFlag) {
    LayerState& s = State();
    if (!s.initialized) Initialize();
    if (path == nullptr || s.open >= 32768) return 0;
    auto rec = std::make_unique<FileRecord>();
    rec->ops = s.current;
    rec->peek = PeekOf(rec->ops);
    rec->stream = rec->ops.open(path, 0, 1, asyncFlag != 0 ? 1 : 0);
    if (rec->stream == 0) return 0;
    const StreamFunctions ops = rec->ops;
    const StreamHandle stream = rec->stream;
    const FileHandle h = NewHandle(std::move(rec));
    if (h == 0) ops.close(stream);
    return h;
}

}  // namespace FileLayer

namespace {

// A line of little-endian UTF-16 lying whole in the held bytes, up to its CR
// LF or NUL or to the limit, with only plain units: its units counted, the
// bytes used stepped over, *line pointed at it. -1 (nothing used) for any
// other line, which the step-by-step rules read.
int HeldLineInPlace(FileRecord& f, int limit, const char16_t** line) {
    if (f.peek == nullptr || f.codePage == 1201 || f.codePage == 65001 ||
        std::endian::native != std::endian::little)
        return -1;
    const unsigned char* bytes = nullptr;
    const std::size_t held = f.peek(f.stream, &bytes);
    if (held < 2 || reinterpret_cast<std::uintptr_t>(bytes) % alignof(char16_t) != 0) return -1;
    const std::size_t units = held / 2;
    const std::size_t run = PlainRunLe(bytes, std::min(units, static_cast<std::size_t>(limit)));
    std::size_t used;
    if (run == static_cast<std::size_t>(limit)) {
        used = run * 2;   // a full buffer: the line's end is left for the next read
    } else if (run < units && bytes[2 * run] == 0 && bytes[2 * run + 1] == 0) {
        used = run * 2 + 2;
    } else if (run + 1 < units && bytes[2 * run] == 13 && bytes[2 * run + 1] == 0 &&
               bytes[2 * run + 2] == 10 && bytes[2 * run + 3] == 0) {
        used = run * 2 + 4;
    } else {
        return -1;
    }
    f.ops.seek(f.stream, static_cast<std::int64_t>(used), kSeekCur);
    *line = reinterpret_cast<const char16_t*>(bytes);
    return static_cast<int>(run);
}

int ReadLineOf(FileRecord* f, char16_t* buffer, int capacity, const char16_t** inPlace) {
    if (f == nullptr || buffer == nullptr) return -1;
    if (f->ops.eof(f->stream) == -1) return -1;
    // The handle is never moved back to the start, so a mark found once is
    // not looked for again.
    if (f->codePage == 0 && !DetectTextEncoding(*f)) return -1;
    const int limit = capacity - 1;
    if (limit <= 0) {
        if (capacity >= 1) buffer[0] = 0;
        return 0;
    }
    if (inPlace != nullptr) {
        *inPlace = buffer;
        if (const int n = HeldLineInPlace(*f, limit, inPlace); n >= 0) return n;
    }
    int count = 0;
    while (count < limit) {
        if (f->peek != nullptr) {
            const unsigned char* bytes = nullptr;
            const std::size_t held = f->peek(f->stream, &bytes);
            if (held > 0) {
                std::size_t used = 0;
                const Scan scan = ScanLine(f->codePage, bytes, held, buffer, count, limit, used);
                if (used > 0) f->ops.seek(f->stream, static_cast<std::int64_t>(used), kSeekCur);
                if (scan == Scan::LineEnd) break;
                // More bytes may lie beyond what the stream held.
                if (scan == Scan::Held && used > 0) continue;
                if (count >= limit) break;
            }
        }
        if (!ReadLineStep(*f, buffer, count, limit)) break;
    }
    buffer[count] = 0;
    return count;
}

}  // namespace

namespace FileLayer {

int ReadLine(char16_t* buffer, int capacity, FileHandle handle) {
    return ReadLineOf(Lookup(handle), buffer, capacity, nullptr);
}

int ReadLineInPlace(char16_t* buffer, int capacity, FileHandle handle, const char16_t** line) {
    return ReadLineOf(Lookup(handle), buffer, capacity, line);
}

std::size_t HeldText(FileHandle handle, const char16_t** units) {
    FileRecord* f = Lookup(handle);
    if (f == nullptr || units == nullptr || f->peek == nullptr || std::endian::native != std::endian::little)
        return 0;
    if (f->ops.eof(f->stream) == -1) return 0;
    if (f->codePage == 0 && !DetectTextEncoding(*f)) return 0;
    if (f->codePage == 1201 || f->codePage == 65001) return 0;
    const unsigned char* bytes = nullptr;
    const std::size_t held = f->peek(f->stream, &bytes);
    if (held < 2 || reinterpret_cast<std::uintptr_t>(bytes) % alignof(char16_t) != 0) return 0;
    *units = reinterpret_cast<const char16_t*>(bytes);
    return held / 2;
}

void SkipHeldText(FileHandle handle, std::size_t units) {
    FileRecord* f = Lookup(handle);
    if (f == nullptr || units == 0) return;
    f->ops.seek(f->stream, static_cast<std::int64_t>(units * 2), kSeekCur);
}

int AtEnd(FileHandle handle) {
    FileRecord* f = Lookup(handle);
    if (f == nullptr) return -1;
    // Bytes held at the position mean it is before the end; asked once a
    // line, this spares four stream calls.
    if (f->peek != nullptr) {
        const unsigned char* bytes = nullptr;
        if (f->peek(f->stream, &bytes) > 0) return 0;
    }
    const std::int64_t here = f->ops.tell(f->stream);
    f->ops.seek(f->stream, 0, kSeekEnd);
    const std::int64_t end = f->ops.tell(f->stream);
    f->ops.seek(f->stream, here, kSeekSet);
    return here == end ? 1 : 0;
}

int Close(FileHandle handle) {
    FileRecord* f = Lookup(handle);
    if (f == nullptr) return -1;
    f->ops.close(f->stream);
    DeleteHandle(handle);
    return 0;
}

std::int64_t FileSize(const char16_t* path) {
    if (path == nullptr) return -1;
    const StreamFunctions ops = State().current;
    const StreamHandle stream = ops.open(path, 0, 1, 0);
    if (stream == 0) return -1;
    ops.seek(stream, 0, kSeekEnd);
    const std::int64_t size = ops.tell(stream);
    ops.close(stream);
    return size;
}

std::int64_t Size(FileHandle handle) {
    FileRecord* f = Lookup(handle);
    if (f == nullptr) return -1;
    const std::int64_t here = f->ops.tell(f->stream);
    f->ops.seek(f->stream, 0, kSeekEnd);
    const std::int64_t size = f->ops.tell(f->stream);
    f->ops.seek(f->stream, here, kSeekSet);
    return size;
}

bool EndedInsideCharacter(FileHandle handle) {
    const FileRecord* f = Lookup(handle);
    return f != nullptr && f->endedInsideCharacter;
}

WholeRead ReadAllBytes(const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t most) {
    out.clear();
    if (path == nullptr) return WholeRead::Missing;
    const StreamFunctions ops = State().current;
    const StreamHandle stream = ops.open(path, 0, 1, 0);
    if (stream == 0) return WholeRead::Missing;
    bool ok = ops.seek(stream, 0, kSeekEnd) == 0;
    const std::int64_t size = ok ? ops.tell(stream) : -1;
    ok = ok && size >= 0 && ops.seek(stream, 0, kSeekSet) == 0;
    // Measured before anything is allocated: a file far beyond what its
    // kind can use would otherwise take all memory.
    if (ok && static_cast<std::uint64_t>(size) > most) {
        ops.close(stream);
        return WholeRead::TooLarge;
    }
    if (ok && size > 0) {
        try {
            out.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            ops.close(stream);   // the caller's catch takes the rest
            throw;
        }
        ok = ops.read(out.data(), 1, out.size(), stream) == out.size();
    }
    ops.close(stream);
    if (!ok) out.clear();
    return ok ? WholeRead::Read : WholeRead::Missing;
}

bool DamagedInArchive(const char16_t* path) {
    // Only the archive set serves archives; a caller's table or archives
    // off read plain files alone.
    const LayerState& s = State();
    if (s.source != TableSource::ArchiveDefault || s.archiveSet != &ArchiveFileSystem::Set()) return false;
    return ArchiveFileSystem::EntryDamaged(path);
}

bool InDamagedArchive(const char16_t* path, std::u16string* archive, bool* cutShort) {
    const LayerState& s = State();
    if (s.source != TableSource::ArchiveDefault || s.archiveSet != &ArchiveFileSystem::Set()) return false;
    ArchiveFileSystem::RefusedArchive refused;
    if (!ArchiveFileSystem::ArchiveRefused(path, &refused)) return false;
    if (archive != nullptr) *archive = std::move(refused.path);
    if (cutShort != nullptr) *cutShort = refused.cutShort;
    return true;
}

bool LastOpenOutOfHandles() { return PlainStream::LastOpenOutOfHandles(); }
std::uint64_t OpensGivenAHandle() { return PlainStream::OpensGivenAHandle(); }

bool PathRefused(const char16_t* path) {
    std::string real;
    return path != nullptr && GamePath::ForReading(path, real) == GamePath::Result::Refused;
}

int SetArchiveExtension(const char16_t* extension) {
    LayerState& s = State();
    std::size_t n = 0;
    while (extension != nullptr && n < 64 && extension[n] != 0) ++n;
    if (n == 0 || n >= 64) {
        s.extension[0] = 0;
        s.extensionLength = 0;
        return 0;
    }
    std::memcpy(s.extension, extension, n * sizeof(char16_t));
    s.extension[n] = 0;
    s.extensionLength = static_cast<int>(n);
    return 0;
}

int SetArchiveKey(const char16_t* key) {
    // The key string is letters and digits, the same bytes in code page
    // 932; anything outside ASCII is kept as '?'.
    char text[4096];
    std::size_t n = 0;
    while (key != nullptr && key[n] != 0 && n + 1 < sizeof text) {
        text[n] = key[n] < 0x80 ? static_cast<char>(key[n]) : '?';
        ++n;
    }
    text[n] = 0;
    return Archive::StoreKeyString(text);
}

int EnableArchives(int on) {
    LayerState& s = State();
    const bool off = on == 0;
    if (off == s.archivesOff) return 0;
    s.archivesOff = off;
    if (s.source != TableSource::Caller) InstallDefault(s);
    return 0;
}

const StreamFunctions* PlainStreamFunctions() { return &PlainStream::Set(); }

void SetArchiveStreamFunctions(const StreamFunctions* set) {
    LayerState& s = State();
    s.archiveSet = set;
    if (s.source != TableSource::Caller) InstallDefault(s);
}

const StreamFunctions* ArchiveStreamFunctions() { return State().archiveSet; }

int SetStreamFunctions(const StreamFunctions* table) {
    LayerState& s = State();
    if (table == nullptr) {
        InstallDefault(s);
    } else {
        s.current = *table;
        s.source = TableSource::Caller;
    }
    return 0;
}

const StreamFunctions& CurrentStreamFunctions() { return State().current; }

const char16_t* ArchiveExtension() {
    LayerState& s = State();
    return s.extensionLength > 0 ? s.extension : u"DXA";
}

bool ArchivesEnabled() { return !State().archivesOff; }

const char* ArchiveKeyString() {
    LayerState& s = State();
    return s.keyOn ? s.key : nullptr;
}

}  // namespace FileLayer

namespace Archive {

int StoreKeyString(const char* text) {
    LayerState& s = State();
    if (text == nullptr) {
        s.keyOn = false;
        s.key[0] = 0;
        return 0;
    }
    const std::size_t n = ::strnlen(text, 12);
    std::memcpy(s.key, text, n);
    s.key[n] = 0;
    s.keyOn = true;
    return 0;
}

}  // namespace Archive
