// Presenting the back screen in the window, and reading it back for the
// headless runs.
#include "kit/draw/draw_state.h"

#include "kit/sound/sound_internal.h"

using namespace kit;
using namespace kit::draw;

int KitPresent() {
    if (!IsStarted()) return -1;
    RunPresentHook();
    if (!IsStarted()) return -1; // the hook may have shut the kit down
    Gfx& g = G();
    ReadsBackScreen();
    g.hideDraws = false;
    FlushAll();
    if (!SkipsWindowCopy()) {
        SDL_Renderer* ren = Renderer();
        SetTarget(nullptr);
        SDL_Rect lb = LetterboxInWindow();
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(Window(), &ww, &wh);
        SDL_GetRendererOutputSize(ren, &ow, &oh);
        if (ww > 0 && wh > 0 && (ow != ww || oh != wh)) {
            // High-DPI: the drawable is larger than the window.
            lb.x = lb.x * ow / ww;
            lb.w = lb.w * ow / ww;
            lb.y = lb.y * oh / wh;
            lb.h = lb.h * oh / wh;
        }
        // Only the bars beside the picture are cleared; the copy covers the rest.
        SDL_SetRenderDrawBlendMode(ren, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
        if (!g.shortcuts) {
            SDL_RenderClear(ren);
        } else {
            const SDL_Rect bars[4] = {{0, 0, ow, lb.y},
                                      {0, lb.y + lb.h, ow, oh - (lb.y + lb.h)},
                                      {0, lb.y, lb.x, lb.h},
                                      {lb.x + lb.w, lb.y, ow - (lb.x + lb.w), lb.h}};
            for (const SDL_Rect& bar : bars)
                if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(ren, &bar);
        }
        SDL_SetTextureBlendMode(g.back, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(g.back, 255, 255, 255);
        SDL_SetTextureAlphaMod(g.back, 255);
        // Smooth when the window scales the picture; every other copy of
        // the screens is pixel for pixel, where nearest costs a GPU on the
        // CPU far less and gives the same pixels.
        const bool scaled = lb.w != kScreenW || lb.h != kScreenH;
        if (scaled) SDL_SetTextureScaleMode(g.back, SDL_ScaleModeLinear);
        // The software renderer's window keeps its pixels between presents:
        // where the frame is the one shown but for a few boxes, only those go.
        const bool same = g.software && g.shortcuts && !scaled && g.windowHoldsShown && SDL_RectEquals(&lb, &g.windowBox) &&
                          ow == g.windowW && oh == g.windowH && WindowChanges() == g.windowChangesSeen;
        if (same && ChangedSinceShown(g.presentBoxes)) {
            for (const SDL_Rect& box : g.presentBoxes) {
                const SDL_Rect to{lb.x + box.x, lb.y + box.y, box.w, box.h};
                SDL_RenderCopy(ren, g.back, &box, &to);
            }
        } else if (scaled || !g.glBlits || !g.shortcuts || !BlitOntoWindow(g.back, lb, oh)) {
            // Unscaled on OpenGL, a blit: a rasterizer on the CPU shades SDL's copy.
            SDL_RenderCopy(ren, g.back, nullptr, &lb);
        }
        if (scaled) SDL_SetTextureScaleMode(g.back, SDL_ScaleModeNearest);
        SDL_RenderPresent(ren);
        g.windowHoldsShown = true;
        g.windowBox = lb;
        g.windowW = ow;
        g.windowH = oh;
        g.windowChangesSeen = WindowChanges();
    } else {
        g.windowHoldsShown = false;
    }
    CountPresentedFrame();
    NextFrameForLoading();
    sound::KeepStreamsAhead();
    // Every frame starts with a clear, so the next one may be drawn over
    // the one before last.
    if (g.targetTex == g.back) g.targetTex = g.shown;
    SwapFrameOverlays();
    std::swap(g.back, g.shown);
    g.shownValid = true;
    g.backStale = true;
    SetTarget(g.targetTex);
    PumpEvents();
    return 0;
}

// ---- Headless read-back ----
bool KitReadBackScreen(std::vector<std::uint32_t>& pixels) {
    if (!IsStarted()) return false;
    Gfx& g = G();
    FlushAll();
    RestoreBack();
    pixels.assign(static_cast<std::size_t>(kScreenW) * kScreenH, 0);
    SetTarget(g.back);
    SDL_Rect all{0, 0, kScreenW, kScreenH};
    // Not counted: the game never reads its own screen.
    bool ok = SDL_RenderReadPixels(Renderer(), &all, SDL_PIXELFORMAT_ARGB8888, pixels.data(), kScreenW * 4) == 0;
    SetTarget(g.targetTex);
    for (auto& p : pixels) p |= 0xff000000u;
    return ok;
}

long KitReadBacksSinceStart() { return G().readBacks; }

long KitScreensMadeSinceStart() { return G().screensMade; }

bool KitSaveBackScreenPng(const std::string& path) {
    std::vector<std::uint32_t> pixels;
    if (!KitReadBackScreen(pixels)) return false;
    return KitWritePngFile(path, kScreenW, kScreenH, pixels);
}
