// Kit core: handle registry, window and renderer, events and input, clock,
// random numbers and the headless switches.
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "kit/kit_internal.h"
#include "kit/fresh_memory.h"
#include "kit/soft_bands.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <deque>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>
#include <utility>

namespace kit {
namespace {

// ---- Handle registry ----
constexpr int kKindShift = 28;
// Handle layout: the kind sits from bit 28 up (read back with & 0x7), an 11-bit generation in bits
// 17..27 and a 17-bit slot index in bits 0..16. For example kind 1, generation 3, index 5 gives (1
// << 28) | (3 << 17) | 5 = 268828677.
constexpr int kGenShift = 17;
constexpr int kGenMask = 0x7ff;
constexpr int kIndexMask = 0x1ffff;

// An empty obj marks a free slot. kind and gen must both match a handle's bits before the slot
// answers for it.
struct Slot {
    HandleKind kind = HandleKind::None;
    int gen = 0;
    std::unique_ptr<HandleObject> obj;
};

// Slots are never removed, only emptied, so an index stays valid for the life of the registry.
struct Registry {
    std::vector<Slot> slots;
    // Oldest freed slot first: spreads reuse so generations wrap late.
    std::deque<int> freeList;
};

Registry& Reg() {
    static Registry r;
    return r;
}

// Decodes a handle and returns its slot only when the index is in range, the slot holds an object,
// and both kind and generation match. 0 ("not loaded") and -1 (failure) stop at the first test. A
// handle kept after its release fails on the generation, which ReleaseHandleOf has moved on.
Slot* SlotOf(int handle) {
    if (handle <= 0) return nullptr;
    int kind = (handle >> kKindShift) & 0x7;
    int gen = (handle >> kGenShift) & kGenMask;
    int index = handle & kIndexMask;
    auto& slots = Reg().slots;
    if (index >= static_cast<int>(slots.size())) return nullptr;
    Slot& s = slots[index];
    if (!s.obj || static_cast<int>(s.kind) != kind || s.gen != gen) return nullptr;
    return &s;
}

// ---- Kit state ----
struct Settings {
    // Used as the window title unless KitSetWindowTitle replaces it before or after start-up.
    std::string title = "Galvorne";
    bool windowed = true;
    bool vsync = false;
    bool showCursor = true;
    bool headless = false;
    KitHeadlessOptions headlessOptions;
};

Settings& Set() {
    static Settings s;
    return s;
}

// Buttons as the game sees them. A press stays down until a read or the end
// of a frame has seen it, so a tap whose press and release both land between
// two frames still counts once.
template <std::size_t N>
struct TapLatch {
    // down is what reads report; unseen marks a press no read or frame end has seen yet;
    // releaseLater holds a release that arrived while its press was still unseen. Trace of a tap
    // between frames: Press sets down and unseen, Release sees unseen and only sets releaseLater,
    // the next Read still answers true, and EndFrame then clears down.
    std::bitset<N> down, unseen, releaseLater;

