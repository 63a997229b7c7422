// The title screen: a timed opening (a shutter that opens, two glowing
// layers, a falling logo, pulsing texts), the title music, and on a key the
// title menu: new game, load, options, quit.
#pragma once

#include <array>
#include <cstdint>

#include "framework/manager_graphic.h"
#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/title/interface_debug.h"

class SceneTitle : public SceneBase {
public:
    static constexpr int kShutterFrames = 60, kGlowFrames = 120, kTextFrames = 60;
    static constexpr int kMusic = 37;
    // The title menu's answers.
    static constexpr int kNewGame = 11, kLoad = 12, kOptions = 13, kQuit = 14;

    void Reset() override;
    bool Command(int code) override;
    void Draw() override;
    bool DrawReadsScreen() const override { return false; }
    void Open() override;
    // Makes now what the opening's first frame would make on its own: the
    // glyphs of its texts, in the language set, and the sky's copy.
    void ReadyFirstFrame();

    // The opening is over: every countdown has run out.
    bool OpeningDone() const { return shutter <= 0 && glow <= 0 && textFade <= 0; }

    int shutter = 0, glow = 0, textFade = 0;                 // countdowns
    int shutterLength = 0, glowLength = 0, textFadeLength = 0;
    double logoSpeed = 0, logoPosition = 0;
    UIButton buttons[4];
    InterfaceDebug debug;

private:
    void AskTitleMenu();
    void DrawLayer(int imageId, int x1, int y1, int x2, int y2, double glowAlpha, bool ontoBlack, bool byRows);
    void DrawLayerRows(bool byRows);
    void DrawShutter();
    std::array<TextPlacement, 3> Texts();
    std::uint64_t LayerKey(int glow255, bool withLogo) const;
};
