// The levels the sound players hand to the kit, from the option percentages.
#include "framework/gadget_sound.h"

#include <gtest/gtest.h>

namespace {

TEST(SoundLevels, OptionLevel) {
    struct {
        int percent;
        bool muted;
        int level;
    } cases[] = {
        {60, false, 153},   // 0.6 x 255 exactly, not 152
        {1, false, 2},      {0, false, 0},    {100, false, 255},
        {100, true, 0},     {1, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundOptionLevel(c.percent, c.muted), c.level) << c.percent << " muted " << c.muted;
}

TEST(SoundLevels, PerKindVolumes) {
    // Music: option 60 -> 153 -> base 107; fade 100, row 80 -> 85.
    EXPECT_EQ(SoundBgmVolume(153, 100, 80), 85);
    EXPECT_EQ(SoundBgmVolume(153, 50, 80), 42);   // trunc(107 x 0.5) = 53, x 0.8 = 42
    EXPECT_EQ(SoundBgmVolume(153, 0, 80), 0);
    EXPECT_EQ(SoundBgmVolume(0, 100, 100), 0);
    // Jingles have no 0.7 factor.
    EXPECT_EQ(SoundMeVolume(255, 100, 90), 229);
    EXPECT_EQ(SoundMeVolume(255, 50, 100), 127);
    // Effects: option 1 -> level 2 -> base 1; row 10 gives 0, raised to 1.
    EXPECT_EQ(SoundSeVolume(2, 1.0, 10), 1);
    EXPECT_EQ(SoundSeVolume(0, 1.0, 100), 0);     // muted stays silent
    EXPECT_EQ(SoundSeVolume(1, 1.0, 100), 0);     // base trunc(0.7) = 0
    EXPECT_EQ(SoundSeVolume(255, 0.5, 100), 89);  // trunc(178 x 0.5)
    EXPECT_EQ(SoundSeVolume(255, 1.0, 50), 89);
    // Voices go above 255.
    EXPECT_EQ(SoundVoiceVolume(255), 306);
    EXPECT_EQ(SoundVoiceVolume(153), 183);
    EXPECT_EQ(SoundVoiceVolume(0), 0);
}

TEST(SoundLevels, FilePaths) {
    EXPECT_EQ(SoundFilePath("bgm\\bgm%03d.ogg", 7), u"bgm\\bgm007.ogg");
    EXPECT_EQ(SoundFilePath("resource\\se\\se%03d.ogg", 119), u"resource\\se\\se119.ogg");
}

} // namespace
