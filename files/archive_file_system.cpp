/*
 * Supplies a stream-function set that serves a path from inside an archive or from the plain-file
 * set. An archive is used when one of the path's folder components, with the archive extension
 * added, names an archive file that opens; otherwise the plain set serves the path. All tables
 * live in one State behind a recursive mutex: archive slots with reference counts, file records
 * reached through tagged handles, and a cache of the archive found last. ResolvePath takes one
 * reference on the archive it returns, and each caller hands it back with ReleaseArchive. An
 * archive without references stays open until Sweep closes it, which happens when the table is
 * full and at Initialize and Terminate.
 */
#include "files/archive_file_system.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "files/archive.h"
#include "files/archive_file.h"
#include "files/game_path.h"
#include "files/plain_stream.h"

namespace ArchiveFileSystem {

namespace {

// A file handle is the tag ORed with its slot, so slot 5 becomes 0xF0000005; Record accepts only
// values whose upper bits equal the tag.
constexpr std::intptr_t kHandleTag = 0xF0000000;
constexpr std::intptr_t kSlotMask = 0x0FFFFFFF;

struct ArchiveSlot {
    int references = 0;
    std::unique_ptr<ArchiveRecord> archive;
    // Keys start with the game folder, so the same relative path under another current directory
    // gives a different key.
    std::u16string key;   // the full path, folder part upper-cased
};

struct FileRecord {
    bool inArchive = false;
    StreamHandle plain = 0;
    int archiveSlot = -1;
    ArchiveFile file;
};

struct FindRecord {
    bool inArchive = false;
    int archiveSlot = -1;
    Archive::Search* search = nullptr;
    FindHandle plain = -1;
};

struct State {
    std::recursive_mutex lock;
    const StreamFunctions* plainSet = nullptr;
    std::vector<ArchiveSlot> archives = std::vector<ArchiveSlot>(kMaxArchives);
    int liveArchives = 0;
    std::vector<std::unique_ptr<FileRecord>> files = std::vector<std::unique_ptr<FileRecord>>(kMaxFiles);
    int openFiles = 0;
    // The archive found last: its key, the length of its folder part, its slot.
    std::u16string cachedKey;
    std::size_t cachedFolderLength = 0;
    std::u16string cachedDiskPath;
    int cachedSlot = -1;
    bool initialized = false;
};

State& S() {
    static State state;
    return state;
}

const StreamFunctions& Plain() {
    State& s = S();
    // Falls back to the default plain set until SetPlainSet installs another one.
    return s.plainSet ? *s.plainSet : *FileLayer::PlainStreamFunctions();
}

// Only a to z change; every other unit, including non-ASCII letters, is kept as is.
char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// The game folder as the start of every key, so that a change of the
// current directory never lets an archive of another folder answer.
std::u16string GameFolder() {
    char buffer[4096];
    // When the directory cannot be read, every key starts with "?/" instead.
    if (::getcwd(buffer, sizeof buffer) == nullptr) return u"?";
    return GamePath::ToUtf16(buffer);
}

FileRecord* Record(StreamHandle h) {
    if ((h & ~kSlotMask) != kHandleTag) return nullptr;
    const auto slot = static_cast<std::size_t>(h & kSlotMask);
    if (slot >= static_cast<std::size_t>(kMaxFiles)) return nullptr;
    return S().files[slot].get();
}

void Log(const char* text) { std::fputs(text, stderr); }

// Adds a reference to the archive of this key, opening it when it is not in
// the table. -1 when it cannot be opened or the table is full; an archive
// file there but unreadable is kept in refused, when given and still empty.
int OpenArchive(int hint, const std::u16string& key, const std::u16string& diskPath, RefusedArchive* refused) {
    State& s = S();
    // The hint is taken only when its slot still holds an archive with the same key, because the
    // slot may have been swept and reused since the hint was cached.
    if (hint >= 0 && hint < kMaxArchives && s.archives[hint].archive && s.archives[hint].key == key) {
        ++s.archives[hint].references;
        return hint;
    }
    // Up to the last live archive; the new one takes the last gap passed.
    int empty = -1;
    // The scan stops once it has met liveArchives live slots, so gaps after the last live archive
    // are not visited here; the loop below finds one if needed.
    for (int i = 0, met = 0; i < kMaxArchives && met < s.liveArchives; ++i) {
        ArchiveSlot& a = s.archives[i];
        if (!a.archive) {
            empty = i;
            continue;
        }
        ++met;
        if (a.key == key) {
            ++a.references;
            return i;
        }
    }
    if (s.liveArchives >= kMaxArchives) {
        Sweep();
        // Sweep frees only archives without references, so a full table of referenced archives
        // refuses the new one.
        if (s.liveArchives >= kMaxArchives) return -1;
    }
    for (int i = 0; i < kMaxArchives && empty < 0; ++i)
        if (!s.archives[i].archive) empty = i;
    if (empty < 0) return -1;
    auto archive = std::make_unique<ArchiveRecord>();
    if (const int r = Archive::OpenFromFile(*archive, Plain(), diskPath.c_str(), FileLayer::ArchiveKeyString());
        r != 0) {
        // Only the first refusal is recorded, and a missing file is not a refusal, so a later
        // folder that simply has no archive cannot overwrite it.
        if (r != Archive::kNoFile && refused != nullptr && refused->path.empty()) {
            refused->path = diskPath;
            refused->cutShort = r == Archive::kCutShort;
        }
        return -1;
    }
    ArchiveSlot& a = s.archives[empty];
    a.archive = std::move(archive);
    a.key = key;
    a.references = 1;
    ++s.liveArchives;
    return empty;
}

// ---- The set's operations ----

StreamHandle Open(const char16_t* path, int readCache, int /*reserved*/, int asyncFlag) {
    if (path == nullptr) return 0;
    State& s = S();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    if (s.openFiles >= kMaxFiles) {
        Log("同時に開けるファイルの数が限界を超えました\n");
        return 0;
    }
    // openFiles below kMaxFiles guarantees an empty slot, so this loop stops inside the table.
    int slot = 0;
    while (s.files[slot]) ++slot;
    auto rec = std::make_unique<FileRecord>();

    int archiveSlot = -1;
    std::string inner;
    if (ResolvePath(path, &archiveSlot, &inner) == 0) {
        if (rec->file.Open(*s.archives[archiveSlot].archive, inner.c_str()) == 0) {
            rec->inArchive = true;
            rec->archiveSlot = archiveSlot;
        } else {
            // The reference ResolvePath took is returned, and the path is retried as a plain file.
            ReleaseArchive(archiveSlot);
        }
    }
    if (!rec->inArchive) {
        rec->plain = Plain().open(path, readCache, 1, asyncFlag);
        if (rec->plain == 0) return 0;
    }
    s.files[slot] = std::move(rec);
    ++s.openFiles;
    // The returned handle is never 0, which is the value this set returns for failure.
    return kHandleTag | slot;
}

int Close(StreamHandle h) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    FileRecord* f = Record(h);
    if (f == nullptr) return -1;
    if (f->inArchive) {
        ReleaseArchive(f->archiveSlot);
        f->file.Close();
    } else {
        Plain().close(f->plain);
    }
    s.files[static_cast<std::size_t>(h & kSlotMask)].reset();
    --s.openFiles;
    return 0;
}

std::int64_t Tell(StreamHandle h) {
    FileRecord* f = Record(h);
    if (f == nullptr) return -1;
    return f->inArchive ? static_cast<std::int64_t>(f->file.Tell()) : Plain().tell(f->plain);
}

int Seek(StreamHandle h, std::int64_t offset, int origin) {
    FileRecord* f = Record(h);
    if (f == nullptr) return -1;
    return f->inArchive ? f->file.Seek(offset, origin) : Plain().seek(f->plain, offset, origin);
}

std::size_t Read(void* buffer, std::size_t elementSize, std::size_t count, StreamHandle h) {
    FileRecord* f = Record(h);
    if (f == nullptr || elementSize == 0) return 0;
    if (!f->inArchive) return Plain().read(buffer, elementSize, count, f->plain);
    // The file hands over every byte asked for up to its end (a trailing part
    // of an element too, as fread does); the count is of whole elements.
    std::size_t bytes;
    // An overflowing product saturates, and ArchiveFile::Read caps it at the bytes left. Example:
    // with elementSize 4 and 10 bytes left, 10 bytes are copied and 2 elements are reported.
    if (__builtin_mul_overflow(elementSize, count, &bytes)) bytes = SIZE_MAX;
    return f->file.Read(buffer, bytes) / elementSize;
}

int Eof(StreamHandle h) {
    FileRecord* f = Record(h);
    if (f == nullptr) return -1;
    return f->inArchive ? f->file.AtEof() : Plain().eof(f->plain);
}

int Idle(StreamHandle h) {
    FileRecord* f = Record(h);
    if (f == nullptr) return -1;
    return f->inArchive ? f->file.Poll() : Plain().idle(f->plain);
}

int ChangeDir(const char16_t* path) { return Plain().changeDir(path); }
int GetDir(char16_t* buffer) { return Plain().getDir(buffer); }
int GetDirSized(char16_t* buffer, std::size_t capacityBytes) {
    return Plain().getDirSized(buffer, capacityBytes);
}

FindHandle FindFirst(const char16_t* pattern, StreamFindRecord* out) {
    if (pattern == nullptr || out == nullptr) return -1;
    auto rec = std::make_unique<FindRecord>();
    int slot = -1;
    std::string inner;
    {
        // The lock covers only the archive lookup; a plain search runs outside it.
        std::lock_guard<std::recursive_mutex> hold(S().lock);
        if (ResolvePath(pattern, &slot, &inner) == 0) {
            rec->inArchive = true;
            rec->archiveSlot = slot;
            rec->search = Archive::FindFirst(*S().archives[slot].archive, inner.c_str(), out);
            if (rec->search == nullptr) {
                ReleaseArchive(slot);
                return -1;
            }
        }
    }
    if (!rec->inArchive) {
        rec->plain = Plain().findFirst(pattern, out);
        if (rec->plain == -1) return -1;
    }
    // The find handle is the record's address, owned by the caller until FindClose deletes it.
    return reinterpret_cast<FindHandle>(rec.release());
}

int FindNext(FindHandle h, StreamFindRecord* out) {
    if (h == -1 || h == 0) return -1;
    auto* rec = reinterpret_cast<FindRecord*>(h);
    return rec->inArchive ? Archive::FindNext(rec->search, out) : Plain().findNext(rec->plain, out);
}

int FindClose(FindHandle h) {
    if (h == -1 || h == 0) return -1;
    auto* rec = reinterpret_cast<FindRecord*>(h);
    if (rec->inArchive) {
        Archive::FindClose(rec->search);
        std::lock_guard<std::recursive_mutex> hold(S().lock);
        ReleaseArchive(rec->archiveSlot);
    } else {
        Plain().findClose(rec->plain);
    }
    delete rec;
    return 0;
}

constexpr StreamFunctions kSet = {
    Open, Close, Tell, Seek, Read, Eof, Idle, ChangeDir, GetDir, GetDirSized,
    FindFirst, FindNext, FindClose,
};

// Takes its place as the default set as soon as the program starts.
const bool kRegistered = (FileLayer::SetArchiveStreamFunctions(&kSet), true);

}  // namespace

