// The key-guide lines the guide overlay shows; rebuilt every frame by the
// menus and dialogs that draw, emptied by the scene set before they do.
#pragma once

#include <cstdint>
#include <string>

#include "tables/text_format.h"

struct ControlGuide {
    static constexpr int kLines = 4;
    static constexpr int kHidden = 500;

    ControlGuide() {
        Clear();
        for (int& s : slide) s = kHidden;
    }
    // Empties the lines and the two bytes; the slides keep easing from where they are.
    void Clear() {
        for (std::u16string& line : lines) line.clear();
        changed = 0;
        locked = 0;
    }
    // A dialog locks the guide after setting its own line, so that nothing
    // drawn after it in the same frame replaces it.
    void SetLine(int line, const std::u16string& text) {
        if (locked || line < 0 || line >= kLines) return;
        lines[line] = text;
        changed = 1;
    }
    std::u16string GetLine(int line) const {
        if (line < 0 || line >= kLines) return {};
        return lines[line];
    }
    void SetPageChange(int page, int lastPage) {
        if (lastPage < 1) return;
        SetLine(0, FormatText(u"PageChange (%d)", {page + 1}));
    }

    std::u16string lines[kLines];
    std::uint8_t changed = 0;
    std::uint8_t locked = 0;
    int slide[kLines];  // 0 fully shown, 500 fully hidden
};
