// PNG and JPEG decoding from memory, and PNG files written and read.
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "kit/kit_internal.h"
#include "kit/core/fresh_memory.h"

#include <png.h>

#include <cctype>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace kit {
namespace {

// The largest picture a PNG may declare: the game's biggest sheet,
// imagearchive_00.png (1280 x 7526), is a screen wide and fits within a
// screen's width at the tallest side taken. A file of a few hundred KB may
// declare 8192 x 8192, a quarter of a GB decoded.
constexpr std::uint64_t kMaxPngPixels = 1280ull * kMaxPictureSide;

// libpng's simplified reader says only in words why it stopped.
[[noreturn]] void ThrowOutOfMemory() { throw std::bad_alloc(); }

bool PngRanOutOfMemory(const png_image& image) {
    std::string message(image.message);
    for (char& c : message) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return message.find("out of memory") != std::string::npos || message.find("insufficient memory") != std::string::npos;
}

bool DecodePng(const std::vector<std::uint8_t>& bytes, int* w, int* h, std::vector<std::uint32_t>& pixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        if (PngRanOutOfMemory(image)) ThrowOutOfMemory();
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxPictureSide || image.height > kMaxPictureSide ||
        static_cast<std::uint64_t>(image.width) * image.height > kMaxPngPixels) {
        png_image_free(&image);
        return false;
    }
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine.
    image.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    pixels.clear();
    try {
        ReserveMapped(pixels, n);
        pixels.resize(n);
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        throw;
    }
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        if (PngRanOutOfMemory(image)) ThrowOutOfMemory();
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

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void JpegMessage(j_common_ptr cinfo, int level) {
    // libjpeg only warns on corrupt data (a cut-off file, a bad Huffman code)
    // and pads with grey, row after row of a declared size: refuse at once.
    if (level < 0) std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Plain C-style body: nothing with a destructor lives across setjmp.
// *outOfMemory says whether libjpeg stopped for want of memory.
bool DecodeJpegInto(const std::uint8_t* data, std::size_t size, int* w, int* h, std::vector<std::uint32_t>* pixels,
                    bool* outOfMemory) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegMessage;
    *outOfMemory = false;
    if (setjmp(err.jump)) {
        *outOfMemory = err.mgr.msg_code == JERR_OUT_OF_MEMORY;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxPictureSide ||
        cinfo.image_height > kMaxPictureSide ||
        static_cast<std::uint64_t>(cinfo.image_width) * cinfo.image_height > kMaxJpegPixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = SDL_BYTEORDER == SDL_LIL_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    ReserveMapped(*pixels, static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height);
    pixels->resize(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height);
    std::uint32_t* base = pixels->data();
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

} // namespace

bool DecodePicture(const std::vector<std::uint8_t>& bytes, int* w, int* h, std::vector<std::uint32_t>& pixels) {
    static const std::uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSig, 8) == 0) return DecodePng(bytes, w, h, pixels);
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
        std::vector<std::uint32_t> out;
        bool outOfMemory = false;
        if (!DecodeJpegInto(bytes.data(), bytes.size(), w, h, &out, &outOfMemory)) {
            if (outOfMemory) ThrowOutOfMemory();
            return false;
        }
        pixels = std::move(out);
        return true;
    }
    return false;
}

} // namespace kit

using namespace kit;

bool KitWritePngFile(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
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
    if (bytes.size() < 8 || std::memcmp(bytes.data(), pngSig, 8) != 0) return false;
    int w = 0, h = 0;
    std::vector<std::uint32_t> out;
    if (!kit::DecodePicture(bytes, &w, &h, out)) return false;
    if (width) *width = w;
    if (height) *height = h;
    pixels = std::move(out);
    return true;
}
