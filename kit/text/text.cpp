// Font handles and text drawing over the glyph cache.
#include "kit/text/font.h"
#include "kit/text/font_registry.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

#include <cstdio>

namespace kit::text {
namespace {

// The game creates 120 fonts; the kit it was made for kept 40, and the
// rows past the fortieth rely on getting -1.
constexpr int kMaxFontHandles = 40;
// Font size when the table row gives none.
constexpr int kDefaultSize = 16;
// Edge width when the caller asks for the default.
constexpr int kDefaultEdge = 1;

struct FontObject : HandleObject {
    std::unique_ptr<Font> font;
};

Font* FontOf(KitFontHandle h) {
    auto* obj = Lookup<FontObject>(h, HandleKind::Font);
    return obj ? obj->font.get() : nullptr;
}

} // namespace
} // namespace kit::text

using namespace kit;
using namespace kit::text;

// The largest font file read: well above the largest real ones (a whole
// CJK collection is about 120 MB; the game's font is a few MB).
constexpr std::uint64_t kMostFontFileBytes = std::uint64_t{256} << 20;

int KitRegisterFontFile(const char16_t* path) {
    BeginFileLoad();
    std::string label = path ? Utf16ToUtf8(path) : std::string("(null)");
    // A file read ahead (while the logo plays) is not read again.
    if (path && IsFontFileRegistered(label)) return 0;
    std::vector<std::uint8_t> bytes;
    KitFileFault fault = KitFileFault::Missing;
    // A file refused is named once: the game asks for its font again (read
    // ahead, then at its setup, and for its stop line).
    if (!path || !KitReadFileBytes(path, bytes, kMostFontFileBytes, &fault)) {
        // Not opened for want of handles: the reader named it.
        if (fault != KitFileFault::NoHandles && FirstRefusalOf(label))
            std::fprintf(stderr,
                         fault == KitFileFault::Unreadable    ? "kit: font file \"%s\" is too large to be a font\n"
                         : fault == KitFileFault::OutOfMemory ? "kit: font file \"%s\" not read: out of memory\n"
                                                              : "kit: font file \"%s\" not found\n",
                         label.c_str());
        return -1;
    }
    if (const int r = RegisterFontBytes(std::move(bytes), label); r != 0) {
        if (FirstRefusalOf(label))
            std::fprintf(stderr,
                         r == kFontOutOfMemory ? "kit: font file \"%s\" not read: out of memory\n"
                                               : "kit: font file \"%s\" is not a font FreeType can read\n",
                         label.c_str());
        return -1;
    }
    return 0;
}

KitFontHandle KitCreateFont(const char16_t* face, int size, int /*thick*/, int edge) {
    if (LiveHandleCount(HandleKind::Font) >= kMaxFontHandles) return -1;
    std::shared_ptr<const FontFile> file;
    int index = 0;
    std::string name = face ? Utf16ToUtf8(face) : std::string();
    if (!FindFace(name, &file, &index)) {
        // The game makes its 120 fonts in a row: one line says it.
        if (NameFontWithoutFile())
            std::fprintf(stderr, "kit: no font file registered; font \"%s\" not made\n", name.c_str());
        return -1;
    }
    auto font = Font::Open(file, index, size > 0 ? size : kDefaultSize, edge < 0 ? kDefaultEdge : edge, true);
    if (!font) {
        std::fprintf(stderr, "kit: font \"%s\" size %d could not be opened\n", name.c_str(), size);
        return -1;
    }
    auto obj = std::make_unique<FontObject>();
    obj->font = std::move(font);
    return RegisterHandle(HandleKind::Font, std::move(obj));
}

namespace {
std::function<void(const KitTextExtent&)>& TextWatch() {
    static std::function<void(const KitTextExtent&)> watch;
    return watch;
}

KitTextExtent& TextBox() {
    static KitTextExtent box;
    return box;
}
} // namespace

void KitSetTextWatch(std::function<void(const KitTextExtent&)> watch) { TextWatch() = std::move(watch); }

void KitSetTextBox(int x, int y, int width, int height) {
    KitTextExtent& box = TextBox();
    box.boxX = x;
    box.boxY = y;
    box.boxWidth = width > 0 ? width : 0;
    box.boxHeight = width > 0 ? height : 0;
}

int KitDrawText(int x, int y, const std::u16string& text, KitColor color, KitFontHandle font,
                KitColor edgeColor) {
    Font* f = FontOf(font);
    if (!f) return -1;
    if (text.empty()) return 0;
    if (TextWatch()) {
        const KitTextExtent& box = TextBox();
        TextWatch()({x, y, f->Measure(text), f->LineHeight(), DrawTargetHandle(), PresentedFrameCount(), text, box.boxX,
                     box.boxY, box.boxWidth, box.boxHeight});
    }
    if (HiddenDraw(false)) return 0;
    return f->Draw(x, y, text, color, edgeColor) ? 0 : -1;
}

int KitReadyText(const std::u16string& text, KitFontHandle font) {
    Font* f = FontOf(font);
    if (!f) return -1;
    return f->ReadyGlyphs(text) ? 0 : -1;
}

int KitMeasureText(const char16_t* text, int length, KitFontHandle font) {
    Font* f = FontOf(font);
    return f ? f->Measure(text, length) : 0;
}
