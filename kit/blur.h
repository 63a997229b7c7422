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
void BoxBlur(std::uint32_t* pixels, int w, int h, int radius, int passes, std::vector<std::uint32_t>& work);

} // namespace kit
