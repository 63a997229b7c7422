// Fonts, texts, picture-digit numbers and layout placement of ManagerGraphic.
#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "tables/table_loader.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

constexpr const char16_t* kCjkFace = u"SourceHanSans-Medium";
constexpr int kDefaultEdge = -1;

// Each channel is one byte of the colour: red is bits 16 to 23, green bits 8 to 15, blue bits 0 to
// 7.
int Red(KitColor c) { return (c >> 16) & 255; }
int Green(KitColor c) { return (c >> 8) & 255; }
int Blue(KitColor c) { return c & 255; }

// Counts decimal digits by dividing by 10 until below 10; 0 and any negative give 1, 305 gives 3.
int DecimalDigits(int m) {
    int n = 1;
    while (m >= 10) {
        m /= 10;
        ++n;
    }
    return n;
}

}  // namespace

// Text colour is reset to white after the fonts are made.
void ManagerGraphic::CreateFonts() {
    MakeFonts();
    textColour = KitMakeColor(255, 255, 255);
}

void ManagerGraphic::MakeFonts() {
    // A font file not opened for want of file handles: the fonts are made
    // once handles are free (RetryLoadsWanted), not left unmade for good.
    fontsWanted = KitRegisterFontFile(kFontFile) != 0 && KitLoadWantedHandles() ? 1 : 0;
    if (data && !fontsWanted) {
        for (int j = 0; j < data->Font.size(); ++j) {
            FontRow* row = data->Font.Edit(j);
            const int size = row->size;
            row->fontTraditionalChinese = KitCreateFont(FaceOf(*row, 2), size, 10, kDefaultEdge);
            row->fontSimplifiedChinese = KitCreateFont(FaceOf(*row, 3), size, 10, kDefaultEdge);
            // For each row, Japanese is made at size - 2, and English at size - 2 only for row 3,
            // otherwise at full size.
            row->fontEnglish = KitCreateFont(FaceOf(*row, 1), j == 3 ? size - 2 : size, 8, kDefaultEdge);
            row->fontJapanese = KitCreateFont(FaceOf(*row, 0), size - 2, 8, kDefaultEdge);
        }
    }
}

// Languages 0 and 1 take the row's own face names; any other number gets the fixed CJK face. The
// returned pointer is only good while the row's string is unchanged.
const char16_t* ManagerGraphic::FaceOf(const FontRow& row, int language) {
    switch (language) {
        case 0: return row.faceJapanese.c_str();
        case 1: return row.faceEnglish.c_str();
        default: return kCjkFace;
    }
}

void ManagerGraphic::ReleaseFonts() {
    if (!data) return;
    for (int j = 0; j < data->Font.size(); ++j) {
        FontRow* row = data->Font.Edit(j);
        // Each of the four handles is released and set to 0, so a second call or a later MakeFonts
        // starts from zeroed handles.
        for (TableInt* font : {&row->fontEnglish, &row->fontJapanese, &row->fontSimplifiedChinese,
                               &row->fontTraditionalChinese}) {
            KitReleaseHandle(*font, 0);
            *font = 0;
        }
    }
}

// Language 3 draws with the traditional Chinese font but measures with the simplified one. False
// for a missing font row or a language outside 0..3, and callers then draw nothing.
bool ManagerGraphic::FontsOf(int fontRow, KitFontHandle* drawFont, KitFontHandle* measureFont) const {
    if (!data || !data->Font.Contains(fontRow)) return false;
    const FontRow& row = data->Font[fontRow];
    switch (language) {
    case 0: *drawFont = *measureFont = row.fontJapanese; return true;
    case 1: *drawFont = *measureFont = row.fontEnglish; return true;
    case 2: *drawFont = *measureFont = row.fontTraditionalChinese; return true;
    case 3:
        *drawFont = row.fontTraditionalChinese;
        *measureFont = row.fontSimplifiedChinese;
        return true;
    default: return false;
    }
}

