#include "framework/manager_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/game_path.h"
#include "framework/sha256.h"

namespace {

constexpr const char16_t* kSaveFolder = u"save";
constexpr const char16_t* kSystemFile = u"savesys.dat";

std::u16string SlotName(int slot) {
    const std::string s = "save" + std::to_string(slot) + ".dat";
    return std::u16string(s.begin(), s.end());
}

std::u16string JoinPath(const char16_t* folder, const char16_t* name) {
    return std::u16string(folder) + u"\\" + name;
}

std::string Utf8(std::u16string_view text) {
    std::string out;
    if (!GamePath::ToUtf8(text, out)) out = "?";
    return out;
}

void Report(const char* what, const std::string& path, int err) {
    std::fprintf(stderr, "save: %s %s: %s\n", what, path.c_str(), std::strerror(err));
}

// The first `count` bytes of the text's UTF-16LE form (at most all of it).
std::vector<std::uint8_t> Utf16LePrefix(std::u16string_view text, std::size_t count) {
    std::vector<std::uint8_t> out;
    for (char16_t c : text) {
        if (out.size() >= count) break;
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        if (out.size() >= count) break;
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t GetU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The file head: tag bytes, digest length, digest bytes, data size.
std::vector<std::uint8_t> MakeHeader(const void* data, std::uint32_t size, const char16_t* tag) {
    const std::u16string_view tagText(tag);
    std::vector<std::uint8_t> head = Utf16LePrefix(tagText, tagText.size());
    GflSHA256 sha;
    sha.Reset();
    sha.Update(data, size);
    sha.Final();
    const std::u16string digest = sha.HexDigest();
    PutU32(head, static_cast<std::uint32_t>(digest.size()));
    const std::vector<std::uint8_t> digestBytes = Utf16LePrefix(digest, digest.size());
    head.insert(head.end(), digestBytes.begin(), digestBytes.end());
    PutU32(head, size);
    return head;
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool ReadAll(int fd, std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// Removes a file; a file that is not there counts as removed.
bool RemoveIfPresent(const std::u16string& gamePath) {
    std::string real;
    const GamePath::Result r = GamePath::ForReading(gamePath, real);
    if (r == GamePath::Result::Missing) return true;
    if (r != GamePath::Result::Found) return false;
    if (::unlink(real.c_str()) == 0 || errno == ENOENT) return true;
    Report("cannot delete", real, errno);
    return false;
}

// Renames from -> to; a missing source is skipped.
bool RenameIfPresent(const std::u16string& from, const std::u16string& to) {
    std::string realFrom, realTo;
    const GamePath::Result r = GamePath::ForReading(from, realFrom);
    if (r == GamePath::Result::Missing) return true;
    if (r != GamePath::Result::Found) return false;
    if (GamePath::ForWriting(to, realTo) != GamePath::Result::Found) return false;
    if (::rename(realFrom.c_str(), realTo.c_str()) == 0 || errno == ENOENT) return true;
    Report("cannot rename", realFrom, errno);
    return false;
}

// What was last known of a save file: whether it was there, its size, the
// file itself (device, inode, modification time) and, when it was read or
// written whole, the digest of all its bytes. The same bytes put back count
// as the same file: nothing written there would be lost.
struct FileSeen {
    bool present = false;
    std::uint64_t size = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    bool digested = false;
    std::array<std::uint8_t, 32> digest{};

    void Stat(const struct stat& st) {
        present = true;
        size = static_cast<std::uint64_t>(st.st_size);
        dev = st.st_dev;
        ino = st.st_ino;
        mtime = st.st_mtim;
    }
    void Digest(std::initializer_list<std::span<const std::uint8_t>> parts) {
        GflSHA256 sha;
        for (std::span<const std::uint8_t> part : parts)
            sha.Update(part.data(), static_cast<std::uint32_t>(part.size()));
        sha.Final();
        sha.Digest(digest.data());
        digested = true;
    }
    bool Same(const FileSeen& other) const {
        if (present != other.present) return false;
        if (!present) return true;
        if (size != other.size) return false;
        if (digested && other.digested) return digest == other.digest;
        return dev == other.dev && ino == other.ino && mtime.tv_sec == other.mtime.tv_sec &&
               mtime.tv_nsec == other.mtime.tv_nsec;
    }
};

SaveReadResult ReadSaveFileSeen(void* dest, const char16_t* folder, const char16_t* name, std::uint32_t size,
                                const char16_t* tag, FileSeen* seen) {
    if (seen != nullptr) *seen = FileSeen{};
    if (dest == nullptr || size == 0) return SaveReadResult::Unreadable;
    auto* out = static_cast<std::uint8_t*>(dest);
    out[0] = 1;
    if (folder == nullptr || name == nullptr || tag == nullptr) return SaveReadResult::Unreadable;
    std::string real;
    const GamePath::Result where = GamePath::ForReading(JoinPath(folder, name), real);
    if (where == GamePath::Result::Missing) return SaveReadResult::Absent;
    if (seen != nullptr) seen->present = true;
    if (where != GamePath::Result::Found) return SaveReadResult::Unreadable;

    const std::u16string_view tagText(tag);
    const std::vector<std::uint8_t> tagBytes = Utf16LePrefix(tagText, tagText.size());
    const std::size_t headSize = tagBytes.size() + 4 + kSaveDigestBytes + 4;
    const std::size_t total = headSize + size;

    // Without blocking, so that a FIFO in the folder is refused below rather
    // than waited on for good.
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) {
            if (seen != nullptr) seen->present = false;
            return SaveReadResult::Absent;
        }
        if (seen != nullptr && ::lstat(real.c_str(), &st) == 0) seen->Stat(st);
        return err == EMFILE || err == ENFILE ? SaveReadResult::NotOpened : SaveReadResult::Unreadable;
    }
    std::vector<std::uint8_t> file;
    const bool statted = ::fstat(fd, &st) == 0;
    if (statted && seen != nullptr) seen->Stat(st);
    if (!statted || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return SaveReadResult::Unreadable;
    }
    if (static_cast<std::uint64_t>(st.st_size) != total) {
        ::close(fd);
        return SaveReadResult::Damaged;
    }
    file.resize(total);
    const bool ok = ReadAll(fd, file.data(), total);
    ::close(fd);
    if (!ok) return SaveReadResult::Unreadable;
    if (seen != nullptr) seen->Digest({{file.data(), file.size()}});

    const std::uint8_t* p = file.data();
    if (std::memcmp(p, tagBytes.data(), tagBytes.size()) != 0) return SaveReadResult::Damaged;
    p += tagBytes.size();
    if (GetU32(p) != kSaveDigestChars) return SaveReadResult::Damaged;
    p += 4;
    const std::uint8_t* storedDigest = p;
    p += kSaveDigestBytes;
    if (GetU32(p) != size) return SaveReadResult::Damaged;
    p += 4;
    const std::vector<std::uint8_t> expected =
        Utf16LePrefix(Sha256Hex(p, size), kSaveDigestBytes);
    if (std::memcmp(storedDigest, expected.data(), kSaveDigestBytes) != 0)
        return SaveReadResult::Damaged;

    std::memcpy(out, p, size);
    out[0] = 0;
    return SaveReadResult::Ok;
}

// A save is written to "<target>.tmp<pid>-<n>" and renamed over its target.
// Its writer keeps it under an exclusive flock from making it until the
// rename: one that can be locked by anyone else belongs to no one writing.
constexpr std::string_view kTempMark = ".tmp";

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsSaveTemp(std::string_view name) {
    const std::size_t mark = name.rfind(kTempMark);
    if (mark == std::string_view::npos || !name.substr(0, mark).ends_with(".dat")) return false;
    const std::string_view tail = name.substr(mark + kTempMark.size());
    const std::size_t dash = tail.find('-');
    return dash != std::string_view::npos && AllDigits(tail.substr(0, dash)) && AllDigits(tail.substr(dash + 1));
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Locks a temporary file just made. False when a remover took it between
// its making and the lock (it is gone from the folder then). Where the
// folder has no flock the file is kept unlocked: no remover can lock it
// either, so none removes it.
bool LockNewTemp(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return true;
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// A save cut short (the game killed between its write and its rename)
// leaves its temporary file behind, unlocked. A temp still locked is being
// written by another copy, whatever holds the folder's lock: it stays.
void RemoveStaleTemps(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d))
        if (IsSaveTemp(e->d_name)) stale.push_back(dir + "/" + e->d_name);
    ::closedir(d);
    for (const std::string& path : stale) {
        struct stat held, named;
        if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && SameFile(held, named) && ::unlink(path.c_str()) != 0 &&
            errno != ENOENT)
            Report("cannot delete", path, errno);
        ::close(fd);
    }
}

// The lock on the save folder. Held: its descriptor and the file it was
// taken on, checked against the name before each write. Refused: this copy
// writes nothing in the folder (said once, when found). Pending: the folder
// was kept by another process when the lock was to be taken (a copy in the
// middle of a save, or any tool), which says nothing of save.lock: it is
// taken at the next save.
int g_folderLock = -1;
struct stat g_lockFile {};
bool g_folderRefused = false;
bool g_folderPending = false;

// The save folder's lock file, opened (made when absent) never through a
// link and without blocking on a FIFO. A file this copy may not write (of
// another user, or read-only) is opened for reading: flock needs no more.
// A link, FIFO or empty folder in its place is removed (the link itself,
// never what it points at) and the file made anew, exclusively; the caller
// holds its turn on the folder, so no other copy replaces the name meanwhile.
// kLockNotReplaced for a name that cannot be replaced (a folder with files
// in it), else -1 with errno on failure.
constexpr int kLockNotReplaced = -2;

int OpenLockFile(const std::string& lock) {
    constexpr int kFlags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    struct stat st;
    auto regular = [&st](int fd) { return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode); };
    int fd = ::open(lock.c_str(), kFlags, 0666);
    const int openErr = fd < 0 ? errno : 0;
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0 && regular(fd)) return fd;
    if (fd >= 0) ::close(fd);
    if (::lstat(lock.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
        // Why the file would not open (a read-only folder cannot make it),
        // not that the look found nothing there.
        if (openErr != 0) errno = openErr;
        return -1;
    }

    const int removed = S_ISDIR(st.st_mode) ? ::rmdir(lock.c_str()) : ::unlink(lock.c_str());
    if (removed != 0 && errno != ENOENT) return kLockNotReplaced;
    fd = ::open(lock.c_str(), kFlags | O_EXCL, 0666);
    // Made meanwhile by a copy on a folder without flock: its lock decides.
    if (fd < 0 && errno == EEXIST) fd = ::open(lock.c_str(), kFlags, 0666);
    if (fd >= 0 && regular(fd)) return fd;
    const int err = errno;
    if (fd >= 0) ::close(fd);
    errno = err;
    return -1;
}

// A copy's turn on the save folder: an exclusive flock on the folder itself,
// which no one can remove or replace as save.lock can be. Every save, whole
// (the check of save.lock, the rotation, the writes and renames), and every
// taking or making of save.lock happen in a turn, so a copy starting while
// another saves cannot take the folder between that save's check and its
// last rename. Turns nest: an inner one is the outer one's. Another copy
// keeps the folder only for one save or one taking of the lock, so a turn
// is waited for briefly, never for good. Where folders take no flock a
// turn is had unlocked (the check of save.lock alone stands there).
constexpr int kTurnWaitMs = 250;
constexpr int kTurnPollMs = 2;
int g_turnFd = -1;
int g_turnDepth = 0;

class FolderTurn {
public:
    FolderTurn() = default;
    ~FolderTurn() {
        if (!counted_ || g_turnDepth == 0) return;
        if (--g_turnDepth == 0 && g_turnFd >= 0) {
            ::close(g_turnFd);
            g_turnFd = -1;
        }
    }
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;

