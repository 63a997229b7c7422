/*
 * Keeps registered font files, opens each face once and shares it among fonts of every size, and
 * renders glyphs on demand into shelf-packed atlas pages that are drawn as texture copies or
 * batched quads. One static Library holds FreeType, the files, the shared faces and counters;
 * using it through HookedLib installs a shutdown hook that frees fonts before FreeType.
 * Registering a file probes its faces and collects their names, and FindFace maps a name to a
 * face, falling back to the first one. A Font opens its face in Ready, caches advances in Metrics,
 * renders edge and fill bitmaps in Rendered, packs them with Place and Grow, and Draw walks pages
 * in an edge pass and then a fill pass.
 */
#include "kit/text/font.h"
#include "kit/text/font_registry.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include FT_SIZES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>

namespace kit::text {
namespace {

// A full page is 512 × 512 texels of 4 bytes. Place refuses a glyph wider or taller than 510 once
// its padding is added.
constexpr int kPageSize = 512;   // 1 MB a full page; a font opens more as it needs them
// Grow starts a page at 32 rows and doubles. A shelf reaching row 70 gives 32 → 64 → 128 rows.
constexpr int kFirstRows = 32;   // a page's first memory; it doubles as its shelves go down
// Each glyph gets a transparent border this wide on every side, so a glyph of width w uses w + 2
// of its shelf.
constexpr int kPad = 1;   // keeps linear filtering from reaching a neighbour

// Reached only through Lib and HookedLib; ShutDownFonts empties it.
struct Library {
    FT_Library ft = nullptr;
    bool hookSet = false;
    std::vector<std::shared_ptr<const FontFile>> files;
    std::vector<std::string> refused;   // labels of files refused, named once
    // Set once a font without a file has been reported; NameFontWithoutFile reads it.
    bool withoutFileNamed = false;
    // ownFonts and ownSizes are parallel: entry i of each belongs to the same kit font.
    std::vector<std::unique_ptr<Font>> ownFonts;
    std::vector<int> ownSizes;
    std::int64_t misses = 0;
    // Sum of rows × kPageRowBytes over the live fonts' pages: Grow adds to it and ~Font takes it
    // back.
    std::int64_t pageBytes = 0;
    // A face of a registered file opened once for its fonts of every size,
    // each of which draws through a size of its own: opening the game's
    // font takes about 1 MB of its tables, and the game draws in dozens of
    // sizes and edges, met screen by screen.
    struct SharedFace {
        const FontFile* file;
        int index;
        FT_Face face;
        // Number of fonts that acquired this face; ReleaseFace closes the face when it reaches
        // zero.
        int users;
    };
    std::vector<SharedFace> faces;
};

// A page row's bytes: its pixels, and as much again in its texture.
constexpr std::int64_t kPageRowBytes = std::int64_t{kPageSize} * 4 * 2;

Library& Lib() {
    static Library lib;
    return lib;
}

// The order matters: handles go first, so each Font's destructor frees its size and releases its
// face while FreeType is still open.
void ShutDownFonts() {
    Library& lib = Lib();
    // Fonts hold faces and textures: free them while FreeType and the
    // renderer are still alive.
    ReleaseAllHandles(HandleKind::Font);
    lib.ownFonts.clear();
    lib.ownSizes.clear();
    lib.files.clear();
    lib.refused.clear();
    lib.withoutFileNamed = false;
    lib.faces.clear(); // all let go with their fonts
    if (lib.ft) FT_Done_FreeType(lib.ft);
    lib.ft = nullptr;
    // A later use through HookedLib registers the shutdown hook again.
    lib.hookSet = false;
}

// The library is emptied when the kit shuts down.
Library& HookedLib() {
    Library& lib = Lib();
    if (!lib.hookSet) {
        AtShutDown(ShutDownFonts);
        lib.hookSet = true;
    }
    return lib;
}

FT_Library Ft() {
    Library& lib = HookedLib();
    // FreeType starts on first use. After a failure ft stays null and the next call tries again,
    // printing again.
    if (!lib.ft && FT_Init_FreeType(&lib.ft) != 0) {
        std::fprintf(stderr, "kit: FreeType did not start; texts are not drawn\n");
        lib.ft = nullptr;
    }
    return lib.ft;
}

// A name record of the font's name table as UTF-8.
std::string SfntNameToUtf8(const FT_SfntName& n) {
    std::string out;
    // Microsoft and Apple Unicode records are big-endian UTF-16. Macintosh records keep only their
    // ASCII bytes, and any other platform gives an empty string, which RegisterFontBytes skips.
    bool utf16 = n.platform_id == TT_PLATFORM_MICROSOFT || n.platform_id == TT_PLATFORM_APPLE_UNICODE;
    if (!utf16) {
        if (n.platform_id != TT_PLATFORM_MACINTOSH) return out;
        for (FT_UInt i = 0; i < n.string_len; ++i)
            if (n.string[i] < 0x80) out.push_back(char(n.string[i]));
        return out;
    }
    std::u16string wide;
    // Bytes pair high first, so 0x00 0x41 gives 'A'; an odd last byte is dropped.
    for (FT_UInt i = 0; i + 1 < n.string_len; i += 2)
        wide.push_back(char16_t((n.string[i] << 8) | n.string[i + 1]));
    return Utf16ToUtf8(wide);
}

// ASCII letters compare without case, so "Arial" matches "ARIAL"; bytes of 0x80 and above must
// match exactly.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x < 0x80 && y < 0x80 ? std::tolower(x) != std::tolower(y) : x != y) return false;
    }
    return true;
}

