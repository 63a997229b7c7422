// Keyboard, mouse and pad turned into the input codes of every frame.
#pragma once

#include <cstdint>
#include <list>

#include "kit/kit.h"

class ManagerFile;
class ManagerGadgetData;

class GadgetBase {
public:
    virtual ~GadgetBase() = default;
    virtual void initResource() = 0;

    ManagerGadgetData* data = nullptr;
    ManagerFile* file = nullptr;
};

namespace InputCode {
enum : int {
    None = 0, Up = 1, Down = 2, Decide = 3, Shift = 4, Ctrl = 6, Space = 7, Cancel = 8,
    Left = 9, Right = 10, Extra1 = 11, Extra2 = 12, Pad1 = 13, Pad2 = 14, Pad3 = 15, Pad4 = 16,
    Alt1 = 17, Alt2 = 18, Pad5 = 19, Pad6 = 20, Pad7 = 21, Pad8 = 22, MouseRightDown = 23,
    MouseLeftDown = 24, WheelUp = 25, WheelDown = 26,
};
}

// Logical buttons: the index of the system-save option holding the pad button.
namespace LogicalButton {
enum : int { Cancel = 17, Decide = 18, PadDown = 19, PadLeft = 20, PadRight = 21, PadUp = 22,
             Extra1 = 26, Alt1 = 27, Alt2 = 28, Extra2 = 32 };
}

class GadgetController : public GadgetBase {
public:
    void initResource() override;
    // Reads the devices once, at the end of a frame.
    void Poll();
    // Turns what the last poll read into this frame's codes.
    void BuildCodes();

    int ButtonMask(int logicalId) const;
    bool IsPressed(int logicalId);
    bool PushDirection(int code, int direction);
    bool PushDiagonal(bool enabled, int code, int first, int second);
    // Whether the code means a message-window action (1 advance, 2 extra,
    // 3 hide, 4 skip, 5 log) by the wheel, a held right button or the keys
    // the player assigned.
    bool IsAction(int code, int action) const;

    std::uint8_t mousePrev[2] = {};   // left, right
    std::uint8_t mouseNow[2] = {};
    std::uint8_t mouseBefore[2] = {};
    std::uint8_t wheelPrev[2] = {};   // up, down
    std::uint8_t wheelNow[2] = {};
    std::list<int> codes;
    int padLock = 0;
    KitPadBits padPrev = 0;
    KitPadBits padNow = 0;
    int stickX = 0, stickY = 0;
    int repeatCount[20] = {};
    int mouseY = 0, mouseX = 0;
    int holdRight = 0;
    int wheelLock = 0;
    int frameCounter = 0;
    std::uint8_t codesAvailable = 0;
    std::uint8_t dirHeld[4] = {};     // up, right, down, left
    int dirHold[4] = {};
    int decideLock = 0;
    int inputLock = 0;
    int dirLock = 0;

    // The directions a pad hat angle holds (up, right, down, left); sectors overlap.
    static void HatDirections(int hat, bool held[4]);

private:
    bool DiagonalSwitch() const;
};