    void Press(std::size_t i) {
        down.set(i);
        unseen.set(i);
        releaseLater.reset(i);
    }
    void Release(std::size_t i) {
        // A press already seen releases at once; an unseen one waits for EndFrame.
        if (unseen[i]) releaseLater.set(i);
        else down.reset(i);
    }
    // Clears unseen, so a release arriving after this read in the same frame takes effect at once.
    bool Read(std::size_t i) {
        unseen.reset(i);
        return down[i];
    }
    // Looks without marking the press seen, so it does not change how a later release is handled.
    bool Peek(std::size_t i) const { return down[i]; }
    // Ends every pending release and forgets what was unseen. A tap that no read saw during the
    // frame is dropped here.
    void EndFrame() {
        down &= ~releaseLater;
        releaseLater.reset();
        unseen.reset();
    }
    // Used on start-up and when the pad goes, so no button stays stuck down.
    void Clear() {
        down.reset();
        unseen.reset();
        releaseLater.reset();
    }
};

// Pad buttons by bit index of KitPadBits: 0..3 the directions, 4..11 buttons 1..8.
constexpr int PadBitIndex(SDL_GameControllerButton b) {
    // The index is the bit number in KitPadBits: DPAD_DOWN 0 is KitPad::Down (0x1), A at 4 is
    // Button1 (0x10), and START at 11 is 0x800, button 8. Unlisted buttons give -1, which callers
    // ignore.
    switch (b) {
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return 0;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return 1;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return 2;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return 3;
    case SDL_CONTROLLER_BUTTON_A: return 4;
    case SDL_CONTROLLER_BUTTON_B: return 5;
    case SDL_CONTROLLER_BUTTON_X: return 6;
    case SDL_CONTROLLER_BUTTON_Y: return 7;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 8;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 9;
    case SDL_CONTROLLER_BUTTON_BACK: return 10;
    case SDL_CONTROLLER_BUTTON_START: return 11;
    default: return -1;
    }
}
constexpr int kPadBitCount = 12;

// The one shared input and window state: HandleEvent writes it, the Kit read functions consume it,
// and KitStartUp resets most of it.
struct State {
    bool started = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool quit = false;
    bool active = true;
    // Frames presented since start-up; the present hook receives it.
    int frames = 0;
    // Indexed by set-1 code, so only codes 1..255 can be held.
    TapLatch<256> keys;
    int mouseX = 0, mouseY = 0;
    TapLatch<2> mouseButtons;   // 0 left, 1 right
    TapLatch<kPadBitCount> padButtons;
    // Sum of wheel notches until KitReadMouseWheel is called with clear.
    int wheel = 0;
    SDL_GameController* pad = nullptr;
    // Instance id of the open pad, matched against each controller event; -1 while none is open.
    SDL_JoystickID padId = -1;
    // The virtual clock's time in milliseconds, moved only by KitWaitUntil and KitAdvanceClock.
    std::int64_t virtualMs = 0;
    std::function<void(int)> presentHook;
    // Each listener is paired with the id AddEventListener returned, so that RemoveEventListener
    // can find it.
    std::vector<std::pair<int, std::function<void(const SDL_Event&)>>> listeners;
    int nextListenerId = 1;
    std::vector<std::function<void()>> shutDownHooks;
};

State& St() {
    static State s;
    return s;
}

// Starts from the same seed as KitHeadlessOptions' default. KitStartUp reseeds it, and
// KitResetToLaunch sets it back to this seed.
std::mt19937& Rng() {
    static std::mt19937 mt(5489u);
    return mt;
}

// ---- Set-1 key codes <-> SDL scancodes ----
struct KeyPair {
    int code;
    SDL_Scancode sc;
};
// Pairs the game's set-1 codes with SDL scancodes. Extended keys use the header's numbers above
// 128 (Up 200, Delete 211). Every code is below 256, so all of them fit TapLatch<256>.
constexpr KeyPair kKeyTable[] = {
    {1, SDL_SCANCODE_ESCAPE}, {2, SDL_SCANCODE_1}, {3, SDL_SCANCODE_2}, {4, SDL_SCANCODE_3},
    {5, SDL_SCANCODE_4}, {6, SDL_SCANCODE_5}, {7, SDL_SCANCODE_6}, {8, SDL_SCANCODE_7},
    {9, SDL_SCANCODE_8}, {10, SDL_SCANCODE_9}, {11, SDL_SCANCODE_0}, {12, SDL_SCANCODE_MINUS},
    {13, SDL_SCANCODE_EQUALS}, {14, SDL_SCANCODE_BACKSPACE}, {15, SDL_SCANCODE_TAB},
    {16, SDL_SCANCODE_Q}, {17, SDL_SCANCODE_W}, {18, SDL_SCANCODE_E}, {19, SDL_SCANCODE_R},
    {20, SDL_SCANCODE_T}, {21, SDL_SCANCODE_Y}, {22, SDL_SCANCODE_U}, {23, SDL_SCANCODE_I},
    {24, SDL_SCANCODE_O}, {25, SDL_SCANCODE_P}, {26, SDL_SCANCODE_LEFTBRACKET},
    {27, SDL_SCANCODE_RIGHTBRACKET}, {28, SDL_SCANCODE_RETURN}, {29, SDL_SCANCODE_LCTRL},
    {30, SDL_SCANCODE_A}, {31, SDL_SCANCODE_S}, {32, SDL_SCANCODE_D}, {33, SDL_SCANCODE_F},
    {34, SDL_SCANCODE_G}, {35, SDL_SCANCODE_H}, {36, SDL_SCANCODE_J}, {37, SDL_SCANCODE_K},
    {38, SDL_SCANCODE_L}, {39, SDL_SCANCODE_SEMICOLON}, {40, SDL_SCANCODE_APOSTROPHE},
    {41, SDL_SCANCODE_GRAVE}, {42, SDL_SCANCODE_LSHIFT}, {43, SDL_SCANCODE_BACKSLASH},
    {44, SDL_SCANCODE_Z}, {45, SDL_SCANCODE_X}, {46, SDL_SCANCODE_C}, {47, SDL_SCANCODE_V},
    {48, SDL_SCANCODE_B}, {49, SDL_SCANCODE_N}, {50, SDL_SCANCODE_M}, {51, SDL_SCANCODE_COMMA},
    {52, SDL_SCANCODE_PERIOD}, {53, SDL_SCANCODE_SLASH}, {54, SDL_SCANCODE_RSHIFT},
    {55, SDL_SCANCODE_KP_MULTIPLY}, {56, SDL_SCANCODE_LALT}, {57, SDL_SCANCODE_SPACE},
    {58, SDL_SCANCODE_CAPSLOCK}, {59, SDL_SCANCODE_F1}, {60, SDL_SCANCODE_F2},
    {61, SDL_SCANCODE_F3}, {62, SDL_SCANCODE_F4}, {63, SDL_SCANCODE_F5}, {64, SDL_SCANCODE_F6},
    {65, SDL_SCANCODE_F7}, {66, SDL_SCANCODE_F8}, {67, SDL_SCANCODE_F9}, {68, SDL_SCANCODE_F10},
    {69, SDL_SCANCODE_NUMLOCKCLEAR}, {70, SDL_SCANCODE_SCROLLLOCK}, {71, SDL_SCANCODE_KP_7},
    {72, SDL_SCANCODE_KP_8}, {73, SDL_SCANCODE_KP_9}, {74, SDL_SCANCODE_KP_MINUS},
    {75, SDL_SCANCODE_KP_4}, {76, SDL_SCANCODE_KP_5}, {77, SDL_SCANCODE_KP_6},
    {78, SDL_SCANCODE_KP_PLUS}, {79, SDL_SCANCODE_KP_1}, {80, SDL_SCANCODE_KP_2},
    {81, SDL_SCANCODE_KP_3}, {82, SDL_SCANCODE_KP_0}, {83, SDL_SCANCODE_KP_PERIOD},
    {87, SDL_SCANCODE_F11}, {88, SDL_SCANCODE_F12}, {156, SDL_SCANCODE_KP_ENTER},
    {157, SDL_SCANCODE_RCTRL}, {181, SDL_SCANCODE_KP_DIVIDE}, {183, SDL_SCANCODE_PRINTSCREEN},
    {184, SDL_SCANCODE_RALT}, {197, SDL_SCANCODE_PAUSE}, {199, SDL_SCANCODE_HOME},
    {200, SDL_SCANCODE_UP}, {201, SDL_SCANCODE_PAGEUP}, {203, SDL_SCANCODE_LEFT},
    {205, SDL_SCANCODE_RIGHT}, {207, SDL_SCANCODE_END}, {208, SDL_SCANCODE_DOWN},
    {209, SDL_SCANCODE_PAGEDOWN}, {210, SDL_SCANCODE_INSERT}, {211, SDL_SCANCODE_DELETE},
    {219, SDL_SCANCODE_LGUI}, {220, SDL_SCANCODE_RGUI}, {221, SDL_SCANCODE_APPLICATION},
};

// Linear search of the table. 0 means "not a game key", which HandleEvent drops.
int CodeOfScancode(SDL_Scancode sc) {
    for (const auto& k : kKeyTable)
        if (k.sc == sc) return k.code;
    return 0;
}

// SDL_SCANCODE_UNKNOWN tells KitInjectKey the code has no key, and nothing is sent.
SDL_Scancode ScancodeOfCode(int code) {
    for (const auto& k : kKeyTable)
        if (k.code == code) return k.sc;
    return SDL_SCANCODE_UNKNOWN;
}

// Window point -> 1280x720 picture coordinates (off-picture values allowed).
void WindowToPicture(int wx, int wy, int* px, int* py) {
    // Scales by the letterbox, not the whole window. With a 1920x1080 window the box fills it, and
    // wx 960 gives 960 * 1280 / 1920 = 640. floor keeps a point in the left bar negative instead
    // of truncating it to 0.
    SDL_Rect lb = LetterboxInWindow();
    // With no usable box, window and picture coordinates are taken as the same.
    if (lb.w <= 0 || lb.h <= 0) {
        *px = wx;
        *py = wy;
        return;
    }
    *px = static_cast<int>(std::floor((wx - lb.x) * static_cast<double>(kScreenW) / lb.w));
    *py = static_cast<int>(std::floor((wy - lb.y) * static_cast<double>(kScreenH) / lb.h));
}

// The inverse of WindowToPicture, used by the injectors so that HandleEvent converts back to the
// same picture point.
void PictureToWindow(int px, int py, int* wx, int* wy) {
    SDL_Rect lb = LetterboxInWindow();
    if (lb.w <= 0 || lb.h <= 0) {
        *wx = px;
        *wy = py;
        return;
    }
    // Aim at the middle of the window pixels covering the picture pixel.
    *wx = lb.x + static_cast<int>(std::floor((px + 0.5) * lb.w / kScreenW));
    *wy = lb.y + static_cast<int>(std::floor((py + 0.5) * lb.h / kScreenH));
}

// Keeps at most one pad. It opens the first joystick SDL reports as a game controller that
// actually opens, and records its instance id so that only its events count.
void OpenFirstPad() {
    State& s = St();
    if (s.pad) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        s.pad = SDL_GameControllerOpen(i);
        if (s.pad) {
            s.padId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s.pad));
            return;
        }
    }
}

