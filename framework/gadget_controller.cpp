/*
 * Turns the pad, stick, hat, mouse, wheel and keyboard state into a list of input codes each
 * frame. Poll reads the devices and shifts each current state into its previous slot, keeping a
 * third mouse frame so that a right-button hold can be seen. BuildCodes then compares now with
 * previous, applies the repeat counters and the decide, direction and wheel locks, and refills
 * codes. The six assignable buttons, the diagonal switch and the message keys are read from the
 * system save through file; without it they give nothing.
 */
#include "framework/gadget_controller.h"

#include "framework/manager_file.h"

namespace {

// The order of dirHeld, dirHold and the hat array.
enum { DirUp = 0, DirRight = 1, DirDown = 2, DirLeft = 3 };

// Frames of dirLock after a direction code, of decideLock after a pad or Return decide, and of
// wheelLock after a wheel code.
constexpr int kDirectionRepeat = 9;
constexpr int kDecideLock = 10;
constexpr int kWheelLock = 3;
constexpr int kSwitchDiagonal = 1;

// The hold counter of a pad bit: directions first, then buttons 1..8.
int RepeatSlot(int mask) {
    // Matches ButtonMask's fixed direction bits (0x8 up, 0x4 right, 0x1 down, 0x2 left); a button
    // bit 0x10<<n takes slot 4+n, so slots 0..11 of repeatCount are used.
    switch (mask) {
        case 0x8: return 0;
        case 0x4: return 1;
        case 0x1: return 2;
        case 0x2: return 3;
        default: break;
    }
    for (int n = 0; n < 8; ++n)
        if (mask == (0x10 << n)) return 4 + n;
    return -1;
}

}  // namespace

void GadgetController::initResource() {
    padNow = 0;
    padLock = 0;
    for (int& r : repeatCount) r = 0;
    for (int i = 0; i < 2; ++i) mousePrev[i] = mouseNow[i] = mouseBefore[i] = wheelPrev[i] = wheelNow[i] = 0;
    mouseX = mouseY = 0;
    for (int& h : dirHold) h = 0;
    holdRight = 0;
    frameCounter = 0;
    decideLock = 0;
    dirLock = 0;
}

void GadgetController::Poll() {
    // Taken before the read, so padPrev is what the last poll kept after its lock: zero while
    // padLock ran.
    padPrev = padNow;
    const KitPadBits read = KitReadPadButtons(KitPad::InputKeyPad1);
    KitReadPadStick(&stickX, &stickY, KitPad::InputKeyPad1);
    padNow = read;
    // Only the pad bits are masked; the stick and hat are still read, so directions can pass
    // through a lock.
    if (padLock > 0) {
        padNow = 0;
        --padLock;
    }
    KitGetMousePosition(&mouseX, &mouseY);
    // The mouse frames shift before ← prev ← now.
    for (int i = 0; i < 2; ++i) {
        mouseBefore[i] = mousePrev[i];
        mousePrev[i] = mouseNow[i];
        wheelPrev[i] = wheelNow[i];
    }
    const int buttons = KitReadMouseButtons();
    mouseNow[0] = (buttons & 0x1) ? 1 : 0;
    mouseNow[1] = (buttons & 0x2) ? 1 : 0;
    const int wheel = KitReadMouseWheel(1);
    wheelNow[0] = wheel > 0 ? 1 : 0;
    wheelNow[1] = wheel < 0 ? 1 : 0;

    // Counts frames the right button was down for three polls running, up to 999; otherwise it
    // halves and drops one: 10 → 4 → 1 → -1, then stays at -1, since -1/2 is 0.
    if (mouseBefore[1] && mousePrev[1] && mouseNow[1]) {
        if (holdRight < 999) ++holdRight;
    } else {
        holdRight = holdRight / 2 - 1;
    }
    if (wheelLock > 0) --wheelLock;

    bool up = padNow & KitPad::Up, right = padNow & KitPad::Right;
    bool down = padNow & KitPad::Down, left = padNow & KitPad::Left;
    // Any stick deflection counts; pad bits, stick and hat are joined by OR.
    up = up || stickY < 0;
    down = down || stickY > 0;
    left = left || stickX < 0;
    right = right || stickX > 0;
    bool hat[4];
    HatDirections(KitReadPadHat(KitPad::InputPad1, 0), hat);
    up = up || hat[DirUp];
    right = right || hat[DirRight];
    down = down || hat[DirDown];
    left = left || hat[DirLeft];
    dirHeld[DirUp] = up;
    dirHeld[DirRight] = right;
    dirHeld[DirDown] = down;
    dirHeld[DirLeft] = left;

    // Wraps so that the every-third-frame repeat in IsPressed keeps its rhythm.
    if (++frameCounter > 6000) frameCounter = 0;
}