const StreamFunctions& Set() {
    (void)kRegistered;
    return kSet;
}

void SetPlainSet(const StreamFunctions* set) { S().plainSet = set; }

std::size_t Peek(StreamHandle h, const unsigned char** bytes) {
    FileRecord* f = Record(h);
    if (f == nullptr || bytes == nullptr) return 0;
    if (f->inArchive) return f->file.Peek(bytes);
    // A replaced plain set serves its own streams: nothing to look into.
    return &Plain() == &PlainStream::Set() ? PlainStream::Peek(f->plain, bytes) : 0;
}

int ResolvePath(const char16_t* path, int* slot, std::string* inner, RefusedArchive* refused) {
    if (path == nullptr) return -1;
    State& s = S();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    std::u16string full;
    if (!FileLayer::MakeFullPath(path, full)) return -1;
    const std::u16string folder = GameFolder();
    // Example: with the game folder /g and the full path Data\Map\a.txt, the key becomes
    // /g/DATA\MAP\A.TXT and base points at its D.
    std::u16string key = folder + u'/';
    const std::size_t base = key.size();
    for (char16_t c : full) key.push_back(UpperAscii(c));

    int found = -1;
    std::size_t innerStart = 0;
    const std::size_t cached = s.cachedFolderLength;
    // A cache hit needs the key to share the cached folder part and to continue with a backslash,
    // so DATA2\x does not match a cached DATA.
    if (cached != 0 && key.size() > cached && key.compare(0, cached, s.cachedKey, 0, cached) == 0 &&
        key[cached] == u'\\') {
        found = OpenArchive(s.cachedSlot, s.cachedKey, s.cachedDiskPath, refused);
        if (found < 0) return -1;
        // The inner name starts after the backslash that follows the folder part.
        innerStart = cached + 1;
    } else {
        const std::u16string extension = FileLayer::ArchiveExtension();
        std::size_t p = base;
        while (true) {
            std::size_t end = p;
            while (end < key.size() && key[end] != u'\\') ++end;
            // The last component is the file's own name, never an archive.
            if (end == key.size()) return -1;
            // The disk path keeps the caller's case and the extension as given, while the key
            // below is upper-cased.
            std::u16string diskPath = full.substr(0, end - base) + u'.' + extension;
            if (diskPath.size() > kMaxArchivePathUnits) return -1;
            std::u16string candidate = key.substr(0, end) + u'.';
            for (char16_t c : extension) candidate.push_back(UpperAscii(c));
            found = OpenArchive(-1, candidate, diskPath, refused);
            if (found >= 0) {
                s.cachedKey = candidate;
                s.cachedFolderLength = end;
                s.cachedDiskPath = diskPath;
                s.cachedSlot = found;
                innerStart = end + 1;
                break;
            }
            p = end + 1;
        }
    }

    if (inner) {
        const ArchiveRecord& archive = *s.archives[found].archive;
        // The inner name comes from the upper-cased key, so it reaches the archive upper-cased as
        // well as converted to its code page.
        if (!Archive::ToArchiveText(archive.codePage, std::u16string_view(key).substr(innerStart), *inner) ||
            inner->size() > kMaxInnerNameBytes) {
            // Failing here must give back the reference taken above, since callers release only on
            // success.
            ReleaseArchive(found);
            return -1;
        }
    }
    if (slot) *slot = found;
    return 0;
}

