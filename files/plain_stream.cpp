#include "files/plain_stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <ctime>
#include <string>
#include <vector>

#include "files/game_path.h"

namespace PlainStream {

namespace {

// Reads go through a window of the file kept in memory: the text reader
// takes a few bytes at a time and AtEnd seeks twice a line, so positions
// are plain numbers and the disk is read in large pieces (pread). A file
// up to the window's size (every data table) is read in one piece.
constexpr std::size_t kWindow = 1024 * 1024;
// A read this large goes to the disk straight, not through the window.
constexpr std::size_t kDirectRead = 64 * 1024;

struct Stream {
    bool atEnd = false;
    std::int64_t position = 0;
    std::int64_t size = 0;
    int asyncFlag = 0;
    int fd = -1;
    std::int64_t windowStart = 0;
    std::size_t windowLength = 0;
    std::size_t windowCapacity = 0;   // kWindow, or less for a smaller file
    std::unique_ptr<unsigned char[]> window;
};

Stream* AsStream(StreamHandle h) { return reinterpret_cast<Stream*>(h); }

// Set by each open of this thread: it failed for want of a file handle.
thread_local bool openOutOfHandles = false;
// The opens of every thread that were not refused a handle: unchanged from
// one refused open to the next, they were one want of handles. Short of
// handles, threads take turns at the last few: one open gets through as
// another's file closes, and the next is refused again. So while the limit
// a refusal met stands, the opens given a handle soon after a refusal are
// not counted; one given under another limit (raised, or a test's lowered
// anew), or once no open was refused for kWantQuiet, is: that want ended.
std::atomic<std::uint64_t> opensGivenAHandle = 0;
std::atomic<std::uint64_t> refusedUnderLimit = 0;   // 0: none refused yet
std::atomic<std::int64_t> lastRefusalAt = 0;        // steady clock, in ns
constexpr std::chrono::nanoseconds kWantQuiet = std::chrono::seconds(1);

std::int64_t SteadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint64_t HandleLimit() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? static_cast<std::uint64_t>(limit.rlim_cur) : 0;
}

bool OutOfHandles(int error) { return error == EMFILE || error == ENFILE; }

StreamHandle OpenFile(const char16_t* path, int asyncFlag) {
    if (path == nullptr) return 0;
    // Without blocking: a FIFO would wait for a writer for good. Reads of
    // a regular file never block, whatever the flag.
    auto openReal = [](const std::string& real) { return ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); };
    // A path there as written opens at once, with no look before; any other
    // is matched name by name, which finds the same file where one opens.
    std::string real;
    int fd = -1;
    if (GamePath::AsWritten(path, real) == GamePath::Result::Found) fd = openReal(real);
    if (fd < 0) {
        // The look name by name reads folders, which takes a handle too.
        errno = 0;
        if (GamePath::ForReadingByName(path, real) != GamePath::Result::Found) {
            openOutOfHandles = OutOfHandles(errno);
            return 0;
        }
        fd = openReal(real);
    }
    if (fd < 0) {
        openOutOfHandles = OutOfHandles(errno);
        return 0;
    }
    struct stat st;
    // A folder opens on Linux but is no file to read; nor is a device.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    auto* s = new Stream;
    s->size = st.st_size;
    s->asyncFlag = asyncFlag;
    s->fd = fd;
    return reinterpret_cast<StreamHandle>(s);
}

StreamHandle Open(const char16_t* path, int /*readCache*/, int /*reserved*/, int asyncFlag) {
    openOutOfHandles = false;
    const StreamHandle stream = OpenFile(path, asyncFlag);
    const std::uint64_t refusedUnder = refusedUnderLimit.load(std::memory_order_relaxed);
    if (openOutOfHandles) {
        refusedUnderLimit.store(HandleLimit(), std::memory_order_relaxed);
        lastRefusalAt.store(SteadyNow(), std::memory_order_relaxed);
    } else if (refusedUnder == 0 || HandleLimit() != refusedUnder ||
               SteadyNow() - lastRefusalAt.load(std::memory_order_relaxed) >= kWantQuiet.count()) {
        opensGivenAHandle.fetch_add(1, std::memory_order_relaxed);
    }
    return stream;
}

