// Fonts inside the kit: registered font files, FreeType faces and the glyph
// cache (fill and edge coverage packed in texture atlases). KitDrawText and
// the modal text entry draw through it.
#pragma once

#include "kit/kit_internal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;

namespace kit::text {

struct FontFile;

// Where a glyph's coverage sits in an atlas page, and where it is drawn
// relative to the pen on the baseline.
struct GlyphImage {
    int page = -1;       // -1: nothing to draw (a blank or an oversized glyph)
    SDL_Rect src{};
    int dx = 0, dy = 0;
};

struct Glyph {
    int advance = 0;     // whole pixels
    bool rendered = false;
    GlyphImage fill, edge;
};

class Font {
public:
    // Null when the face cannot be opened. A lazy font opens its face when
    // first measured or drawn: the game makes many more fonts than a
    // session uses, and each face costs milliseconds to open.
    static std::unique_ptr<Font> Open(std::shared_ptr<const FontFile> file, int faceIndex,
                                      int size, int edge, bool lazy = false);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int Measure(const std::u16string& text);
    int Measure(const char16_t* text, int length);
    // Draws edge quads in edgeColor (skipped for -1), then fill quads.
    // y is the top of the line.
    bool Draw(int x, int y, const std::u16string& text, int color, int edgeColor);
    // Renders the glyphs a draw of the text would, in the same order, so a
    // later frame draws it from the cache.
    bool ReadyGlyphs(const std::u16string& text);
    int LineHeight() { return Ready() ? lineHeight_ : 0; }

private:
    Font() = default;
    // Opens the face on first use; false when it cannot be opened.
    bool Ready();
    // The face, at this font's size.
    FT_FaceRec_* ActiveFace();
    Glyph* Metrics(char32_t cp);
    Glyph* Rendered(char32_t cp);
    bool Place(int w, int h, const std::vector<std::uint8_t>& coverage, GlyphImage& out);

    // A page is laid out full size, but holds memory only for the rows its
    // shelves have reached: most fonts draw a few dozen glyphs, and a full
    // page for each of them held megabytes that nothing would use.
    struct Page {
        SDL_Texture* texture = nullptr; // `rows` rows
        std::vector<std::uint32_t> pixels; // the texture's, for the kit's own loops
        int rows = 0;
        int shelfX = 0, shelfY = 0, shelfH = 0;
    };
    // Gives the page memory down to row `rows`, its glyphs kept.
    static bool Grow(Page& page, int rows);

    std::shared_ptr<const FontFile> file_;
    void* face_ = nullptr;      // FT_Face, shared with the face's other fonts
    void* ftSize_ = nullptr;    // FT_Size, this font's own
    void* stroker_ = nullptr;   // FT_Stroker
    int faceIndex_ = 0, size_ = 0, edge_ = 0, ascender_ = 0, lineHeight_ = 0;
    bool tried_ = false;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::vector<Page> pages_;
};

// Decodes UTF-16 into code points up to the length or a NUL; surrogate
// pairs make one code point and a lone surrogate becomes U+FFFD.
std::u32string DecodeUtf16(const char16_t* text, std::size_t length);

// Glyph renders since start (cache misses), for tests and benchmarks.
std::int64_t GlyphCacheMisses();
// Bytes the live fonts' glyph pages hold, pixels and textures, for tests.
std::int64_t GlyphPageBytes();
// Faces FreeType holds open for the live fonts, for tests.
int OpenFaces();

// A font that belongs to the kit itself (the modal text entry): the first
// registered face at the given size with a 1-pixel edge; null without one.
Font* KitOwnFont(int size);

// Names under which a registered file's faces can be asked for.
std::vector<std::string> RegisteredFaceNames();

} // namespace kit::text