bool EntryDamaged(const char16_t* path) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    int slot = -1;
    std::string inner;
    // False covers both a path no archive resolves and an entry the archive lacks; true means only
    // that the entry exists but ArchiveFile::Open refuses it.
    if (ResolvePath(path, &slot, &inner) != 0) return false;
    ArchiveRecord& archive = *s.archives[slot].archive;
    ArchiveFileEntry entry;
    bool damaged = false;
    if (Archive::FindEntry(archive, inner.c_str(), &entry)) {
        ArchiveFile file;
        damaged = file.Open(archive, inner.c_str()) != 0;
        file.Close();
    }
    ReleaseArchive(slot);
    return damaged;
}

bool ArchiveRefused(const char16_t* path, RefusedArchive* out) {
    std::lock_guard<std::recursive_mutex> hold(S().lock);
    int slot = -1;
    RefusedArchive refused;
    if (ResolvePath(path, &slot, nullptr, &refused) == 0) {
        ReleaseArchive(slot);
        return false;
    }
    // No refusal recorded means that no component named an archive file that was there but
    // unreadable, so this is not reported as a refused archive.
    if (refused.path.empty()) return false;
    if (out != nullptr) *out = std::move(refused);
    return true;
}

void ReleaseArchive(int slot) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    if (slot < 0 || slot >= kMaxArchives) return;
    // Count never goes below zero, and reaching zero does not close the archive; Sweep does that.
    if (s.archives[slot].references > 0) --s.archives[slot].references;
}