int Close(StreamHandle h) {
    Stream* s = AsStream(h);
    if (s == nullptr) return -1;
    // The descriptor is released whatever close answers; keep no record.
    const int r = ::close(s->fd);
    delete s;
    return r == 0 ? 0 : -1;
}

std::int64_t Tell(StreamHandle h) {
    Stream* s = AsStream(h);
    return s == nullptr ? -1 : s->position;
}

int Seek(StreamHandle h, std::int64_t offset, int origin) {
    Stream* s = AsStream(h);
    if (s == nullptr) return -1;
    std::int64_t base;
    switch (origin) {
        case kSeekSet: base = 0; break;
        case kSeekCur: base = s->position; break;
        case kSeekEnd: base = s->size; break;
        default: return -1;
    }
    std::int64_t target;
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : s->size;
    s->position = std::clamp<std::int64_t>(target, 0, s->size);
    s->atEnd = false;
    return 0;
}

// Brings the window to byte at unless it holds it already; false when the
// disk gives nothing there.
bool WindowAt(Stream& s, std::int64_t at) {
    if (at >= s.windowStart && at < s.windowStart + static_cast<std::int64_t>(s.windowLength)) return true;
    if (!s.window) {
        s.windowCapacity = static_cast<std::size_t>(std::clamp<std::int64_t>(s.size, 1, kWindow));
        s.window.reset(new unsigned char[s.windowCapacity]);
    }
    for (;;) {
        const ssize_t r = ::pread(s.fd, s.window.get(), s.windowCapacity, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) continue;
        s.windowStart = at;
        s.windowLength = r > 0 ? static_cast<std::size_t>(r) : 0;
        return r > 0;
    }
}

// Reads n bytes at the position; fewer only when the platform fails.
std::size_t ReadAt(Stream& s, unsigned char* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const std::int64_t at = s.position + static_cast<std::int64_t>(done);
        if (at >= s.windowStart && at < s.windowStart + static_cast<std::int64_t>(s.windowLength)) {
            const auto from = static_cast<std::size_t>(at - s.windowStart);
            const std::size_t take = std::min(n - done, s.windowLength - from);
            std::memcpy(out + done, s.window.get() + from, take);
            done += take;
            continue;
        }
        if (n - done >= kDirectRead) {
            const ssize_t r = ::pread(s.fd, out + done, n - done, static_cast<off_t>(at));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            done += static_cast<std::size_t>(r);
            continue;
        }
        if (!WindowAt(s, at)) break;
    }
    return done;
}

std::size_t Read(void* buffer, std::size_t elementSize, std::size_t count, StreamHandle h) {
    Stream* s = AsStream(h);
    if (s == nullptr || elementSize == 0) return 0;
    if (s->position >= s->size) {
        s->atEnd = true;
        return 0;
    }
    const auto left = static_cast<std::uint64_t>(s->size - s->position);
    const std::uint64_t fits = left / elementSize;
    if (count > fits) count = static_cast<std::size_t>(fits);
    if (count == 0) {
        s->atEnd = true;
        return 0;
    }
    const std::size_t got = ReadAt(*s, static_cast<unsigned char*>(buffer), elementSize * count);
    // The position follows the bytes the disk gave (a file cut short since
    // the open gives fewer); only whole elements count as read.
    s->position += static_cast<std::int64_t>(got);
    return got / elementSize;
}

int Eof(StreamHandle h) {
    Stream* s = AsStream(h);
    return (s != nullptr && s->atEnd) ? -1 : 0;
}

int Idle(StreamHandle) { return 1; }

int ChangeDir(const char16_t* path) {
    if (path == nullptr) return -1;
    std::string real;
    if (GamePath::ForReading(path, real) != GamePath::Result::Found) return -1;
    return ::chdir(real.c_str()) == 0 ? 0 : -1;
}

