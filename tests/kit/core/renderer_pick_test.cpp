// The renderer the kit draws with, from SDL's accelerated renderer and the
// OpenGL device behind it.
#include "kit/kit.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace {

// One row of the pick table: the accelerated renderer's name, the OpenGL device string behind it,
// and the renderer the kit should end up with.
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
    // The message names both strings, so a failing row can be told apart from the others.
    for (const PickCase& c : cases)
        EXPECT_EQ(KitPickRenderer(c.accelerated, c.device), c.pick) << c.accelerated << " on " << c.device;
}

// A fake /dev holding the given entries (folders end in '/').
class FakeDevices {
public:
    explicit FakeDevices(std::initializer_list<const char*> entries) {
        // mkdtemp rewrites the XXXXXX in place and creates the folder, so the pattern must be a
        // writable array, not a string literal.
        char pattern[] = "/tmp/galvorne_dev_XXXXXX";
        root_ = ::mkdtemp(pattern);
        for (const char* entry : entries) {
            const std::string name = entry;
            // An entry ending in '/' becomes an empty folder. Any other entry becomes a small
            // file, after its parent folders are made: "dri/renderD128" gives dri/ and then the
            // file.
            if (name.back() == '/') std::filesystem::create_directories(root_ / name);
            else {
                std::filesystem::create_directories((root_ / name).parent_path());
                // The temporary stream writes one newline and closes at the end of this statement.
                std::ofstream(root_ / name).put('\n');
            }
        }
    }
    // remove_all deletes the whole tree, so no case leaves entries behind for the next.
    ~FakeDevices() { std::filesystem::remove_all(root_); }
    std::string Path() const { return root_.string(); }

private:
    std::filesystem::path root_;
};

TEST(KitRendererPick, AGpuIsFoundByItsDeviceNode) {
    const struct {
        std::initializer_list<const char*> entries;
        bool found;
    } cases[] = {
        {{"dri/card0", "dri/renderD128", "null"}, true},
        {{"dri/renderD128"}, true},
        {{"nvidia0", "nvidiactl"}, true},
        {{"dxg"}, true},
        // A machine without one: a VM's or a container's, Xvfb's.
        {{"null", "tty0", "fb0"}, false},
        {{"dri/", "dri/by-path/"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh fake /dev, which is removed when the iteration ends.
        const FakeDevices devices(c.entries);
        std::string listed;
        for (const char* e : c.entries) listed += std::string(e) + " ";
        // Only device entries count: "dri/" holding just subfolders reports no GPU.
        EXPECT_EQ(KitGpuDeviceFound(devices.Path()), c.found) << listed;
    }
    // A folder that does not exist reports no GPU rather than failing.
    EXPECT_FALSE(KitGpuDeviceFound("/nonexistent-galvorne-devices"));
}

}  // namespace