    // False, with Why(), when the folder cannot be opened or another process
    // keeps it past the wait (Kept()). True where no path can be formed
    // (writing fails there on its own).
    bool Take() {
        if (counted_) return true;
        if (g_turnDepth > 0) {
            counted_ = true;
            ++g_turnDepth;
            return true;
        }
        if (GamePath::ForWriting(kSaveFolder, dir_) != GamePath::Result::Found) return true;
        int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && (::mkdir(dir_.c_str(), 0777) == 0 || errno == EEXIST))
            fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            why_ = "cannot open the save folder " + dir_ + ": " + std::strerror(errno);
            return false;
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTurnWaitMs);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) break;   // no flock on this folder
            if (std::chrono::steady_clock::now() >= giveUp) {
                ::close(fd);
                // Whoever keeps the folder: a copy saving, or a tool.
                why_ = "the save folder " + dir_ + " is kept locked by another process";
                kept_ = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kTurnPollMs));
        }
        g_turnFd = fd;
        g_turnDepth = 1;
        counted_ = true;
        return true;
    }
    const std::string& Why() const { return why_; }
    bool Kept() const { return kept_; }

private:
    bool counted_ = false;
    bool kept_ = false;
    std::string dir_;
    std::string why_;
};

// Stops this copy's saving, saying why once.
bool RefuseSaving(const std::string& why) {
    std::fprintf(stderr, "save: %s; this copy will not save\n", why.c_str());
    g_folderRefused = true;
    return false;
}

