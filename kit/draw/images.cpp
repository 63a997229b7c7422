// Pictures as handles: loaded, blank and screen pictures, their textures,
// their pixels as the drawing reads them, and their visible parts.
#include "kit/draw/draw_state.h"
#include "kit/core/fresh_memory.h"

namespace kit::draw {

// A target picture drawn on, or let go: its pixels are read again.
void ForgetReadBack(const Image* img) {
    if (G().readBackOf == img) G().readBackOf = nullptr;
}

// Pixels of a picture; screen and blank pictures are read back from the GPU.
const std::uint32_t* PixelsOf(Image* img, Buffer& scratch) {
    if (!img->target) return img->pixels.data();
    Gfx& g = G();
    // The draw target changes under draws without a word: never kept.
    const bool keep = &scratch == &g.readBack && img->tex != g.targetTex;
    if (keep && g.readBackOf == img) return scratch.data();
    if (&scratch == &g.readBack) g.readBackOf = nullptr;
    const std::size_t n = static_cast<std::size_t>(img->w) * img->h;
    std::uint32_t* px = Room(scratch, n);
    SetTarget(img->tex);
    SDL_Rect all{0, 0, img->w, img->h};
    bool ok = ReadRect(all, px);
    SetTarget(G().targetTex);
    if (!ok) return nullptr;
    if (!img->hasAlpha)
        for (std::size_t i = 0; i < n; ++i) px[i] |= 0xff000000u;
    if (keep) g.readBackOf = img;
    return px;
}

// The rows an unblended, untinted copy of the picture's texture `tex` by
// SDL would put on the target, byte for byte, when they are in memory;
// none when they are not, or SDL's copy would convert them. A picture
// without transparency gives the same bytes in either target format (SDL
// fills a target's alpha with 255, which its pixels hold). A screen
// picture's pixels are read back at the second whole copy of one state of
// it: one copied once a change is left to SDL.
const std::uint32_t* CopiedRows(Image* img, SDL_Texture* tex, const SDL_Rect& src) {
    Gfx& g = G();
    if (!img->target) {
        if (img->pixels.empty()) return nullptr;
        if (!img->hasAlpha) return tex == img->tex || tex == img->opaqueTex ? img->pixels.data() : nullptr;
        return tex == img->tex && !g.targetOpaque ? img->pixels.data() : nullptr;
    }
    if (tex != img->tex || img->tex == g.targetTex || img->hasAlpha == g.targetOpaque) return nullptr;
    if (img->rowsStamp == img->stamp) return img->rows.data();
    if (src.x != 0 || src.y != 0 || src.w != img->w || src.h != img->h) return nullptr;
    if (img->copiedStamp != img->stamp) {
        img->copiedStamp = img->stamp;
        return nullptr;
    }
    // A fresh block of megabytes: its pages mapped at once, not faulted in
    // one by one as the zeroing reaches them.
    const std::size_t n = static_cast<std::size_t>(img->w) * img->h;
    ReserveMapped(img->rows, n);
    img->rows.resize(n);
    SetTarget(img->tex);
    const bool ok = ReadRect(SDL_Rect{0, 0, img->w, img->h}, img->rows.data(),
                             img->hasAlpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
    SetTarget(g.targetTex);
    if (!ok) return nullptr;
    img->rowsStamp = img->stamp;
    return img->rows.data();
}

SDL_Texture* OpaqueTexture(Image* img) {
    if (img->opaqueTex) return img->opaqueTex;
    if (img->pixels.empty()) return img->tex;
    if (!img->hasAlpha) {
        // Every pixel is opaque already: only the format changes.
        img->opaqueTex = NewTexture(SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, img->w, img->h);
        if (!img->opaqueTex) return img->tex;
        SDL_UpdateTexture(img->opaqueTex, nullptr, img->pixels.data(), img->w * 4);
        SDL_SetTextureScaleMode(img->opaqueTex, SDL_ScaleModeNearest);
        return img->opaqueTex;
    }
    std::vector<std::uint32_t> p = img->pixels;
    for (auto& v : p) v |= 0xff000000u;
    img->opaqueTex = NewTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, img->w, img->h);
    if (!img->opaqueTex) return img->tex;
    SDL_UpdateTexture(img->opaqueTex, nullptr, p.data(), img->w * 4);
    SDL_SetTextureScaleMode(img->opaqueTex, SDL_ScaleModeNearest);
    return img->opaqueTex;
}

namespace {

SDL_Rect VisibleBoxOf(int w, int h, const std::vector<std::uint32_t>& pixels, bool hasAlpha) {
    if (!hasAlpha) return SDL_Rect{0, 0, w, h};
    int x1 = w, y1 = h, x2 = 0, y2 = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * w;
        int first = 0;
        while (first < w && (row[first] >> 24) == 0) ++first;
        if (first == w) continue;
        int last = w - 1;
        while ((row[last] >> 24) == 0) --last;
        x1 = std::min(x1, first);
        x2 = std::max(x2, last + 1);
        y1 = std::min(y1, y);
        y2 = y + 1;
    }
    return x1 < x2 ? SDL_Rect{x1, y1, x2 - x1, y2 - y1} : SDL_Rect{0, 0, 0, 0};
}

} // namespace

