// Copies of pictures onto a screen picture or the back screen by OpenGL's
// framebuffer blit. SDL's OpenGL renderer copies through a shader: where
// OpenGL is rasterized on the CPU (Mesa's llvmpipe) that costs every pixel
// its shading, while a blit between two textures of one format is a copy
// of rows. The pixels are SDL's: an unblended, unscaled, untinted copy
// samples each texel once and writes it as it is.
// Also a screen's pixels read and sent back in the order OpenGL keeps them:
// SDL's own read and upload go through BGRA, which a driver storing RGBA
// (llvmpipe) swaps pixel by pixel on the CPU.
// The kit's textures are kept in the window's order (BGRA): llvmpipe keeps
// SDL's RGBA8 as RGBA, and the copy of a frame onto the window, between
// unlike orders, was a pass of shading over every pixel, not a copy of rows.
#include "kit/draw/draw_state.h"

#include <SDL_opengl.h>

namespace kit::draw {
namespace {

struct GlBlits {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    void(APIENTRY* getIntegerv)(GLenum, GLint*) = nullptr;
    GLboolean(APIENTRY* isEnabled)(GLenum) = nullptr;
    void(APIENTRY* enable)(GLenum) = nullptr;
    void(APIENTRY* disable)(GLenum) = nullptr;
    void(APIENTRY* scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void(APIENTRY* clearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void(APIENTRY* clear)(GLbitfield) = nullptr;
    void(APIENTRY* getFloatv)(GLenum, GLfloat*) = nullptr;
    void(APIENTRY* pixelStorei)(GLenum, GLint) = nullptr;
    // Where the driver has it, a copy between textures: Mesa turns a blit
    // into a copy of rows only when it covers the whole framebuffer, and
    // shades every pixel of any other.
    PFNGLCOPYIMAGESUBDATAPROC copyImageSubData = nullptr;
    PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC getAttachment = nullptr;
    void(APIENTRY* readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    void(APIENTRY* texSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
    void(APIENTRY* texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
    // Tells a texture's storage without binding it; none: SDL's storage kept.
    PFNGLGETTEXTURELEVELPARAMETERIVPROC textureParameter = nullptr;
    GLuint readFramebuffer = 0; // the source texture is attached here for each blit
    // The back screen's and the shown frame's names, which take turns.
    SDL_Texture* screens[2] = {nullptr, nullptr};
    unsigned screenNames[2] = {0, 0};
};

GlBlits& Gl() {
    static GlBlits gl;
    return gl;
}

template <class F>
bool Load(F& fn, const char* name) {
    fn = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return fn != nullptr;
}

} // namespace

void StartGlBlits() {
    Gfx& g = G();
    g.glBlits = false;
    SDL_RendererInfo info{};
    if (g.software || SDL_GetRendererInfo(Renderer(), &info) != 0 || info.name == nullptr ||
        std::string_view(info.name).substr(0, 6) != "opengl" || SDL_GL_GetCurrentContext() == nullptr ||
        !SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object"))
        return;
    GlBlits& gl = Gl();
    if (!Load(gl.genFramebuffers, "glGenFramebuffers") || !Load(gl.deleteFramebuffers, "glDeleteFramebuffers") ||
        !Load(gl.bindFramebuffer, "glBindFramebuffer") || !Load(gl.framebufferTexture2D, "glFramebufferTexture2D") ||
        !Load(gl.blitFramebuffer, "glBlitFramebuffer") || !Load(gl.getIntegerv, "glGetIntegerv") ||
        !Load(gl.isEnabled, "glIsEnabled") || !Load(gl.enable, "glEnable") || !Load(gl.disable, "glDisable") ||
        !Load(gl.scissor, "glScissor") || !Load(gl.clearColor, "glClearColor") || !Load(gl.clear, "glClear") ||
        !Load(gl.getFloatv, "glGetFloatv") || !Load(gl.pixelStorei, "glPixelStorei") ||
        !Load(gl.readPixels, "glReadPixels") || !Load(gl.texSubImage2D, "glTexSubImage2D"))
        return;
    gl.copyImageSubData = nullptr;
    if (SDL_GL_ExtensionSupported("GL_ARB_copy_image") &&
        !(Load(gl.copyImageSubData, "glCopyImageSubData") &&
          Load(gl.getAttachment, "glGetFramebufferAttachmentParameteriv")))
        gl.copyImageSubData = nullptr;
    gl.textureParameter = nullptr;
    if (SDL_GL_ExtensionSupported("GL_ARB_direct_state_access") &&
        !(Load(gl.textureParameter, "glGetTextureLevelParameteriv") && Load(gl.texImage2D, "glTexImage2D")))
        gl.textureParameter = nullptr;
    gl.readFramebuffer = 0;
    gl.screens[0] = gl.screens[1] = nullptr;
    gl.screenNames[0] = gl.screenNames[1] = 0;
    gl.genFramebuffers(1, &gl.readFramebuffer);
    g.glBlits = gl.readFramebuffer != 0;
}

void StopGlBlits() {
    Gfx& g = G();
    if (g.glBlits && Gl().readFramebuffer != 0) Gl().deleteFramebuffers(1, &Gl().readFramebuffer);
    Gl().readFramebuffer = 0;
    g.glBlits = false;
}

// The OpenGL name of a picture's texture, asked of SDL once; 0 when SDL
// keeps it other than as a 2D texture (a rectangle texture's coordinates
// are its pixels, a 2D one's at most 1).
unsigned AskGlName(SDL_Texture* tex) {
    float w = 0, h = 0;
    if (SDL_GL_BindTexture(tex, &w, &h) != 0) return 0;
    GLint bound = 0;
    Gl().getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    SDL_GL_UnbindTexture(tex);
    return w > 1.0f || h > 1.0f ? 0 : static_cast<unsigned>(bound);
}

void StoreInWindowOrder(SDL_Texture* tex) {
    GlBlits& gl = Gl();
    int w = 0, h = 0;
    float tw = 2, th = 2;
    if (!G().glBlits || gl.textureParameter == nullptr || tex == nullptr ||
        SDL_QueryTexture(tex, nullptr, nullptr, &w, &h) != 0 || SDL_GL_BindTexture(tex, &tw, &th) != 0)
        return;
    // Only a plain 2D texture of the picture's size; unsized, so that the
    // driver takes the order of the pixels given.
    if (tw == 1.0f && th == 1.0f)
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    SDL_GL_UnbindTexture(tex);
}

SDL_Texture* NewTexture(Uint32 format, int access, int w, int h) {
    SDL_Texture* tex = SDL_CreateTexture(Renderer(), format, access, w, h);
    if (access == SDL_TEXTUREACCESS_TARGET || static_cast<long>(w) * h >= kBlitPixels) StoreInWindowOrder(tex);
    return tex;
}

bool StoredInWindowOrder(SDL_Texture* tex) {
    GlBlits& gl = Gl();
    const unsigned name = G().glBlits && gl.textureParameter != nullptr ? AskGlName(tex) : 0;
    GLint format = 0;
    if (name != 0) gl.textureParameter(name, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return format == GL_RGBA;
}

unsigned GlTextureName(Image& img, SDL_Texture* tex) {
    unsigned& name = tex == img.tex ? img.glName : img.glOpaqueName;
    if (name == 0) name = AskGlName(tex);
    return name;
}

// A copy between textures takes their storage alike.
bool StoredAlike(unsigned a, unsigned b) {
    GlBlits& gl = Gl();
    if (gl.textureParameter == nullptr) return true;
    GLint formatA = 0, formatB = 0;
    gl.textureParameter(a, 0, GL_TEXTURE_INTERNAL_FORMAT, &formatA);
    gl.textureParameter(b, 0, GL_TEXTURE_INTERNAL_FORMAT, &formatB);
    return formatA == formatB;
}

// Copies the texture's rectangle src onto the texture bound for drawing at
// x, y, cut to the target, as an unflipped blit would; false when the
// driver cannot.
bool CopyOntoTarget(unsigned name, const SDL_Rect& src, int x, int y) {
    GlBlits& gl = Gl();
    if (gl.copyImageSubData == nullptr) return false;
    GLint type = 0, target = 0;
    gl.getAttachment(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_TEXTURE) return false;
    gl.getAttachment(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &target);
    if (target == 0 || static_cast<unsigned>(target) == name || !StoredAlike(name, static_cast<unsigned>(target)))
        return false;
    const Gfx& g = G();
    const SDL_Rect to{x, y, src.w, src.h}, all{0, 0, g.targetW, g.targetH};
    SDL_Rect in;
    if (!SDL_IntersectRect(&to, &all, &in)) return true;
    gl.copyImageSubData(name, GL_TEXTURE_2D, 0, src.x + in.x - x, src.y + in.y - y, 0, static_cast<GLuint>(target),
                        GL_TEXTURE_2D, 0, in.x, in.y, 0, in.w, in.h, 1);
    return true;
}

// Blits the texture's rectangle src onto the framebuffer bound for drawing
// at dst (x0, y0, x1, y1 in OpenGL's order, so flipped when y1 < y0),
// after what SDL queued; `window`: that framebuffer is the window's.
bool Blit(unsigned name, const SDL_Rect& src, int x0, int y0, int x1, int y1, bool window) {
    GlBlits& gl = Gl();
    if (name == 0) return false;
    SDL_RenderFlush(Renderer());
    GLint drawn = 0;
    gl.getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    if ((drawn == 0) != window) return false;
    if (!window && CopyOntoTarget(name, src, x0, y0)) return true;
    const GLboolean scissor = gl.isEnabled(GL_SCISSOR_TEST);
    if (scissor) gl.disable(GL_SCISSOR_TEST);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, gl.readFramebuffer);
    gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    gl.blitFramebuffer(src.x, src.y, src.x + src.w, src.y + src.h, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Let go of the texture, so that SDL may delete it, and give SDL its
    // binding back for reading too.
    gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
    if (scissor) gl.enable(GL_SCISSOR_TEST);
    return true;
}

bool BlitOntoTarget(Image& img, SDL_Texture* tex, const SDL_Rect& src, int x, int y) {
    // SDL keeps a target's rows top first from OpenGL's row 0, as it keeps
    // a picture's: the rectangles need no flip. The window's framebuffer
    // lies the other way up: its copies stay SDL's.
    return Blit(GlTextureName(img, tex), src, x, y, x + src.w, y + src.h, false);
}

bool BlitBoxesOntoTarget(SDL_Texture* tex, const SDL_Rect* boxes, std::size_t n) {
    if (!G().glBlits || n == 0) return n == 0;
    const unsigned name = AskGlName(tex);
    if (name == 0) return false;
    // The first tells whether the target takes blits; the rest go alike.
    for (std::size_t i = 0; i < n; ++i) {
        const SDL_Rect& b = boxes[i];
        if (!Blit(name, b, b.x, b.y, b.x + b.w, b.y + b.h, false) && i == 0) return false;
    }
    return true;
}

bool ClearOnTarget(const SDL_Rect& r, int red, int green, int blue, int alpha) {
    GlBlits& gl = Gl();
    if (!G().glBlits || r.w <= 0 || r.h <= 0) return r.w <= 0 || r.h <= 0;
    SDL_RenderFlush(Renderer());
    GLint drawn = 0;
    gl.getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    if (drawn == 0) return false;
    // SDL keeps the clear colour and the scissor it set: both are put back.
    GLfloat kept[4] = {0, 0, 0, 0};
    GLint box[4] = {0, 0, 0, 0};
    gl.getFloatv(GL_COLOR_CLEAR_VALUE, kept);
    gl.getIntegerv(GL_SCISSOR_BOX, box);
    const GLboolean scissor = gl.isEnabled(GL_SCISSOR_TEST);
    if (!scissor) gl.enable(GL_SCISSOR_TEST);
    gl.scissor(r.x, r.y, r.w, r.h);
    gl.clearColor(static_cast<GLfloat>(red) / 255.0f, static_cast<GLfloat>(green) / 255.0f,
                  static_cast<GLfloat>(blue) / 255.0f, static_cast<GLfloat>(alpha) / 255.0f);
    gl.clear(GL_COLOR_BUFFER_BIT);
    gl.clearColor(kept[0], kept[1], kept[2], kept[3]);
    gl.scissor(box[0], box[1], box[2], box[3]);
    if (!scissor) gl.disable(GL_SCISSOR_TEST);
    return true;
}

bool BlitOntoWindow(SDL_Texture* screen, const SDL_Rect& to, int outputH) {
    GlBlits& gl = Gl();
    int slot = screen == gl.screens[0] ? 0 : screen == gl.screens[1] ? 1 : -1;
    if (slot < 0) {
        slot = gl.screens[0] == nullptr ? 0 : 1;
        gl.screens[slot] = screen;
        gl.screenNames[slot] = AskGlName(screen);
    }
    // The window's rows lie bottom first: the copy turns them over.
    return Blit(gl.screenNames[slot], SDL_Rect{0, 0, kScreenW, kScreenH}, to.x, outputH - to.y, to.x + to.w,
                outputH - (to.y + to.h), true);
}

bool ReadTextureGl(SDL_Texture* tex, int w, int h, std::uint32_t* out, bool& rgba, int y) {
    GlBlits& gl = Gl();
    const unsigned name = G().glBlits ? AskGlName(tex) : 0;
    if (name == 0) return false;
    SDL_RenderFlush(Renderer());
    GLint read = 0, rowLength = 0, alignment = 4, format = 0, type = 0;
    gl.getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gl.getIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    gl.getIntegerv(GL_PACK_ALIGNMENT, &alignment);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, gl.readFramebuffer);
    gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    // The order the driver reads without converting.
    gl.getIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
    gl.getIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
    rgba = format == GL_RGBA && type == GL_UNSIGNED_BYTE;
    gl.pixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.readPixels(0, y, w, h, rgba ? GL_RGBA : GL_BGRA, GL_UNSIGNED_BYTE, out);
    gl.pixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    gl.pixelStorei(GL_PACK_ALIGNMENT, alignment);
    gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    return true;
}

bool UploadTextureGl(SDL_Texture* tex, int w, int h, std::uint32_t* px, bool rgba) {
    GlBlits& gl = Gl();
    float tw = 2, th = 2;
    if (G().glBlits && SDL_GL_BindTexture(tex, &tw, &th) == 0) {
        if (tw <= 1.0f && th <= 1.0f) {
            GLint rowLength = 0, alignment = 4;
            gl.getIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
            gl.getIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            gl.pixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
            gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, rgba ? GL_RGBA : GL_BGRA, GL_UNSIGNED_BYTE, px);
            gl.pixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
            gl.pixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        }
        SDL_GL_UnbindTexture(tex);
    }
    if (tw <= 1.0f && th <= 1.0f) return true;
    // Not OpenGL's plain texture: SDL's upload, in SDL's order.
    if (rgba)
        for (std::uint32_t* p = px; p != px + static_cast<std::size_t>(w) * h; ++p)
            *p = (*p & 0xff00ff00u) | ((*p >> 16) & 0xffu) | ((*p & 0xffu) << 16);
    const SDL_Rect all{0, 0, w, h};
    return SDL_UpdateTexture(tex, &all, px, w * 4) == 0;
}

} // namespace kit::draw
