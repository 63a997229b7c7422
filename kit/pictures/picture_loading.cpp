// Picture files loaded as pictures, whole or cut in parts, and pictures
// decoded ahead on another thread.
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "kit/kit_internal.h"
#include "kit/core/fresh_memory.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>

namespace kit {
namespace {

// Pictures decoded ahead on the kit's loading threads, by path; an empty
// picture failed to decode.
struct Decoded {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    std::uint64_t done = 0; // the presented frame count when it was decoded
    // Cut ahead into these parts (pixels then empty): each part's pixels,
    // empty for a part that does not fit.
    std::vector<KitImagePart> parts;
    std::vector<std::vector<std::uint32_t>> cuts;
    std::vector<PixelsLook> looks; // of each part, found with the cut
    std::vector<bool> taken; // parts already taken by a load
    // Pictures made ahead of the load from the cuts (their pixels then
    // moved in), -1 for a part not made yet; a load takes them as they are.
    std::vector<KitImageHandle> made;
};

// Lets go of the pictures made ahead that no load took.
void ReleaseMade(Decoded& picture) {
    for (std::size_t i = 0; i < picture.made.size(); ++i)
        if (picture.made[i] != -1 && !picture.taken[i]) ReleaseHandleOf(picture.made[i], HandleKind::Image);
    picture.made.clear();
}

bool SamePart(const KitImagePart& p, const KitImagePart& q) {
    return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
}

bool PartFits(const KitImagePart& p, int w, int h) {
    return p.w > 0 && p.h > 0 && p.x >= 0 && p.y >= 0 && p.x <= w - p.w && p.y <= h - p.h;
}

// The parts of decoded pixels, each its own rows; a part that does not fit
// is left empty. The last part, when it is the whole picture, takes the
// pixels as they are.
std::vector<std::vector<std::uint32_t>> CutParts(std::vector<std::uint32_t>& pixels, int w, int h,
                                                 const KitImagePart* parts, int count) {
    std::vector<std::vector<std::uint32_t>> cuts(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const KitImagePart& p = parts[i];
        if (!PartFits(p, w, h)) continue;
        if (i == count - 1 && p.x == 0 && p.y == 0 && p.w == w && p.h == h) {
            cuts[static_cast<std::size_t>(i)] = std::move(pixels);
            break;
        }
        // Filled row by row, not zeroed first.
        std::vector<std::uint32_t>& cut = cuts[static_cast<std::size_t>(i)];
        ReserveMapped(cut, static_cast<std::size_t>(p.w) * p.h);
        for (int row = 0; row < p.h; ++row) {
            const std::uint32_t* from = pixels.data() + static_cast<std::size_t>(p.y + row) * w + p.x;
            cut.insert(cut.end(), from, from + p.w);
        }
    }
    return cuts;
}

// A picture decoded; false, not an abort, when its pixels cannot be had
// (*outOfMemory, when given, says whether memory ran out).
bool DecodeWithin(const std::vector<std::uint8_t>& bytes, int* w, int* h, std::vector<std::uint32_t>& pixels,
                  bool* outOfMemory = nullptr) {
    try {
        return DecodePicture(bytes, w, h, pixels);
    } catch (const std::bad_alloc&) {
        pixels = {};
        if (outOfMemory) *outOfMemory = true;
        return false;
    }
}

// The largest picture file read: well above any picture the decoders take
// (a 1280 x 8192 PNG stored without compression is 42 MB, a 4096 x 4096
// JPEG at full quality less than 50 MB).
constexpr std::uint64_t kMostPictureFileBytes = std::uint64_t{128} << 20;

Decoded DecodeFile(const char16_t* path) {
    std::vector<std::uint8_t> bytes;
    Decoded picture;
    if (KitReadFileBytesAhead(path, bytes, kMostPictureFileBytes) &&
        !DecodeWithin(bytes, &picture.w, &picture.h, picture.pixels))
        picture.pixels.clear();
    return picture;
}

// One thread, which spreads a scene's files over the frames before it
// needs them: within a presented frame it begins files while those begun
// in it hold fewer than kFramePixels pixels, so a frame pays for one large
// picture or two small ones (an enemy's twenty poses over ten frames),
// and its drawing.
constexpr std::size_t kLoadingThreads = 1;
constexpr std::size_t kFramePixels = 128 * 1024;
// A picture asked for ahead of a step that did not come (a load answered
// no) is let go after this many presented frames untaken, so what waits
// stays bounded.
constexpr std::uint64_t kUntakenFrames = 600;

struct Ahead {
    std::mutex lock;
    std::condition_variable changed;
    // A file asked for, begun once `from` frames have been presented.
    struct Asked {
        std::u16string path;
        std::uint64_t from = 0;
        std::vector<KitImagePart> parts; // cut into these once decoded, when any
        bool operator==(const std::u16string& p) const { return path == p; }
    };
    std::map<std::u16string, Decoded> pictures; // decoded, not taken yet
    std::deque<Asked> queued;                   // not begun, in the order asked
    std::set<std::u16string> decoding;          // on a thread now
    std::vector<std::thread> threads;
    bool stop = false;
    std::uint64_t frames = 0; // frames presented
    int delayMs = 0;          // tests: a slow thread