// Returns the width from KitMeasureText, so a call with draw false only measures. Text that is
// empty or exactly "-" returns 0 and draws nothing, as does a font row or language FontsOf
// rejects. The ease offsets are added only when drawing, so measuring ignores them, while offsetX
// and offsetY apply in both cases. edgeColour is set to black on every call.
int ManagerGraphic::DrawText(int fontRow, const std::u16string& text, bool draw, int shift) {
    if (text.empty() || text == u"-") return 0;
    KitFontHandle drawFont, measureFont;
    if (!FontsOf(fontRow, &drawFont, &measureFont)) return 0;
    int x = x1 + shift, y = y1;
    if (draw) {
        x += EaseOffset(easeStep, easeAmplitude[0], easeFast[0] != 0);
        y += EaseOffset(easeStep, easeAmplitude[1], easeFast[1] != 0);
    }
    x += offsetX;
    y += offsetY;
    KitSetBrightness(Red(textColour), Green(textColour), Blue(textColour));
    edgeColour = KitMakeColor(0, 0, 0);
    if (draw) KitDrawText(x, y, text, textColour, drawFont, edgeColour);
    return KitMeasureText(text.c_str(), static_cast<int>(text.size()), measureFont);
}

// Right alignment measures first, then draws shifted left by that width so the text ends at x1:
// width 80 with x1 = 400 starts at 320.
int ManagerGraphic::DrawTextAligned(int fontRow, const std::u16string& text, bool draw,
                                    bool rightAligned) {
    if (!rightAligned) return DrawText(fontRow, text, draw, 0);
    const int width = DrawText(fontRow, text, false, 0);
    return DrawText(fontRow, text, draw, -width);
}

int ManagerGraphic::DrawString(int fontRow, const std::u16string& text, bool draw, bool rightAligned) {
    return DrawTextAligned(fontRow, text, draw, rightAligned);
}

// The sheet holds digits 0..9 side by side, digit i at x = i * digitWidth; with digitWidth 20,
// digit 3 starts at 60. Row 5 reads image_number_05.png.
void ManagerGraphic::LoadNumberFont(int row) {
    FontNumberRow* r = data ? data->FontNumber.Edit(row) : nullptr;
    if (!r || !r->valid || r->loaded) return;
    KitImageHandle sheet = KeptLoad(KitLoadImageFile(FormatText(u"font\\image_number_%02d.png", {row}).c_str(), 0));
    if (sheet == 0) return;   // not read for want of handles: the next draw asks again
    for (int i = 0; i < 10; ++i) {
        // A negative sheet handle stores -1 for every digit and the row is still marked loaded.
        r->digits[static_cast<std::size_t>(i)] =
            sheet > 0 ? KitCreateSubImage(i * r->digitWidth, 0, r->digitWidth, r->digitHeight, sheet) : -1;
    }
    ReleaseImageHandle(&sheet);
    r->loaded = 1;
}

// Row -1 releases every loaded row; index 0 is never visited by this loop.
void ManagerGraphic::ReleaseNumberFonts(int row) {
    if (!data) return;
    for (int i = 1; i < data->FontNumber.size(); ++i) {
        if (row != -1 && row != i) continue;
        FontNumberRow* r = data->FontNumber.Edit(i);
        if (!r->valid || !r->loaded) continue;
        for (TableInt& d : r->digits) ReleaseImageHandle(&d);
        r->loaded = 0;
    }
}

