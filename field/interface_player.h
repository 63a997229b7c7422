// The party, inventory, skill and progress rules, embedded in every scene.
#pragma once

#include <string>

#include "framework/interface_base.h"

class InterfacePlayer : public InterfaceBase {
public:
    void Reset() override {}
    // Recomputes the roster after a roster or inventory change.
    void Refresh() {}
    // Recomputes the NEW badges of the town commands.
    void UpdateNewBadges() {}
    std::u16string GetSystemMessage(int id) const;
};

// Screen navigation helpers; embedded after the player rules.
class InterfaceNavigation : public InterfaceBase {
public:
    void Reset() override {}
};