    ~Ahead() {
        // At exit the kit's pictures are gone already, shut down or not.
        for (auto& entry : pictures) entry.second.made.clear();
        Drop();
    }

    void Work() {
        std::unique_lock<std::mutex> hold(lock);
        std::uint64_t frame = 0;
        std::size_t spent = 0; // pixels of the files begun in that frame
        for (;;) {
            changed.wait(hold, [this] { return stop || Due() != queued.end(); });
            if (stop) return;
            const auto due = Due();
            std::u16string path = std::move(due->path);
            std::vector<KitImagePart> parts = std::move(due->parts);
            queued.erase(due);
            decoding.insert(path);
            const std::uint64_t begun = frames;
            const int delay = delayMs;
            if (begun != frame) {
                frame = begun;
                spent = 0;
            }
            hold.unlock();
            if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            Decoded picture = DecodeFile(path.c_str());
            if (!parts.empty() && !picture.pixels.empty()) {
                picture.cuts = CutParts(picture.pixels, picture.w, picture.h, parts.data(), static_cast<int>(parts.size()));
                picture.parts = std::move(parts);
                picture.taken.assign(picture.parts.size(), false);
                picture.looks.resize(picture.parts.size());
                for (std::size_t i = 0; i < picture.parts.size(); ++i)
                    if (!picture.cuts[i].empty())
                        picture.looks[i] = LookAtPixels(picture.parts[i].w, picture.parts[i].h, picture.cuts[i]);
                // Let go here, on this thread: `= {}` would keep the whole
                // picture's memory until the last part is taken.
                std::vector<std::uint32_t>().swap(picture.pixels);
            }
            hold.lock();
            decoding.erase(path);
            picture.done = frames;
            spent += static_cast<std::size_t>(picture.w) * static_cast<std::size_t>(picture.h);
            pictures[path] = std::move(picture);
            changed.notify_all();
            // Before the first frame is presented there is none to spare.
            if (spent >= kFramePixels && begun > 0) changed.wait(hold, [this, begun] { return stop || frames != begun; });
        }
    }

    // The oldest file asked for that may be begun now.
    std::deque<Asked>::iterator Due() {
        return std::find_if(queued.begin(), queued.end(), [this](const Asked& a) { return a.from <= frames; });
    }

    void Queue(const char16_t* path, std::uint64_t after, std::vector<KitImagePart> parts = {}) {
        std::lock_guard<std::mutex> hold(lock);
        if (pictures.count(path) || decoding.count(path) ||
            std::find(queued.begin(), queued.end(), std::u16string(path)) != queued.end())
            return;
        if (threads.size() < kLoadingThreads) {
            threads.reserve(kLoadingThreads);
            std::thread thread;
            if (KitStartThread(thread, [this] { Work(); }, "decoding pictures")) threads.push_back(std::move(thread));
            // Without a thread nothing is asked ahead: the load decodes the
            // file itself, as it does one not begun.
            if (threads.empty()) return;
        }
        queued.push_back(Asked{path, frames + after, std::move(parts)});
        changed.notify_all();
    }

    // The picture decoded ahead, waited for while a thread decodes it, or
    // decoded here when no thread has begun it. False when it was never
    // asked for, or failed.
    bool Take(const char16_t* path, int* w, int* h, std::vector<std::uint32_t>& pixels) {
        std::unique_lock<std::mutex> hold(lock);
        const auto waiting = std::find(queued.begin(), queued.end(), std::u16string(path));
        if (waiting != queued.end()) {
            queued.erase(waiting);
            hold.unlock();
            Decoded picture = DecodeFile(path);
            if (picture.pixels.empty()) return false;
            *w = picture.w;
            *h = picture.h;
            pixels = std::move(picture.pixels);
            return true;
        }
        changed.wait(hold, [this, path] { return decoding.count(path) == 0; });
        const auto it = pictures.find(path);
        if (it == pictures.end()) return false;
        ReleaseMade(it->second);
        // Cut ahead into parts, it is whole no more: read anew.
        const bool ok = !it->second.pixels.empty();
        if (ok) {
            *w = it->second.w;
            *h = it->second.h;
            pixels = std::move(it->second.pixels);
        }
        pictures.erase(it);
        return ok;
    }

