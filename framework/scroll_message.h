// Notice lines that slide in at a screen edge, stay a while and fade out.
#pragma once

#include <list>
#include <string>

#include "framework/scene_gadget_base.h"

// One notice line. The group gadget runs it through fadeIn, hold, stay and
// fadeOut; the queue gadget through life.
struct ScrollMessageLine {
    std::u16string text;
    int slot = 0;          // its place on screen, renumbered every frame
    int lineY = 0, lineX = 0;
    int colourKind = 0;
    int fadeIn = 0, hold = 0, stay = 0, fadeOut = 0;
    int life = 0;
    int delay = 0;         // holds back this line and every line behind it
};

class SceneGadgetScrollMessageBase : public SceneGadgetBase {
public:
    static constexpr int kSheet = 34;
    void Clear() override { lines.clear(); }
    virtual void Update() {}
    virtual void DrawItem(ScrollMessageLine& line) { (void)line; }

    std::list<ScrollMessageLine> lines;
};

class SceneGadgetScrollMessageGroupBase : public SceneGadgetScrollMessageBase {};
class SceneGadgetScrollMessageQueueBase : public SceneGadgetScrollMessageBase {};

// Lines at the right edge.
class SceneGadgetScrollMessageGroup : public SceneGadgetScrollMessageGroupBase {
public:
    static constexpr int kFont = 2;
    void Update() override;
    void DrawItem(ScrollMessageLine& line) override;
};

// Lines at the left edge, each on a panel.
class SceneGadgetScrollMessageQueue : public SceneGadgetScrollMessageQueueBase {
public:
    static constexpr int kFont = 5;
    static constexpr int kPanelImage = 183;
    void Update() override;
    void DrawItem(ScrollMessageLine& line) override;
};
