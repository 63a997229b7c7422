// The file reader the kit's loaders get their bytes from: the game's own
// (its archives) when it set one, else plain files.
#include "kit/kit.h"
#include "kit/kit_internal.h"

#include <fstream>
#include <new>

namespace kit {
namespace {

KitFileReader& Reader() {
    static KitFileReader reader;
    return reader;
}

thread_local bool readingAhead = false;
// The last read of this thread was refused a file handle.
thread_local bool readWantedHandles = false;

int ReadPlainFile(const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t most) {
    std::string p = Utf16ToUtf8(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    if (!in) return 0;
    const std::streamoff size = in.tellg();
    if (size < 0) return 0;
    if (static_cast<std::uint64_t>(size) > most) return KitFileTooLarge;
    in.seekg(0);
    out.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), size);
    return in.gcount() == size ? 1 : 0;
}

} // namespace

void BeginFileLoad() { readWantedHandles = false; }

} // namespace kit

using namespace kit;

void KitSetFileReader(KitFileReader reader) { Reader() = std::move(reader); }

bool KitReadFileBytes(const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t most,
                      KitFileFault* fault) {
    out.clear();
    if (fault) *fault = KitFileFault::Missing;
    if (!path) return false;
    int r;
    // A file within its kind's bound may still be more than memory holds:
    // the loader says so, and the game goes on.
    try {
        r = Reader() ? Reader()(path, out, most) : ReadPlainFile(path, out, most);
    } catch (const std::bad_alloc&) {
        out = {};
        readWantedHandles = false;
        if (fault) *fault = KitFileFault::OutOfMemory;
        return false;
    }
    if (r != 1) out = {};
    readWantedHandles = r == KitFileNoHandles;
    if (fault) {
        *fault = r == 1                  ? KitFileFault::None
                 : r == KitFileRefused   ? KitFileFault::Refused
                 : r == KitFileTooLarge  ? KitFileFault::Unreadable
                 : r == KitFileNoHandles ? KitFileFault::NoHandles
                                         : KitFileFault::Missing;
    }
    return r == 1;
}

bool KitReadFileBytesAhead(const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t most) {
    readingAhead = true;
    const bool read = KitReadFileBytes(path, out, most);
    readingAhead = false;
    return read;
}

bool KitReadingAhead() { return readingAhead; }

bool KitLoadWantedHandles() { return readWantedHandles; }
