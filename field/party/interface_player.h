// The party, inventory, skill and progress rules, embedded in every scene
// and menu. Every change of the roster, equipment, skills or inventory ends
// with Refresh.
#pragma once

#include <string>

#include "field/dungeon/interface_map.h"
#include "field/party/interface_navigation.h"
#include "field/party/interface_unit_base.h"
#include "field/party/interface_unit_chara.h"
#include "field/party/interface_unit_item.h"
#include "field/party/interface_unit_skill.h"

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
    // The roster's turn of one dungeon step: regeneration by factor, and
    // status counters wearing off; it stops at the first fallen member.
    void StepRoster(double factor);
    // The explored floor around the party: a window of 2a x 2b cells of 16
    // pixels; drawing it also reveals the areas beside seen floor.
    void DrawFloorMap(int halfWidth, int halfHeight, bool withFrame);

    // The game block just read from a slot: every field with a range
    // (levels, ids, indices, counts, offsets, texts) brought into it. Fields
    // in range stay as they are, so a sound slot loads unchanged.
    void ClampLoadedBlock();

    void CalcSkillPoints();
    void UpdateStage();
    void UpdateItemRanks();
    void UnlockMemos();
    void UpdateOpenFloors();
    // Refreshes the roster, then the NEW badges of the town commands.
    void UpdateNewBadges();

    std::u16string GetSystemMessage(int id) const;
    // ---- Funds, debt and the investment funds ----
    // One money change (a payment when amount <= 0): a payment the funds
    // cannot cover grows the debt; 60 % of an income repays the debt first.
    void AddFunds(int amount);
    void AddToFund(int fund, int amount);
    // Level-ups and gift items; true when a fund rose a level.
    bool CollectFundRewards();
    // Income collection and the material gift; true when income was paid in.
    bool CollectFundIncome();
    // The fund step of a won battle.
    void AdvanceFunds();
    // Hands out the gift items of the levels reached, as inventory room allows;
    // true when one was handed out with its notice.
    bool CollectFundGifts();
    // Level 0..10, points 0..threshold, invested and accrued income capped.
    void ClampFundRecords();
    // Points needed for the next level of a fund at this level.
    static int FundThreshold(int level) { return (level / 2 + 10) ^ 2; }
    // The inn's price for the fallen and the loan on offer.
    int CalcReviveCost() const;
    int CalcLoanAmount() const;

    // ---- Achievements ----
    // True when announce is set and an achievement became achieved.
    bool CheckAchivementHistory(bool announce);
    // Percent of counted enemies defeated and of materials obtained.
    int EnemyPercent() const;
    int MaterialPercent() const;
    // The music of the current town place, or none while game flag 3 is set.
    void PlayPlaceBgm();

    InterfaceUnitChara chara;
    InterfaceUnitItem item;
    InterfaceUnitSkill skill;
    InterfaceMap map;
};