    // The parts of a picture cut ahead, waited for while a thread decodes
    // it: every part asked for, each among those cut ahead and not taken yet,
    // so a sheet may be taken a few parts at a time. False, leaving the rest
    // to ReadPicture, when it was not cut ahead so.
    bool TakeParts(const char16_t* path, const KitImagePart* parts, int count,
                   std::vector<std::vector<std::uint32_t>>& cuts, std::vector<PixelsLook>& looks,
                   std::vector<KitImageHandle>& made) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this, path] { return decoding.count(path) == 0; });
        const auto it = pictures.find(path);
        if (it == pictures.end() || it->second.cuts.empty()) return false;
        Decoded& ahead = it->second;
        std::vector<bool> taken = ahead.taken;
        std::vector<std::size_t> at(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::size_t j = 0;
            while (j < ahead.parts.size() && (taken[j] || !SamePart(ahead.parts[j], parts[i]))) ++j;
            if (j == ahead.parts.size()) {
                ReleaseMade(ahead);
                pictures.erase(it);
                return false;
            }
            taken[j] = true;
            at[static_cast<std::size_t>(i)] = j;
        }
        cuts.assign(static_cast<std::size_t>(count), {});
        looks.assign(static_cast<std::size_t>(count), {});
        made.assign(static_cast<std::size_t>(count), -1);
        for (std::size_t i = 0; i < at.size(); ++i) {
            cuts[i] = std::move(ahead.cuts[at[i]]);
            looks[i] = ahead.looks[at[i]];
            if (!ahead.made.empty()) made[i] = ahead.made[at[i]];
        }
        ahead.taken = std::move(taken);
        if (std::find(ahead.taken.begin(), ahead.taken.end(), false) == ahead.taken.end()) pictures.erase(it);
        return true;
    }

    // Makes pictures of the parts cut ahead from a file, not yet made or
    // taken, until `pixels` pixels are made; a file still decoding is not
    // waited for. True once every part is made (or nothing of the file
    // was cut ahead). The pixels move into the picture as a load would move
    // them, so the picture is the one the load would make.
    bool MakePiece(const char16_t* path, std::size_t pixels) {
        std::unique_lock<std::mutex> hold(lock);
        if (decoding.count(path) != 0 || std::find(queued.begin(), queued.end(), std::u16string(path)) != queued.end())
            return false;
        const auto it = pictures.find(path);
        if (it == pictures.end() || it->second.cuts.empty()) return true;
        Decoded& ahead = it->second;
        if (ahead.made.empty()) ahead.made.assign(ahead.parts.size(), -1);
        std::size_t spent = 0;
        for (std::size_t i = 0; i < ahead.parts.size(); ++i) {
            if (ahead.taken[i] || ahead.made[i] != -1 || ahead.cuts[i].empty()) continue;
            if (spent >= pixels) return false;
            const KitImagePart& p = ahead.parts[i];
            ahead.made[i] = CreateImageFromPixels(p.w, p.h, std::move(ahead.cuts[i]), &ahead.looks[i]);
            spent += static_cast<std::size_t>(p.w) * static_cast<std::size_t>(p.h);
        }
        return true;
    }

    void Presented() {
        {
            std::lock_guard<std::mutex> hold(lock);
            ++frames;
            for (auto it = pictures.begin(); it != pictures.end();) {
                if (frames - it->second.done <= kUntakenFrames) {
                    ++it;
                    continue;
                }
                ReleaseMade(it->second);
                it = pictures.erase(it);
            }
        }
        changed.notify_all();
    }

    // Lets every decoded picture go, after the threads end what they began.
    void Drop() {
        std::vector<std::thread> ending;
        {
            std::lock_guard<std::mutex> hold(lock);
            queued.clear();
            stop = true;
            ending.swap(threads);
        }
        changed.notify_all();
        for (std::thread& t : ending) t.join();
        std::lock_guard<std::mutex> hold(lock);
        stop = false;
        for (auto& entry : pictures) ReleaseMade(entry.second);
        pictures.clear();
    }
};

Ahead& DecodedAhead() {
    static Ahead ahead;
    return ahead;
}

