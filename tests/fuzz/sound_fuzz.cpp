// Fuzz target: any bytes as a sound file (RIFF WAVE, Ogg Vorbis or Ogg Opus,
// told apart by content), loaded through the kit's sound loader on a
// headless kit: decoded, converted to the mixer's rate, loop points placed.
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
    KitSetFileReader([](const char16_t*, std::vector<std::uint8_t>& out) {
        out.assign(g_data, g_data + g_size);
        return true;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_data = data;
    g_size = size;
    const KitSoundHandle sound = KitLoadSoundFile(u"resource\\se\\fuzz.ogg");
    if (sound > 0) {
        KitSetSoundLoopStartSample(static_cast<std::int64_t>(size) * 37, sound);
        KitSetSoundPlayPosition(static_cast<std::int64_t>(size) * 11, sound);
        KitGetSoundPlayPosition(sound);
        KitReleaseHandle(sound);
    }
    return 0;
}
