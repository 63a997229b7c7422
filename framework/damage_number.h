// Battle numbers that float up over the units and fade out.
#pragma once

#include <list>

#include "framework/scene_gadget_base.h"

struct DamageEntry {
    int x = 0;
    int y = 0;         // rises one pixel each time the entry is drawn
    int number = 0;
    int kind = 0;      // 0..9: number font and label picture
    int life = 60;
    int extraInt = 0;
    double extraReal = 0;
    double rise = 50.0;
};

class SceneGadgetDamage : public SceneGadgetBase {
public:
    static constexpr int kLife = 60;
    static constexpr int kSheet = 35;

    void Clear() override { entries.clear(); }
    void Add(int x, int y, int number, int kind, int extraInt, double extraReal);
    void Update(bool paused);
    void Draw();
    void DrawOne(DamageEntry& entry);

    // The number font and label picture of a kind; false when it draws nothing.
    static bool KindStyle(int kind, int* numberFont, int* label);

    std::list<DamageEntry> entries;
};
