// The message window: fades, the scene's effects, the window, its text, the
// next-page sign, the name plate and the speaker's face.
#include <algorithm>

#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "kit/kit.h"
#include "scenario/manager_event.h"
#include "scenario/scene_message.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kFaceChild = 300;
constexpr int kTextChild = 302;
constexpr int kWindowChild = 316;
constexpr int kPlateChild = 318;
constexpr int kNameChild = 319;
constexpr int kFaceMaskImage = 172;
constexpr int kFaceWidth = 142;
constexpr int kFaceHeight = 109;
constexpr int kSignFont = 3;
constexpr int kGlintCue = 110;

bool IsWindowKind(const std::u16string& c) {
    return c == u"MSG" || c == u"MSG_LARGE" || c == u"MSG_MAGIC" || c == u"MSG_PARTNER" || c == u"SYSTEM";
}

}  // namespace

void SceneMessage::Draw() {
    if (TalkClosing()) {
        if (!event->EventMessageList.empty()) {
            TalkClosing() = 0;
        } else {
            if (closeStep >= 1) --closeStep;
            if (closeStep < 1) Close();
        }
    }
    if (closingWindow) slideCounter = std::min(slideCounter + 1, slideLength);
    else slideCounter = std::max(slideCounter - 1, 0);

    graphic->ResetDrawState();
    graphic->InitColors();

    SceneGadgetBackgroundEventCg& still = sceneGadget->eventCg[1];
    still.effectLatched = still.effectSwitch;
    if (still.effectLatched && KitRandom(10000) < 30) direct.Start(kGlintCue, 640, 360, 0);

    DrawFade();

    direct.StepAndDraw();
    KitSetBlendMode(KitBlendNone, 0);
    KitSetBrightness(255, 255, 255);

    if (!closingWindow && slideCounter >= 1) return;
    if (!IsWindowKind(current.command)) return;

    windowButton.Place(graphic, kWindowChild, -1, 0, 0, true, -1, -1);
    DrawText(current);
    KitSetBlendMode(KitBlendNone, 0);
    DrawNamePlate();
    DrawFace();
}

void SceneMessage::DrawFade() {
    if (fadeColour == 0) return;
    const double c = fadeLength > 0 ? static_cast<double>(fadeCounter) / fadeLength : 0.0;
    if (!fadeIn && fadeCounter < 1) {
        fadeLength = kFadeLength;
        fadeCounter = 0;
        fadeColour = 0;
        return;
    }
    ApplyBlendMode(KitBlendAlpha, fadeIn ? (1.0 - c) * 255 : c * 255);
    const KitColor colour = fadeColour == 1 ? KitMakeColor(255, 255, 255) : KitMakeColor(0, 0, 0);
    KitDrawRectangle(0, 0, 1280, 720, colour, 1);
    KitSetBlendMode(KitBlendNone, 0);
    if (fadeCounter >= 1) --fadeCounter;
}

KitFontHandle SceneMessage::TextFont(int fontRow, bool large) {
    const FontRow& row = data->Font[fontRow];
    KitFontHandle normal = -1;
    switch (graphic->language) {
        case 0: normal = row.fontJapanese; break;
        case 1: normal = row.fontEnglish; break;
        default: normal = row.fontTraditionalChinese; break;
    }
    if (!large) return normal;
    // Large lines: the language's face at one and a half times the row's
    // size, made once for a row and language. The kit keeps few font
    // handles, so the old one goes before a new one is made.
    if (largeFontRow != fontRow || largeFontLanguage != graphic->language) {
        if (largeFont != -1) KitReleaseHandle(largeFont, 0);
        largeFont = KitCreateFont(ManagerGraphic::FaceOf(row, graphic->language), row.size * 3 / 2, 8, -1);
        largeFontRow = fontRow;
        largeFontLanguage = graphic->language;
    }
    return largeFont != -1 ? largeFont : normal;
}

void SceneMessage::DrawText(const ManagerEventDetail& line) {
    ApplyBlendMode(KitBlendAlpha, (5.0 * 255 - slideCounter * 255) / 5);
    const bool large = line.large != 0;
    KitColor colour = line.read ? KitMakeColor(255, 255, 222) : KitMakeColor(255, 255, 255);
    KitColor edge = KitMakeColor(155, 255, 144);
    if (line.command == u"SYSTEM") {
        colour = KitMakeColor(255, 255, 155);
        edge = KitMakeColor(255, 200, 55);
    }
    graphic->textColour = colour;
    graphic->edgeColour = edge;
    graphic->textScale = large ? 1.5 : 1.0;
    // Drawn here rather than through the layout text, which keeps a black
    // edge and one size: the window has its own edge colours and large lines.
    const DesignScreenChildRow& child = data->DesignScreenChild[kTextChild];
    const KitFontHandle font = TextFont(child.font, large);
    for (int row = 0; row < 2; ++row) {
        const std::u16string& text = line.lines[row];
        if (text.empty() || text == u"-" || font == -1) continue;
        const int x = graphic->PlaceChildX(kTextChild, 0, -1) + graphic->offsetX;
        const int y = graphic->PlaceChildY(kTextChild, row, -1) + graphic->offsetY;
        KitDrawText(x, y, text, colour, font, edge);
    }
    graphic->InitColors();
    if (!nextSignShown) return;
    // The sign sits at the window's lower edge, centred: at the screen
    // position (630, 730) it would lie below the 720-pixel picture. Its
    // tallest glyph, in the Chinese texts, is 38 pixels high.
    const int frame = record->frames600 % 120;
    ApplyBlendMode(KitBlendAlpha, TriangleCurve(frame, 120) * 255 * record->fadeAlpha);
    graphic->x1 = (windowButton.x1 + windowButton.x2) / 2 - 10;
    graphic->y1 = windowButton.y2 - 38;
    graphic->DrawString(kSignFont, u"\u25BC", true, false);
    graphic->InitColors();
}

void SceneMessage::DrawNamePlate() {
    const std::u16string name = SpeakerName(current);
    if (name.empty() || current.hideName) {
        Approach(&namePlateX, -500, 3.0);
        return;
    }
    Approach(&namePlateX, 0, 3.0);
    graphic->offsetX += namePlateX;
    graphic->DrawDesignImage(kPlateChild, 0, 0, -1, true, -1, -1, -1);
    TextPlacement placement;
    placement.child = kNameChild;
    placement.text = name;
    graphic->DrawDesignText(placement);
    graphic->offsetX -= namePlateX;
}

void SceneMessage::DrawFace() {
    if (current.chara == 0) return;
    if (current.face == 0) current.face = 1;
    const KitImageHandle face = graphic->GetCharaFace(current.chara, current.face);
    // A speaker without a face picture gets no frame: an empty one looks broken.
    if (face <= 0) return;
    KitMaskFillRectangle(0, 0, 1280, 720, 0);
    KitMaskDrawImage(0, 0, data->Image[kFaceMaskImage].graph);
    KitSetMaskTest(1);
    const int x = graphic->PlaceChildX(kFaceChild, 0, -1) + graphic->offsetX;
    const int y = graphic->PlaceChildY(kFaceChild, 0, -1) + graphic->offsetY;
    KitDrawImageStretched(x, y, x + kFaceWidth, y + kFaceHeight, face, 1);
    KitSetMaskTest(0);
    graphic->DrawDesignImage(kFaceChild, 0, 0, -1, true, -1, -1, -1);
}