void GadgetController::HatDirections(int hat, bool held[4]) {
    // -1 means centred. The sectors overlap, so 4500 holds up (below 6000) and right (above 3000,
    // below 15000).
    const bool centred = hat == -1;
    held[DirUp] = !centred && (hat > 30000 || hat < 6000);
    held[DirRight] = !centred && hat > 3000 && hat < 15000;
    held[DirDown] = !centred && hat > 12000 && hat < 24000;
    held[DirLeft] = !centred && hat > 21000 && hat < 33000;
}

bool GadgetController::DiagonalSwitch() const {
    return file != nullptr && file->systemSave.switches[kSwitchDiagonal] != 0;
}

void GadgetController::BuildCodes() {
    codes.clear();
    // decideLock runs down even while inputLock holds every code back.
    if (decideLock > 0) --decideLock;
    // While inputLock lasts, dirHold and dirLock stay frozen.
    if (inputLock > 0) {
        --inputLock;
        return;
    }
    // dirHold counts frames held in a row and drops to 0 on release.
    for (int d = 0; d < 4; ++d) dirHold[d] = dirHeld[d] ? dirHold[d] + 1 : 0;
    if (dirLock > 0) --dirLock;

    // At most one direction code a frame; the diagonal switch picks which
    // of the two directions a diagonal means.
    const bool on = DiagonalSwitch();
    // The || chain stops at the first push, and diagonals are tried first. With the switch off,
    // up+right gives Right, up+left Up, down+right Down and down+left Left; with it on, they give
    // Up, Left, Right and Down.
    const bool pushed =
        PushDiagonal(!on, InputCode::Right, DirUp, DirRight) || PushDiagonal(!on, InputCode::Up, DirUp, DirLeft) ||
        PushDiagonal(!on, InputCode::Down, DirDown, DirRight) || PushDiagonal(!on, InputCode::Left, DirDown, DirLeft) ||
        PushDiagonal(on, InputCode::Up, DirUp, DirRight) || PushDiagonal(on, InputCode::Left, DirUp, DirLeft) ||
        PushDiagonal(on, InputCode::Right, DirDown, DirRight) || PushDiagonal(on, InputCode::Down, DirDown, DirLeft) ||
        PushDirection(InputCode::Up, DirUp) || PushDirection(InputCode::Right, DirRight) ||
        PushDirection(InputCode::Down, DirDown) || PushDirection(InputCode::Left, DirLeft);
    (void)pushed;

    // At most one button code a frame, in this order. Decide is also held off by decideLock; the
    // rest repeat as IsPressed allows.
    if (IsPressed(LogicalButton::Decide)) {
        if (decideLock <= 0) {
            codes.push_back(InputCode::Decide);
            decideLock = kDecideLock;
        }
    } else if (IsPressed(LogicalButton::Cancel)) {
        codes.push_back(InputCode::Cancel);
    } else if (IsPressed(LogicalButton::Extra2)) {
        codes.push_back(InputCode::Extra2);
    } else if (IsPressed(LogicalButton::Extra1)) {
        codes.push_back(InputCode::Extra1);
    } else if (IsPressed(LogicalButton::Alt1)) {
        codes.push_back(InputCode::Alt1);
    } else if (IsPressed(LogicalButton::Alt2)) {
        codes.push_back(InputCode::Alt2);
    }

    // Presses count on their first frame only.
    if (mouseNow[0] && !mousePrev[0]) codes.push_back(InputCode::MouseLeftDown);
    if (mouseNow[1] && !mousePrev[1]) codes.push_back(InputCode::MouseRightDown);

    // A button release gives Decide or Cancel only in a frame with no wheel code; the left
    // release's Decide does not check or set decideLock.
    if (wheelNow[0] && wheelLock <= 0) {
        codes.push_back(InputCode::WheelUp);
        wheelLock = kWheelLock;
    } else if (wheelNow[1] && wheelLock <= 0) {
        codes.push_back(InputCode::WheelDown);
        wheelLock = kWheelLock;
    } else if (mousePrev[0] && !mouseNow[0]) {
        codes.push_back(InputCode::Decide);
    } else if (mousePrev[1] && !mouseNow[1]) {
        // A long right-button hold is not a cancel.
        if (holdRight < 5) codes.push_back(InputCode::Cancel);
    }

    // Keyboard keys give their code on every frame they are down, not only on the press.
    if (KitIsKeyDown(KitKey::Space)) codes.push_back(InputCode::Space);
    if (KitIsKeyDown(KitKey::LShift)) codes.push_back(InputCode::Shift);
    if (KitIsKeyDown(KitKey::RShift)) codes.push_back(InputCode::Shift);
    // Return shares decideLock with the pad Decide, and is ignored while the last poll held any of
    // pad bits 0x04, 0x08 or 0x10.
    if (KitIsKeyDown(KitKey::Return) && (padPrev & (0x04 | 0x08 | 0x10)) == 0 && decideLock <= 0) {
        codes.push_back(InputCode::Decide);
        decideLock = kDecideLock;
    }
    if (KitIsKeyDown(KitKey::LControl)) codes.push_back(InputCode::Ctrl);
    if (KitIsKeyDown(KitKey::RControl)) codes.push_back(InputCode::Ctrl);

    static constexpr int kPadCodes[8] = {InputCode::Pad1, InputCode::Pad2, InputCode::Pad3, InputCode::Pad4,
                                         InputCode::Pad5, InputCode::Pad6, InputCode::Pad7, InputCode::Pad8};
    // Each of the eight pad buttons gives its Pad code on the press, whatever logical button it is
    // also mapped to.
    for (int n = 0; n < 8; ++n) {
        const KitPadBits bit = 0x10u << n;
        if ((padNow & bit) && !(padPrev & bit)) codes.push_back(kPadCodes[n]);
    }
}

