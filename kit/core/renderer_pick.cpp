// Which renderer draws: SDL's accelerated one where a GPU stands behind it,
// the software renderer where that GPU is a rasterizer on the CPU.
#include "kit/kit.h"
#include "kit/core/core_state.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>

KitRendererPick KitPickRenderer(std::string_view accelerated, std::string_view device) {
    // Only OpenGL names its device; other accelerated renderers are kept.
    if (accelerated.substr(0, 6) != "opengl") return KitRendererPick::Accelerated;
    std::string lower(device);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Mesa's llvmpipe and softpipe, its old swrast ("Software Rasterizer"),
    // and any other device that calls itself software.
    constexpr std::array<std::string_view, 4> kOnTheCpu = {"llvmpipe", "softpipe", "swrast", "software"};
    for (std::string_view word : kOnTheCpu)
        if (lower.find(word) != std::string::npos) return KitRendererPick::Software;
    return KitRendererPick::Accelerated;
}

bool KitGpuDeviceFound(const std::string& devices) {
    namespace fs = std::filesystem;
    std::error_code error;
    const auto startsWith = [](const fs::path& entry, std::string_view prefix) {
        return entry.filename().string().substr(0, prefix.size()) == prefix;
    };
    for (fs::directory_iterator it(fs::path(devices) / "dri", error), end; !error && it != end; it.increment(error))
        if (startsWith(it->path(), "card") || startsWith(it->path(), "renderD")) return true;
    error.clear();
    for (fs::directory_iterator it(devices, error), end; !error && it != end; it.increment(error))
        if (startsWith(it->path(), "nvidia") || it->path().filename() == "dxg") return true;
    return false;
}

namespace kit::core {

// The device string of an OpenGL renderer's context, current right after
// SDL made the renderer; empty for any other renderer.
std::string OpenGlDevice(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::string_view(info.name).substr(0, 6) != "opengl")
        return {};
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = getString != nullptr ? getString(GL_RENDERER) : nullptr;
    return name != nullptr ? reinterpret_cast<const char*>(name) : std::string();
}

} // namespace kit::core
