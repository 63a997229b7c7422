// Copies of pictures onto a screen picture or the back screen by OpenGL's
// framebuffer blit. SDL's OpenGL renderer copies through a shader: where
// OpenGL is rasterized on the CPU (Mesa's llvmpipe) that costs every pixel
// its shading, while a blit between two textures of one format is a copy
// of rows. The pixels are SDL's: an unblended, unscaled, untinted copy
// samples each texel once and writes it as it is.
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
    GLuint readFramebuffer = 0; // the source texture is attached here for each blit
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
        !Load(gl.isEnabled, "glIsEnabled") || !Load(gl.enable, "glEnable") || !Load(gl.disable, "glDisable"))
        return;
    gl.readFramebuffer = 0;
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
unsigned GlTextureName(Image& img, SDL_Texture* tex) {
    unsigned& name = tex == img.tex ? img.glName : img.glOpaqueName;
    if (name != 0) return name;
    float w = 0, h = 0;
    if (SDL_GL_BindTexture(tex, &w, &h) != 0) return 0;
    GLint bound = 0;
    Gl().getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    SDL_GL_UnbindTexture(tex);
    if (w > 1.0f || h > 1.0f) return 0;
    name = static_cast<unsigned>(bound);
    return name;
}

bool BlitOntoTarget(Image& img, SDL_Texture* tex, const SDL_Rect& src, int x, int y) {
    GlBlits& gl = Gl();
    const unsigned name = GlTextureName(img, tex);
    if (name == 0) return false;
    // What SDL queued goes first; then its target's framebuffer is bound.
    SDL_RenderFlush(Renderer());
    GLint drawn = 0;
    gl.getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    // The window's framebuffer lies upside down to SDL: its copies stay SDL's.
    if (drawn == 0) return false;
    const GLboolean scissor = gl.isEnabled(GL_SCISSOR_TEST);
    if (scissor) gl.disable(GL_SCISSOR_TEST);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, gl.readFramebuffer);
    gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    // SDL keeps a target's rows top first from OpenGL's row 0, as it keeps
    // a picture's: the rectangles need no flip.
    gl.blitFramebuffer(src.x, src.y, src.x + src.w, src.y + src.h, x, y, x + src.w, y + src.h, GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);
    // Let go of the texture, so that SDL may delete it, and give SDL its
    // binding back for reading too.
    gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
    if (scissor) gl.enable(GL_SCISSOR_TEST);
    return true;
}

} // namespace kit::draw
