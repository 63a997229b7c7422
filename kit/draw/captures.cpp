// Screen-wide passes into pictures: copies of the draw target or of the
// frame shown, and the blurred backdrops behind dialogs.
#include "kit/draw/draw_state.h"

using namespace kit;
using namespace kit::draw;

int KitCopyDrawTargetToImage(int x1, int y1, int x2, int y2, KitImageHandle image) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    Image* img = LookupImage(image);
    if (!img || img->tex == g.targetTex) return -1;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    int cx1 = std::max(x1, 0), cy1 = std::max(y1, 0);
    int cx2 = std::min({x2, g.targetW, cx1 + img->w}), cy2 = std::min({y2, g.targetH, cy1 + img->h});
    if (cx1 >= cx2 || cy1 >= cy2) return -1;
    ReadsBackScreen();
    FlushAll();
    SDL_Rect src{cx1, cy1, cx2 - cx1, cy2 - cy1};
    SDL_Rect dst{cx1 - x1, cy1 - y1, src.w, src.h};
    if (dst.x + dst.w > img->w || dst.y + dst.h > img->h) {
        dst.w = std::min(dst.w, img->w - dst.x);
        dst.h = std::min(dst.h, img->h - dst.y);
        src.w = dst.w;
        src.h = dst.h;
        if (dst.w <= 0 || dst.h <= 0) return -1;
    }
    if (img->target) {
        img->opaqueNow = false;
        PixelsChanged(img);
        SetTarget(img->tex);
        SDL_SetTextureBlendMode(g.targetTex, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(g.targetTex, 255, 255, 255);
        SDL_SetTextureAlphaMod(g.targetTex, 255);
        SDL_RenderCopy(Renderer(), g.targetTex, &src, &dst);
        SetTarget(g.targetTex);
        return 0;
    }
    // A loaded picture: read the pixels and refresh its texture and copy.
    std::vector<std::uint32_t> part(static_cast<std::size_t>(src.w) * src.h);
    if (!ReadRect(src, part.data())) return -1;
    for (int y = 0; y < src.h; ++y)
        std::copy(part.begin() + static_cast<std::ptrdiff_t>(y) * src.w, part.begin() + static_cast<std::ptrdiff_t>(y + 1) * src.w,
                  img->pixels.begin() + static_cast<std::ptrdiff_t>(dst.y + y) * img->w + dst.x);
    img->hasAlpha = std::any_of(img->pixels.begin(), img->pixels.end(), [](std::uint32_t p) { return (p >> 24) != 255; });
    img->visible = VisibleBox(*img);
    img->partsMade = false;
    img->litMade = false;
    ++img->version;
    PixelsChanged(img);
    SDL_UpdateTexture(img->tex, nullptr, img->pixels.data(), img->w * 4);
    if (img->opaqueTex) {
        SDL_DestroyTexture(img->opaqueTex);
        img->opaqueTex = nullptr;
        img->glOpaqueName = 0;
    }
    return 0;
}

int KitCopyShownFrameToImage(KitImageHandle image) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    Image* img = LookupImage(image);
    if (!g.shownValid || !img || !img->target || img->w != kScreenW || img->h != kScreenH) return -1;
    FlushAll();
    img->opaqueNow = false;
    PixelsChanged(img);
    SetTarget(img->tex);
    SDL_SetTextureBlendMode(g.shown, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(g.shown, 255, 255, 255);
    SDL_SetTextureAlphaMod(g.shown, 255);
    SDL_RenderCopy(Renderer(), g.shown, nullptr, nullptr);
    SetTarget(g.targetTex);
    return 0;
}

namespace {
// What ReadInGlOrder read: `rgba`, red first in memory.
struct GlOrder {
    bool read = false, rgba = false;
};

// Reads `tex` (the picture's own texture or the shown frame) into the read
// back in the order OpenGL keeps it, which the blur keeps too, treating the
// three colours alike: SDL's read and upload may swap two of them pixel by
// pixel on the CPU each way.
GlOrder ReadInGlOrder(Image* img, SDL_Texture* tex) {
    Gfx& g = G();
    GlOrder o;
    if (!g.glBlits || !g.shortcuts) return o;
    g.readBackOf = nullptr;
    std::uint32_t* px = Room(g.readBack, static_cast<std::size_t>(img->w) * img->h);
    o.read = ReadTextureGl(tex, img->w, img->h, px, o.rgba);
    if (o.read) ++g.readBacks;
    return o;
}

// Blurs the picture's pixels read back into px and sends them back to it,
// opaque from then on.
int BlurInto(Image* img, std::uint32_t* px, int radius, GlOrder order = {}) {
    HalfBlur(px, img->w, img->h, radius, G().blurWork);
    PixelsChanged(img);
    if (order.read ? !UploadTextureGl(img->tex, img->w, img->h, px, order.rgba)
                   : SDL_UpdateTexture(img->tex, nullptr, px, img->w * 4) != 0)
        return -1;
    img->opaqueNow = true;
    return 0;
}
} // namespace

int KitBlurImage(KitImageHandle image, int radius) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    Image* img = LookupImage(image);
    if (!img || !img->target || img->tex == g.targetTex) return -1;
    FlushAll();
    // Read back once, blur in memory, send back once.
    if (g.readBackOf != img)
        if (const GlOrder order = ReadInGlOrder(img, img->tex); order.read)
            return BlurInto(img, g.readBack.data(), radius, order);
    // A screen picture: its pixels are read into the read back.
    if (!PixelsOf(img, g.readBack)) return -1;
    return BlurInto(img, g.readBack.data(), radius);
}

int KitHasShownFrame() { return IsStarted() && G().shownValid ? 1 : 0; }

int KitBlurShownFrameToImage(KitImageHandle image, int radius) {
    if (!IsStarted()) return -1;
    Gfx& g = G();
    Image* img = LookupImage(image);
    if (!g.shownValid || !img || !img->target || img->tex == g.targetTex || img->w != kScreenW || img->h != kScreenH ||
        KitShownFrameUnderOverlays() == 0)
        return -1;
    FlushAll();
    // The rows under the frame's overlays go back in before the blur.
    if (const GlOrder order = ReadInGlOrder(img, g.shown);
        order.read && PutBackRowsUnderOverlays(g.readBack.data(), true, order.rgba))
        return BlurInto(img, g.readBack.data(), radius, order);
    g.readBackOf = nullptr; // the read back is the shown frame's now
    std::uint32_t* px = Room(g.readBack, static_cast<std::size_t>(kScreenW) * kScreenH);
    SetTarget(g.shown);
    // In the screen's own format: rows copied, not converted (the blur
    // reads no alpha).
    const bool ok = ReadRect(SDL_Rect{0, 0, kScreenW, kScreenH}, px, SDL_PIXELFORMAT_RGB888);
    SetTarget(g.targetTex);
    if (!ok || !PutBackRowsUnderOverlays(px, false, false)) return -1;
    return BlurInto(img, px, radius);
}