// savesys.dat as this copy last read it (at start), wrote it, or moved it
// aside. Checked whenever this copy takes save.lock after having read the
// folder: another copy may have held the folder and saved in the meantime.
bool g_systemKnown = false;
FileSeen g_systemSeen;

FileSeen SystemFileNow() {
    FileSeen now;
    const auto scratch = std::make_unique<SystemSave>();
    ReadSaveFileSeen(scratch.get(), kSaveFolder, kSystemFile, sizeof(SystemSave), SaveFileTag, &now);
    return now;
}

// Whether savesys.dat is as this copy knows it (or this copy never looked).
// A file now gone passes: another copy's save renames a whole file into
// place and never leaves the name empty, so a gone file (the player cleared
// the saves, or the whole folder) was written by no one; it is known gone
// from then on, so one that appears later is another copy's.
bool SystemFileAsKnown() {
    if (!g_systemKnown) return true;
    const FileSeen now = SystemFileNow();
    if (now.present) return now.Same(g_systemSeen);
    g_systemSeen = now;
    return true;
}

// savesys.dat is not the file this copy knows: another copy saved, or the
// files were put back or replaced. This copy writes nothing over it, and
// lets go of save.lock so that a copy started later may save.
bool RefuseSavingOnAChangedSystemFile() {
    if (g_folderLock >= 0) ::close(g_folderLock);
    g_folderLock = -1;
    std::string dir;
    if (GamePath::ForWriting(kSaveFolder, dir) != GamePath::Result::Found) dir = "save";
    return RefuseSaving("savesys.dat in the save folder " + dir +
                        " changed while this copy ran (another copy saved, or the files were put back or replaced)");
}

