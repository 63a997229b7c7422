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
    // One money change (a payment when amount <= 0); the funds rules fill it in.
    void AddFunds(int amount) { (void)amount; }
    // The music of the current town place, or none while game flag 3 is set.
    void PlayPlaceBgm();
};

// Screen navigation helpers; embedded after the player rules.
class InterfaceNavigation : public InterfaceBase {
public:
    void Reset() override {}
};