// White with the coverage in alpha, so colour mods tint it. Coverage 128 gives 0x80FFFFFF.
std::uint32_t CoverageTexel(std::uint8_t a) { return (std::uint32_t(a) << 24) | 0x00FFFFFFu; }

// The bitmap of a rendered glyph as one coverage byte a pixel.
std::vector<std::uint8_t> CoverageOf(const FT_Bitmap& bm) {
    std::vector<std::uint8_t> cov(size_t(bm.width) * bm.rows);
    for (unsigned row = 0; row < bm.rows; ++row) {
        const unsigned char* src = bm.buffer + std::ptrdiff_t(row) * bm.pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
            std::uint8_t v;
            // Mono bitmaps pack 8 pixels a byte, high bit first: column 10 reads byte 1 with mask
            // 0x20.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) v = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
            else v = src[col];
            cov[size_t(row) * bm.width + col] = v;
        }
    }
    return cov;
}

// Adds a copy of src (in a side x side texture) onto dst as two triangles,
// its corners as SDL puts a copy's.
void AddQuad(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices, const SDL_Rect& src,
             const SDL_Rect& dst, SDL_Color tint, int width, int height) {
    // Texture coordinates are normalised by the page's width and current rows. Source x 10 and
    // width 20 on 512 give u from about 0.0195 to 0.0586.
    const float u1 = float(src.x) / float(width), u2 = float(src.x + src.w) / float(width);
    const float v1 = float(src.y) / float(height), v2 = float(src.y + src.h) / float(height);
    const float x1 = float(dst.x), x2 = float(dst.x + dst.w), y1 = float(dst.y), y2 = float(dst.y + dst.h);
    const int first = int(vertices.size());
    vertices.push_back({{x1, y1}, tint, {u1, v1}});
    vertices.push_back({{x2, y1}, tint, {u2, v1}});
    vertices.push_back({{x2, y2}, tint, {u2, v2}});
    vertices.push_back({{x1, y2}, tint, {u1, v2}});
    // Two triangles, 0-1-2 and 0-2-3, over the corners going round from the top left.
    for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(first + i);
}

} // namespace

// ---- Registered files ----