// Takes the save folder's lock, in a turn on the folder. False when another
// copy holds it or it cannot be had at all: saving without it would let two
// copies rotate one history twice. False, pending, when the folder is kept
// past the wait: `later` ends the line that says so. True without a lock
// only where no path can be formed (writing fails there on its own).
bool TakeFolderLock(const char* later) {
    std::string dir, lock;
    if (GamePath::ForWriting(kSaveFolder, dir) != GamePath::Result::Found ||
        GamePath::ForWriting(JoinPath(kSaveFolder, u"save.lock"), lock) != GamePath::Result::Found)
        return true;
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return true;
    FolderTurn turn;
    if (!turn.Take()) {
        if (!turn.Kept()) return RefuseSaving(turn.Why());
        std::fprintf(stderr, "save: %s; %s\n", turn.Why().c_str(), later);
        g_folderPending = true;
        return false;
    }
    g_folderPending = false;
    const int fd = OpenLockFile(lock);
    if (fd == kLockNotReplaced)
        return RefuseSaving("the lock " + lock + " is not a regular file and cannot be replaced");
    if (fd < 0) return RefuseSaving("cannot open the lock " + lock + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return RefuseSaving("another copy of the game is using the save folder " + dir);
        return RefuseSaving("cannot lock " + lock + ": " + std::strerror(err));
    }
    if (!SystemFileAsKnown()) {
        ::close(fd);
        return RefuseSavingOnAChangedSystemFile();
    }
    ::fstat(fd, &g_lockFile);
    g_folderLock = fd;
    RemoveStaleTemps(dir);
    return true;
}

// Whether this copy may write in the save folder now: it never took the
// lock (tests and tools), or holds it still. A lock removed or replaced
// while the game runs may have been taken by a copy started since: it is
// taken again, or saving stops. Called in a turn on the folder.
bool MayWriteFolder() {
    if (g_folderRefused) return false;
    if (g_folderLock < 0) return true;
    std::string lock;
    struct stat named;
    if (GamePath::ForWriting(JoinPath(kSaveFolder, u"save.lock"), lock) == GamePath::Result::Found &&
        ::lstat(lock.c_str(), &named) == 0 && S_ISREG(named.st_mode) && SameFile(named, g_lockFile))
        return true;
    std::fprintf(stderr, "save: the lock %s was removed or replaced while this copy ran; taking it again\n",
                 lock.c_str());
    ::close(g_folderLock);
    g_folderLock = -1;
    return TakeFolderLock("not saved");
}

// Damaged copies kept aside for one file at most; past that the file stays.
constexpr int kMaxDamagedCopies = 999;

