// Shared inside kit/ only: the handle registry, the renderer and the draw
// target, event listeners and shut-down hooks. Everything here runs on the
// main thread (the audio callback must not touch the registry).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kit {

inline constexpr int kScreenW = 1280;
inline constexpr int kScreenH = 720;

// ---- Threads ----
// Names what the calling thread does, for the line that ends the process
// when memory runs out there (KitEndOnOutOfMemory); threads the kit does not
// start itself (the sound device's) name theirs so.
void NameThreadWork(const char* doing);

// ---- Handles ----
// handle = kind << 28 | generation << 17 | index: always positive, so 0, -1
// and other negatives are never live. The generation makes stale handles miss.
enum class HandleKind : int { None = 0, Image = 1, Sound = 2, Font = 3, File = 4, Other = 5 };

struct HandleObject {
    virtual ~HandleObject() = default;
};

// Returns the new handle, or -1 when the registry is full or obj is null.
int RegisterHandle(HandleKind kind, std::unique_ptr<HandleObject> obj);
// The object behind a live handle of that kind, else nullptr.
HandleObject* LookupHandle(int handle, HandleKind kind);
template <class T>
T* Lookup(int handle, HandleKind kind) {
    return static_cast<T*>(LookupHandle(handle, kind));
}
// The kind of a live handle, else HandleKind::None.
HandleKind KindOfHandle(int handle);
// Destroys the object; false for 0, negative, stale or other-kind handles.
bool ReleaseHandleOf(int handle, HandleKind kind);
// Destroys every live handle of the kind (None: every kind).
void ReleaseAllHandles(HandleKind kind);
// Destroys every handle and numbers the next ones as a new process does.
void ForgetAllHandles();
int LiveHandleCount(HandleKind kind);
// Each live object of the kind (None: every kind), in no set order.
void ForEachLiveHandle(HandleKind kind, const std::function<void(const HandleObject&)>& visit);

// ---- Renderer and draw target ----
// Null before KitStartUp and after KitShutDown.
SDL_Window* Window();
SDL_Renderer* Renderer();
// Counts the window's events and the renderer's resets seen: after any of
// them the window may no longer hold the frame presented last.
unsigned long WindowChanges();
// The 1280x720 back screen (RGB888 target texture).
SDL_Texture* BackScreenTexture();
// The texture drawing goes to now (the back screen or a screen image) and
// its size; the renderer's target is kept set to it.
SDL_Texture* DrawTargetTexture();
// True when a draw on the target is left out under a cover still to come
// (see KitHideBackScreenDraws); `covers`: the draw replaces every pixel.
bool HiddenDraw(bool covers);
int DrawTargetHandle();   // KitBackScreen (-2) or a screen image handle
void DrawTargetSize(int* w, int* h);
// Finishes CPU-side work (subtract batches, mask composing) so the GPU
// target holds every pixel drawn so far. Call before any SDL_Render* draw
// that does not go through the kit's own drawing calls. Returns false when
// there is no renderer. `bounds`: the box the draws that follow may change
// (none: anywhere).
bool FlushPendingDraws(const SDL_Rect* bounds = nullptr);
// Sets the texture's blend mode and alpha mod from the current blend state
// (KitSetBlendMode) and its colour mod to (r, g, b), ignoring brightness.
// Returns false when the current mode cannot be drawn by the GPU (subtract):
// then draw nothing or fall back to alpha.
bool ApplyBlendToTexture(SDL_Texture* texture, int r, int g, int b);
// One part of a picture copied unscaled: src in `pixels` (ARGB, `pitch`
// pixels a row, each pixel's own alpha counting), its top left at x, y on
// the target, tinted by (r, g, b).
struct SoftCopy {
    const std::uint32_t* pixels;
    int pitch;
    SDL_Rect src;
    int x, y;
    int r, g, b;
};
// True when copies tinted and blended as ApplyBlendToTexture sets a texture
// are drawn by DrawCopiesSoft now: on the software renderer, onto an opaque
// target, blended or added.
bool DrawsCopiesSoftly();
// True when a texture's many parts copied unscaled may go as one draw of
// their quads: on an accelerated renderer, shortcuts on (tests turn them
// off for a copy a part).
bool DrawsPartsAsOne();
// Draws the copies in order, in the current blend state, into the CPU copy
// of the target with the pixels SDL's blits give. `bounds` holds every
// pixel they reach.
void DrawCopiesSoft(const SoftCopy* copies, std::size_t n, const SDL_Rect& bounds);

// ---- Events ----
// Called for every event the kit handles (real or injected), after the kit
// updated its own state; text entry listens for SDL_TEXTINPUT, SDL_TEXTEDITING
// and SDL_KEYDOWN here. Returns an id for RemoveEventListener.
int AddEventListener(std::function<void(const SDL_Event&)> listener);
void RemoveEventListener(int id);
// Frames shown by KitPresent since start-up.
int PresentedFrameCount();
bool QuitRequested();

// ---- Life ----
// Run once, in reverse order, at the next KitShutDown before the handles are
// released and SDL quits (sound closes its device, text frees FreeType).
void AtShutDown(std::function<void()> fn);
bool IsStarted();
// Headless on the software renderer, with the window copy turned off.
bool SkipsWindowCopy();

// ---- File loads ----
// A load of a picture, sound or font file begins: KitLoadWantedHandles is
// false until the read it makes meets a want of file handles.
void BeginFileLoad();

// ---- Text helpers ----
std::string Utf16ToUtf8(const char16_t* text);
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);

} // namespace kit
