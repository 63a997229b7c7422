// The program's spine: start-up, the logo, the frame loop and shut-down.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kit/kit.h"

// Runs the whole game; 0 after a normal end, -1 when the kit does not start.
// From its start an allocation that fails where no loader catches it ends
// the process with one line and KitOutOfMemoryExit (KitEndOnOutOfMemory).
int GameMain();

// beforeKitStart runs once the file layer is set up, just before the kit starts.
bool StartUpSettings(bool initKit, const std::function<void()>& beforeKitStart = {});
// The kit's file reader: the game's files through the file layer (archives
// first), as a KitFileReader answers.
int ReadGameFile(const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t most);
// spareTime runs once a logo frame, before the frame's wait: work that fits
// in what the frame leaves over.
void ShowLogo(KitImageHandle logo, KitImageHandle logo2, const std::function<void()>& spareTime = {});
void HideLogo(KitImageHandle logo, KitImageHandle logo2, const std::function<void()>& spareTime = {});

// Waits until a frame period has passed since *last, then restarts the period.
void PaceFrame(int* last);

inline constexpr int FramePeriodMs = 17;
inline constexpr int MuteCooldownFrames = 60;
inline constexpr char16_t GameVersion[] = u"ver1.1.15";