int RegisterFontBytes(std::vector<std::uint8_t>&& bytes, const std::string& label) {
    // Returns 0, or -1 when FreeType is not running, the bytes are empty or no face opens.
    FT_Library ft = Ft();
    if (!ft || bytes.empty()) return -1;
    auto file = std::make_shared<FontFile>();
    file->bytes = std::move(bytes);
    file->label = label;
    FT_Face probe = nullptr;
    // Face index -1 only asks FreeType how many faces the file holds; the count is capped at 256
    // below.
    if (const FT_Error e = FT_New_Memory_Face(ft, file->bytes.data(), FT_Long(file->bytes.size()), -1, &probe))
        return e == FT_Err_Out_Of_Memory ? kFontOutOfMemory : -1;
    FT_Long count = std::min<FT_Long>(probe->num_faces, 256);
    FT_Done_Face(probe);
    for (FT_Long i = 0; i < count; ++i) {
        FT_Face face = nullptr;
        // A face that does not open is skipped; the file is refused only when no face opens.
        if (FT_New_Memory_Face(ft, file->bytes.data(), FT_Long(file->bytes.size()), i, &face) != 0)
            continue;
        FontFile::Face entry;
        entry.index = int(i);
        // Names keep this order: PostScript name, family, then the name-table records of the four
        // IDs, each skipped if already listed.
        if (const char* ps = FT_Get_Postscript_Name(face)) entry.names.emplace_back(ps);
        if (face->family_name) entry.names.emplace_back(face->family_name);
        FT_UInt n = FT_Get_Sfnt_Name_Count(face);
        for (FT_UInt k = 0; k < n; ++k) {
            FT_SfntName name;
            if (FT_Get_Sfnt_Name(face, k, &name) != 0) continue;
            if (name.name_id != TT_NAME_ID_FONT_FAMILY && name.name_id != TT_NAME_ID_FULL_NAME &&
                name.name_id != TT_NAME_ID_PS_NAME && name.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY)
                continue;
            std::string s = SfntNameToUtf8(name);
            if (!s.empty() && std::find(entry.names.begin(), entry.names.end(), s) == entry.names.end())
                entry.names.push_back(s);
        }
        // Only the bytes are kept; AcquireFace reopens faces from them, so they must outlive every
        // font of the file.
        FT_Done_Face(face);
        file->faces.push_back(std::move(entry));
    }
    if (file->faces.empty()) return -1;
    // The first file registered becomes the fallback of FindFace and the face of KitOwnFont.
    Lib().files.push_back(std::move(file));
    return 0;
}

bool IsFontFileRegistered(const std::string& label) {
    for (const auto& f : Lib().files)
        if (f->label == label) return true;
    return false;
}

bool FirstRefusalOf(const std::string& label) {
    Library& lib = HookedLib();
    if (std::find(lib.refused.begin(), lib.refused.end(), label) != lib.refused.end()) return false;
    lib.refused.push_back(label);
    return true;
}

bool NameFontWithoutFile() {
    Library& lib = HookedLib();
    // Returns true at most once per start, and never after any refusal has been recorded.
    if (!lib.refused.empty() || lib.withoutFileNamed) return false;
    lib.withoutFileNamed = true;
    return true;
}

// Files are searched in registration order, then faces, then names; the first match wins.
bool FindFace(const std::string& name, std::shared_ptr<const FontFile>* file, int* faceIndex) {
    const auto& files = Lib().files;
    if (files.empty()) return false;
    for (const auto& f : files)
        for (const auto& face : f->faces)
            for (const auto& n : face.names)
                if (SameName(n, name)) {
                    *file = f;
                    *faceIndex = face.index;
                    return true;
                }
    // Unknown faces (and empty names) draw with the first registered font.
    *file = files.front();
    *faceIndex = files.front()->faces.front().index;
    return true;
}

