// The file reader the kit's loaders get their bytes from: the game's own
// (its archives) when it set one, else plain files.
#include "kit/kit.h"
#include "kit/kit_internal.h"

#include <fstream>
#include <iterator>

namespace kit {
namespace {

KitFileReader& Reader() {
    static KitFileReader reader;
    return reader;
}

bool ReadPlainFile(const char16_t* path, std::vector<std::uint8_t>& out) {
    std::string p = Utf16ToUtf8(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace
} // namespace kit

using namespace kit;

void KitSetFileReader(KitFileReader reader) { Reader() = std::move(reader); }

bool KitReadFileBytes(const char16_t* path, std::vector<std::uint8_t>& out, bool* refused) {
    out.clear();
    if (refused) *refused = false;
    if (!path) return false;
    if (!Reader()) return ReadPlainFile(path, out);
    const int r = Reader()(path, out);
    if (refused) *refused = r == KitFileRefused;
    return r == 1;
}
