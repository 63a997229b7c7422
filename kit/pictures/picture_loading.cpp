// Picture files loaded as pictures, whole or cut in parts, and pictures
// decoded ahead on another thread.
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "kit/kit_internal.h"
#include "kit/core/fresh_memory.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <set>

namespace kit {
namespace {

// Pictures decoded ahead, by path; an empty picture failed to decode.
struct Decoded {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
};

struct Ahead {
    std::mutex lock;
    std::map<std::u16string, Decoded> pictures;
};

Ahead& DecodedAhead() {
    static Ahead ahead;
    return ahead;
}

bool TakeDecodedAhead(const char16_t* path, int* w, int* h, std::vector<std::uint32_t>& pixels) {
    Ahead& ahead = DecodedAhead();
    std::lock_guard<std::mutex> hold(ahead.lock);
    const auto it = ahead.pictures.find(path);
    if (it == ahead.pictures.end() || it->second.pixels.empty()) return false;
    *w = it->second.w;
    *h = it->second.h;
    pixels = std::move(it->second.pixels);
    ahead.pictures.erase(it);
    return true;
}

// A picture decoded; false, not an abort, when its pixels cannot be had.
bool DecodeWithin(const std::vector<std::uint8_t>& bytes, int* w, int* h, std::vector<std::uint32_t>& pixels) {
    try {
        return DecodePicture(bytes, w, h, pixels);
    } catch (const std::bad_alloc&) {
        pixels = {};
        return false;
    }
}

// The bytes of a picture file decoded (or taken from those decoded ahead);
// a file missing or unreadable is named once.
bool ReadPicture(const char16_t* path, int* w, int* h, std::vector<std::uint32_t>& pixels) {
    if (TakeDecodedAhead(path, w, h, pixels)) return true;
    std::vector<std::uint8_t> bytes;
    // Each file is named once: the game asks again for what it lacks.
    static std::set<std::u16string> reported;
    bool refused = false;
    if (!KitReadFileBytes(path, bytes, &refused)) {
        if (reported.insert(path).second)
            std::fprintf(stderr, refused ? "kit: picture refused (outside the game folder): %s\n"
                                         : "kit: picture not found: %s\n",
                         Utf16ToUtf8(path).c_str());
        return false;
    }
    if (!DecodeWithin(bytes, w, h, pixels)) {
        if (reported.insert(path).second)
            std::fprintf(stderr, "kit: picture unreadable (damaged, too large or not PNG/JPEG): %s\n",
                         Utf16ToUtf8(path).c_str());
        return false;
    }
    return true;
}

} // namespace
} // namespace kit

using namespace kit;

KitImageHandle KitLoadImageFile(const char16_t* path, int) {
    if (!IsStarted() || !path) return -1;
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    if (!ReadPicture(path, &w, &h, pixels)) return -1;
    return CreateImageFromPixels(w, h, std::move(pixels));
}

int KitLoadImageParts(const char16_t* path, const KitImagePart* parts, int count, KitImageHandle* out) {
    for (int i = 0; i < count; ++i) out[i] = -1;
    if (!IsStarted() || !path) return 0;
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    if (!ReadPicture(path, &w, &h, pixels)) return 0;
    for (int i = 0; i < count; ++i) {
        const KitImagePart& p = parts[i];
        if (p.w <= 0 || p.h <= 0 || p.x < 0 || p.y < 0 || p.x > w - p.w || p.y > h - p.h) continue;
        // The last part, when it is the whole picture, takes the decoded pixels as they are.
        if (i == count - 1 && p.x == 0 && p.y == 0 && p.w == w && p.h == h) {
            out[i] = CreateImageFromPixels(w, h, std::move(pixels));
            break;
        }
        // Filled row by row, not zeroed first.
        std::vector<std::uint32_t> cut;
        ReserveMapped(cut, static_cast<std::size_t>(p.w) * p.h);
        for (int row = 0; row < p.h; ++row) {
            const std::uint32_t* from = pixels.data() + static_cast<std::size_t>(p.y + row) * w + p.x;
            cut.insert(cut.end(), from, from + p.w);
        }
        out[i] = CreateImageFromPixels(p.w, p.h, std::move(cut));
    }
    return 1;
}

void KitDecodeImageFileAhead(const char16_t* path) {
    if (!path) return;
    std::vector<std::uint8_t> bytes;
    Decoded picture;
    if (KitReadFileBytes(path, bytes) && !DecodeWithin(bytes, &picture.w, &picture.h, picture.pixels))
        picture.pixels.clear();
    Ahead& ahead = DecodedAhead();
    std::lock_guard<std::mutex> hold(ahead.lock);
    ahead.pictures[path] = std::move(picture);
}

void KitDropImagesDecodedAhead() {
    Ahead& ahead = DecodedAhead();
    std::lock_guard<std::mutex> hold(ahead.lock);
    ahead.pictures.clear();
}

int KitImageIsOpaque(KitImageHandle handle) {
    const Image* img = IsStarted() ? LookupImage(handle) : nullptr;
    return img && !img->target && !img->hasAlpha ? 1 : 0;
}