std::vector<std::string> RegisteredFaceNames() {
    std::vector<std::string> names;
    for (const auto& f : Lib().files)
        for (const auto& face : f->faces) names.insert(names.end(), face.names.begin(), face.names.end());
    return names;
}

std::int64_t GlyphCacheMisses() { return Lib().misses; }

std::int64_t GlyphPageBytes() { return Lib().pageBytes; }

int OpenFaces() { return int(Lib().faces.size()); }

// Kit fonts are cached per size, with a 1-pixel edge. They are not lazy, so a face that cannot
// open gives null, is not cached, and is tried again on the next call.
Font* KitOwnFont(int size) {
    Library& lib = Lib();
    for (size_t i = 0; i < lib.ownSizes.size(); ++i)
        if (lib.ownSizes[i] == size) return lib.ownFonts[i].get();
    if (lib.files.empty()) return nullptr;
    auto font = Font::Open(lib.files.front(), lib.files.front()->faces.front().index, size, 1);
    if (!font) return nullptr;
    lib.ownFonts.push_back(std::move(font));
    lib.ownSizes.push_back(size);
    return lib.ownFonts.back().get();
}

// ---- Font ----

std::unique_ptr<Font> Font::Open(std::shared_ptr<const FontFile> file, int faceIndex, int size, int edge,
                                 bool lazy) {
    if (!Ft() || !file) return nullptr;
    std::unique_ptr<Font> font(new Font());
    font->file_ = std::move(file);
    font->faceIndex_ = faceIndex;
    font->size_ = size;
    font->edge_ = edge;
    // A lazy font returns even when its face may not open; Ready reports that later.
    if (!lazy && !font->Ready()) return nullptr;
    return font;
}

namespace {

// Faces are matched by the FontFile's address and face index.
FT_Face AcquireFace(const FontFile& file, int index) {
    Library& lib = Lib();
    for (Library::SharedFace& f : lib.faces)
        if (f.file == &file && f.index == index) {
            ++f.users;
            return f.face;
        }
    FT_Library ft = Ft();
    FT_Face face = nullptr;
    if (!ft || FT_New_Memory_Face(ft, file.bytes.data(), FT_Long(file.bytes.size()), index, &face) != 0)
        return nullptr;
    // The first user starts the count at 1.
    lib.faces.push_back({&file, index, face, 1});
    return face;
}

// A face not in the list is ignored.
void ReleaseFace(FT_Face face) {
    auto& faces = Lib().faces;
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].face == face) {
            if (--faces[i].users == 0) {
                FT_Done_Face(face);
                faces.erase(faces.begin() + std::ptrdiff_t(i));
            }
            return;
        }
}

} // namespace

bool Font::Ready() {
    // The face is tried only once: after a failure the font stays unusable and Measure, Draw and
    // LineHeight give 0 or false.
    if (tried_) return face_ != nullptr;
    tried_ = true;
    FT_Face face = AcquireFace(*file_, faceIndex_);
    if (!face) return false;
    FT_Size size = nullptr;
    // Each font has its own FT_Size, so fonts of different sizes share one face; ActiveFace
    // switches to this size before each glyph load.
    if (FT_New_Size(face, &size) != 0) {
        ReleaseFace(face);
        return false;
    }
    FT_Activate_Size(size);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size_)) != 0) {
        FT_Done_Size(size);
        ReleaseFace(face);
        return false;
    }
    face_ = face;
    ftSize_ = size;
    // Metrics are 26.6 fixed point, rounded up: an ascender of 1000 gives (1000 + 63) >> 6 = 16.
    ascender_ = int((face->size->metrics.ascender + 63) >> 6);
    lineHeight_ = int((face->size->metrics.height + 63) >> 6);
    if (edge_ > 0) {
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(Ft(), &stroker) == 0) {
            // The edge width in pixels becomes 26.6 units, so edge 1 gives 64. If the stroker
            // cannot be made, the font draws without edges, because Draw checks stroker_.
            FT_Stroker_Set(stroker, FT_Fixed(edge_) * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            stroker_ = stroker;
        }
    }
    return true;
}

