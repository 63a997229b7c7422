// Picture files: PNG and JPEG decoding from memory, PNG writing, and the
// file reader the kit's loaders get their bytes from.
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "kit/kit_internal.h"
#include "kit/core/fresh_memory.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include <jpeglib.h>
#include <jerror.h>

namespace kit {
namespace {

// One reader for the whole process, held in a function-local static so it exists before any load
// asks for it; it stays empty until KitSetFileReader gives one.
KitFileReader& Reader() {
    static KitFileReader reader;
    return reader;
}

// Reads the whole file from a UTF-8 form of the path with every backslash turned into a slash, so
// "a\b.png" opens as "a/b.png". Returns false when the file will not open or a read fails partway.
bool ReadPlainFile(const char16_t* path, std::vector<std::uint8_t>& out) {
    std::string p = Utf16ToUtf8(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool DecodePng(const std::vector<std::uint8_t>& bytes, int* w, int* h, std::vector<std::uint32_t>& pixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // This call reads only the header, so sides of 0 or above kMaxPictureSide are refused before
    // any pixel memory is taken.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    if (image.width == 0 || image.height == 0 || image.width > kMaxPictureSide || image.height > kMaxPictureSide) {
        png_image_free(&image);
        return false;
    }
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine.
    image.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    // The count is multiplied in size_t. pixels is cleared first, so a failure leaves it holding
    // zeroed room at most and never an old picture.
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    pixels.clear();
    ReserveMapped(pixels, n);
    pixels.resize(n);
    // A row stride of 0 lets libpng use rows of exactly width pixels, and the null background and
    // colormap suit a full-colour 32-bit format.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *w = static_cast<int>(image.width);
    *h = static_cast<int>(image.height);
    return true;
}

// The largest picture a JPEG may declare: the biggest sheet of the game,
// imagearchive_00.png (1280 x 7526, 9.6 million pixels), fits well within
// it; a few hundred bytes declaring more would still be decoded row by row.
constexpr std::uint64_t kMaxJpegPixels = 4096ull * 4096ull;

// mgr comes first, so the jpeg_error_mgr pointer libjpeg hands the callbacks can be cast back to
// the whole JpegError to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Takes the place of libjpeg's own exit on a fatal error. Control goes back to the setjmp in
// DecodeJpegInto, which destroys the decompressor and returns false.
void JpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Levels 0 and above are trace messages and pass silently.
void JpegMessage(j_common_ptr cinfo, int level) {
    // libjpeg only warns on corrupt data (a cut-off file, a bad Huffman code)
    // and pads with grey, row after row of a declared size: refuse at once.
    if (level < 0) std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Plain C-style body: nothing with a destructor lives across setjmp.
bool DecodeJpegInto(const std::uint8_t* data, std::size_t size, int* w, int* h, std::vector<std::uint32_t>* pixels) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegMessage;
    // setjmp gives 0 on the first pass. A longjmp from either callback comes back here with 1,
    // from any later libjpeg call.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // The checks use the sizes the header declares. For example, 4096 x 4096 passes, but 4096 x
    // 4097 is refused by kMaxJpegPixels even though each side is under kMaxPictureSide.
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxPictureSide ||
        cinfo.image_height > kMaxPictureSide ||
        static_cast<std::uint64_t>(cinfo.image_width) * cinfo.image_height > kMaxJpegPixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = SDL_BYTEORDER == SDL_LIL_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&cinfo);
    // The extended colour spaces give 4 bytes a pixel; any other count would not fill the 32-bit
    // words.
    if (cinfo.output_components != 4) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    ReserveMapped(*pixels, static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height);
    pixels->resize(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height);
    std::uint32_t* base = pixels->data();
    // Each scanline is decoded straight into its own row of the vector, where row y begins at base
    // + y * width.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(base + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    *w = static_cast<int>(cinfo.output_width);
    *h = static_cast<int>(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Pictures decoded ahead, by path; an empty picture failed to decode.
struct Decoded {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
};

struct Ahead {
    std::mutex lock;
    // Keyed by path. Every reader and writer below takes lock before touching the map.
    std::map<std::u16string, Decoded> pictures;
};

Ahead& DecodedAhead() {
    static Ahead ahead;
    return ahead;
}

// A hit moves the pixels out and erases the entry, so each picture decoded ahead serves one load.
// An entry that failed to decode is left in place, and the load then reads the file itself.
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

// The bytes of a picture file decoded (or taken from those decoded ahead);
// a file missing or unreadable is named once.
bool ReadPicture(const char16_t* path, int* w, int* h, std::vector<std::uint32_t>& pixels) {
    // On a miss the file is read and decoded here, on the calling thread.
    if (TakeDecodedAhead(path, w, h, pixels)) return true;
    std::vector<std::uint8_t> bytes;
    // Each file is named once: the game asks again for what it lacks.
    static std::set<std::u16string> reported;
    if (!KitReadFileBytes(path, bytes)) {
        if (reported.insert(path).second)
            std::fprintf(stderr, "kit: picture not found: %s\n", Utf16ToUtf8(path).c_str());
        return false;
    }
    if (!DecodePicture(bytes, w, h, pixels)) {
        if (reported.insert(path).second)
            std::fprintf(stderr, "kit: picture unreadable (damaged, too large or not PNG/JPEG): %s\n",
                         Utf16ToUtf8(path).c_str());
        return false;
    }
    return true;
}

} // namespace

// The decoder is chosen by the leading bytes alone, whatever the file's name. Anything else,
// including fewer than three bytes, is refused.
bool DecodePicture(const std::vector<std::uint8_t>& bytes, int* w, int* h, std::vector<std::uint32_t>& pixels) {
    static const std::uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSig, 8) == 0) return DecodePng(bytes, w, h, pixels);
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
        std::vector<std::uint32_t> out;
        // The JPEG is decoded into a local vector first, so a failed decode leaves the caller's
        // pixels untouched.
        if (!DecodeJpegInto(bytes.data(), bytes.size(), w, h, &out)) return false;
        pixels = std::move(out);
        return true;
    }
    return false;
}

} // namespace kit

