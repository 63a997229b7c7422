// The button record of every menu, dialog and scene: placed from the layout
// tables each frame, tested against the mouse between placements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "kit/kit.h"

class ManagerGraphic;
class GadgetController;

class UIButton {
public:
    UIButton();

    void Reset();
    // Lays the button out from a DesignScreenChild row and draws it.
    // picture -1: the child row's own Image; pageX/pageY -1: no paging.
    void Place(ManagerGraphic* graphic, int child, int picture, int column, int row, bool enabled,
               int pageX, int pageY);
    // Whether the point lies on the button as last placed, where it answers.
    bool Covers(int x, int y) const {
        return visible && enabled && placed && !stale && x1 <= x && x <= x2 && y1 <= y && y <= y2;
    }
    // Once a frame; hovered is only ever set here, never cleared.
    void UpdateHover(GadgetController* controller, bool& hovered, bool countHold);
    void AddRipple();
    void Draw(ManagerGraphic* graphic, int clock, double alpha);
    void DrawBody(ManagerGraphic* graphic);
    void DrawRipples(ManagerGraphic* graphic, double strength);
    bool ApplyTint();

    std::uint8_t visible = 0;
    std::uint8_t enabled = 0;
    std::uint8_t dimmed = 0;
    std::uint8_t placed = 0;
    std::uint8_t stale = 0;
    std::uint8_t focused = 0;
    std::uint8_t frameStyle = 1;
    std::uint8_t ripplesOn = 1;
    std::u16string caption;
    std::u16string captions[13];
    KitColor labelColour = KitMakeColor(255, 255, 255);
    KitColor secondColour = KitMakeColor(155, 255, 144);
    KitColor fillColour = KitMakeColor(0, 0, 0);
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int labelX = 0, labelY = 0;
    std::u16string label;
    int userValue = 0;
    int font = 5;
    KitImageHandle picture = 0;
    int hoverFrames = 0;
    int holdCount = 0;
    static constexpr std::size_t kMaxRipples = 20;
    std::list<int> ripples;
    int ownerValueA = 0, ownerValueB = 0;
    int tintRed = 255, tintGreen = 255, tintBlue = 255;
    std::uint8_t repeatNow = 0;
    int repeatInterval = 0;
};