Font::~Font() {
    for (Page& p : pages_) {
        if (p.texture) SDL_DestroyTexture(p.texture);
        // Matches what Grow added for this page.
        Lib().pageBytes -= p.rows * kPageRowBytes;
    }
    if (stroker_) FT_Stroker_Done(static_cast<FT_Stroker>(stroker_));
    // The size belongs to the face, so it is freed before the face is released.
    if (ftSize_) FT_Done_Size(static_cast<FT_Size>(ftSize_));
    if (face_) ReleaseFace(static_cast<FT_Face>(face_));
}

FT_FaceRec_* Font::ActiveFace() {
    // The face's glyphs load at its active size, which another font of the
    // face may have set.
    FT_Activate_Size(static_cast<FT_Size>(ftSize_));
    return static_cast<FT_Face>(face_);
}

Glyph* Font::Metrics(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return &it->second;
    FT_Face face = ActiveFace();
    Glyph g;
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(cp));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0)
        g.advance = int((face->glyph->advance.x + 32) >> 6);
    return &glyphs_.emplace(cp, g).first->second;
}

bool Font::Place(int w, int h, const std::vector<std::uint8_t>& coverage, GlyphImage& out) {
    // Empty bitmaps such as a space leave the image at page -1 and count as placed.
    if (w <= 0 || h <= 0) return true;
    if (w + 2 * kPad > kPageSize || h + 2 * kPad > kPageSize) return false;
    SDL_Renderer* ren = Renderer();
    if (!ren) return false;
    // Shelf packing: fill rows left to right, open a new row or page when full.
    Page* page = pages_.empty() ? nullptr : &pages_.back();
    if (page) {
        // The shelf is full across, so a new shelf opens below it, as tall as the tallest glyph on
        // the old one.
        if (page->shelfX + w + 2 * kPad > kPageSize) {
            page->shelfY += page->shelfH;
            page->shelfX = 0;
            page->shelfH = 0;
        }
        // No room below: a new page. With shelfY 500 and h 20, 500 + 20 + 2 > 512.
        if (page->shelfY + h + 2 * kPad > kPageSize) page = nullptr;
    }
    if (!page) {
        pages_.emplace_back();
        page = &pages_.back();
    }
    SDL_Rect rect{page->shelfX + kPad, page->shelfY + kPad, w, h};
    // The page must reach the glyph's bottom row plus its padding.
    if (!Grow(*page, rect.y + h + kPad)) {
        // A page just opened whose first Grow failed holds nothing and is removed.
        if (!page->texture) pages_.pop_back();
        return false;
    }
    std::vector<std::uint32_t> texels(coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i) texels[i] = CoverageTexel(coverage[i]);
    // Both copies are written: the texture for the renderer, pixels for the software path in Draw.
    SDL_UpdateTexture(page->texture, &rect, texels.data(), w * 4);
    for (int row = 0; row < h; ++row)
        std::copy_n(texels.begin() + std::ptrdiff_t(row) * w, w,
                    page->pixels.begin() + std::ptrdiff_t(rect.y + row) * kPageSize + rect.x);
    page->shelfX += w + 2 * kPad;
    page->shelfH = std::max(page->shelfH, h + 2 * kPad);
    out.page = int(pages_.size() - 1);
    out.src = rect;
    return true;
}