SDL_Rect VisibleBox(const Image& img) { return VisibleBoxOf(img.w, img.h, img.pixels, img.hasAlpha); }


namespace {

// Boxes inside `box` holding every pixel with one of `bits` set: rows are
// taken in bands, and in each band the columns holding such a pixel make
// runs; runs closer than a gap are joined, since blending a few pixels
// that change nothing costs less than one more copy. A band with the same
// runs as the one above lengthens its boxes.
void MakeParts(const Image& img, const SDL_Rect& box, std::uint32_t bits, std::vector<SDL_Rect>& parts) {
    constexpr int kBand = 4, kGap = 48;
    parts.clear();
    if (box.w <= 0 || box.h <= 0) return;
    std::vector<std::uint8_t> used(static_cast<std::size_t>(box.w));
    std::vector<SDL_Rect> runs, above;
    std::size_t aboveFirst = 0; // where the band above's boxes start in parts
    for (int y0 = box.y; y0 < box.y + box.h; y0 += kBand) {
        const int y1 = std::min(y0 + kBand, box.y + box.h);
        std::fill(used.begin(), used.end(), std::uint8_t{0});
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* row = img.pixels.data() + static_cast<std::size_t>(y) * img.w + box.x;
            for (int x = 0; x < box.w; ++x) used[static_cast<std::size_t>(x)] |= static_cast<std::uint8_t>((row[x] & bits) != 0);
        }
        runs.clear();
        for (int x = 0; x < box.w;) {
            if (!used[static_cast<std::size_t>(x)]) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < box.w && used[static_cast<std::size_t>(end)]) ++end;
            if (!runs.empty() && x - (runs.back().x + runs.back().w - box.x) < kGap)
                runs.back().w = box.x + end - runs.back().x;
            else
                runs.push_back(SDL_Rect{box.x + x, y0, end - x, y1 - y0});
            x = end;
        }
        const bool same = !runs.empty() && runs.size() == above.size() &&
                          std::equal(runs.begin(), runs.end(), above.begin(), [](const SDL_Rect& a, const SDL_Rect& b) {
                              return a.x == b.x && a.w == b.w;
                          });
        if (same) {
            for (std::size_t i = 0; i < runs.size(); ++i) parts[aboveFirst + i].h += y1 - y0;
            continue;
        }
        aboveFirst = parts.size();
        parts.insert(parts.end(), runs.begin(), runs.end());
        above = runs;
    }
}

} // namespace

void MakeVisibleParts(Image& img) {
    img.partsMade = true;
    MakeParts(img, img.visible, 0xff000000u, img.visibleParts);
}

