// Fuzz target: any bytes as a sound file (RIFF WAVE, Ogg Vorbis or Ogg Opus,
// told apart by content), loaded through the kit's sound loader on a
// headless kit: decoded, converted to the mixer's rate, loop points placed.
#include <cstddef>
#include <cstdint>

#include "kit/kit.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartKitOverTheInput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput::data = data;
    FuzzInput::size = size;
    const KitSoundHandle sound = KitLoadSoundFile(u"resource\\se\\fuzz.ogg");
    if (sound > 0) {
        KitSetSoundLoopStartSample(static_cast<std::int64_t>(size) * 37, sound);
        KitSetSoundPlayPosition(static_cast<std::int64_t>(size) * 11, sound);
        KitGetSoundPlayPosition(sound);
        KitReleaseHandle(sound);
    }
    return 0;
}
