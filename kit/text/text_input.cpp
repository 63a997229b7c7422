// Modal text entry: its own frame loop over a still of the back screen,
// fed by SDL's text-input events (so input methods work) or injected ones.
#include "kit/text/font.h"
#include "kit/kit.h"

#include <algorithm>

namespace kit::text {
namespace {

constexpr int kEntryFontSize = 24;
// Each frame waits until this many milliseconds after its start, so each 30-frame phase of the
// caret blink lasts roughly half a second.
constexpr int kFrameMs = 16;
constexpr KitColor kTextColor = 0xFFFFFF;
constexpr KitColor kCompositionColor = 0xFFE080;
constexpr KitColor kEdgeColor = 0x000000;

// The two UTF-16 surrogate ranges. Append and Backspace use them so that a pair counts as two
// units against maxChars but is never split.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// State of one modal entry. Only OnEvent changes it, called through the event listener, and the
// frame loop and DrawEntry read it.
struct Entry {
    std::u16string text;
    std::u16string composition;
    int maxChars = 0;
    bool cancelAllowed = false;
    bool done = false;
    bool cancelled = false;
    // Set when this entry consumed a window close, so the quit can be pushed back into the queue
    // after the loop.
    bool quitSeen = false;

    void Append(const std::u16string& typed) {
        // Stops at the first unit or pair that would pass maxChars and drops the rest of typed.
        // With maxChars 5 and 4 units held, a pair would make 6, so nothing more is added.
        for (std::size_t i = 0; i < typed.size();) {
            // A surrogate pair goes in whole or not at all.
            std::size_t n = IsHighSurrogate(typed[i]) && i + 1 < typed.size() &&
                                    IsLowSurrogate(typed[i + 1]) ? 2 : 1;
            if (int(text.size() + n) > maxChars) return;
            text.append(typed, i, n);
            i += n;
        }
    }

    void Backspace() {
        if (text.empty()) return;
        // A trailing low surrogate preceded by a high one is removed together with it; any other
        // last unit goes alone.
        std::size_t n = text.size() >= 2 && IsLowSurrogate(text.back()) &&
                                IsHighSurrogate(text[text.size() - 2]) ? 2 : 1;
        text.resize(text.size() - n);
    }

    void OnEvent(const SDL_Event& e) {
        if (done) return;
        switch (e.type) {
        case SDL_TEXTINPUT:
            composition.clear();
            Append(Utf8ToUtf16(e.text.text));
            break;
        case SDL_TEXTEDITING:
            // Each editing event carries the whole current composition, so it replaces the old one
            // rather than appending, and an empty one ends the preview.
            composition = Utf8ToUtf16(e.edit.text);
            break;
        case SDL_KEYDOWN:
            // While the input method composes, its keys belong to it.
            if (!composition.empty()) break;
            switch (e.key.keysym.scancode) {
            case SDL_SCANCODE_BACKSPACE: Backspace(); break;
            case SDL_SCANCODE_RETURN:
            case SDL_SCANCODE_KP_ENTER: done = true; break;
            case SDL_SCANCODE_ESCAPE:
                if (cancelAllowed) done = cancelled = true;
                break;
            default: break;
            }
            break;
        case SDL_QUIT:
            // Closing the window confirms what was typed; the game then sees
            // the quit on its next pump.
            done = true;
            quitSeen = true;
            break;
        default: break;
        }
    }
};

// A copy of the back screen as it was when the entry began.
SDL_Texture* SnapshotBackScreen() {
    SDL_Renderer* ren = Renderer();
    // Flushing first puts queued draws onto the back screen before it is copied. A null result
    // leaves DrawEntry with no backdrop.
    if (!FlushPendingDraws() || !BackScreenTexture()) return nullptr;
    SDL_Texture* snap = SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                          kScreenW, kScreenH);
    if (!snap) return nullptr;
    SDL_SetRenderTarget(ren, snap);
    // No blending and neutral colour and alpha modulation make the copy exact, alpha included.
    SDL_SetTextureBlendMode(BackScreenTexture(), SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(BackScreenTexture(), 255, 255, 255);
    SDL_SetTextureAlphaMod(BackScreenTexture(), 255);
    SDL_RenderCopy(ren, BackScreenTexture(), nullptr, nullptr);
    SDL_SetRenderTarget(ren, DrawTargetTexture());
    // Drawn this way each frame, the still overwrites every pixel and so wipes the previous
    // frame's text.
    SDL_SetTextureBlendMode(snap, SDL_BLENDMODE_NONE);
    return snap;
}

// Redraws the whole entry every frame: the still, the text, then the composition after it in its
// own colour with an underline, and the caret after both.
void DrawEntry(SDL_Texture* snap, const Entry& entry, int x, int y, int frame) {
    SDL_Renderer* ren = Renderer();
    if (!FlushPendingDraws()) return;
    if (snap) SDL_RenderCopy(ren, snap, nullptr, nullptr);
    Font* font = KitOwnFont(kEntryFontSize);
    int caretX = x, height = kEntryFontSize;
    if (font) {
        font->Draw(x, y, entry.text, kTextColor, kEdgeColor);
        caretX += font->Measure(entry.text);
        height = font->LineHeight();
        if (!entry.composition.empty()) {
            font->Draw(caretX, y, entry.composition, kCompositionColor, kEdgeColor);
            int w = font->Measure(entry.composition);
            // Flushing keeps the queued composition text ahead of the direct SDL fill.
            FlushPendingDraws();
            SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(ren, 0xFF, 0xE0, 0x80, 255);
            SDL_Rect underline{caretX, y + height - 2, w, 2};
            SDL_RenderFillRect(ren, &underline);
            caretX += w;
        }
    }
    // The caret is visible on frames 0 to 29, hidden on 30 to 59, and so on.
    if ((frame / 30) % 2 == 0) {
        FlushPendingDraws();
        SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(ren, 255, 255, 255, 255);
        SDL_Rect caret{caretX + 1, y, 2, height};
        SDL_RenderFillRect(ren, &caret);
    }
}

} // namespace
} // namespace kit::text