// Moves a damaged file to the first free name of "<real>.bad", "<real>.bad2",
// "<real>.bad3", ...: a copy kept earlier is never replaced. Returns the name
// used, or an empty string (errno set) when the file stays where it is.
std::string KeepDamagedAside(const std::string& real) {
    for (int n = 1; n <= kMaxDamagedCopies; ++n) {
        const std::string aside = real + ".bad" + (n == 1 ? std::string() : std::to_string(n));
        struct stat st;
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (errno != ENOENT) return {};
        if (::rename(real.c_str(), aside.c_str()) != 0) return {};
        return aside;
    }
    errno = EEXIST;
    return {};
}

// The system file read as damaged (or unreadable) and still in place: the
// folder was kept by another process at start, or the move failed. No save
// writes savesys.dat over it: the save that takes a pending folder and each
// system save try the move first. The errno of the failure last said: a
// failure alike is not said again.
bool g_systemDamagedInPlace = false;
int g_systemAsideErr = 0;

// Keeps the damaged system file aside, in a turn on the folder. True once
// nothing damaged is left in place (kept aside now or before, or gone).
// Only the very file found damaged goes aside: any other in its place was
// written meanwhile, and this copy then saves nothing.
bool KeepSystemFileAside() {
    if (!g_systemDamagedInPlace) return true;
    std::string real;
    if (GamePath::ForReading(JoinPath(kSaveFolder, kSystemFile), real) == GamePath::Result::Found) {
        if (!SystemFileAsKnown()) return RefuseSavingOnAChangedSystemFile();
        const std::string aside = KeepDamagedAside(real);
        if (aside.empty()) {
            const int err = errno;
            if (err != g_systemAsideErr)
                Report("damaged and cannot be kept aside; not overwritten:", real, err);
            g_systemAsideErr = err;
            return false;
        }
        std::fprintf(stderr, "save: %s is damaged; kept as %s, options reset\n", real.c_str(), aside.c_str());
        g_systemSeen = FileSeen{};
    }
    g_systemDamagedInPlace = false;
    g_systemAsideErr = 0;
    return true;
}

// A save's start: this copy's turn on the folder, kept by the caller to the
// save's end, then the check of the lock, or its taking when it is pending.
// A process that never took the lock (tests and tools) takes no turn either.
bool StartSave(FolderTurn& turn) {
    if (g_folderRefused) return false;
    if (g_folderLock < 0 && !g_folderPending) return true;
    if (!turn.Take()) {
        std::fprintf(stderr, "save: %s; not saved\n", turn.Why().c_str());
        return false;
    }
    if (!g_folderPending) return MayWriteFolder();
    if (!TakeFolderLock("not saved")) return false;
    // The first save to have the folder: a system file found damaged while
    // it was kept goes aside before anything is written in it.
    KeepSystemFileAside();
    return true;
}

// Tests only: called inside a save after each slot it moves or writes
// ahead of another.
void (*g_saveStep)(int slot) = nullptr;

// The one writer of save files; `seen`, when given, is what was written
// (left as it was when nothing was).
bool WriteSaveFileSeen(const char16_t* folder, const char16_t* name, const void* data, std::uint32_t size,
                       const char16_t* tag, FileSeen* seen) {
    if (folder == nullptr || name == nullptr || tag == nullptr || (data == nullptr && size != 0))
        return false;
    std::string dir, target;
    if (GamePath::ForWriting(folder, dir) != GamePath::Result::Found ||
        GamePath::ForWriting(JoinPath(folder, name), target) != GamePath::Result::Found) {
        std::fprintf(stderr, "save: refused path %s\n", Utf8(JoinPath(folder, name)).c_str());
        return false;
    }
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        Report("cannot create folder", dir, errno);
        return false;
    }
    FolderTurn turn;
    if (!StartSave(turn)) return false;
    const std::vector<std::uint8_t> head = MakeHeader(data, size, tag);
    // A name no other writer uses, this process's or another copy's: two
    // saves at once never write into one file.
    static unsigned writeCount = 0;
    constexpr int kTries = 4;
    std::string temp;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < kTries; ++tries) {
        temp = target + std::string(kTempMark) + std::to_string(::getpid()) + "-" + std::to_string(++writeCount);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            Report("cannot create", temp, errno);
            return false;
        }
        if (LockNewTemp(fd)) break;
        ::close(fd);   // removed as litter before it was locked: another name
        fd = -1;
    }
    if (fd < 0) {
        Report("cannot keep a temporary file for", target, EAGAIN);
        return false;
    }
    // Renamed before it is closed, so that it is never unlocked under its
    // temporary name. Once synced, a close cannot lose the data.
    const bool ok = WriteAll(fd, head.data(), head.size()) &&
                    WriteAll(fd, static_cast<const std::uint8_t*>(data), size) && ::fsync(fd) == 0 &&
                    ::rename(temp.c_str(), target.c_str()) == 0;
    const int err = errno;
    if (!ok) ::unlink(temp.c_str());
    if (ok && seen != nullptr) {
        struct stat st;
        *seen = FileSeen{};
        seen->present = true;
        seen->size = head.size() + size;
        if (::fstat(fd, &st) == 0) seen->Stat(st);
        seen->Digest({{head.data(), head.size()}, {static_cast<const std::uint8_t*>(data), size}});
    }
    ::close(fd);
    if (!ok) {
        Report("cannot write", target, err);
        return false;
    }
    // Make the rename itself durable; the data is already safe on disk.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace

