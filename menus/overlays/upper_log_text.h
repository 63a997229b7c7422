// The description line the upper log overlay shows; set every frame by
// whatever draws a focused entry, emptied by the scene set before drawing.
#pragma once

#include <cstdint>
#include <string>

struct UpperLogText {
    void Set(const std::u16string& t) {
        text = t;
        changed = 1;
        shown = 1;
    }
    std::u16string GetText() const { return text; }
    void Clear() {
        text.clear();
        changed = 0;
        shown = 0;
    }

    std::u16string text;
    std::uint8_t changed = 0;
    std::uint8_t shown = 0;
};