// The six assignable buttons read a pad button number 0..7 from options[logicalId]: 2 gives
// 0x10<<2 = 0x40. Other numbers and unknown ids give -1.
int GadgetController::ButtonMask(int logicalId) const {
    switch (logicalId) {
        case LogicalButton::Cancel:
        case LogicalButton::Decide:
        case LogicalButton::Extra1:
        case LogicalButton::Alt1:
        case LogicalButton::Alt2:
        case LogicalButton::Extra2: {
            if (file == nullptr) return -1;
            const int n = file->systemSave.options[logicalId];
            return (n >= 0 && n <= 7) ? (0x10 << n) : -1;
        }
        case LogicalButton::PadDown: return 0x1;
        case LogicalButton::PadLeft: return 0x2;
        case LogicalButton::PadRight: return 0x4;
        case LogicalButton::PadUp: return 0x8;
        default: return -1;
    }
}

// Gives true on the press frame. While the button is held, the slot counts up: after 15 held
// frames, it gives true on each frameCounter value divisible by 3. A release resets the slot.
bool GadgetController::IsPressed(int logicalId) {
    const int mask = ButtonMask(logicalId);
    if (mask == -1) return false;
    int& slot = repeatCount[RepeatSlot(mask)];
    const bool down = padNow & static_cast<KitPadBits>(mask);
    const bool was = padPrev & static_cast<KitPadBits>(mask);
    if (down && !was) {
        slot = 0;
        return true;
    }
    if (down && was) {
        ++slot;
        return slot > 15 && frameCounter % 3 == 0;
    }
    slot = 0;
    return false;
}

// Needs at least one held frame and a spent dirLock, which it sets again.
bool GadgetController::PushDirection(int code, int direction) {
    if (dirLock > 0 || dirHold[direction] < 1) return false;
    codes.push_back(code);
    dirLock = kDirectionRepeat;
    return true;
}

// Both directions must be held.
bool GadgetController::PushDiagonal(bool enabled, int code, int first, int second) {
    if (dirLock > 0 || !enabled || dirHold[first] < 1 || dirHold[second] < 1) return false;
    codes.push_back(code);
    dirLock = kDirectionRepeat;
    return true;
}

bool GadgetController::IsAction(int code, int action) const {
    // The wheel and a right button held for three polls match actions 5, 1 and 4 whatever the code
    // is.
    if (action == 5 && code == InputCode::WheelUp) return true;
    if (action == 1 && code == InputCode::WheelDown) return true;
    if (action == 4 && mouseNow[1] && mousePrev[1] && mouseBefore[1]) return true;
    // The message keys start at option 58 (system save offset 52,116).
    constexpr int kMessageKeys = 58;
    int entry = -1;
    switch (code) {
        case InputCode::Cancel: entry = 0; break;
        case InputCode::Ctrl: entry = 6; break;
        case 5: entry = 7; break;
        case InputCode::Shift: entry = 8; break;
        case InputCode::Space: entry = 9; break;
        case InputCode::Extra1: entry = 10; break;
        case InputCode::Alt1: entry = 11; break;
        case InputCode::Alt2: entry = 12; break;
        case InputCode::Extra2: entry = 16; break;
        default: return false;
    }
    // Ctrl, for one, is entry 6, so Ctrl is action 2 when options[64] holds 2.
    return file != nullptr && file->systemSave.options[kMessageKeys + entry] == action;
}