bool Font::Grow(Page& page, int rows) {
    // A page needing 45 rows from 0 starts at 32 and doubles to 64; the result is capped at
    // kPageSize.
    if (rows <= page.rows) return true;
    int grown = std::max(page.rows, kFirstRows);
    while (grown < rows) grown *= 2;
    grown = std::min(grown, kPageSize);
    // A texture cannot grow, so a new one is made and filled from the whole pixel buffer, whose
    // added rows are transparent white.
    SDL_Texture* tex = SDL_CreateTexture(Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kPageSize,
                                         grown);
    if (!tex) return false;
    // Rows are whole page widths, so the rows below are added after the glyphs.
    page.pixels.resize(std::size_t(kPageSize) * std::size_t(grown), CoverageTexel(0));
    SDL_UpdateTexture(tex, nullptr, page.pixels.data(), kPageSize * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    if (page.texture) SDL_DestroyTexture(page.texture);
    page.texture = tex;
    Lib().pageBytes += (grown - page.rows) * kPageRowBytes;
    page.rows = grown;
    return true;
}

Glyph* Font::Rendered(char32_t cp) {
    Glyph* g = Metrics(cp);
    if (g->rendered) return g;
    // Marked before any work, so a glyph that fails to load or render is not tried again; misses
    // count once per code point per font.
    g->rendered = true;
    ++Lib().misses;
    FT_Face face = ActiveFace();
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(cp));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return g;
    FT_Glyph outline = nullptr;
    if (FT_Get_Glyph(face->glyph, &outline) != 0) return g;
    // FT_Glyph_To_Bitmap with destroy set replaces the glyph with its bitmap, so the lambda frees
    // whichever glyph it ends with.
    auto bake = [&](FT_Glyph glyph, GlyphImage& image) {
        if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
            FT_Done_Glyph(glyph);
            return;
        }
        auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
        std::vector<std::uint8_t> cov = CoverageOf(bg->bitmap);
        if (Place(int(bg->bitmap.width), int(bg->bitmap.rows), cov, image)) {
            image.dx = bg->left;
            image.dy = -bg->top;
        }
        FT_Done_Glyph(glyph);
    };
    // The edge is baked from a copy first, because baking the outline consumes it.
    if (stroker_ && outline->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Glyph border = nullptr;
        if (FT_Glyph_Copy(outline, &border) == 0) {
            // Inside 0 keeps the outer border; destroy 1 replaces the copy with the stroked glyph.
            if (FT_Glyph_StrokeBorder(&border, static_cast<FT_Stroker>(stroker_), 0, 1) == 0)
                bake(border, g->edge);
            else
                FT_Done_Glyph(border);
        }
    }
    bake(outline, g->fill);
    return g;
}

int Font::Measure(const char16_t* text, int length) {
    // Sums advances without rendering anything; DecodeUtf16 stops at a NUL.
    if (!text || length <= 0 || !Ready()) return 0;
    int width = 0;
    for (char32_t cp : DecodeUtf16(text, size_t(length))) width += Metrics(cp)->advance;
    return width;
}

int Font::Measure(const std::u16string& text) { return Measure(text.data(), int(text.size())); }

bool Font::ReadyGlyphs(const std::u16string& text) {
    if (!Renderer() || !Ready()) return false;
    // Rendering order follows the text, so glyphs land on the pages as a later Draw of it would
    // place them.
    for (char32_t cp : DecodeUtf16(text.data(), text.size())) Rendered(cp);
    return true;
}

