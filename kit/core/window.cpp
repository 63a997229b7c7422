// The window and the renderer, the kit's start-up and shut-down, the
// settings made before them, the frame hook and the headless switches.
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "kit/kit_internal.h"
#include "kit/core/core_state.h"
#include "kit/core/fresh_memory.h"
#include "kit/draw/soft_bands.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kit {

using namespace core;

namespace {

void MakeIcon() {
    // A small emblem of our own: a gold diamond with a dark core on transparency.
    constexpr int n = 32;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    auto* px = static_cast<std::uint32_t*>(icon->pixels);
    int pitch = icon->pitch / 4;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            double dx = std::abs(x + 0.5 - n / 2.0), dy = std::abs(y + 0.5 - n / 2.0);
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

void CloseDown() {
    State& s = St();
    if (s.pad) SDL_GameControllerClose(s.pad);
    s.pad = nullptr;
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s.renderer = nullptr;
    s.device.clear();
    s.window = nullptr;
    SDL_Quit();
}

} // namespace

// ---- Accessors ----
SDL_Window* Window() { return St().window; }
SDL_Renderer* Renderer() { return St().renderer; }
int PresentedFrameCount() { return St().frames; }
bool QuitRequested() { return St().quit; }
bool IsStarted() { return St().started; }

void AtShutDown(std::function<void()> fn) { St().shutDownHooks.push_back(std::move(fn)); }

SDL_Rect LetterboxInWindow() {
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

} // namespace kit

using namespace kit;
using namespace kit::core;

// ---- Settings made before KitStartUp ----
int KitSetWindowTitle(const char16_t* title) {
    Set().title = Utf16ToUtf8(title);
    if (St().window) SDL_SetWindowTitle(St().window, Set().title.c_str());
    return 0;
}
int KitSetWindowIcon(int) { return 0; } // the icon is drawn in code at start-up
int KitSetWindowStyle(int) { return 0; }
int KitSetDesktopCompositionOff(int) { return 0; }
int KitShowMouseCursor(int show) {
    Set().showCursor = show != 0;
    if (St().started) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    return 0;
}
int KitSetRunWhenInactive(int) { return 0; } // the loop never pauses on its own
int KitSetLogFile(int) { return 0; }
int KitSetHardwareDrawing(int) { return 0; }
int KitChangeWindowMode(int windowed) {
    Set().windowed = windowed != 0;
    if (St().window && !Set().headless)
        SDL_SetWindowFullscreen(St().window, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return 0;
}
int KitSetScreenFormat(int width, int height, int, int) {
    return width == kScreenW && height == kScreenH ? 0 : -1;
}
int KitSetWaitForVSync(int on) {
    Set().vsync = on != 0;
    return 0;
}

// ---- Life ----
int KitStartUp() {
    State& s = St();
    if (s.started) return 0;
    SetAllocatorForPictures();
    MapSdlBlocksInBulk();
    Settings& set = Set();
    const bool inWindow = HeadlessInWindow();
    if (set.headless) {
        if (!inWindow) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        }
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        // Dummy windows never get focus, and SDL drops pad presses without it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // The software renderer shows its frames through the window's own
    // frame buffer, not through a texture of a GL context made for it: that
    // detour costs more than the frame itself on a display without a GPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "kit: cannot start the video system: %s\n", SDL_GetError());
        SDL_Quit();
        return -1;
    }
    // Without a display SDL falls back to drivers that draw nowhere: the game
    // would run unseen. Say so and stop, unless those drivers were asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((!set.headless || inWindow) && driver && !asked &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((x && *x) || (wayland && *wayland))
            std::fprintf(stderr, "galvorne: cannot open the display %s; start the game from a desktop session\n",
                         x && *x ? x : wayland);
        else
            std::fprintf(stderr, "galvorne: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                                 "start the game from a desktop session\n");
        SDL_Quit();
        return -1;
    }
    // Pads and sound are optional: a machine without them still plays.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_InitSubSystem(SDL_INIT_AUDIO);

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!set.windowed && !set.headless) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.window = SDL_CreateWindow(set.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenW, kScreenH, flags);
    if (!s.window) {
        std::fprintf(stderr, "kit: cannot open the window: %s\n", SDL_GetError());
        CloseDown();
        return -1;
    }
    std::string replaced;   // the accelerated renderer given up, named on the renderer's line
    bool noGpu = false;     // none tried: the machine shows no GPU
    if (!set.headless || inWindow) {
        // A driver the player names is kept, and so is the accelerated
        // renderer a headless run asks for (the road drawn by the GPU's path).
        const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        const bool keep = (named != nullptr && *named != '\0') || (set.headless && set.headlessOptions.accelerated);
        // Without a GPU to be seen, OpenGL could only be a rasterizer on the
        // CPU: not worth the tenth of a second it takes to make one and ask.
        noGpu = !keep && !KitGpuDeviceFound("/dev");
        Uint32 rf = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
        if (set.vsync && !set.headless) rf |= SDL_RENDERER_PRESENTVSYNC;
        if (!noGpu) s.renderer = SDL_CreateRenderer(s.window, -1, rf);
        s.device = OpenGlDevice(s.renderer);
        SDL_RendererInfo info{};
        if (s.renderer && !keep && SDL_GetRendererInfo(s.renderer, &info) == 0 && info.name != nullptr &&
            !(info.flags & SDL_RENDERER_SOFTWARE) && KitPickRenderer(info.name, s.device) == KitRendererPick::Software) {
            replaced = std::string(info.name) + " on " + s.device;
            SDL_DestroyRenderer(s.renderer);
            s.renderer = nullptr;
            s.device.clear();
        }
    }
    if (!s.renderer)
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!s.renderer) {
        std::fprintf(stderr, "kit: cannot create the renderer: %s\n", SDL_GetError());
        CloseDown();
        return -1;
    }
    if (!set.headless || inWindow) {
        // Among the start-up lines: what a player's frames cost depends on it.
        const std::string name = KitRendererName();
        if (noGpu)
            std::fprintf(stderr, "Renderer\t%s, no GPU device found\n", name.c_str());
        else if (!replaced.empty())
            std::fprintf(stderr, "Renderer\t%s, in place of %s\n", name.c_str(), replaced.c_str());
        else if (!s.device.empty())
            std::fprintf(stderr, "Renderer\t%s on %s\n", name.c_str(), s.device.c_str());
        else
            std::fprintf(stderr, "Renderer\t%s\n", name.c_str());
    }
    MakeIcon();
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
    if (!s.started) return -1;
    auto hooks = std::move(s.shutDownHooks);
    s.shutDownHooks.clear();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
    // The loading threads end before what they read from goes.
    KitDropImagesDecodedAhead();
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
    return s.quit ? -1 : 0;
}