// ---- Blocks ----

void PlayerChara::ResetCharacter() {
    std::memset(this, 0, sizeof *this);
    ints[kEquip0] = -1;
    ints[kWeaponSlot] = -1;
    ints[kEquip2] = -1;
    ints[kEquip3] = -1;
    ints[kLink] = -1;
    ints[kLevel] = 1;
    ints[kInt5196] = 5;
}

void PlayerChara::InitCharacter() {
    std::memset(this, 0, sizeof *this);
    ResetCharacter();
}

void Player::ResetPlayer() {
    isEmpty = 0;
    for (PlayerChara& c : roster) c.ResetCharacter();
    std::memset(placeVisited, 0, sizeof placeVisited);
    for (InventorySlot& s : inventory) {
        s = InventorySlot{};
        s.item = -1;
    }
    std::memset(materials, 0, sizeof materials);
    std::memset(dungeons, 0, sizeof dungeons);
    std::memset(funds, 0, sizeof funds);
    std::memset(kills, 0, sizeof kills);
    std::memset(records3, 0, sizeof records3);
    std::memset(bytes100, 0, sizeof bytes100);
    std::memset(memoUnlocked, 0, sizeof memoUnlocked);
    std::memset(counters, 0, sizeof counters);
    std::memset(eventSeen, 0, sizeof eventSeen);
    std::memset(gameFlags, 0, sizeof gameFlags);
    spare.ResetCharacter();
}

void Player::InitPlayer() {
    std::memset(this, 0, sizeof *this);
    for (PlayerChara& c : roster) c.InitCharacter();
    spare.InitCharacter();
    ResetPlayer();
}

bool Player::SaveSlot(int slot) const {
    FolderTurn turn;
    if (!StartSave(turn)) return false;
    const std::u16string name = SlotName(slot);
    const auto old = std::make_unique<Player>();
    if (ManagerFile::ReadSaveFileDetailed(old.get(), kSaveFolder, name.c_str(), sizeof *this, SaveFileTag) ==
        SaveReadResult::Damaged) {
        // A damaged slot may still be mended by hand: never write over it unseen.
        std::string real;
        struct stat st;
        if (GamePath::ForReading(JoinPath(kSaveFolder, name.c_str()), real) == GamePath::Result::Found &&
            ::lstat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            const std::string aside = KeepDamagedAside(real);
            if (aside.empty()) {
                Report("damaged and cannot be kept aside; not overwritten:", real, errno);
                return false;
            }
            std::fprintf(stderr, "save: %s is damaged; kept as %s\n", real.c_str(), aside.c_str());
        }
    }
    return ManagerFile::WriteSaveFile(kSaveFolder, name.c_str(), this, sizeof *this, SaveFileTag);
}

bool Player::LoadSlot(int slot) { return ManagerFile::LoadSlotDetailed(*this, slot) == SaveReadResult::Ok; }

SaveReadResult ManagerFile::LoadSlotDetailed(Player& dest, int slot) {
    const std::u16string name = SlotName(slot);
    const SaveReadResult r = ReadSaveFileDetailed(&dest, kSaveFolder, name.c_str(), sizeof dest, SaveFileTag);
    if (r == SaveReadResult::Ok) return r;
    if (r == SaveReadResult::NotOpened) {
        // Says nothing of the file, which is read again later: told once.
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "save: %s cannot be opened (out of file handles); read again later\n",
                         Utf8(JoinPath(kSaveFolder, name.c_str())).c_str());
        told = true;
    } else if (r != SaveReadResult::Absent) {
        static std::set<std::u16string> named;
        if (named.insert(name).second)
            std::fprintf(stderr, "save: %s %s; shown as damaged\n", Utf8(JoinPath(kSaveFolder, name.c_str())).c_str(),
                         r == SaveReadResult::Damaged ? "is damaged (cut short, too long or a wrong digest)"
                                                      : "cannot be read");
    }
    dest.ResetPlayer();
    dest.isEmpty = 1;
    return r;
}

