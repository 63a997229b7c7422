// Keys, mouse and game pad: SDL's events turned into what the game reads,
// and the input a headless run injects.
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "kit/kit_internal.h"
#include "kit/core/core_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kit {
namespace core {
namespace {

// ---- Set-1 key codes <-> SDL scancodes ----
struct KeyPair {
    int code;
    SDL_Scancode sc;
};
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

// Linear search of kKeyTable; returns 0 for a scancode not in the table, which HandleEvent's range
// check then drops.
int CodeOfScancode(SDL_Scancode sc) {
    for (const auto& k : kKeyTable)
        if (k.sc == sc) return k.code;
    return 0;
}

// Inverse of CodeOfScancode; returns SDL_SCANCODE_UNKNOWN for a code with no entry (for example 84
// to 86, which the table skips), and KitInjectKey treats that as nothing to inject.
SDL_Scancode ScancodeOfCode(int code) {
    for (const auto& k : kKeyTable)
        if (k.code == code) return k.sc;
    return SDL_SCANCODE_UNKNOWN;
}

// Window point -> 1280x720 picture coordinates (off-picture values allowed).
void WindowToPicture(int wx, int wy, int* px, int* py) {
    // Scales the window point into the letterboxed picture. For example, in a 1920x1080 window the
    // letterbox is the whole window, so wx 960 becomes 960 * 1280 / 1920 = 640.
    SDL_Rect lb = LetterboxInWindow();
    // A degenerate letterbox, for example a 1-pixel-wide window whose height works out to 0, would
    // divide by zero, so the point passes through unscaled.
    if (lb.w <= 0 || lb.h <= 0) {
        *px = wx;
        *py = wy;
        return;
    }
    *px = static_cast<int>(std::floor((wx - lb.x) * static_cast<double>(kScreenW) / lb.w));
    *py = static_cast<int>(std::floor((wy - lb.y) * static_cast<double>(kScreenH) / lb.h));
}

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

// Applies one SDL event, real or injected, to the shared State, then hands it to every listener.
// Every injection function below goes through here, so listeners see injected input exactly like
// polled input.
void HandleEvent(const SDL_Event& e) {
    State& s = St();
    switch (e.type) {
    case SDL_QUIT:
        s.quit = true;
        break;
    case SDL_WINDOWEVENT:
        // Only the active flag changes here; HandleEvent handles no resize or other window event
        // beyond focus and close.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) s.active = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.active = false;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) s.quit = true;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int code = CodeOfScancode(e.key.keysym.scancode);
        // Keeps codes inside the range KitIsKeyDown accepts; every table code lies between 1 and
        // 221, so an unmapped key (code 0) is the only thing dropped.
        if (code > 0 && code < 256) {
            if (e.type == SDL_KEYDOWN) s.keys.Press(code);
            else s.keys.Release(code);
        }
        break;
    }
    case SDL_MOUSEMOTION:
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
        // A press or release also moves the pointer, so a click with no preceding motion event
        // still lands where it was made.
        WindowToPicture(e.button.x, e.button.y, &s.mouseX, &s.mouseY);
        break;
    }
    case SDL_MOUSEWHEEL:
        // Flipped wheels are negated so a given hand motion always adds the same sign; the sum
        // grows until KitReadMouseWheel clears it.
        s.wheel += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        // Only the pad opened by OpenFirstPad counts; presses from any other pad are ignored.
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
        // Clearing the buttons stops a pad pulled out mid-press from leaving them held; another
        // connected pad, if any, then takes its place.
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
    // Listeners run after the State is updated, so a listener that reads input already sees this
    // event.
    for (auto& l : listeners) l.second(e);
}

} // namespace

// No-op while a pad is open, so only one pad is ever used. padId holds the joystick instance id,
// not the device index, because controller events carry the instance id in `which`.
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

} // namespace core

using namespace core;

