// Between the kit's core (window, events) and its drawing code.
#pragma once

#include "kit/kit_internal.h"

#include <cstdint>
#include <vector>

namespace kit {

inline std::uint64_t NewImageStamp() {
    static std::uint64_t last = 0;
    return ++last;
}

// A picture, blank picture or screen picture.
struct Image : HandleObject {
    int w = 0, h = 0;
    SDL_Texture* tex = nullptr;        // ARGB8888 (RGB888 for screens without alpha)
    // Made on demand: with transparency, the same with alpha forced to 255;
    // without, the same in the back screen's format, so a copy is a plain copy.
    SDL_Texture* opaqueTex = nullptr;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB copy of pictures; empty for targets
    bool target = false;               // blank and screen pictures are render targets
    bool screen = false;               // may become the draw target
    bool hasAlpha = true;              // some pixel is not fully opaque
    // Targets with alpha: every pixel is known to be fully opaque (a blur
    // leaves them so), so blending one at full strength is a copy.
    bool opaqueNow = false;
    SDL_Rect visible{0, 0, 0, 0};      // pictures: the box around every pixel with alpha above 0
    // Pictures: boxes inside `visible` that together hold every pixel with
    // alpha above 0, made on the first blend that can use them (a frame
    // picture is mostly its transparent hole). Cleared when pixels change.
    std::vector<SDL_Rect> visibleParts;
    bool partsMade = false;
    // Pictures: boxes that together hold every pixel whose colour is not
    // black, made on the first draw adding the picture without its alpha
    // (black adds nothing; a glow's transparent frame is all black).
    // Cleared when pixels change.
    std::vector<SDL_Rect> litParts;
    bool litMade = false;
    std::uint32_t version = 0;         // pictures: counts changes of pixels
    // Pictures: how many pixels of `visible` have alpha between 0 and 255,
    // and alpha 0, as counted at version blendedVersion (-1: not yet).
    long blended = -1, clear = 0;
    std::uint32_t blendedVersion = 0;
    // Taken anew at each change of pixels, never the same for two pictures
    // or two states of one (a screen's contents name it, see ScreenContent).
    std::uint64_t stamp = NewImageStamp();
    // Screen pictures copied whole again and again unchanged (a battle's
    // tinted backdrop): their pixels as their texture holds them, read back
    // at the second whole copy of a state and let go at its change (see
    // CopiedRows).
    std::vector<std::uint32_t> rows;
    std::uint64_t rowsStamp = 0;   // the state `rows` holds; 0: none
    std::uint64_t copiedStamp = 0; // the state last copied whole
    unsigned glName = 0, glOpaqueName = 0; // OpenGL's names of tex and opaqueTex, once asked
    // Cut pictures: the picture cut from, where, and its stamp then. On a GPU
    // a copy takes the texels from the sheet's texture while it lives
    // unchanged: OpenGL then gets the cuts of one sheet drawn in turn as one
    // draw, not one each.
    int sheet = 0, sheetX = 0, sheetY = 0;
    std::uint64_t sheetStamp = 0;
    ~Image() override;
};
Image* LookupImage(int handle);
// Makes a picture from 0xAARRGGBB pixels; -1 on failure.
// What a picture's pixels hold, found when it is made: whether any pixel is
// not opaque, and the box around those with alpha above 0.
struct PixelsLook {
    bool hasAlpha = true;
    SDL_Rect visible{0, 0, 0, 0};
};
// Clears the colour of hidden pixels (no fringes from them under filtering)
// and looks at the pixels; any thread may do it ahead of the picture.
PixelsLook LookAtPixels(int w, int h, std::vector<std::uint32_t>& pixels);
// look, when given, is LookAtPixels' of these pixels, done already.
int CreateImageFromPixels(int w, int h, std::vector<std::uint32_t>&& pixels, const PixelsLook* look = nullptr);

// Drawing side of start-up and shut-down; called with a live renderer.
bool GfxStartUp();
void GfxShutDown();

// Drawing shortcuts that give the same pixels as the plain road: opaque
// pictures copied instead of blended, a full clear left out under a copy
// that covers the target, only the letterbox bars cleared at present. On
// by default; tests turn them off to compare both roads.
void SetDrawShortcuts(bool on);

// The letterbox rectangle of the back screen in window coordinates.
SDL_Rect LetterboxInWindow();

// Decoders (pictures/picture_codecs.cpp); false on any fault, never a
// crash. Memory that runs out, the decoders' own included, throws
// std::bad_alloc.
inline constexpr int kMaxPictureSide = 8192;
bool DecodePicture(const std::vector<std::uint8_t>& bytes, int* w, int* h,
                   std::vector<std::uint32_t>& pixels);

// Core state the drawing code needs.
void PumpEvents();
void RunPresentHook();
void CountPresentedFrame();
// Lets the picture loading thread begin its next file.
void NextFrameForLoading();
// Pictures decoded ahead and waiting for their loads (for tests).
std::size_t PicturesDecodedAheadWaiting();
// The pixels the pictures waiting hold room for, cut or whole (for tests).
std::size_t PixelsDecodedAheadHeld();
// Tests: the loading thread sleeps this long before each file it begins,
// as on a loaded machine; 0, the default, for none.
void SetLoadingThreadDelay(int ms);
// Masks made from their steps since start, not taken from the kept ones (for tests).
std::size_t MasksMade();

} // namespace kit