// Both PumpEvents and the Kit inject functions pass events through here, so real and injected
// input update the same state.
void HandleEvent(const SDL_Event& e) {
    State& s = St();
    switch (e.type) {
    case SDL_QUIT:
        s.quit = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) s.active = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.active = false;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) s.quit = true;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int code = CodeOfScancode(e.key.keysym.scancode);
        // Drops keys outside the table (code 0) and anything that TapLatch<256> could not index.
        if (code > 0 && code < 256) {
            if (e.type == SDL_KEYDOWN) s.keys.Press(code);
            else s.keys.Release(code);
        }
        break;
    }
    case SDL_MOUSEMOTION:
        // Stores the pointer in picture coordinates, which can lie outside the picture when it is
        // over the letterbox bars.
        WindowToPicture(e.motion.x, e.motion.y, &s.mouseX, &s.mouseY);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL numbers the right button 3; the game wants 0x2 for it.
        int index = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
        if (index >= 0) {
            if (e.type == SDL_MOUSEBUTTONDOWN) s.mouseButtons.Press(index);
            else s.mouseButtons.Release(index);
        }
        // A click also moves the stored pointer, so that its position is right even without a
        // motion event before it.
        WindowToPicture(e.button.x, e.button.y, &s.mouseX, &s.mouseY);
        break;
    }
    case SDL_MOUSEWHEEL:
        // A flipped wheel reports inverted values, and negating restores the usual sign before
        // adding.
        s.wheel += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        // Events from any pad other than the open one are ignored.
        if (e.cbutton.which != s.padId) break;
        int index = PadBitIndex(static_cast<SDL_GameControllerButton>(e.cbutton.button));
        if (index < 0) break;
        if (e.type == SDL_CONTROLLERBUTTONDOWN) s.padButtons.Press(index);
        else s.padButtons.Release(index);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        OpenFirstPad();
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // Only the removal of the open pad matters. Its buttons are cleared so none stay held, and
        // another connected pad is opened if there is one.
        if (s.pad && e.cdevice.which == s.padId) {
            SDL_GameControllerClose(s.pad);
            s.pad = nullptr;
            s.padId = -1;
            s.padButtons.Clear();
            OpenFirstPad();
        }
        break;
    default:
        break;
    }
    // Copy: a listener may remove itself.
    auto listeners = s.listeners;
    // Listeners run after the kit's own state is updated, and they receive every event, including
    // the kinds the switch ignores (text input, for one).
    for (auto& l : listeners) l.second(e);
}