// Digits are drawn from the ones digit leftwards. While rolling, pass 0 draws the old value's
// changed digits in the top part of each cell and pass 1 draws the new value's in the part below;
// unchanged digits are drawn whole. Pass 0 runs only for rollFrame of 1 or more.
void ManagerGraphic::DrawNumber(int row, int value, int minDigits, bool zeroPad, int oldValue,
                                int rollFrame, int rollLength) {
    KitSetBrightness(Red(textColour), Green(textColour), Blue(textColour));
    const int keptX = x1, keptY = y1;
    // A roll needs a length to divide by; without one the value just changes.
    if (rollLength <= 0 && rollFrame != 0 && rollFrame != -1) rollFrame = 0;
    const bool rolling = rollFrame != 0 && rollFrame != -1;
    if (data && data->FontNumber.Contains(row)) {
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 0 && rollFrame < 1) continue;
            // The digit pictures are 0..9: a value below 0 is drawn as 0.
            int m = pass == 0 ? oldValue : value;
            int o = pass == 0 ? value : oldValue;
            if (m < 0) m = 0;
            LoadNumberFont(row);
            const FontNumberRow& font = data->FontNumber[row];
            const int n = DecimalDigits(m);
            // Example: minDigits 5 and value 42 give n = 2 and shift 3, so the digits fill
            // positions 3 and 4. With zeroPad, count becomes 5 and padding 3, and positions 0..2
            // get dimmed zeros.
            int shift = minDigits != -1 ? minDigits - n : 0;
            int count = n, padding = 0;
            if (zeroPad && minDigits != -1) {
                count = minDigits;
                padding = minDigits - n;
                shift = 0;
            }
            for (int k = count; k >= 1; --k) {
                const int d = m % 10;
                const int e = o % 10;
                image = font.digits[static_cast<std::size_t>(d)];
                x1 = static_cast<int>(keptX + (shift + k - 1) * font.advance * textScale);
                x2 = static_cast<int>(font.digitWidth * textScale + x1);
                if (rolling && d != e) {
                    const int h = static_cast<int>(font.digitHeight * textScale);
                    // The product is widened to avoid overflow. With h = 30, rollFrame 10 and
                    // rollLength 30, split = 10.
                    const int split = static_cast<int>(static_cast<long long>(h) * rollFrame / rollLength);
                    if (pass == 0) {
                        y1 = keptY;
                        y2 = keptY + split;
                    } else {
                        y1 = keptY + split;
                        y2 = keptY + h;
                    }
                } else {
                    y1 = keptY;
                    y2 = static_cast<int>(font.digitHeight * textScale + keptY);
                }
                // Padding zeros are dimmed: white gives brightness 102, 102, 122.
                if (padding >= k)
                    KitSetBrightness(static_cast<int>(Red(textColour) / 2.5),
                                     static_cast<int>(Green(textColour) / 2.5),
                                     static_cast<int>(Blue(textColour) * 1.2 / 2.5));
                else
                    KitSetBrightness(Red(textColour), Green(textColour), Blue(textColour));
                DrawRect();
                x1 = keptX;
                y1 = keptY;
                m /= 10;
                o /= 10;
            }
        }
    }
    // Position and brightness are restored even when the row is missing and nothing was drawn.
    x1 = keptX;
    y1 = keptY;
    KitSetBrightness(255, 255, 255);
}

// x1 = column * stepX + child x + screen x, plus pageX * pageStepX unless pageX is -1. Column 2,
// stepX 100, child x 10 and screen x 50 give 260. A missing child row is reported but still read.
int ManagerGraphic::PlaceChildX(int child, int column, int pageX) {
    if (!data) return x1;
    const DesignScreenChildRow& c = data->DesignScreenChild[child];
    if (!c.valid) ReportMissingRow("DesignScreenChild", child);
    const DesignScreenRow& s = data->DesignScreen[c.screen];
    x1 = column * c.stepX + c.x + s.x;
    if (pageX != -1) x1 += pageX * s.pageStepX;
    return x1;
}

int ManagerGraphic::PlaceChildY(int child, int row, int pageY) {
    if (!data) return y1;
    const DesignScreenChildRow& c = data->DesignScreenChild[child];
    const DesignScreenRow& s = data->DesignScreen[c.screen];
    y1 = row * c.stepY + c.y + s.y;
    if (pageY != -1) y1 += pageY * s.pageStepY;
    return y1;
}

// imageId -1 uses the child's own picture. The picture is drawn once, then again dimmed to 144
// when not bright, or again when bright only if RedrawChangesNothing is false.
void ManagerGraphic::DrawDesignImage(int child, int column, int row, int imageId, bool bright,
                                     int pulseFrame, int pageX, int pageY) {
    if (!data) return;
    const DesignScreenChildRow& c = data->DesignScreenChild[child];
    PlaceChildX(child, column, pageX);
    PlaceChildY(child, row, pageY);
    const int pictureId = imageId == -1 ? c.image : imageId;
    const ImageRow& picture = data->Image[pictureId];
    if (!picture.valid) ReportMissingRow("Image", pictureId);
    x2 = x1 + picture.width + c.extraWidth;
    y2 = y1 + picture.height + c.extraHeight;
    image = picture.graph;
    DrawRect();
    if (!bright) KitSetBrightness(144, 144, 144);
    if (!bright || !RedrawChangesNothing()) DrawRect();
    if (pulseFrame != -1) {
        // The pulse frame wraps into 0..119, negative frames included. Its TriangleCurve value
        // times 200 sets the additive blend, and blending is reset afterwards.
        int f = pulseFrame % 120;
        if (f < 0) f += 120;
        ApplyBlendMode(KitBlendAdd, TriangleCurve(f, 120) * 200.0);
        DrawRect();
        KitSetBlendMode(KitBlendNone, 0);
    }
    KitSetBrightness(255, 255, 255);
}