void SystemSave::ClearSystemSave() {
    isEmpty = 0;
    std::memset(roster, 0, sizeof roster);
    std::memset(achievements, 0, sizeof achievements);
    std::memset(bytes350, 0, sizeof bytes350);
    std::memset(memoRead, 0, sizeof memoRead);
    std::memset(eventSeen, 0, sizeof eventSeen);
    std::memset(options, 0, sizeof options);
    std::memset(switches, 0, sizeof switches);
    std::memset(enemyViewed, 0, sizeof enemyViewed);
    std::memset(materialViewed, 0, sizeof materialViewed);
}

void SystemSave::SetSystemDefaults() {
    for (int i = 77; i <= 80; ++i) options[i] = 60;
    for (int i : {76, 56, 55, 57, 15, 18}) options[i] = 0;
    options[kOptionLanguage] = 1;
    options[33] = 50;
    options[17] = 1;
    options[26] = 2;
    options[32] = 3;
    options[27] = 6;
    options[28] = 7;
    options[100] = 3;
    for (int i : {3, 8, 4, 12, 13}) switches[i] = 0;
    SetSystemDefaults2();
}

void SystemSave::SetSystemDefaults2() {
    static constexpr std::int32_t kKeys[17] = {3, 1, 1, 0, 0, 5, 4, 1, 1, 4, 2, 6, 6, 0, 0, 0, 4};
    for (int i = 0; i < 17; ++i) options[58 + i] = kKeys[i];
}

bool SystemSave::SaveSystem() const {
    FolderTurn turn;
    if (!StartSave(turn) || !KeepSystemFileAside()) return false;
    return WriteSaveFileSeen(kSaveFolder, kSystemFile, this, sizeof *this, SaveFileTag, &g_systemSeen);
}

bool SystemSave::DefaultOptionsOutOfRange() {
    static constexpr struct {
        int option, low, high;
    } kRanged[] = {
        {kOptionLanguage, 0, 3},
        {kOptionVolumeBgm, 0, 100}, {kOptionVolumeMe, 0, 100},
        {kOptionVolumeSe, 0, 100}, {kOptionVolumeVoice, 0, 100},
        // The pad buttons: one of the eight buttons each.
        {17, 0, 7}, {18, 0, 7}, {26, 0, 7}, {27, 0, 7}, {28, 0, 7}, {32, 0, 7},
        {kOptionBattleSpeed, 0, 2}, {kOptionBattleAuto, 0, 2},
    };
    const auto defaults = std::make_unique<SystemSave>();
    defaults->ClearSystemSave();
    defaults->SetSystemDefaults();
    bool changed = false;
    for (const auto& r : kRanged) {
        std::int32_t& v = options[r.option];
        if (v >= r.low && v <= r.high) continue;
        std::fprintf(stderr, "save: option %d of the system save reads %d, outside %d..%d; set to %d\n",
                     r.option, static_cast<int>(v), r.low, r.high, static_cast<int>(defaults->options[r.option]));
        v = defaults->options[r.option];
        changed = true;
    }
    return changed;
}

bool SystemSave::LoadSystem() {
    const SaveReadResult r =
        ReadSaveFileSeen(this, kSaveFolder, kSystemFile, sizeof *this, SaveFileTag, &g_systemSeen);
    g_systemKnown = true;
    // Cross-game progress lives here: a damaged file is never overwritten
    // unseen. It goes aside at the first save that has the folder: the one
    // below, or a later one while another process keeps the folder.
    g_systemDamagedInPlace = r == SaveReadResult::Damaged || r == SaveReadResult::Unreadable;
    g_systemAsideErr = 0;
    if (r == SaveReadResult::Ok) {
        if (DefaultOptionsOutOfRange()) SaveSystem();
        return true;
    }
    bool keepOld = false;
    if (r == SaveReadResult::NotOpened) {
        // Not read, so not damaged: writing this copy's defaults over it
        // would lose the progress it holds.
        RefuseSaving(Utf8(JoinPath(kSaveFolder, kSystemFile)) + " cannot be opened (out of file handles)");
        keepOld = true;
    }
    ClearSystemSave();
    SetSystemDefaults();
    if (!keepOld) SaveSystem();
    return false;
}

void PlayerCache::ClearPlayerCacheTail() {
    std::memset(met, 0, sizeof met);
    tail = 0;
}

