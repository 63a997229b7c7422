// Overlay 6: the key-guide lines set in this frame's draws. Each line slides
// in from the right once the lines above it have arrived, and out when empty.
#pragma once

#include "menus/overlays/scene_upper.h"

class SceneUpperControl : public SceneUpper {
public:
    // The design child each line's text is placed by.
    static constexpr int kChildText = 314;

    void Draw() override;

private:
    int TextFont() const;
    int RoomRightOfText() const;   // from the text's place to the screen's margin
};