int AddEventListener(std::function<void(const SDL_Event&)> listener) {
    State& s = St();
    // Ids only increase, so a removed listener's id is never handed out again while the State
    // lives.
    int id = s.nextListenerId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

void RemoveEventListener(int id) {
    auto& l = St().listeners;
    // Erase-remove by id; an unknown or already removed id leaves the list unchanged.
    l.erase(std::remove_if(l.begin(), l.end(), [id](const auto& p) { return p.first == id; }), l.end());
}

// Input a player gives through the window (or its focus).
bool IsWindowInput(const SDL_Event& e) {
    switch (e.type) {
    // Window events count as player input too, so a run that takes only injected input also
    // ignores focus changes and stays active.
    case SDL_WINDOWEVENT: case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

void PumpEvents() {
    // Before start-up there is no State to update, so nothing is polled.
    if (!St().started) return;
    SDL_Event e;
    // A headless run drawn in a real window takes only the input it is
    // given, or the display's pointer would count as a mouse move.
    const bool injectedOnly = HeadlessInWindow();
    while (SDL_PollEvent(&e)) {
        // Counted before the filter below, so window and render-reset events are tallied even when
        // injectedOnly drops them.
        if (e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET)
            ++St().windowChanges;
        if (!injectedOnly || !IsWindowInput(e)) HandleEvent(e);
    }
}

unsigned long WindowChanges() { return St().windowChanges; }

} // namespace kit

using namespace kit;
using namespace kit::core;

// ---- Input ----
int KitIsKeyDown(KitKeyCode code) {
    // Rejects codes outside 1..255 before they reach keys.Read.
    if (code <= 0 || code >= 256) return 0;
    return St().keys.Read(code) ? 1 : 0;
}

KitPadBits KitReadPadButtons(int inputType) {
    State& s = St();
    KitPadBits bits = 0;
    // Only the low 12 bits select the pad, so an inputType that also carries 0x1000 still reads
    // pad 1.
    if ((inputType & 0xfff) == KitPad::InputPad1)
        for (int i = 0; i < kPadBitCount; ++i)
            if (s.padButtons.Read(i)) bits |= KitPadBits{1} << i;
    if (inputType & 0x1000) {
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
            constexpr int dead = 8000; // about a quarter of the travel
            if (std::abs(v) < dead) return 0;
            // Below the dead zone the axis reads 0; otherwise it becomes thousandths of full
            // travel, for example 16384 * 1000 / 32767 = 500, and the clamp keeps the result
            // within -1000..1000.
            return std::clamp(v * 1000 / 32767, -1000, 1000);
        };
        ax = scale(SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_LEFTX));
        ay = scale(SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_LEFTY));
    }
    if (inputType & 0x1000) {
        // Arrow keys replace the stick value rather than adding to it, and Right wins over Left
        // (Down over Up) because it is checked later.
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
    // Only hat 0 of pad 1 exists; anything else reports -1, the same value as a centred hat.
    if ((inputType & 0xfff) != KitPad::InputPad1 || hat != 0) return -1;
    int dx = 0, dy = 0;
    if (s.padButtons.Read(PadBitIndex(SDL_CONTROLLER_BUTTON_DPAD_UP))) dy -= 1;
    if (s.padButtons.Read(PadBitIndex(SDL_CONTROLLER_BUTTON_DPAD_DOWN))) dy += 1;
    if (s.padButtons.Read(PadBitIndex(SDL_CONTROLLER_BUTTON_DPAD_LEFT))) dx -= 1;
    if (s.padButtons.Read(PadBitIndex(SDL_CONTROLLER_BUTTON_DPAD_RIGHT))) dx += 1;
    // Opposite directions cancel, so Up and Down together with no sideways press read as centred.
    if (dx == 0 && dy == 0) return -1;
    // Hundredths of a degree, clockwise from up.
    static constexpr int angles[3][3] = {{31500, 0, 4500}, {27000, -1, 9000}, {22500, 18000, 13500}};
    // The row is dy + 1 and the column dx + 1: Up with Right gives angles[0][2] = 4500, that is 45
    // degrees. The centre cell is never returned because of the check above.
    return angles[dy + 1][dx + 1];
}

int KitGetMousePosition(int* x, int* y) {
    if (x) *x = St().mouseX;
    if (y) *y = St().mouseY;
    return 0;
}

int KitReadMouseButtons() {
    State& s = St();
    // Slot 0 is the left button (0x1) and slot 1 the right (0x2), as HandleEvent numbers them.
    return (s.mouseButtons.Read(0) ? 0x1 : 0) | (s.mouseButtons.Read(1) ? 0x2 : 0);
}

int KitReadMouseWheel(int clear) {
    int w = St().wheel;
    // Without clear, the wheel keeps adding up across calls.
    if (clear) St().wheel = 0;
    return w;
}

void KitInjectKey(KitKeyCode code, bool down) {
    SDL_Scancode sc = ScancodeOfCode(code);
    if (sc == SDL_SCANCODE_UNKNOWN) return;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    // Fills the key the way SDL fills its own key events, so listeners get a usable keysym as well
    // as the scancode.
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.timestamp = SDL_GetTicks();
    HandleEvent(e);
}

void KitInjectMouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // Picture coordinates are turned into window ones because HandleEvent converts back;
    // PictureToWindow aims at the pixel centre so the round trip returns the same picture point.
    PictureToWindow(x, y, &e.motion.x, &e.motion.y);
    e.motion.state = (St().mouseButtons.Peek(0) ? SDL_BUTTON_LMASK : 0u) |
                     (St().mouseButtons.Peek(1) ? SDL_BUTTON_RMASK : 0u);
    HandleEvent(e);
}

void KitInjectMouseButton(int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    // Button values other than 1 and 2 become 0, which HandleEvent maps to no button, so only the
    // position is applied.
    e.button.button = button == 1 ? SDL_BUTTON_LEFT : button == 2 ? SDL_BUTTON_RIGHT : 0;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    // Presses at the position the last move left, so a script moves first and then clicks.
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
        // Only a value that is exactly one of the kPadBitCount single bits injects; zero or
        // several bits together inject nothing.
        if (static_cast<KitPadBits>(bit) != KitPadBits{1} << i) continue;
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        // Carries the open pad's id so HandleEvent's pad check accepts it; this check also passes
        // with no pad open, since padId is then -1 on both sides.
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
        // SDL_TEXTINPUTEVENT_TEXT_SIZE - 1 bytes leaves the last byte of the zeroed event as the
        // terminator.
        std::size_t end = std::min(utf8.size(), i + SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xc0) == 0x80) --end;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::copy(utf8.begin() + static_cast<std::ptrdiff_t>(i), utf8.begin() + static_cast<std::ptrdiff_t>(end), e.text.text);
        HandleEvent(e);
        i = end;
    }
}

void KitInjectQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    // Sets quit through HandleEvent, so KitPumpMessages then returns -1 as it would for a real
    // close.
    HandleEvent(e);
}