void Sweep() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    for (ArchiveSlot& a : s.archives) {
        if (!a.archive || a.references > 0) continue;
        Archive::Close(*a.archive);
        a.archive.reset();
        a.key.clear();
        // The cached slot number may now name an empty slot, which the hint check in OpenArchive
        // rejects.
        --s.liveArchives;
    }
}

int Initialize() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    // Initializing twice fails with -1, as Terminate does when the set is not initialized.
    if (s.initialized) return -1;
    s.initialized = true;
    Sweep();
    return 0;
}

int Terminate() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    if (!s.initialized) return -1;
    Sweep();
    s.initialized = false;
    return 0;
}

int OpenArchiveCount() {
    std::lock_guard<std::recursive_mutex> hold(S().lock);
    return S().liveArchives;
}

int OpenFileCount() {
    std::lock_guard<std::recursive_mutex> hold(S().lock);
    return S().openFiles;
}

}  // namespace ArchiveFileSystem

namespace FileLayer {

bool MakeFullPath(std::u16string_view path, std::u16string& out) {
    out.clear();
    // Absolute paths, with a leading separator or a drive letter, are refused, so the result is
    // always relative to the game folder.
    if (path.empty() || path[0] == u'\\' || path[0] == u'/') return false;
    if (path.size() >= 2 && path[1] == u':') return false;
    std::vector<std::size_t> starts;   // where each component of out begins
    std::size_t p = 0;
    // The loop runs to size() inclusive so that the last component, which has no separator after
    // it, is also taken.
    while (p <= path.size()) {
        std::size_t end = p;
        while (end < path.size() && path[end] != u'\\' && path[end] != u'/') ++end;
        std::u16string_view part = path.substr(p, end - p);
        p = end + 1;
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
            if (starts.empty()) return false;   // above the game folder
            // Cutting one unit before the component's start also drops its separator. Example:
            // a/./b/../c builds a\b, the .. cuts it back to a, and c then gives a\c.
            out.resize(starts.back() == 0 ? 0 : starts.back() - 1);
            starts.pop_back();
            continue;
        }
        if (!out.empty()) out.push_back(u'\\');
        starts.push_back(out.size());
        out.append(part);
        if (out.size() > ArchiveFileSystem::kMaxFullPathUnits) return false;
    }
    return !out.empty();
}

}  // namespace FileLayer
