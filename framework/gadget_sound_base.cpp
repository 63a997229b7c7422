/*
 * Computes the levels sent to the kit from the system save's volume options. Each step is done in
 * 64-bit whole numbers, so the truncations come out as the formulas describe, and the result is
 * clamped back into int. The per-player level methods read the save through file, so they need a
 * bound player.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "framework/gadget_sound.h"
#include "framework/manager_file.h"
#include "framework/save_blocks.h"

namespace {

int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

int SoundOptionLevel(int percent, bool muted) {
    if (muted) return 0;
    // Whole numbers: p x 255 / 100 exactly, so 60 % gives 153 and not 152.
    const int level = ClampToInt(std::int64_t{percent} * 255 / 100);
    return (percent > 0 && level < 1) ? 1 : level;
}

int SoundBgmVolume(int optionLevel, int fadeLevel, int rowVolume) {
    // 153, fade 50 and row 80 give 107, then 53, then 42.
    const std::int64_t base = std::int64_t{optionLevel} * 7 / 10;
    const std::int64_t faded = base * fadeLevel / 100;
    return ClampToInt(faded * rowVolume / 100);
}

int SoundMeVolume(int optionLevel, int fadeLevel, int rowVolume) {
    const std::int64_t faded = std::int64_t{optionLevel} * fadeLevel / 100;
    return ClampToInt(faded * rowVolume / 100);
}

int SoundSeVolume(int optionLevel, double factor, int rowVolume) {
    const std::int64_t base = std::int64_t{optionLevel} * 7 / 10;
    // Returns before the at-least-1 floor, so a muted or zero option stays silent.
    if (base <= 0) return 0;
    const double scaled = static_cast<double>(base) * factor;
    // The double is clamped to int range before truncation; 255 with factor 0.5 and row 100 gives
    // 178, then 89.
    const std::int64_t whole =
        static_cast<std::int64_t>(std::clamp(scaled, double{INT32_MIN}, double{INT32_MAX}));
    return std::max(1, ClampToInt(whole * rowVolume / 100));
}

// 255 gives 306.
int SoundVoiceVolume(int optionLevel) { return ClampToInt(std::int64_t{optionLevel} * 12 / 10); }

std::u16string SoundFilePath(const char* pattern, int id) {
    char buffer[64];
    // The result is cut to 63 bytes, and each byte is widened to one unit.
    std::snprintf(buffer, sizeof buffer, pattern, id);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

bool GadgetSoundBase::Muted() const {
    // Only bit 0 of the switch mutes.
    return (file->systemSave.switches[SystemSave::kSwitchMute] & 1) != 0;
}

int GadgetSoundBase::BgmLevel() const { return SoundOptionLevel(file->systemSave.bgmVolume(), Muted()); }
int GadgetSoundBase::MeLevel() const { return SoundOptionLevel(file->systemSave.meVolume(), Muted()); }
int GadgetSoundBase::SeLevel() const { return SoundOptionLevel(file->systemSave.seVolume(), Muted()); }
int GadgetSoundBase::VoiceLevel() const {
    return SoundOptionLevel(file->systemSave.voiceVolume(), Muted());
}