using namespace kit;

void KitSetFileReader(KitFileReader reader) { Reader() = std::move(reader); }

bool KitReadFileBytes(const char16_t* path, std::vector<std::uint8_t>& out) {
    // out is cleared first, so a failed read never leaves earlier bytes behind. A reader set with
    // KitSetFileReader takes every read; without one, the plain file is read.
    out.clear();
    if (!path) return false;
    if (Reader()) return Reader()(path, out);
    return ReadPlainFile(path, out);
}

KitImageHandle KitLoadImageFile(const char16_t* path, int) {
    if (!IsStarted() || !path) return -1;
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    if (!ReadPicture(path, &w, &h, pixels)) return -1;
    return CreateImageFromPixels(w, h, std::move(pixels));
}

int KitLoadImageParts(const char16_t* path, const KitImagePart* parts, int count, KitImageHandle* out) {
    // Every slot starts at -1, so parts that are skipped, and all parts when the file fails, come
    // back as -1. Once the file has decoded, the call returns 1 even when no part fit.
    for (int i = 0; i < count; ++i) out[i] = -1;
    if (!IsStarted() || !path) return 0;
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    if (!ReadPicture(path, &w, &h, pixels)) return 0;
    for (int i = 0; i < count; ++i) {
        const KitImagePart& p = parts[i];
        // The bounds are written as p.x > w - p.w, not p.x + p.w > w, so a large p.x cannot
        // overflow. For example, with w = 100 and p.w = 40, any x up to 60 passes.
        if (p.w <= 0 || p.h <= 0 || p.x < 0 || p.y < 0 || p.x > w - p.w || p.y > h - p.h) continue;
        // The last part, when it is the whole picture, takes the decoded pixels as they are.
        if (i == count - 1 && p.x == 0 && p.y == 0 && p.w == w && p.h == h) {
            // The pixels have been moved out at this point, so the break is needed: no later part
            // could be cut from them.
            out[i] = CreateImageFromPixels(w, h, std::move(pixels));
            break;
        }
        // Filled row by row, not zeroed first.
        std::vector<std::uint32_t> cut;
        ReserveMapped(cut, static_cast<std::size_t>(p.w) * p.h);
        for (int row = 0; row < p.h; ++row) {
            // For example, a part at (10, 20) in a picture 100 pixels wide starts its first row at
            // index 2010.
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
    // A file that cannot be read, or cannot be decoded, still stores an entry with no pixels;
    // TakeDecodedAhead refuses such an entry. Asking again for the same path replaces the entry.
    Decoded picture;
    if (KitReadFileBytes(path, bytes) && !DecodePicture(bytes, &picture.w, &picture.h, picture.pixels))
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
    // Returns 1 only for a live loaded picture with no pixel below full alpha. Blank and screen
    // pictures return 0, whatever they hold.
    return img && !img->target && !img->hasAlpha ? 1 : 0;
}

bool KitWritePngFile(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
    // This size check ensures the buffer holds width * height words, which libpng reads as packed
    // rows (stride 0).
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool KitReadPngFile(const std::string& path, int* width, int* height, std::vector<std::uint32_t>& pixels) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // This check refuses JPEG bytes that DecodePicture would accept, so only PNG files are read
    // here. width and height may each be null.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), pngSig, 8) != 0) return false;
    int w = 0, h = 0;
    std::vector<std::uint32_t> out;
    if (!kit::DecodePicture(bytes, &w, &h, out)) return false;
    if (width) *width = w;
    if (height) *height = h;
    pixels = std::move(out);
    return true;
}
