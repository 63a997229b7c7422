// Fuzz target: any bytes as a picture file (PNG or JPEG, told apart by
// content), loaded through the kit's picture loader on a headless kit, then
// drawn whole and in part.
#include <cstddef>
#include <cstdint>

#include "kit/kit.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartKitOverTheInput();
    KitSetDrawTarget(KitBackScreen);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput::data = data;
    FuzzInput::size = size;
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
