// The program's spine: start-up, the logo, the frame loop and shut-down.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kit/kit.h"

// The address space the game needs to run: on one malloc arena its play
// peaks at 446-460 MB in a minute of soak through the town, a floor and
// battles, at 546-588 MB in 150,000 frames (pictures stay loaded once met)
// and at 584 MB on the new player's road run inside its test; the rest is
// margin. Below it libvorbis, which does not check its own allocations, may
// crash before the game could say why it ends.
inline constexpr std::uint64_t kAddressSpaceNeeded = std::uint64_t{704} << 20;

// Runs the whole game; 0 after a normal end, -1 when the kit does not start.
// From its start an allocation that fails where no loader catches it ends
// the process with one line and KitOutOfMemoryExit (KitEndOnOutOfMemory),
// and so does an address space below kAddressSpaceNeeded, before anything
// is loaded (KitKeepWithinAddressSpace).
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
