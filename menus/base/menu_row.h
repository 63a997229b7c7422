// One entry of a menu's list: filled by Build, read by Draw and Decide.
#pragma once

#include <cstdint>
#include <string>

struct MenuRow {
    MenuRow() { Clear(); }
    // Leaves the fourth and fifth detail lines as they are.
    void Clear();

    int id = 0;
    int index = -1;   // table row id, slot number or choice value
    int value = -1;
    std::uint8_t used = 0;
    std::uint8_t spare1 = 0;
    int icon = 0;     // ImageIcon row
    std::u16string label;
    std::u16string details[5];
    std::u16string extraTexts[6];
    std::uint8_t isNew = 0;
    std::uint8_t masked = 0;  // not met yet: shown masked and disabled
    std::uint8_t spare2 = 0;
    std::uint8_t hasDetails = 0;
    int number = 0;
    std::uint8_t spare3 = 0;
};