// The bytes of a picture file decoded (or taken from those decoded ahead);
// a file missing or unreadable is named once.
bool ReadPicture(const char16_t* path, int* w, int* h, std::vector<std::uint32_t>& pixels) {
    if (DecodedAhead().Take(path, w, h, pixels)) return true;
    std::vector<std::uint8_t> bytes;
    // Each file is named once: the game asks again for what it lacks.
    static std::set<std::u16string> reported;
    KitFileFault fault = KitFileFault::None;
    bool outOfMemory = false;
    if (KitReadFileBytes(path, bytes, kMostPictureFileBytes, &fault) && DecodeWithin(bytes, w, h, pixels, &outOfMemory))
        return true;
    if (fault == KitFileFault::OutOfMemory) outOfMemory = true;
    // Not opened for want of handles: the reader named it, and the file is
    // named yet if it fails once handles are free.
    if (fault == KitFileFault::NoHandles) return false;
    if (reported.insert(path).second)
        std::fprintf(stderr,
                     outOfMemory                              ? "kit: picture not loaded (out of memory): %s\n"
                     : fault == KitFileFault::Refused         ? "kit: picture refused (outside the game folder): %s\n"
                     : fault == KitFileFault::Missing         ? "kit: picture not found: %s\n"
                                                              : "kit: picture unreadable (damaged, too large or not PNG/JPEG): %s\n",
                     Utf16ToUtf8(path).c_str());
    return false;
}

} // namespace

void NextFrameForLoading() { DecodedAhead().Presented(); }

void SetLoadingThreadDelay(int ms) {
    Ahead& ahead = DecodedAhead();
    std::lock_guard<std::mutex> hold(ahead.lock);
    ahead.delayMs = ms;
}

std::size_t PicturesDecodedAheadWaiting() {
    Ahead& ahead = DecodedAhead();
    std::lock_guard<std::mutex> hold(ahead.lock);
    return ahead.pictures.size();
}

std::size_t PixelsDecodedAheadHeld() {
    Ahead& ahead = DecodedAhead();
    std::lock_guard<std::mutex> hold(ahead.lock);
    std::size_t pixels = 0;
    for (const auto& [path, picture] : ahead.pictures) {
        pixels += picture.pixels.capacity();
        for (const auto& cut : picture.cuts) pixels += cut.capacity();
    }
    return pixels;
}

} // namespace kit

using namespace kit;

KitImageHandle KitLoadImageFile(const char16_t* path, int) {
    BeginFileLoad();
    if (!IsStarted() || !path) return -1;
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    if (!ReadPicture(path, &w, &h, pixels)) return -1;
    return CreateImageFromPixels(w, h, std::move(pixels));
}

int KitLoadImageParts(const char16_t* path, const KitImagePart* parts, int count, KitImageHandle* out) {
    for (int i = 0; i < count; ++i) out[i] = -1;
    BeginFileLoad();
    if (!IsStarted() || !path) return 0;
    std::vector<std::vector<std::uint32_t>> cuts;
    std::vector<PixelsLook> looks;
    std::vector<KitImageHandle> made;
    if (!DecodedAhead().TakeParts(path, parts, count, cuts, looks, made)) {
        int w = 0, h = 0;
        std::vector<std::uint32_t> pixels;
        if (!ReadPicture(path, &w, &h, pixels)) return 0;
        cuts = CutParts(pixels, w, h, parts, count);
        looks.clear();
        made.clear();
    }
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (!made.empty() && made[i] != -1) out[i] = made[i];
        else if (!cuts[i].empty())
            out[i] = CreateImageFromPixels(parts[i].w, parts[i].h, std::move(cuts[i]), looks.empty() ? nullptr : &looks[i]);
    }
    return 1;
}

int KitMakeImagePartsAheadPiece(const char16_t* path, std::size_t pixels) {
    if (!IsStarted() || !path) return 0;
    return DecodedAhead().MakePiece(path, pixels) ? 0 : 1;
}

void KitDecodeImageFileAhead(const char16_t* path) {
    if (path) DecodedAhead().Queue(path, 0);
}

void KitDecodeImagePartsAhead(const char16_t* path, const KitImagePart* parts, int count) {
    if (path && parts && count > 0) DecodedAhead().Queue(path, 0, std::vector<KitImagePart>(parts, parts + count));
}

void KitDecodeImageFileAheadAfter(const char16_t* path, int frames) {
    if (path) DecodedAhead().Queue(path, static_cast<std::uint64_t>(std::max(frames, 0)));
}

int KitImageDecodingAhead(const char16_t* path) {
    if (!path) return 0;
    Ahead& ahead = DecodedAhead();
    std::lock_guard<std::mutex> hold(ahead.lock);
    return ahead.decoding.count(path) != 0 ? 1 : 0;
}

void KitDropImagesDecodedAhead() { DecodedAhead().Drop(); }

int KitImageIsOpaque(KitImageHandle handle) {
    const Image* img = IsStarted() ? LookupImage(handle) : nullptr;
    return img && !img->target && !img->hasAlpha ? 1 : 0;
}
