// The script of a new game played headless: the title's menu, the
// prologue's lines read on and its choice answered, into the town.
#pragma once

#include <string>

namespace new_game_road {

// A replay script, line by line (see galvorne-replay).
struct Script {
    std::string text;
    Script& Tap(int frame, int key) {
        text += "at " + std::to_string(frame) + " key down " + std::to_string(key) + "\n";
        text += "at " + std::to_string(frame + 2) + " key up " + std::to_string(key) + "\n";
        return *this;
    }
    Script& At(int frame, const std::string& what) {
        text += "at " + std::to_string(frame) + " " + what + "\n";
        return *this;
    }
};

inline constexpr int kReturn = 28, kEscape = 1, kUp = 200, kDown = 208, kRight = 205, kCancel = 45;

// The title: skip its opening, ask its menu, take "new game". The
// prologue's lines read on with Return, the pointer on the talk window, as a
// player does; after its seven lines it ends in a choice: the first answer,
// then the answer's line read on, into the town, shot at frame 1480.
inline Script NewGameIntoTown(const std::string& prologueShot = "") {
    Script s;
    s.Tap(161, kReturn).Tap(176, kReturn).Tap(206, kDown).Tap(220, kReturn);
    if (!prologueShot.empty()) s.At(300, "shot " + prologueShot);
    s.At(310, "mouse 640 650");
    for (int frame = 400; frame <= 900; frame += 100) s.Tap(frame, kReturn);
    s.Tap(1200, kDown).Tap(1215, kReturn).Tap(1300, kReturn);
    s.At(1480, "shot town.png");
    return s;
}

}  // namespace new_game_road
