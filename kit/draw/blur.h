// A soft blur of a picture held in CPU memory, for the backdrops behind
// dialogs: three box passes each way come close to a Gaussian and leave no
// grid of shifted copies behind.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

// Blurs 0xAARRGGBB pixels (w x h, row by row) in place with `passes` box
// passes of 2 x radius + 1 pixels each way; the picture's edge pixels are
// repeated outward. Alpha becomes 255: the pictures blurred are screens.
// `work` is reused between calls.
struct BlurWork {
    std::vector<std::uint32_t> copy;
    std::vector<std::uint64_t> sums;
    std::vector<std::uint32_t> half;
};
void BoxBlur(std::uint32_t* pixels, int w, int h, int radius, int passes, BlurWork& work);
// Much the same look for a quarter of the work: the picture halved, blurred
// with half the radius and brought back with bilinear steps. Odd or tiny
// sizes take BoxBlur.
void HalfBlur(std::uint32_t* pixels, int w, int h, int radius, BlurWork& work);
// Sizes `work` for HalfBlur of a w x h picture.
void PrepareBlurWork(BlurWork& work, int w, int h);

} // namespace kit