const std::vector<SDL_Rect>& LitParts(Image& img) {
    if (!img.litMade) MakeParts(img, SDL_Rect{0, 0, img.w, img.h}, 0x00ffffffu, img.litParts);
    img.litMade = true;
    return img.litParts;
}

namespace {

int MakeTargetImage(int w, int h, bool screen, bool alpha) {
    if (!IsStarted() || w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) return -1;
    auto img = std::make_unique<Image>();
    img->w = w;
    img->h = h;
    img->target = true;
    img->screen = screen;
    img->hasAlpha = alpha;
    Gfx& g = G();
    const auto spare = std::find_if(g.spares.begin(), g.spares.end(), [alpha](const Gfx::SpareScreen& s) { return s.alpha == alpha; });
    if (spare != g.spares.end() && w == kScreenW && h == kScreenH) {
        img->tex = spare->tex; // cleared below like a new one
        g.spares.erase(spare);
    } else {
        img->tex = NewTexture(alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_TARGET, w, h);
        if (img->tex && w == kScreenW && h == kScreenH) ++g.screensMade;
    }
    if (!img->tex) return -1;
    SDL_SetTextureScaleMode(img->tex, SDL_ScaleModeNearest);
    SetTarget(img->tex);
    SDL_SetRenderDrawBlendMode(Renderer(), SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(Renderer(), 0, 0, 0, alpha ? 0 : 255);
    SDL_RenderClear(Renderer());
    SetTarget(G().targetTex);
    return RegisterHandle(HandleKind::Image, std::move(img));
}

} // namespace
} // namespace kit::draw

namespace kit {

using namespace draw;

PixelsLook LookAtPixels(int w, int h, std::vector<std::uint32_t>& pixels) {
    PixelsLook look;
    bool alpha = false;
    for (auto& p : pixels) {
        std::uint32_t a = p >> 24;
        if (a == 0) p = 0; // no colour fringes from hidden pixels under filtering
        if (a != 255) alpha = true;
    }
    look.hasAlpha = alpha;
    look.visible = VisibleBoxOf(w, h, pixels, alpha);
    return look;
}

// ---- Images ----
Image::~Image() {
    Gfx& g = G();
    // Held draws may read this picture or draw on it.
    if (Renderer()) DrawHeld();
    if (g.copyPending == this) {
        if (Renderer()) ResolveClear();
        g.copyPending = nullptr;
    }
    ForgetReadBack(this);
    TargetWritten(tex, nullptr); // a screen made later may get the same texture
    const auto names = [this](const MaskStep& step) { return step.img == this; };
    if (g.recipePending && std::any_of(g.recipe.begin(), g.recipe.end(), names)) SyncMask();
    if (std::any_of(g.recipe.begin(), g.recipe.end(), names)) g.recipeWhole = false;
    if (std::any_of(g.applied.begin(), g.applied.end(), names)) g.appliedValid = false;
    // Recorded draws may still make their parts from these pixels.
    if (!pixels.empty() && !Batch().Empty()) SettleCpu();
    for (SourcePart& part : g.parts)
        if (part.img == this) part.img = nullptr;
    // A picture made later at the same place must not find this one's masks.
    std::erase_if(g.kept, [&names](const KeptMask& k) { return std::any_of(k.recipe.begin(), k.recipe.end(), names); });
    if (std::any_of(g.maskAlphaRecipe.begin(), g.maskAlphaRecipe.end(), names)) g.maskAlphaRecipe.clear();
    if (std::any_of(g.hiddenPartsRecipe.begin(), g.hiddenPartsRecipe.end(), names)) g.hiddenPartsValid = false;
    if (tex && tex == g.targetTex) {
        // The draw target goes away: forget its pending work, fall back to the back screen.
        g.cpuActive = false;
        ForgetBatch();
        g.snapValid = false;
        g.maskClip = false;
        g.clearPending = false;
        g.copyPending = nullptr;
        g.targetHandle = KitBackScreen;
        g.targetTex = g.back;
        g.targetW = kScreenW;
        g.targetH = kScreenH;
        g.targetOpaque = true;
        if (Renderer()) SetTarget(g.back);
    }
    if (Renderer()) {
        if (tex && target && g.spares.size() < kSpareScreens && w == kScreenW && h == kScreenH) {
            g.spares.push_back(Gfx::SpareScreen{tex, hasAlpha});
        } else if (tex) {
            SDL_DestroyTexture(tex);
        }
        if (opaqueTex) SDL_DestroyTexture(opaqueTex);
    }
}

Image* LookupImage(int handle) { return Lookup<Image>(handle, HandleKind::Image); }

int CreateImageFromPixels(int w, int h, std::vector<std::uint32_t>&& pixels, const PixelsLook* look) {
    if (!IsStarted() || w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide ||
        pixels.size() != static_cast<std::size_t>(w) * h)
        return -1;
    auto img = std::make_unique<Image>();
    img->w = w;
    img->h = h;
    img->pixels = std::move(pixels);
    const PixelsLook looked = look ? *look : LookAtPixels(w, h, img->pixels);
    img->hasAlpha = looked.hasAlpha;
    img->visible = looked.visible;
    img->tex = NewTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!img->tex) return -1;
    SDL_UpdateTexture(img->tex, nullptr, img->pixels.data(), w * 4);
    SDL_SetTextureScaleMode(img->tex, SDL_ScaleModeNearest);
    return RegisterHandle(HandleKind::Image, std::move(img));
}

} // namespace kit