void MakeIcon() {
    // A small emblem of our own: a gold diamond with a dark core on transparency.
    constexpr int n = 32;
    // A 32x32 icon drawn from code at start-up; KitSetWindowIcon ignores its argument.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    auto* px = static_cast<std::uint32_t*>(icon->pixels);
    // pitch is in bytes and rows may be padded, so it is converted to whole pixels for indexing.
    int pitch = icon->pitch / 4;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            double dx = std::abs(x + 0.5 - n / 2.0), dy = std::abs(y + 0.5 - n / 2.0);
            // d is |dx| + |dy| from the centre, so each threshold draws a diamond-shaped ring.
            // Pixel (16,16) has d 1 and is the core; corner (0,0) has d 31 and stays 0, fully
            // transparent.
            double d = dx + dy;
            std::uint32_t c = 0;
            if (d < 6) c = 0xff3a1f5c;
            else if (d < 9) c = 0xfff0f0e0;
            else if (d < 15) c = 0xffd4a020;
            else if (d < 16) c = 0xff6a4a10;
            px[y * pitch + x] = c;
        }
    }
    SDL_SetWindowIcon(St().window, icon);
    SDL_FreeSurface(icon);
}

// Destroys the renderer before the window it draws into, then stops every SDL subsystem. The
// pointers are nulled so later calls see no window.
void CloseDown() {
    State& s = St();
    if (s.pad) SDL_GameControllerClose(s.pad);
    s.pad = nullptr;
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s.renderer = nullptr;
    s.window = nullptr;
    SDL_Quit();
}

} // namespace

// ---- Registry ----
int RegisterHandle(HandleKind kind, std::unique_ptr<HandleObject> obj) {
    // Returns -1 when there is no object, when the kind is None, or when every index is used.
    if (!obj || kind == HandleKind::None) return -1;
    Registry& r = Reg();
    int index;
    if (!r.freeList.empty()) {
        index = r.freeList.front();
        r.freeList.pop_front();
    } else {
        // Indexes must fit the 17-bit field: at most 131072 slots, indices 0..131071.
        if (r.slots.size() > static_cast<std::size_t>(kIndexMask)) return -1;
        index = static_cast<int>(r.slots.size());
        r.slots.emplace_back();
    }
    Slot& s = r.slots[index];
    s.kind = kind;
    s.obj = std::move(obj);
    // gen keeps the value left by the slot's last release, so a reused slot gives a number its
    // earlier owner never had until 2048 releases wrap the generation.
    return (static_cast<int>(kind) << kKindShift) | (s.gen << kGenShift) | index;
}

HandleObject* LookupHandle(int handle, HandleKind kind) {
    Slot* s = SlotOf(handle);
    // SlotOf has checked the kind encoded in the handle; this also checks that it is the kind the
    // caller wants.
    return s && s->kind == kind ? s->obj.get() : nullptr;
}

HandleKind KindOfHandle(int handle) {
    Slot* s = SlotOf(handle);
    return s ? s->kind : HandleKind::None;
}

// Returns false for a handle that is stale, unknown or of another kind, and changes nothing.
bool ReleaseHandleOf(int handle, HandleKind kind) {
    Slot* s = SlotOf(handle);
    if (!s || s->kind != kind) return false;
    // Take the object out first: its destructor may look at the registry.
    std::unique_ptr<HandleObject> obj = std::move(s->obj);
    s->kind = HandleKind::None;
    // Moving the generation on makes every copy of the old handle fail in SlotOf.
    s->gen = (s->gen + 1) & kGenMask;
    Reg().freeList.push_back(handle & kIndexMask);
    // The slot is already free when the destructor runs. s is not used after this, because a
    // destructor that registers handles may grow the slots vector.
    obj.reset();
    return true;
}

// HandleKind::None releases every kind. The handle is rebuilt from the slot's own fields so that
// it passes ReleaseHandleOf's checks.
void ReleaseAllHandles(HandleKind kind) {
    auto& slots = Reg().slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& s = slots[i];
        if (!s.obj || (kind != HandleKind::None && s.kind != kind)) continue;
        int handle = (static_cast<int>(s.kind) << kKindShift) | (s.gen << kGenShift) | static_cast<int>(i);
        ReleaseHandleOf(handle, s.kind);
    }
}

// With HandleKind::None, counts live handles of every kind.
int LiveHandleCount(HandleKind kind) {
    int n = 0;
    for (const Slot& s : Reg().slots)
        if (s.obj && (kind == HandleKind::None || s.kind == kind)) ++n;
    return n;
}

// ---- Accessors ----
SDL_Window* Window() { return St().window; }
SDL_Renderer* Renderer() { return St().renderer; }
int PresentedFrameCount() { return St().frames; }
bool QuitRequested() { return St().quit; }
bool IsStarted() { return St().started; }

