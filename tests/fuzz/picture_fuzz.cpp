// Fuzz target: any bytes as a picture file (PNG or JPEG, told apart by
// content), loaded through the kit's picture loader on a headless kit, then
// drawn whole and in part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/kit.h"

namespace {

const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KitHeadlessOptions options;
    KitEnableHeadless(options);
    if (KitStartUp() != 0) std::abort();
    KitSetDrawTarget(KitBackScreen);
    KitSetFileReader([](const char16_t*, std::vector<std::uint8_t>& out) {
        out.assign(g_data, g_data + g_size);
        return true;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_data = data;
    g_size = size;
    const KitImageHandle image = KitLoadImageFile(u"resource\\cg\\fuzz.png");
    if (image > 0) {
        int w = 0, h = 0;
        KitQueryImageSize(image, &w, &h);
        KitDrawImage(0, 0, image, 1);
        KitDrawImagePartStretched(10, 10, 60, 40, w / 3, h / 3, w / 2 + 1, h / 2 + 1, image, 1);
        KitReleaseHandle(image);
    }
    return 0;
}