bool Font::Draw(int x, int y, const std::u16string& text, int color, int edgeColor) {
    SDL_Renderer* ren = Renderer();
    if (!ren || !Ready()) return false;
    struct Quad {
        const Glyph* glyph;
        int penX;
    };
    std::vector<Quad> quads;
    int pen = x;
    // All glyphs are rendered before drawing, since rendering can add pages and grow textures.
    for (char32_t cp : DecodeUtf16(text.data(), text.size())) {
        const Glyph* g = Rendered(cp);
        quads.push_back({g, pen});
        pen += g->advance;
    }
    // Glyph images sit at dy = -top from the baseline, which lies ascender_ below the top of the
    // line.
    const int baseline = y + ascender_;
    // The box the glyphs cover, edges included: masked drawing keeps no more.
    SDL_Rect bounds{0, 0, 0, 0};
    for (const Quad& q : quads)
        for (const GlyphImage* im : {&q.glyph->edge, &q.glyph->fill}) {
            if (im->page < 0 || im->src.w <= 0 || im->src.h <= 0) continue;
            const SDL_Rect box{q.penX + im->dx, baseline + im->dy, im->src.w, im->src.h};
            if (bounds.w <= 0) bounds = box;
            else SDL_UnionRect(&bounds, &box, &bounds);
        }
    if (DrawsCopiesSoftly()) {
        // The software renderer: every glyph in one call, in the order SDL
        // would draw them.
        static std::vector<SoftCopy> copies; // kept: no allocation per line
        copies.clear();
        auto softPass = [&](bool edgePass, int rgb) {
            // Copies go page by page, and within a page in text order, the same order the texture
            // path below uses.
            for (size_t p = 0; p < pages_.size(); ++p)
                for (const Quad& q : quads) {
                    const GlyphImage& im = edgePass ? q.glyph->edge : q.glyph->fill;
                    if (im.page == int(p))
                        copies.push_back({pages_[p].pixels.data(), kPageSize, im.src, q.penX + im.dx, baseline + im.dy,
                                          (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255});
                }
        };
        // The edge pass runs only when an edge colour is given and the font has a stroker.
        if (edgeColor != -1 && stroker_) softPass(true, edgeColor);
        softPass(false, color);
        DrawCopiesSoft(copies.data(), copies.size(), bounds);
        return true;
    }
    if (!FlushPendingDraws(&bounds)) return false;
    // Each copy is a draw of its own, which llvmpipe sets up and bins: a
    // page's glyphs of a pass go as one draw of their quads, in the same
    // order, so overlapping glyphs blend as the copies would.
    static std::vector<SDL_Vertex> vertices; // kept: no allocation per line
    static std::vector<int> indices;
    const bool asOne = DrawsPartsAsOne();
    auto pass = [&](bool edgePass, int rgb) {
        for (size_t p = 0; p < pages_.size(); ++p) {
            SDL_Texture* tex = pages_[p].texture;
            // If the colour cannot be applied to a page's texture, the rest of that pass is
            // skipped.
            if (!ApplyBlendToTexture(tex, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255)) return;
            auto eachGlyph = [&](auto&& draw) {
                for (const Quad& q : quads) {
                    const GlyphImage& im = edgePass ? q.glyph->edge : q.glyph->fill;
                    if (im.page == int(p)) draw(im.src, SDL_Rect{q.penX + im.dx, baseline + im.dy, im.src.w, im.src.h});
                }
            };
            if (asOne) {
                // Quads take their colour from their vertices, not the
                // texture's mods: the mods a copy would have.
                SDL_Color tint{255, 255, 255, 255};
                SDL_GetTextureColorMod(tex, &tint.r, &tint.g, &tint.b);
                SDL_GetTextureAlphaMod(tex, &tint.a);
                vertices.clear();
                indices.clear();
                eachGlyph([&](const SDL_Rect& src, const SDL_Rect& dst) {
                    // The height is the page's current rows, which is how many rows its texture
                    // has.
                    AddQuad(vertices, indices, src, dst, tint, kPageSize, pages_[p].rows);
                });
                // When the batched draw succeeds, continue skips the per-glyph copies; with no
                // quads or a failed draw, the copies below run instead.
                if (vertices.empty() || SDL_RenderGeometry(ren, tex, vertices.data(), int(vertices.size()),
                                                           indices.data(), int(indices.size())) == 0)
                    continue;
            }
            eachGlyph([&](const SDL_Rect& src, const SDL_Rect& dst) { SDL_RenderCopy(ren, tex, &src, &dst); });
        }
    };
    if (edgeColor != -1 && stroker_) pass(true, edgeColor);
    pass(false, color);
    return true;
}

std::u32string DecodeUtf16(const char16_t* text, std::size_t length) {
    std::u32string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length && text[i] != 0; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace kit::text