int GetDirSized(char16_t* buffer, std::size_t capacityBytes) {
    if (buffer == nullptr) return -1;
    std::vector<char> cwd(4096);
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return -1;
    const std::u16string wide = GamePath::ToUtf16(cwd.data());
    const std::size_t capacity = capacityBytes / 2;
    if (wide.size() + 1 > capacity) return -1;
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = 0;
    return 0;
}

// Without a capacity the classic path limit of 260 units is assumed.
int GetDir(char16_t* buffer) { return GetDirSized(buffer, 260 * 2); }

// ---- Folder search ----

struct Match {
    std::string name;
    std::string fullPath;
};

struct Search {
    std::vector<Match> matches;
    std::size_t next = 0;
};

// '*' any run, '?' one character; letters match in either case. "*.*"
// matches every name, dotted or not.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") pattern = "*";
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool Fill(const Match& m, StreamFindRecord* out) {
    struct stat st;
    if (::stat(m.fullPath.c_str(), &st) != 0) return false;
    *out = StreamFindRecord{};
    const std::u16string wide = GamePath::ToUtf16(m.name);
    const std::size_t n = std::min<std::size_t>(wide.size(), 259);
    std::copy_n(wide.begin(), n, out->name);
    out->name[n] = 0;
    out->isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
    out->size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
    FillFindTime(st.st_ctime < st.st_mtime ? st.st_ctime : st.st_mtime, out->created);
    FillFindTime(st.st_mtime, out->written);
    return true;
}

int FindNext(FindHandle h, StreamFindRecord* out) {
    auto* s = reinterpret_cast<Search*>(h);
    if (s == nullptr || h == -1 || out == nullptr) return -1;
    while (s->next < s->matches.size()) {
        if (Fill(s->matches[s->next++], out)) return 0;
    }
    return -1;
}

FindHandle FindFirst(const char16_t* pattern, StreamFindRecord* out) {
    if (pattern == nullptr || out == nullptr) return -1;
    std::u16string_view text(pattern);
    const std::size_t cut = text.find_last_of(u"\\/");
    const std::u16string_view folder = cut == std::u16string_view::npos ? u"" : text.substr(0, cut);
    std::string namePattern;
    if (!GamePath::ToUtf8(cut == std::u16string_view::npos ? text : text.substr(cut + 1),
                          namePattern))
        return -1;
    std::string dir;
    if (GamePath::ForReading(folder, dir) != GamePath::Result::Found) return -1;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return -1;
    auto* s = new Search;
    while (const dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        if (!WildcardMatch(namePattern, name)) continue;
        s->matches.push_back({std::string(name), dir + "/" + std::string(name)});
    }
    ::closedir(d);
    std::sort(s->matches.begin(), s->matches.end(),
              [](const Match& a, const Match& b) { return a.name < b.name; });
    const auto h = reinterpret_cast<FindHandle>(s);
    if (FindNext(h, out) != 0) {
        delete s;
        return -1;
    }
    return h;
}

int FindClose(FindHandle h) {
    if (h == 0 || h == -1) return -1;
    delete reinterpret_cast<Search*>(h);
    return 0;
}

constexpr StreamFunctions kSet = {
    Open, Close, Tell, Seek, Read, Eof, Idle, ChangeDir, GetDir, GetDirSized,
    FindFirst, FindNext, FindClose,
};

}  // namespace

const StreamFunctions& Set() { return kSet; }

bool LastOpenOutOfHandles() { return openOutOfHandles; }

std::uint64_t OpensGivenAHandle() { return opensGivenAHandle.load(std::memory_order_relaxed); }

std::size_t Peek(StreamHandle h, const unsigned char** bytes) {
    Stream* s = AsStream(h);
    if (s == nullptr || bytes == nullptr || s->position >= s->size || !WindowAt(*s, s->position)) return 0;
    // Never past the size taken at the open, as a read would not go.
    const std::int64_t end = std::min(s->windowStart + static_cast<std::int64_t>(s->windowLength), s->size);
    if (end <= s->position) return 0;
    *bytes = s->window.get() + (s->position - s->windowStart);
    return static_cast<std::size_t>(end - s->position);
}

}  // namespace PlainStream
