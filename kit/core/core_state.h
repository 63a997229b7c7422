// Shared by the core's files only: the settings made before start-up, the
// window and renderer, the input as the game reads it, and the random
// numbers. Everything here runs on the main thread.
#pragma once

#include "kit/kit.h"
#include "kit/kit_internal.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kit::core {

// ---- Kit state ----
struct Settings {
    std::string title = "Galvorne";
    bool windowed = true;
    bool vsync = false;
    bool showCursor = true;
    bool headless = false;
    KitHeadlessOptions headlessOptions;
};

inline Settings& Set() {
    static Settings s;
    return s;
}

// A headless run drawn in a real window, by the renderer it asked for.
inline bool HeadlessInWindow() {
    const Settings& set = Set();
    return set.headless && (set.headlessOptions.accelerated || set.headlessOptions.window);
}

// Buttons as the game sees them. A press stays down until a read or the end
// of a frame has seen it, so a tap whose press and release both land between
// two frames still counts once.
template <std::size_t N>
struct TapLatch {
    std::bitset<N> down, unseen, releaseLater;

    void Press(std::size_t i) {
        down.set(i);
        unseen.set(i);
        releaseLater.reset(i);
    }
    void Release(std::size_t i) {
        if (unseen[i]) releaseLater.set(i);
        else down.reset(i);
    }
    bool Read(std::size_t i) {
        unseen.reset(i);
        return down[i];
    }
    bool Peek(std::size_t i) const { return down[i]; }
    void EndFrame() {
        down &= ~releaseLater;
        releaseLater.reset();
        unseen.reset();
    }
    void Clear() {
        down.reset();
        unseen.reset();
        releaseLater.reset();
    }
};

// Pad buttons by bit index of KitPadBits: 0..3 the directions, 4..11 buttons 1..8.
constexpr int PadBitIndex(SDL_GameControllerButton b) {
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
inline constexpr int kPadBitCount = 12;

struct State {
    bool started = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string device;   // the renderer's OpenGL device, if it has one
    bool quit = false;
    bool active = true;
    unsigned long windowChanges = 0; // see WindowChanges
    int frames = 0;
    TapLatch<256> keys;
    int mouseX = 0, mouseY = 0;
    TapLatch<2> mouseButtons;   // 0 left, 1 right
    TapLatch<kPadBitCount> padButtons;
    int wheel = 0;
    SDL_GameController* pad = nullptr;
    SDL_JoystickID padId = -1;
    std::int64_t virtualMs = 0;
    std::function<void(int)> presentHook;
    std::vector<std::pair<int, std::function<void(const SDL_Event&)>>> listeners;
    int nextListenerId = 1;
    std::vector<std::function<void()>> shutDownHooks;
};

inline State& St() {
    static State s;
    return s;
}

inline std::mt19937& Rng() {
    static std::mt19937 mt(5489u);
    return mt;
}

// Opens the first game controller found, unless one is open (input.cpp).
void OpenFirstPad();

// The device string of an OpenGL renderer ("llvmpipe (LLVM ...)"), empty
// for any other renderer.
std::string OpenGlDevice(SDL_Renderer* renderer);

} // namespace kit::core