// Ids start at 1 and only grow, so an id is never handed out twice.
int AddEventListener(std::function<void(const SDL_Event&)> listener) {
    State& s = St();
    int id = s.nextListenerId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

// An unknown id removes nothing.
void RemoveEventListener(int id) {
    auto& l = St().listeners;
    l.erase(std::remove_if(l.begin(), l.end(), [id](const auto& p) { return p.first == id; }), l.end());
}

// Run by KitShutDown in reverse order of registration, then forgotten.
void AtShutDown(std::function<void()> fn) { St().shutDownHooks.push_back(std::move(fn)); }

// Input a player gives through the window (or its focus).
bool IsWindowInput(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT: case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

// Does nothing before start-up; all events go through HandleEvent.
void PumpEvents() {
    if (!St().started) return;
    SDL_Event e;
    // A headless run drawn in a real window takes only the input it is
    // given, or the display's pointer would count as a mouse move.
    const bool injectedOnly = Set().headless && Set().headlessOptions.accelerated;
    while (SDL_PollEvent(&e))
        if (!injectedOnly || !IsWindowInput(e)) HandleEvent(e);
}

// The largest 16:9 rectangle centred in the window. With 1920x1200, 1920 * 720 <= 1200 * 1280, so
// the width limits it: w 1920, h 1080, y (1200 - 1080) / 2 = 60. The products are long long so
// large windows cannot overflow int.
SDL_Rect LetterboxInWindow() {
    // Without a window, or with an empty one, the answer is the picture itself at the origin.
    SDL_Rect r{0, 0, kScreenW, kScreenH};
    SDL_Window* w = St().window;
    if (!w) return r;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    if (ww <= 0 || wh <= 0) return r;
    if (static_cast<long long>(ww) * kScreenH <= static_cast<long long>(wh) * kScreenW) {
        r.w = ww;
        r.h = static_cast<int>(static_cast<long long>(ww) * kScreenH / kScreenW);
    } else {
        r.h = wh;
        r.w = static_cast<int>(static_cast<long long>(wh) * kScreenW / kScreenH);
    }
    r.x = (ww - r.w) / 2;
    r.y = (wh - r.h) / 2;
    return r;
}

// ---- UTF-16 <-> UTF-8 ----
std::string Utf16ToUtf8(const char16_t* text) {
    std::string out;
    if (!text) return out;
    for (const char16_t* p = text; *p; ++p) {
        std::uint32_t c = *p;
        // p[1] can be read safely because the string is zero-terminated, and a terminator fails
        // the low-surrogate test. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xd800 && c < 0xdc00 && p[1] >= 0xdc00 && p[1] < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (p[1] - 0xdc00);
            ++p;
        } else if (c >= 0xd800 && c < 0xe000) {
            // An unpaired surrogate becomes U+FFFD and is written as three bytes.
            c = 0xfffd; // lone surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// Goes through c_str, so output stops at the first embedded zero unit.
std::string Utf16ToUtf8(const std::u16string& text) { return Utf16ToUtf8(text.c_str()); }

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    std::size_t i = 0, n = text.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t c;
        int extra;
        if (b < 0x80) { c = b; extra = 0; }
        else if ((b & 0xe0) == 0xc0) { c = b & 0x1f; extra = 1; }
        else if ((b & 0xf0) == 0xe0) { c = b & 0x0f; extra = 2; }
        else if ((b & 0xf8) == 0xf0) { c = b & 0x07; extra = 3; }
        else { out += u'\xfffd'; ++i; continue; }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            // Also fails a sequence cut short by the end of the text.
            if (i + k >= n || (static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) { ok = false; break; }
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        }
        // After a failure only one byte is skipped, so the next valid sequence is still found.
        // Values above 0x10FFFF and surrogate code points are refused as well.
        if (!ok || c > 0x10ffff || (c >= 0xd800 && c < 0xe000)) {
            out += u'\xfffd';
            ++i;
            continue;
        }
        i += extra + 1;
        // Splits into a surrogate pair: 0x1F600 - 0x10000 = 0xF600 gives D800 + 0x3D = D83D and
        // DC00 + 0x200 = DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xd800 + (c >> 10));
            out += static_cast<char16_t>(0xdc00 + (c & 0x3ff));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace kit

using namespace kit;

// ---- Settings made before KitStartUp ----
int KitSetWindowTitle(const char16_t* title) {
    Set().title = Utf16ToUtf8(title);
    // Before start-up the title is only stored; SDL_CreateWindow uses it.
    if (St().window) SDL_SetWindowTitle(St().window, Set().title.c_str());
    return 0;
}
int KitSetWindowIcon(int) { return 0; } // the icon is drawn in code at start-up
int KitSetWindowStyle(int) { return 0; }
int KitSetDesktopCompositionOff(int) { return 0; }
int KitShowMouseCursor(int show) {
    Set().showCursor = show != 0;
    // Stored for KitStartUp, which applies it; after start it also applies at once.
    if (St().started) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    return 0;
}
int KitSetRunWhenInactive(int) { return 0; } // the loop never pauses on its own
int KitSetLogFile(int) { return 0; }
int KitSetHardwareDrawing(int) { return 0; }
int KitChangeWindowMode(int windowed) {
    Set().windowed = windowed != 0;
    // Headless windows never go full screen.
    if (St().window && !Set().headless)
        SDL_SetWindowFullscreen(St().window, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return 0;
}
int KitSetScreenFormat(int width, int height, int, int) {
    // Only the fixed picture size is accepted; bits and hertz are ignored.
    return width == kScreenW && height == kScreenH ? 0 : -1;
}
int KitSetWaitForVSync(int on) {
    // Read only when KitStartUp creates the renderer, so a change after start-up has no effect.
    Set().vsync = on != 0;
    return 0;
}

// ---- Life ----
int KitStartUp() {
    State& s = St();
    // A second start-up changes nothing and still reports success.
    if (s.started) return 0;
#if defined(__GLIBC__)
    // Pictures come and go by the megabyte. glibc would raise its mmap
    // threshold to the size of the first one freed and keep the later ones
    // on its heap, which it seldom gives back: a fixed threshold maps each
    // large picture of its own, so memory let go returns to the system.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    // Installed before SDL_Init so that SDL's own start-up allocations already use the kit's
    // allocators; a static makes only the first call install them.
    MapSdlBlocksInBulk();
    Settings& set = Set();
    const bool accelerated = set.headless && set.headlessOptions.accelerated;
    if (set.headless) {
        if (!accelerated) {
            // Sets both the environment variable and the hint. Because of the variable, the
            // no-display check below sees the dummy driver as requested.
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        }
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        // Dummy windows never get focus, and SDL drops pad presses without it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
    // "0" selects nearest-pixel scaling for textures.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // The software renderer shows its frames through the window's own
    // frame buffer, not through a texture of a GL context made for it: that
    // detour costs more than the frame itself on a display without a GPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Video, events and timer are required; if they fail, everything SDL set up is undone.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "kit: cannot start the video system: %s\n", SDL_GetError());
        SDL_Quit();
        return -1;
    }
    // Without a display SDL falls back to drivers that draw nowhere: the game
    // would run unseen. Say so and stop, unless those drivers were asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // A real run, or an accelerated headless one, that ended up on a drawless driver without
    // SDL_VIDEODRIVER asking for it stops here.
    if ((!set.headless || accelerated) && driver && !asked &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr, "galvorne: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                             "start the game from a desktop session\n");
        SDL_Quit();
        return -1;
    }
    // Pads and sound are optional: a machine without them still plays.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_InitSubSystem(SDL_INIT_AUDIO);

    // The window opens at picture size. Desktop full screen is used only when windowed mode is off
    // and the run is not headless.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!set.windowed && !set.headless) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.window = SDL_CreateWindow(set.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenW, kScreenH, flags);
    if (!s.window) {
        std::fprintf(stderr, "kit: cannot open the window: %s\n", SDL_GetError());
        CloseDown();
        return -1;
    }
    // Plain headless runs skip the accelerated renderer and go straight to the software one. Vsync
    // is never asked for when headless.
    if (!set.headless || accelerated) {
        Uint32 rf = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
        if (set.vsync && !set.headless) rf |= SDL_RENDERER_PRESENTVSYNC;
        s.renderer = SDL_CreateRenderer(s.window, -1, rf);
    }
    // Also the fallback when no accelerated renderer can be made.
    if (!s.renderer)
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!s.renderer) {
        std::fprintf(stderr, "kit: cannot create the renderer: %s\n", SDL_GetError());
        CloseDown();
        return -1;
    }
    MakeIcon();
    // started is set before GfxStartUp and rolled back if it fails. Input and clock state from a
    // previous run is cleared here.
    s.started = true;
    s.quit = false;
    s.active = true;
    s.frames = 0;
    s.keys.Clear();
    s.mouseX = s.mouseY = 0;
    s.mouseButtons.Clear();
    s.padButtons.Clear();
    s.wheel = 0;
    s.virtualMs = 0;
    // On failure, graphics is shut down before the window and SDL go.
    if (!GfxStartUp()) {
        std::fprintf(stderr, "kit: cannot create the back screen: %s\n", SDL_GetError());
        s.started = false;
        GfxShutDown();
        CloseDown();
        return -1;
    }
    SDL_ShowCursor(set.showCursor ? SDL_ENABLE : SDL_DISABLE);
    OpenFirstPad();
    // SDL's tick count restarts at every launch and reads about the same
    // here each time; the time since boot differs from run to run.
    if (set.headless) Rng().seed(set.headlessOptions.seed);
    else Rng().seed(static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch()).count()));
    return 0;
}

int KitShutDown() {
    State& s = St();
    // -1 when the kit is not started; nothing is touched.
    if (!s.started) return -1;
    auto hooks = std::move(s.shutDownHooks);
    // Clears the moved-from vector so hooks registered for a later start-up begin empty.
    s.shutDownHooks.clear();
    // The last registered hook runs first.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
    // Every handle is released while graphics is still up, before GfxShutDown.
    ReleaseAllHandles(HandleKind::None);
    GfxShutDown();
    s.started = false;
    s.listeners.clear();
    s.presentHook = nullptr;
    CloseDown();
    return 0;
}

int KitPumpMessages() {
    State& s = St();
    if (!s.started) return -1;
    PumpEvents();
    // -1 once a quit event or window close was seen; it stays -1 until the next start-up clears
    // quit.
    return s.quit ? -1 : 0;
}

int KitIsWindowActive() { return St().active ? 1 : 0; }
// Loads finish before they return, so nothing is ever pending.
int KitPendingLoadCount() { return 0; }

// ---- Clock and random numbers ----
int KitNowMilliseconds(int) {
    // The virtual clock is used only when headless with virtualClock on; otherwise SDL's tick
    // count is returned.
    if (Set().headless && Set().headlessOptions.virtualClock)
        return static_cast<int>(St().virtualMs);
    return static_cast<int>(SDL_GetTicks());
}

void KitWaitUntil(int ms) {
    if (Set().headless && Set().headlessOptions.virtualClock) {
        // The virtual clock only moves forward: a time already passed leaves it unchanged.
        if (ms > St().virtualMs) St().virtualMs = ms;
        return;
    }
    // With 10 ms left it sleeps 8 ms, then 200 µs at a time until the time is reached.
    for (;;) {
        int left = ms - static_cast<int>(SDL_GetTicks());
        if (left <= 0) return;
        // Coarse sleep until close, then short sleeps: no spinning core.
        if (left > 2) std::this_thread::sleep_for(std::chrono::milliseconds(left - 2));
        else std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

int KitRandom(int n) {
    if (n < 0) return 0;
    // Multiply-shift: the 32-bit draw times n + 1, shifted down 32 bits, falls in 0..n. With n 5,
    // a draw of 0x80000000 gives 3. The 64-bit product holds even for the largest n.
    std::uint64_t r = static_cast<std::uint64_t>(Rng()()) * (static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) + 1u);
    return static_cast<int>(static_cast<std::uint32_t>(r >> 32));
}

void KitSeedRandom(std::uint32_t seed) { Rng().seed(seed); }

// ---- Input ----
int KitIsKeyDown(KitKeyCode code) {
    if (code <= 0 || code >= 256) return 0;
    // Reading marks the key seen, so a release after this read takes effect at once.
    return St().keys.Read(code) ? 1 : 0;
}

KitPadBits KitReadPadButtons(int inputType) {
    State& s = St();
    KitPadBits bits = 0;
    // The low 12 bits select the pad (1 is pad 1), and 0x1000 merges in the keyboard; InputKeyPad1
    // (0x1001) asks for both. Each bit read counts as seen.
    if ((inputType & 0xfff) == KitPad::InputPad1)
        for (int i = 0; i < kPadBitCount; ++i)
            if (s.padButtons.Read(i)) bits |= KitPadBits{1} << i;
    if (inputType & 0x1000) {
        // Z, X, C, A, S, D, Q, W stand for buttons 1 to 8, and the arrow keys for the directions.
        static constexpr int keys[8] = {KitKey::Z, KitKey::X, KitKey::C, KitKey::A,
                                        KitKey::S, KitKey::D, KitKey::Q, KitKey::W};
        for (int i = 0; i < 8; ++i)
            if (s.keys.Read(keys[i])) bits |= KitPad::Button1 << i;
        if (s.keys.Read(KitKey::Down)) bits |= KitPad::Down;
        if (s.keys.Read(KitKey::Left)) bits |= KitPad::Left;
        if (s.keys.Read(KitKey::Right)) bits |= KitPad::Right;
        if (s.keys.Read(KitKey::Up)) bits |= KitPad::Up;
    }
    return bits;
}

int KitReadPadStick(int* x, int* y, int inputType) {
    State& s = St();
    int ax = 0, ay = 0;
    if ((inputType & 0xfff) == KitPad::InputPad1 && s.pad) {
        auto scale = [](int v) {
            // Readings under 8000 of 32767 count as centred. 16384 scales to 16384 * 1000 / 32767
            // = 500.
            constexpr int dead = 8000; // about a quarter of the travel
            if (std::abs(v) < dead) return 0;
            return std::clamp(v * 1000 / 32767, -1000, 1000);
        };
        ax = scale(SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_LEFTX));
        ay = scale(SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_LEFTY));
    }
    // Keys override the stick. With both keys of an axis held, Right wins over Left and Down over
    // Up.
    if (inputType & 0x1000) {
        if (s.keys.Read(KitKey::Left)) ax = -1000;
        if (s.keys.Read(KitKey::Right)) ax = 1000;
        if (s.keys.Read(KitKey::Up)) ay = -1000;
        if (s.keys.Read(KitKey::Down)) ay = 1000;
    }
    if (x) *x = ax;
    if (y) *y = ay;
    return 0;
}

int KitReadPadHat(int inputType, int hat) {
    State& s = St();
    // Only hat 0 of pad 1 exists, made from the d-pad buttons.
    if ((inputType & 0xfff) != KitPad::InputPad1 || hat != 0) return -1;
    int dx = 0, dy = 0;
    if (s.padButtons.Read(PadBitIndex(SDL_CONTROLLER_BUTTON_DPAD_UP))) dy -= 1;
    if (s.padButtons.Read(PadBitIndex(SDL_CONTROLLER_BUTTON_DPAD_DOWN))) dy += 1;
    if (s.padButtons.Read(PadBitIndex(SDL_CONTROLLER_BUTTON_DPAD_LEFT))) dx -= 1;
    if (s.padButtons.Read(PadBitIndex(SDL_CONTROLLER_BUTTON_DPAD_RIGHT))) dx += 1;
    // Opposite directions cancel, so up with down and nothing else reads as centred.
    if (dx == 0 && dy == 0) return -1;
    // Hundredths of a degree, clockwise from up.
    static constexpr int angles[3][3] = {{31500, 0, 4500}, {27000, -1, 9000}, {22500, 18000, 13500}};
    // Up with right gives dy -1, dx 1, so angles[0][2] = 4500. The centre entry is never reached
    // because of the check above.
    return angles[dy + 1][dx + 1];
}

int KitGetMousePosition(int* x, int* y) {
    if (x) *x = St().mouseX;
    if (y) *y = St().mouseY;
    return 0;
}

int KitReadMouseButtons() {
    State& s = St();
    // Both buttons are read, so both count as seen.
    return (s.mouseButtons.Read(0) ? 0x1 : 0) | (s.mouseButtons.Read(1) ? 0x2 : 0);
}

int KitReadMouseWheel(int clear) {
    int w = St().wheel;
    if (clear) St().wheel = 0;
    return w;
}

// ---- Headless ----
void KitEnableHeadless(const KitHeadlessOptions& options) {
    // Takes effect only if called before KitStartUp, which reads these settings.
    Set().headless = true;
    Set().headlessOptions = options;
}

bool KitIsHeadless() { return Set().headless; }

void KitResetToLaunch() {
    // Its -1 when the kit is not started is ignored.
    KitShutDown();
    Set() = Settings{};
    St() = State{};
    // Fresh slots number handles as a new process does; a picture or sound
    // made without a start-up goes too.
    ReleaseAllHandles(HandleKind::None);
    Reg() = Registry{};
    // Same seed Rng() starts with in a new process.
    Rng().seed(5489u);
    KitSetFileReader(nullptr);
    KitSetTextWatch(nullptr);
    KitDropImagesDecodedAhead();
    KitDropSoundsDecodedAhead();
    SetDrawThreads(0);
}

namespace kit {
bool SkipsWindowCopy() {
    const auto& set = Set();
    // True only for plain headless runs that turned copyToWindow off.
    return set.headless && !set.headlessOptions.accelerated && !set.headlessOptions.copyToWindow;
}
} // namespace kit

std::string KitRendererName() {
    SDL_RendererInfo info{};
    // Empty when there is no renderer or SDL cannot describe it.
    if (!St().renderer || SDL_GetRendererInfo(St().renderer, &info) != 0 || info.name == nullptr) return {};
    return info.name;
}

void KitAdvanceClock(int ms) {
    // Non-positive steps are ignored. It moves the virtual clock even when virtualClock is off,
    // though only the virtual clock reads it.
    if (ms > 0) St().virtualMs += ms;
}

// Skips SDL's queue: the key state changes at once, and PumpEvents' filter does not drop it. Codes
// missing from the table send nothing.
void KitInjectKey(KitKeyCode code, bool down) {
    SDL_Scancode sc = ScancodeOfCode(code);
    if (sc == SDL_SCANCODE_UNKNOWN) return;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.timestamp = SDL_GetTicks();
    HandleEvent(e);
}

void KitInjectMouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // Converted to window pixels so that HandleEvent's conversion gives back x and y.
    PictureToWindow(x, y, &e.motion.x, &e.motion.y);
    // Peek fills the button mask without marking presses seen.
    e.motion.state = (St().mouseButtons.Peek(0) ? SDL_BUTTON_LMASK : 0u) |
                     (St().mouseButtons.Peek(1) ? SDL_BUTTON_RMASK : 0u);
    HandleEvent(e);
}