// ---- ManagerFile ----

ManagerFile::ManagerFile() {
    std::memset(&playerCache, 0, sizeof playerCache);
    playerCache.ClearPlayerCacheTail();
    std::memset(&systemSave, 0, sizeof systemSave);
    systemSave.ClearSystemSave();
    player.InitPlayer();
    spareChara.InitCharacter();
}

bool ManagerFile::WriteSaveFile(const char16_t* folder, const char16_t* name, const void* data,
                                std::uint32_t size, const char16_t* tag) {
    return WriteSaveFileSeen(folder, name, data, size, tag, nullptr);
}

SaveReadResult ManagerFile::ReadSaveFileDetailed(void* dest, const char16_t* folder,
                                                 const char16_t* name, std::uint32_t size,
                                                 const char16_t* tag) {
    return ReadSaveFileSeen(dest, folder, name, size, tag, nullptr);
}

bool ManagerFile::ReadSaveFile(void* dest, const char16_t* folder, const char16_t* name,
                               std::uint32_t size, const char16_t* tag) {
    return ReadSaveFileDetailed(dest, folder, name, size, tag) == SaveReadResult::Ok;
}

bool ManagerFile::HoldSaveFolder() {
    if (g_folderLock >= 0) {
        FolderTurn turn;
        return StartSave(turn);
    }
    // A copy's start: it has read nothing of the folder yet.
    if (!g_folderPending && !g_folderRefused) g_systemKnown = false;
    g_folderRefused = false;
    return TakeFolderLock("taken at this copy's next save");
}

void ManagerFile::ReleaseSaveFolder() {
    if (g_folderLock >= 0) ::close(g_folderLock);
    g_folderLock = -1;
    g_folderRefused = false;
    g_folderPending = false;
    g_systemDamagedInPlace = false;
    g_systemAsideErr = 0;
    g_systemKnown = false;
    if (g_turnFd >= 0) ::close(g_turnFd);
    g_turnFd = -1;
    g_turnDepth = 0;
}

bool ManagerFile::SaveSlotAndLatest(int slot) {
    FolderTurn turn;
    if (!StartSave(turn) || !player.SaveSlot(slot)) return false;
    if (slot == 0) return true;
    if (g_saveStep != nullptr) g_saveStep(slot);
    return player.SaveSlot(0);
}

void ManagerFile::SetSaveStepForTest(void (*step)(int slot)) { g_saveStep = step; }

bool ManagerFile::AutoSave() {
    // One turn on the folder from the check to the last write: no copy
    // takes the folder between the rotation and the save it makes room for.
    FolderTurn turn;
    if (!StartSave(turn)) return false;
    bool rotated = true;
    for (int n = kAutoSaveLast - 1; n >= kAutoSaveFirst && rotated; --n) {
        const std::u16string from = JoinPath(kSaveFolder, SlotName(n).c_str());
        const std::u16string to = JoinPath(kSaveFolder, SlotName(n + 1).c_str());
        rotated = RemoveIfPresent(to) && RenameIfPresent(from, to);
        if (g_saveStep != nullptr) g_saveStep(n + 1);
    }
    bool ok = player.SaveSlot(0);
    if (rotated) {
        ok = player.SaveSlot(kAutoSaveFirst) && ok;
    } else {
        std::fprintf(stderr, "save: autosave history not rotated; slot %d kept\n", kAutoSaveFirst);
        ok = false;
    }
    systemSave.savedOnce() = 1;
    ok = systemSave.SaveSystem() && ok;
    return ok;
}

void ManagerFile::CountPlayFrame() {
    for (std::int32_t* counter : {&player.counters[Player::kPlayFrames],
                                  &systemSave.options[SystemSave::kOptionTotalPlayTime],
                                  &systemSave.options[SystemSave::kOptionPlayTimeShown]}) {
        if (*counter < std::numeric_limits<std::int32_t>::max()) ++*counter;
    }
}

void ManagerFile::LogSaveCapacity() {
    char line[200];
    std::fputs("容量チェック-ManagerFile \n", stderr);
    std::snprintf(line, sizeof line, "Player\t%d\t%d\n", static_cast<int>(sizeof(Player)),
                  static_cast<int>(sizeof(Player)));
    std::fputs(line, stderr);
    std::snprintf(line, sizeof line, "PlayerCache\t%d\t%d\n", static_cast<int>(sizeof(PlayerCache)),
                  static_cast<int>(sizeof(PlayerCache)));
    std::fputs(line, stderr);
}
