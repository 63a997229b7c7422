// The renderer the kit draws with, from SDL's accelerated renderer and the
// OpenGL device behind it.
#include "kit/kit.h"

#include <gtest/gtest.h>

namespace {

struct PickCase {
    const char* accelerated;
    const char* device;
    KitRendererPick pick;
};

TEST(KitRendererPick, ARasterizerOnTheCpuGivesWayToTheSoftwareRenderer) {
    constexpr KitRendererPick kGpu = KitRendererPick::Accelerated, kCpu = KitRendererPick::Software;
    const PickCase cases[] = {
        {"opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", kCpu},
        {"opengl", "softpipe", kCpu},
        {"opengles2", "llvmpipe (LLVM 19.1.7, 128 bits)", kCpu},
        {"opengl", "Software Rasterizer", kCpu},
        {"opengl", "Mesa DRI swrast", kCpu},
        {"opengl", "Apple Software Renderer", kCpu},
        {"opengl", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", kGpu},
        {"opengl", "NVIDIA GeForce RTX 3060/PCIe/SSE2", kGpu},
        {"opengl", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", kGpu},
        {"opengles2", "Mali-G78", kGpu},
        // No device string to judge by: kept.
        {"opengl", "", kGpu},
        {"direct3d11", "", kGpu},
        {"metal", "", kGpu},
    };
    for (const PickCase& c : cases)
        EXPECT_EQ(KitPickRenderer(c.accelerated, c.device), c.pick) << c.accelerated << " on " << c.device;
}

}  // namespace