int KitIsWindowActive() { return St().active ? 1 : 0; }
int KitPendingLoadCount() { return 0; }

// ---- Headless ----
void KitEnableHeadless(const KitHeadlessOptions& options) {
    Set().headless = true;
    Set().headlessOptions = options;
}

bool KitIsHeadless() { return Set().headless; }

void KitResetToLaunch() {
    KitShutDown();
    Set() = Settings{};
    St() = State{};
    // A picture or sound made without a start-up goes too.
    kit::ForgetAllHandles();
    Rng().seed(5489u);
    KitSetFileReader(nullptr);
    KitSetTextWatch(nullptr);
    KitDropImagesDecodedAhead();
    KitDropSoundsDecodedAhead();
    kit::SetDrawThreads(0);
    kit::SetLoadingThreadDelay(0);
    KitLimitThreadStartsForTest(-1);
}

namespace kit {
bool SkipsWindowCopy() {
    const auto& set = Set();
    return set.headless && !HeadlessInWindow() && !set.headlessOptions.copyToWindow;
}
} // namespace kit

std::string KitRendererName() {
    SDL_RendererInfo info{};
    if (!St().renderer || SDL_GetRendererInfo(St().renderer, &info) != 0 || info.name == nullptr) return {};
    return info.name;
}

std::string KitRendererDevice() { return St().device; }

void KitSetPresentHook(std::function<void(int frame)> hook) { St().presentHook = std::move(hook); }

namespace kit {
// Called by KitPresent before anything is shown.
void RunPresentHook() {
    // The frame has read its input: taps it saw end here, and what the hook
    // injects belongs to the next frame.
    State& s = St();
    s.keys.EndFrame();
    s.mouseButtons.EndFrame();
    s.padButtons.EndFrame();
    if (St().presentHook) {
        auto hook = St().presentHook; // the hook may replace itself
        hook(St().frames);
    }
}
void CountPresentedFrame() { ++St().frames; }
} // namespace kit
