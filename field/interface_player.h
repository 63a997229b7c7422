// The party, inventory, skill and progress rules, embedded in every scene
// and menu. Every change of the roster, equipment, skills or inventory ends
// with Refresh.
#pragma once

#include <string>

#include "field/interface_map.h"
#include "field/interface_navigation.h"
#include "field/interface_unit_base.h"
#include "field/interface_unit_chara.h"
#include "field/interface_unit_item.h"
#include "field/interface_unit_skill.h"

class InterfacePlayer : public InterfaceUnitBase {
public:
    void Reset() override;

    // Recomputes everything that derives from the roster, inventory and progress.
    void Refresh();
    // Exchanges two roster entries whole and follows them in every link.
    void SwapChara(int a, int b);
    // Two linked members may not both stand in the party: the later one goes to the reserves.
    void SeparateLinkedPair();
    // As many open slots as unlocked characters not yet made.
    void UpdateRosterSlots();
    bool IsCharaUnlocked(int unitCharaId) const;
    void StartNewGame();
    // Keeps the current values in range after damage or healing.
    void ClampStatus(PlayerChara& member) const;

    void CalcSkillPoints();
    void UpdateStage();
    void UpdateItemRanks();
    void UnlockMemos();
    void UpdateOpenFloors();
    // Refreshes the roster, then the NEW badges of the town commands.
    void UpdateNewBadges();

    std::u16string GetSystemMessage(int id) const;
    // One money change (a payment when amount <= 0); the funds rules fill it in.
    void AddFunds(int amount) { (void)amount; }
    // The music of the current town place, or none while game flag 3 is set.
    void PlayPlaceBgm();

    InterfaceUnitChara chara;
    InterfaceUnitItem item;
    InterfaceUnitSkill skill;
    InterfaceMap map;
};