using namespace kit;
using namespace kit::text;

// Returns -1 on a null buffer, an unstarted kit or a cancel. Otherwise it returns 0 with the text
// copied and NUL-terminated, so buffer needs room for maxChars + 1 units; the entry starts from
// the buffer's own text.
int KitInputTextModal(int x, int y, int maxChars, char16_t* buffer, int cancelAllowed) {
    if (!buffer || !IsStarted() || !Renderer()) return -1;
    Entry entry;
    // A negative maxChars becomes 0: nothing can be typed, only confirmed or cancelled.
    entry.maxChars = std::max(0, maxChars);
    entry.cancelAllowed = cancelAllowed != 0;
    for (int i = 0; i < entry.maxChars && buffer[i] != 0; ++i) entry.text.push_back(buffer[i]);

    // The draw target and blend mode are saved here and restored after the loop, but only while
    // the kit is still running.
    int savedTarget = DrawTargetHandle();
    int savedMode = KitBlendNone, savedParam = 255;
    KitGetBlendMode(&savedMode, &savedParam);
    KitSetDrawTarget(KitBackScreen);
    KitSetBlendMode(KitBlendAlpha, 255);
    SDL_Texture* snap = SnapshotBackScreen();

    // The listener holds entry by reference, so it must be removed before entry leaves scope.
    int listener = AddEventListener([&entry](const SDL_Event& e) { entry.OnEvent(e); });
    SDL_StartTextInput();
    SDL_Rect imeRect{x, y, 400, kEntryFontSize};
    SDL_SetTextInputRect(&imeRect);

    for (int frame = 0; !entry.done; ++frame) {
        if (QuitRequested()) {
            entry.done = true;
            break;
        }
        int start = KitNowMilliseconds();
        DrawEntry(snap, entry, x, y, frame);
        if (KitPresent() != 0) break;   // the kit was shut down under us
        if (!entry.done) KitWaitUntil(start + kFrameMs);
    }

    SDL_StopTextInput();
    RemoveEventListener(listener);
    // The listener swallowed the quit; pushing a new one lets the game's next pump see it.
    if (entry.quitSeen) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    // A shut-down kit took the renderer and its textures with it.
    if (IsStarted()) {
        // Leave the screen as the game drew it.
        if (snap && FlushPendingDraws()) SDL_RenderCopy(Renderer(), snap, nullptr, nullptr);
        KitSetBlendMode(savedMode, savedParam);
        KitSetDrawTarget(savedTarget);
        if (snap) SDL_DestroyTexture(snap);
    }
    if (entry.cancelled) return -1;
    std::copy(entry.text.begin(), entry.text.end(), buffer);
    buffer[entry.text.size()] = 0;
    return 0;
}
