#include "files/game_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <vector>

namespace GamePath {

namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A folder's names as listed once, with the folder's identity and change
// times then. Every archive probe that misses lists a folder, so listings
// are kept; one is used only while the folder's times are unchanged.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    std::vector<std::string> names;
};

// A listing is kept only when the folder's times lie this far before it was
// made: a later change then always gets a different time, even on a file
// system that stores whole or even seconds.
constexpr std::time_t kSettledSeconds = 2;
constexpr std::size_t kMaxListings = 64;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The case-insensitive match that sorts first by bytes. Empty when none.
template <class Names>
std::string FirstMatch(const Names& names, const std::string& name) {
    std::string best;
    bool found = false;
    for (std::string_view entry : names) {
        if (!EqualsIgnoreCase(entry, name)) continue;
        if (!found || entry < best) {
            best.assign(entry);
            found = true;
        }
    }
    return best;
}

// The name in folder `dir` that matches `name`: an exact match first, else
// the case-insensitive match that sorts first by bytes. Empty when none.
std::string FindComponent(const std::string& dir, const std::string& name) {
    static std::mutex lock;
    static std::vector<Listing> listings;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st;
    const bool folder = ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (folder) {
        std::lock_guard<std::mutex> hold(lock);
        for (const Listing& l : listings) {
            if (l.device != st.st_dev || l.inode != st.st_ino || !SameTime(l.modified, st.st_mtim) ||
                !SameTime(l.changed, st.st_ctim))
                continue;
            if (std::find(l.names.begin(), l.names.end(), name) != l.names.end()) return name;
            return FirstMatch(l.names, name);
        }
    }
    if (Exists(dir == "." ? name : dir + "/" + name)) return name;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return {};
    Listing listing;
    while (const dirent* e = ::readdir(d)) listing.names.emplace_back(e->d_name);
    ::closedir(d);
    std::string best = FirstMatch(listing.names, name);
    if (folder && st.st_mtim.tv_sec + kSettledSeconds <= now.tv_sec &&
        st.st_ctim.tv_sec + kSettledSeconds <= now.tv_sec) {
        listing.device = st.st_dev;
        listing.inode = st.st_ino;
        listing.modified = st.st_mtim;
        listing.changed = st.st_ctim;
        std::lock_guard<std::mutex> hold(lock);
        std::erase_if(listings, [&](const Listing& l) { return l.device == st.st_dev && l.inode == st.st_ino; });
        if (listings.size() >= kMaxListings) listings.erase(listings.begin());
        listings.push_back(std::move(listing));
    }
    return best;
}

// Splits into components, applying "." and ".." lexically. False when the
// path is absolute, climbs above the game folder, or is not valid text.
bool Split(std::u16string_view gamePath, std::vector<std::string>& parts) {
    if (!gamePath.empty() && (gamePath[0] == u'\\' || gamePath[0] == u'/')) return false;
    // A drive letter ("C:") names another root.
    if (gamePath.size() >= 2 && gamePath[1] == u':') return false;
    std::string utf8;
    if (!ToUtf8(gamePath, utf8)) return false;
    if (utf8.size() > kMaxPathBytes) return false;
    std::size_t start = 0;
    while (start <= utf8.size()) {
        std::size_t end = utf8.find_first_of("\\/", start);
        if (end == std::string::npos) end = utf8.size();
        std::string part = utf8.substr(start, end - start);
        start = end + 1;
        if (part.find('\0') != std::string::npos) return false;
        if (part.size() > kMaxComponentBytes) return false;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    return true;
}

// The components joined as written, when there are at least two (a single
// name is matched in its folder's listing at once).
bool JoinAsWritten(const std::vector<std::string>& parts, std::string& out) {
    if (parts.size() < 2) return false;
    out = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) out += "/" + parts[i];
    return out.size() <= kMaxPathBytes;
}

Result Resolve(std::u16string_view gamePath, std::string& out, bool forWriting, bool lookAsWritten) {
    std::vector<std::string> parts;
    if (!Split(gamePath, parts)) return Result::Refused;
    // A path whose every component is there as written resolves to itself:
    // one look for it whole rather than one per folder.
    std::string exact;
    if (lookAsWritten && JoinAsWritten(parts, exact) && Exists(exact)) {
        out = std::move(exact);
        return Result::Found;
    }
    std::string path = ".";
    bool missing = false;
    for (const std::string& part : parts) {
        std::string name;
        if (!missing) name = FindComponent(path, part);
        if (name.empty()) {
            if (!forWriting) return Result::Missing;
            missing = true;
            name = part;
        }
        path = path == "." ? name : path + "/" + name;
        if (path.size() > kMaxPathBytes) return Result::Refused;
    }
    out = std::move(path);
    return Result::Found;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

Result ForReading(std::u16string_view gamePath, std::string& out) {
    return Resolve(gamePath, out, false, true);
}

Result AsWritten(std::u16string_view gamePath, std::string& out) {
    std::vector<std::string> parts;
    if (!Split(gamePath, parts)) return Result::Refused;
    return JoinAsWritten(parts, out) ? Result::Found : Result::Missing;
}

Result ForReadingByName(std::u16string_view gamePath, std::string& out) {
    return Resolve(gamePath, out, false, false);
}

Result ForWriting(std::u16string_view gamePath, std::string& out) {
    return Resolve(gamePath, out, true, true);
}

bool ToUtf8(std::u16string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

std::u16string ToUtf16(std::string_view in) {
    std::u16string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        int len = 0;
        char32_t c = 0, min = 0;
        if (b < 0x80) { len = 1; c = b; }
        else if (b >= 0xC2 && b <= 0xDF) { len = 2; c = b & 0x1F; min = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { len = 3; c = b & 0x0F; min = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { len = 4; c = b & 0x07; min = 0x10000; }
        int got = 1;
        while (len > 1 && got < len && i + got < in.size() &&
               (static_cast<unsigned char>(in[i + got]) & 0xC0) == 0x80) {
            c = (c << 6) | (static_cast<unsigned char>(in[i + got]) & 0x3F);
            ++got;
        }
        if (len == 0 || got < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            i += got;
            continue;
        }
        i += len;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace GamePath