// Colour -1 takes the child's colour, and a dim placement overrides any colour with grey 144.
// Alignment comes from the child row, and InitColors runs after drawing.
void ManagerGraphic::DrawDesignText(TextPlacement p) {
    if (p.text.empty() || p.text == u"-" || !data) return;
    const DesignScreenChildRow& c = data->DesignScreenChild[p.child];
    textColour = p.colour != -1 ? p.colour : KitMakeColor(c.colourRed, c.colourGreen, c.colourBlue);
    if (!p.bright) textColour = KitMakeColor(144, 144, 144);
    x1 = PlaceChildX(p.child, p.column, p.pageX);
    y1 = PlaceChildY(p.child, p.row, p.pageY);
    DrawString(p.font != -1 ? p.font : c.font, p.text, true, c.alignRight != 0);
    InitColors();
}

// Chooses the font exactly as DrawDesignText does, so the text made ready is the one later drawn.
void ManagerGraphic::ReadyDesignText(const TextPlacement& p) {
    if (p.text.empty() || p.text == u"-" || !data) return;
    ReadyText(p.font != -1 ? p.font : data->DesignScreenChild[p.child].font, p.text);
}

void ManagerGraphic::ReadyText(int fontRow, const std::u16string& text) {
    if (text.empty() || text == u"-") return;
    KitFontHandle drawFont, measureFont;
    if (!FontsOf(fontRow, &drawFont, &measureFont)) return;
    KitMeasureText(text.c_str(), static_cast<int>(text.size()), measureFont);
    KitReadyText(text, drawFont);
}

// Returns the first row whose measured width fits. When none fits it returns the last row, and an
// empty list gives -1.
int ManagerGraphic::FittingFont(std::initializer_list<int> fontRows, const std::u16string& text, int width) {
    int font = -1;
    for (int row : fontRows) {
        font = row;
        if (DrawText(row, text, false, 0) <= width) break;
    }
    return font;
}

// Lines are built greedily one character at a time, and spaces at the start of a line are dropped.
// The first character of a line is always taken, even when it alone is too wide.
std::vector<std::u16string> ManagerGraphic::WrapText(int fontRow, const std::u16string& text, int width) {
    std::vector<std::u16string> lines;
    std::u16string line;
    for (char16_t c : text) {
        if (line.empty() && c == u' ') continue;
        std::u16string longer = line + c;
        if (line.empty() || DrawText(fontRow, longer, false, 0) <= width) {
            line = std::move(longer);
            continue;
        }
        // The word that runs over moves down whole, unless it fills the line alone.
        const std::size_t space = line.rfind(u' ');
        std::u16string carried;
        // Example: the line is "ab c" and 'd' overflows, so "c" is carried, "ab" is pushed and the
        // next line starts "cd". An overflowing space pushes the line whole and is itself dropped.
        if (space != std::u16string::npos && c != u' ') {
            carried = line.substr(space + 1);
            line.erase(space);
        }
        while (!line.empty() && line.back() == u' ') line.pop_back();
        lines.push_back(std::move(line));
        line = c == u' ' ? carried : carried + c;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// The box starts where the child is placed, plus the same offsets DrawText adds. Its size is the
// picture's size plus the child's extra width and height; EndTextBox clears it with an all-zero
// box.
void ManagerGraphic::BeginTextBox(int child, int column, int row, int imageId) {
    if (!data) return;
    const DesignScreenChildRow& c = data->DesignScreenChild[child];
    const ImageRow& picture = data->Image[imageId == -1 ? c.image : imageId];
    const int x = PlaceChildX(child, column, -1) + offsetX, y = PlaceChildY(child, row, -1) + offsetY;
    KitSetTextBox(x, y, picture.width + c.extraWidth, picture.height + c.extraHeight);
}

void ManagerGraphic::EndTextBox() { KitSetTextBox(0, 0, 0, 0); }