using namespace kit;
using namespace kit::draw;

// ---- Pictures ----
int KitSetImageLoadFlag(int flag) {
    G().loadFlag = flag;
    return 0;
}

KitImageHandle KitCreateSubImage(int x, int y, int w, int h, KitImageHandle parent) {
    if (!IsStarted()) return -1;
    Image* p = LookupImage(parent);
    if (!p || w <= 0 || h <= 0 || x < 0 || y < 0 || x > p->w - w || y > p->h - h) return -1;
    if (p->tex == G().targetTex) FlushAll();
    const std::uint32_t* src = PixelsOf(p, G().readBack);
    if (!src) return -1;
    // Appended row by row, not zeroed first: a cut of a sheet is a large
    // fresh mapping, and zeroing it first touches every page twice.
    std::vector<std::uint32_t> cut;
    cut.reserve(static_cast<std::size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        const std::uint32_t* from = src + static_cast<std::ptrdiff_t>(y + row) * p->w + x;
        cut.insert(cut.end(), from, from + w);
    }
    const std::uint64_t stamp = p->stamp;
    const KitImageHandle handle = CreateImageFromPixels(w, h, std::move(cut));
    if (Image* img = handle > 0 && !p->target ? LookupImage(handle) : nullptr) {
        img->sheet = parent;
        img->sheetX = x;
        img->sheetY = y;
        img->sheetStamp = stamp;
    }
    return handle;
}

KitImageHandle KitCreateBlankImage(int w, int h) { return MakeTargetImage(w, h, false, true); }

KitScreenHandle KitCreateScreenImage(int w, int h, int alpha) { return MakeTargetImage(w, h, true, alpha != 0); }

int KitReadyImage(KitImageHandle handle) {
    Image* img = LookupImage(handle);
    if (!img || img->target || img->pixels.empty()) return -1;
    if (!img->hasAlpha) {
        // Copies of it are made from this one (see DrawQuadGpu).
        if (!G().shortcuts || img->opaqueTex) return 0;
        OpaqueTexture(img);
        return 1;
    }
    if (img->partsMade) return 0;
    MakeVisibleParts(*img);
    return 1;
}

int KitQueryImageSize(KitImageHandle handle, int* w, int* h) {
    Image* img = LookupImage(handle);
    if (!img) return -1;
    if (w) *w = img->w;
    if (h) *h = img->h;
    return 0;
}