void KitInjectMouseButton(int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    // Any button other than 1 or 2 becomes 0, which HandleEvent only uses to update the position.
    e.button.button = button == 1 ? SDL_BUTTON_LEFT : button == 2 ? SDL_BUTTON_RIGHT : 0;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    // The click lands at the current pointer position.
    PictureToWindow(St().mouseX, St().mouseY, &e.button.x, &e.button.y);
    HandleEvent(e);
}

void KitInjectPadButton(int bit, bool down) {
    static constexpr SDL_GameControllerButton buttons[kPadBitCount] = {
        SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
        SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
        SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
        SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START};
    for (int i = 0; i < kPadBitCount; ++i) {
        // bit must be exactly one of the 12 KitPad bits; any other value sends nothing.
        if (static_cast<KitPadBits>(bit) != KitPadBits{1} << i) continue;
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        // Carries the open pad's id, so HandleEvent accepts it. With no pad, padId is -1 on both
        // sides and the press still counts.
        e.cbutton.which = St().padId;
        e.cbutton.button = static_cast<Uint8>(buttons[i]);
        e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        HandleEvent(e);
    }
}

void KitInjectMouseWheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    HandleEvent(e);
}

void KitInjectText(const std::u16string& text) {
    // SDL's text events hold up to 31 bytes: split on code point bounds.
    std::string utf8 = Utf16ToUtf8(text);
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Chunks are at most SDL_TEXTINPUTEVENT_TEXT_SIZE - 1 bytes, leaving a zero byte after
        // them, since e{} zero-fills.
        std::size_t end = std::min(utf8.size(), i + SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xc0) == 0x80) --end;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::copy(utf8.begin() + static_cast<std::ptrdiff_t>(i), utf8.begin() + static_cast<std::ptrdiff_t>(end), e.text.text);
        // HandleEvent has no case for text, so only listeners see it.
        HandleEvent(e);
        i = end;
    }
}

void KitInjectQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    // Sets quit, so the next KitPumpMessages returns -1.
    HandleEvent(e);
}

// An empty function turns the hook off.
void KitSetPresentHook(std::function<void(int frame)> hook) { St().presentHook = std::move(hook); }

namespace kit {
// Called by KitPresent before anything is shown.
void RunPresentHook() {
    // The frame has read its input: taps it saw end here, and what the hook
    // injects belongs to the next frame.
    State& s = St();
    // The latches are closed before the hook runs, so presses it injects stay down for the next
    // frame's reads.
    s.keys.EndFrame();
    s.mouseButtons.EndFrame();
    s.padButtons.EndFrame();
    if (St().presentHook) {
        // The copy keeps the running hook alive even if it installs a new one.
        auto hook = St().presentHook; // the hook may replace itself
        hook(St().frames);
    }
}
void CountPresentedFrame() { ++St().frames; }
} // namespace kit
