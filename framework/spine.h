// The program's spine: start-up, the logo, the frame loop and shut-down.
#pragma once

#include "kit/kit.h"

// Runs the whole game; 0 after a normal end, -1 when the kit does not start.
int GameMain();

bool StartUpSettings(bool initKit);
void ShowLogo(KitImageHandle logo, KitImageHandle logo2);
void HideLogo(KitImageHandle logo, KitImageHandle logo2);

// Waits until a frame period has passed since *last, then restarts the period.
void PaceFrame(int* last);

inline constexpr int FramePeriodMs = 17;
inline constexpr int MuteCooldownFrames = 60;
inline constexpr char16_t GameVersion[] = u"ver1.1.15";
