// The panel beside the skill and class lists that explains the hovered entry
// with the guide's face, her name and two lines.
#pragma once

#include <string>

class ManagerGraphic;

struct DialogGuidePanel {
    // With no name and no lines only the panel's frame pictures are drawn.
    // The face is EventChara faceChara's variant (the guide's by default).
    static void Draw(ManagerGraphic* graphic, const std::u16string* name, const std::u16string* lines,
                     int lineCount, int faceChara = 6, int faceVariant = 1);
};
